#pragma once
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <optional>

#include "modules/accounts_receivable/abono_dialog.h"
#include "support/till_printing.h"

namespace vendara {
class AuthSystem;
class DatabaseManager;
}  // namespace vendara

namespace vendara::ui {

class ClientDebtModel;
class ReceivablesModel;

// "Cuentas por Cobrar": who owes money from credit sales, how much of it is overdue, the open
// receivables and payments of one client, and the payment on account ("Registrar Abono"),
// which needs the operator's open cash session.
class AccountsReceivableModule : public QFrame {
    Q_OBJECT
public:
    AccountsReceivableModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth);

    // The client list and both KPIs, read again; the list drawn without filter.
    void load_data();
    // Shows the detail of a client of the cache.
    void select_client(int64_t cliente_id);
    // "Vencen Hoy".
    void on_due_today();
    // "Registrar Abono": the payment window for the selected receivable (or the earliest due).
    AbonoDialog* on_registrar_abono();
    // "Historial Pagos".
    QDialog* on_historial_pagos();

    std::optional<int64_t> selected_client_id() const { return selected_; }
    ClientDebtModel* client_model() const { return clients_; }
    ReceivablesModel* receivables_model() const { return receivables_; }
    QListView* client_list() const { return list_; }
    QTableView* receivables_table() const { return table_; }
    QLineEdit* search_entry() const { return search_; }
    QLabel* total_label() const { return total_value_; }
    QLabel* overdue_label() const { return overdue_value_; }
    QLabel* client_title() const { return client_name_; }
    QLabel* client_info() const { return client_info_; }
    QPushButton* due_today_button() const { return due_btn_; }
    QPushButton* abono_button() const { return abono_btn_; }
    QPushButton* history_button() const { return history_btn_; }
    AbonoDialog* abono_dialog() const { return abono_; }
    // This machine's settings: a payment taken in cash opens the till's drawer when they say so.
    void set_settings_source(SettingsSource source) { settings_ = std::move(source); }

private:
    void show_client_detail();
    int64_t user_id() const;

    DatabaseManager& db_;
    AuthSystem& auth_;
    std::optional<int64_t> selected_;
    ClientDebtModel* clients_ = nullptr;
    ReceivablesModel* receivables_ = nullptr;
    QListView* list_ = nullptr;
    QTableView* table_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* total_value_ = nullptr;
    QLabel* overdue_value_ = nullptr;
    QStackedWidget* right_ = nullptr;
    QLabel* client_name_ = nullptr;
    QLabel* client_info_ = nullptr;
    QPushButton* due_btn_ = nullptr;
    QPushButton* abono_btn_ = nullptr;
    QPushButton* history_btn_ = nullptr;
    QPointer<AbonoDialog> abono_;
    SettingsSource settings_;
};

}  // namespace vendara::ui
