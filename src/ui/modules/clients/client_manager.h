#pragma once
#include <QFrame>
#include <QMetaType>
#include <functional>
#include <optional>

#include "records/client.h"

class QLineEdit;
class QPushButton;
class QTableView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class ClientForm;
class ClientTableModel;

// The client list with its search, used whole as the clients view (management: create, edit,
// delete) and inside the credit-sale modal (select: create, confirm one client).
class ClientManager : public QFrame {
    Q_OBJECT
public:
    enum class Mode { Management, Select };

    ClientManager(QWidget* parent, DatabaseManager& db, Mode mode,
                  std::function<void(const ClientListRow&)> on_select = {});

    // Reloads the list for the search field's text, keeping the selected client when it is still listed.
    void refresh_clients();
    // Select mode: hands the selected row to on_select (warns when none is selected).
    void confirm_selection();
    // Management mode: asks, deletes the selected client and reloads.
    void delete_client();
    // Opens the client form window-modal and returns it at once (null when editing without a
    // selection or when the client no longer exists). A save reloads the list.
    ClientForm* open_client_form(bool edit);

    // Selects the listed client with this id; false when it is not listed.
    bool select_client(int64_t cliente_id);
    std::optional<ClientListRow> selected_client() const;

    Mode mode() const { return mode_; }
    QLineEdit* search_entry() const { return search_; }
    QTableView* table() const { return table_; }
    ClientTableModel* model() const { return model_; }
    QPushButton* new_button() const { return new_btn_; }
    QPushButton* delete_button() const { return delete_btn_; }    // management mode only
    QPushButton* confirm_button() const { return confirm_btn_; }  // select mode only

private:
    void on_double_click(const QModelIndex& index);

    DatabaseManager& db_;
    Mode mode_;
    std::function<void(const ClientListRow&)> on_select_;
    QLineEdit* search_;
    QTableView* table_;
    ClientTableModel* model_;
    QPushButton* new_btn_;
    QPushButton* delete_btn_ = nullptr;
    QPushButton* confirm_btn_ = nullptr;
};

}  // namespace vendara::ui

Q_DECLARE_METATYPE(vendara::ClientListRow)
