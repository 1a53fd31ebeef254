#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "records/client.h"

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class ClientManager;

// "Selección de Cliente - Vendara POS": the client list in select mode, from which the terminal
// takes the client of a sale tab. Confirming a client calls on_client_selected with its row,
// emits client_selected and closes; closing it otherwise hands nothing back.
class CreditSaleModal : public QDialog {
    Q_OBJECT
public:
    CreditSaleModal(QWidget* parent, DatabaseManager& db,
                    std::function<void(const ClientListRow&)> on_client_selected = {});

    // Builds the modal over `parent`'s window, opens it window-modal and returns at once; it
    // deletes itself when closed.
    static CreditSaleModal* open_modal(QWidget* parent, DatabaseManager& db,
                                       std::function<void(const ClientListRow&)> on_client_selected);

    // Hands the row over and closes.
    void finish_selection(const ClientListRow& row);
    ClientManager* manager() const { return manager_; }

signals:
    void client_selected(const ClientListRow& row);

private:
    std::function<void(const ClientListRow&)> on_client_selected_;
    ClientManager* manager_;
};

// The terminal's client text for a chosen client: the id, " - " and the name.
QString client_text(const ClientListRow& row);
// The client id of a client text: the whole number before the first " - "; none for
// "Venta General" or any text that does not start with one.
std::optional<int64_t> client_id_from_text(const QString& text);
// The credit gate of a sale on credit: true when the facade approves `total` for the client
// (not blocked, limit minus open balance covers it); otherwise shows "Crédito Denegado" with the
// reason and returns false.
bool check_client_credit(QWidget* parent, DatabaseManager& db, int64_t cliente_id, double total);

}  // namespace vendara::ui
