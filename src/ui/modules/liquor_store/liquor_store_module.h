#pragma once
#include <QFrame>
#include <optional>

#include "modules/liquor_store/liquor_tables.h"

class QLineEdit;
class QPushButton;
class QTableView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class DepositDialog;
class DispatchDialog;
class DispatchHistoryDialog;
class Switch;

// The liquor store's deposits: what each client has paid for and left in the shop. From here
// the liquor lines of a client's sale go on deposit and each hand-over of bottles is recorded;
// the history tells when and how much was handed over.
class LiquorStoreModule : public QFrame {
    Q_OBJECT
public:
    LiquorStoreModule(QWidget* parent, DatabaseManager& db);

    // The list for the search text and the switch as they are now.
    void load_data();
    // "PROCESAR ENTREGA / DESPACHO" for the selected deposit; the window, or null when refused.
    DispatchDialog* on_dispatch();
    DepositDialog* open_deposit_window();
    // The history of the selected deposit, or of all when none is selected.
    DispatchHistoryDialog* open_history();
    bool select_deposit(int64_t deposito_id);
    std::optional<LiquorDeposit> selected_deposit() const;

    DepositTableModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    QLineEdit* search_field() const { return search_; }
    Switch* finished_switch() const { return finished_; }
    QPushButton* deposit_button() const { return deposit_btn_; }
    QPushButton* search_button() const { return search_btn_; }
    QPushButton* dispatch_button() const { return dispatch_btn_; }
    QPushButton* history_button() const { return history_btn_; }

private:
    void apply_colors();

    DatabaseManager& db_;
    QFrame* header_;
    DepositTableModel* model_;
    QTableView* table_;
    QLineEdit* search_;
    Switch* finished_;
    QPushButton* deposit_btn_;
    QPushButton* search_btn_;
    QPushButton* dispatch_btn_;
    QPushButton* history_btn_;
};

}  // namespace vendara::ui
