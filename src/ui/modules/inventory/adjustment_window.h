#pragma once
#include <QDialog>
#include <optional>

#include "records/product.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// "Ajuste de inventario": one product's stock taken out or put back with a reason from the
// list ("Merma", "Vencimiento", …) and a note. The product is the one chosen in the inventory,
// or found here by its code or barcode.
class AdjustmentWindow : public QDialog {
    Q_OBJECT
public:
    AdjustmentWindow(QWidget* parent, DatabaseManager& db, std::optional<int64_t> producto_id);

    // Looks the code up and shows the product; false when there is none.
    bool find_product(const QString& code);
    // Applies the adjustment typed; true when it was stored.
    bool apply();

    QLineEdit* code_entry() const { return code_; }
    QLabel* product_label() const { return product_label_; }
    QComboBox* direction_combo() const { return direction_; }
    QLineEdit* quantity_entry() const { return quantity_; }
    QComboBox* reason_combo() const { return reason_; }
    QLineEdit* note_entry() const { return note_; }
    QPushButton* apply_button() const { return apply_btn_; }

signals:
    void applied();

private:
    void show_product();

    DatabaseManager& db_;
    std::optional<Product> product_;
    QLineEdit* code_;
    QLabel* product_label_;
    QComboBox* direction_;
    QLineEdit* quantity_;
    QComboBox* reason_;
    QLineEdit* note_;
    QPushButton* apply_btn_;
};

}  // namespace vendara::ui
