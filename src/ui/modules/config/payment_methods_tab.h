#pragma once
#include <QWidget>

class QPushButton;
class QTableView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class PaymentMethodDialog;
class PaymentMethodModel;

// "Métodos de Pago": every payment method with its reference flag, whether it counts as cash and
// its state; new, edit (double click) and delete of the selection.
class PaymentMethodsTab : public QWidget {
    Q_OBJECT
public:
    PaymentMethodsTab(QWidget* parent, DatabaseManager& db);

    void load_data();
    void delete_selected();
    // The window for a new method, or for the first selected row when `edit`.
    PaymentMethodDialog* open_method_window(bool edit);

    QTableView* table() const { return table_; }
    PaymentMethodModel* model() const { return model_; }
    QPushButton* new_button() const { return new_btn_; }
    QPushButton* delete_button() const { return delete_btn_; }

private:
    void update_delete_button();

    DatabaseManager& db_;
    PaymentMethodModel* model_;
    QTableView* table_;
    QPushButton* new_btn_;
    QPushButton* delete_btn_;
};

}  // namespace vendara::ui
