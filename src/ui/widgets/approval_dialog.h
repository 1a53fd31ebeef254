#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// A supervisor's approval on the spot: shown where a cashier is refused something a shop lets
// an administrator approve (a void, a price change at the terminal, a repeated bank reference,
// opening the drawer without a sale). The supervisor types their user and password or PIN;
// "Autorizar" asks the core (DatabaseManager::approve_once), which lets the next attempt of that
// action through once. A wrong password keeps the window open and says why.
class ApprovalDialog : public QDialog {
    Q_OBJECT
public:
    // `permiso`: the permission key (or audit_event::referencia_repetida); `why`: the refusal
    // the cashier got; `what`: the action, as the window names it ("la anulación de V-…").
    ApprovalDialog(QWidget* parent, DatabaseManager& db, std::string permiso, const QString& why, const QString& what);

    QLineEdit* user_field() const { return user_; }
    QLineEdit* secret_field() const { return secret_; }
    QPushButton* approve_button() const { return approve_btn_; }
    QPushButton* cancel_button() const { return cancel_btn_; }
    QLabel* error_label() const { return error_; }
    // The approver's name once approved.
    const QString& approved_by() const { return approved_by_; }

    void on_approve();

signals:
    void approved();

private:
    DatabaseManager& db_;
    std::string permiso_;
    QLineEdit* user_ = nullptr;
    QLineEdit* secret_ = nullptr;
    QPushButton* approve_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
    QLabel* error_ = nullptr;
    QString approved_by_;
};

// Opens the window (window-modal, not blocking) and runs `then` once a supervisor approved;
// a cancelled window forgets nothing was approved and runs nothing. The window is handed back
// so that a caller (or a test) can reach it; it deletes itself when closed.
ApprovalDialog* ask_approval(QWidget* parent, DatabaseManager& db, const std::string& permiso, const QString& why,
                             const QString& what, std::function<void()> then);

}  // namespace vendara::ui
