#pragma once
#include <QWidget>
#include <vector>

#include "models/cart_line.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QVBoxLayout;

namespace vendara::ui {

class CartModel;

// The terminal's right side: the active tab's cart (its title, "Vaciar Carrito", the lines or
// the empty picture, the keyboard hint) and its totals in dollars and bolívares; the payment
// controls and the checkout buttons go below in the same card (add_below). It shows the list
// it is given and reports what the operator does to it.
class CartPanel : public QWidget {
    Q_OBJECT
public:
    explicit CartPanel(QWidget* parent);

    // Appends below the totals, inside the card.
    void add_below(QWidget* widget);
    void add_below(QLayout* layout);

    // The list shown (null: none); the panel never copies it.
    void show_lines(const std::vector<CartLine>* lines);
    void set_tab_number(int64_t id);
    // Redraws the lines and the totals: dollars, and bolívares at `rate` under `rate_name`.
    void show_totals(const std::vector<CartLine>& lines, double rate, const QString& rate_name);
    // Selects the line and brings it into view.
    void show_line(int row);
    // The line the keyboard is on, or -1.
    int current_row() const;
    // The cart takes the keyboard on its line `row`.
    void take_focus(int row);
    bool has_focus() const;
    void scroll_to_newest();

    QTableView* cart_view() const { return cart_view_; }
    CartModel* cart_model() const { return cart_model_; }
    QStackedWidget* cart_stack() const { return cart_stack_; }
    QLabel* cart_title() const { return cart_title_; }
    QLabel* total_label() const { return total_; }
    QLabel* total_bs_label() const { return total_bs_; }
    QPushButton* clear_button() const { return clear_btn_; }

signals:
    void clear_clicked();
    // The line's delete column, or Supr / Retroceso on it.
    void remove_requested(int row);
    // "+" / "−" on the line the keyboard is on.
    void quantity_step(int row, int delta);
    // Enter or Escape: the keyboard goes back to the scanner.
    void leave_requested();
    // A printable key while the cart has the keyboard: a scan that belongs in the barcode field.
    void typed(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVBoxLayout* card_layout_ = nullptr;
    QLabel* cart_title_ = nullptr;
    QStackedWidget* cart_stack_ = nullptr;
    QTableView* cart_view_ = nullptr;
    CartModel* cart_model_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* total_bs_ = nullptr;
    QPushButton* clear_btn_ = nullptr;
};

}  // namespace vendara::ui
