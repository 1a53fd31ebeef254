#pragma once
#include <QDialog>
#include <functional>
#include <optional>

#include "modules/liquor_store/liquor_tables.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {


// "Cargar Consumo desde Factura": puts a liquor (or service) line of a client's sale on deposit.
// The client is picked from the list (typing filters it), the client's pending lines are listed,
// a double click loads one into the form, and "CONFIRMAR INGRESO" registers it.
class DepositDialog : public QDialog {
    Q_OBJECT
public:
    // The most pending lines listed for one client, newest first.
    static constexpr int PENDING_LIMIT = 200;

    DepositDialog(QWidget* parent, DatabaseManager& db, std::function<void()> on_done);

    // The combo box's entry text: the client id before " - ".
    void choose_client(const QString& entry);
    void load_item(int row);
    void confirm();

    std::optional<int64_t> chosen_client() const { return cliente_id_; }
    QComboBox* client_combo() const { return clients_; }
    QTableView* pending_view() const { return pending_view_; }
    PendingTableModel* pending_model() const { return pending_; }
    QLineEdit* product_field() const { return product_; }
    QLineEdit* quantity_field() const { return quantity_; }
    QLineEdit* reference_field() const { return reference_; }
    QLineEdit* notes_field() const { return notes_; }
    QPushButton* confirm_button() const { return confirm_; }

private:
    DatabaseManager& db_;
    std::function<void()> on_done_;
    std::optional<int64_t> cliente_id_;
    std::optional<int64_t> producto_id_;
    double sold_ = 0;
    QComboBox* clients_;
    QTableView* pending_view_;
    QLabel* limit_hint_;
    PendingTableModel* pending_;
    QLineEdit* product_;
    QLineEdit* quantity_;
    QLineEdit* reference_;
    QLineEdit* notes_;
    QPushButton* confirm_;
};

}  // namespace vendara::ui
