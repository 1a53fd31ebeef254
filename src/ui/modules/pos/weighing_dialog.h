#pragma once
#include <QDialog>
#include <functional>
#include <optional>

#include "models/product_catalog.h"
#include "modules/pos/terminal_rate.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vendara::ui {

// The window that asks how much of a good sold by weight goes into the cart. It shows the
// subtotal in dollars and in bolívares (at the rate fixed when it opened) as the operator types,
// and closes only when the terminal accepts the quantity.
class WeighingDialog : public QDialog {
    Q_OBJECT
public:
    // Takes a quantity above 0; true when it went into the cart (the window then closes). A
    // refusal is the terminal's to explain.
    using Accept = std::function<bool(double quantity)>;

    WeighingDialog(QWidget* parent, const ProductItem& product, const TerminalRate& rate, Accept accept);

    // "Kg" for "Kilogramo", "g" for "Gramo", "Lb" otherwise.
    static QString abbreviation(const QString& unidad);
    // The field as the operator types an amount ("0,750", "0.5", " 2 "), through the program's
    // one parser; none for anything else (signs, exponents, words).
    static std::optional<double> parse_quantity(const QString& text);

    void update_subtotals();
    void confirm();

    QLineEdit* quantity_field() const { return field_; }
    QLabel* subtotal_label() const { return subtotal_; }
    QLabel* subtotal_bs_label() const { return subtotal_bs_; }
    QPushButton* add_button() const { return add_; }
    const ProductItem& product() const { return product_; }

private:
    QString zero_bs_text() const;

    ProductItem product_;
    TerminalRate rate_;
    Accept accept_;
    QString unidad_;
    QLineEdit* field_;
    QLabel* subtotal_;
    QLabel* subtotal_bs_;
    QPushButton* add_;
};

}  // namespace vendara::ui
