#pragma once
#include <QDialog>
#include <optional>

#include "records/user.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vendara {
class AuthSystem;
class DatabaseManager;
}  // namespace vendara

namespace vendara::ui {

// One user account: a new one ("Usuario") or an existing one ("Editar: {usuario}"). In profile
// mode the role cannot change; the main administrator's role never can. The password field is
// never filled in.
class UserForm : public QDialog {
    Q_OBJECT
public:
    UserForm(QWidget* parent, DatabaseManager& db, AuthSystem& auth, std::optional<UserRow> user, bool profile_mode);

    bool save();
    bool remove();

    // "Administrador" -> "admin", "Vendedor" -> "vendedor"; any other text passes unchanged.
    static QString role_for_choice(const QString& choice);

    QLineEdit* login_entry() const { return login_; }
    QLineEdit* password_entry() const { return password_; }
    QLineEdit* name_entry() const { return name_; }
    QLineEdit* surname_entry() const { return surname_; }
    QLineEdit* email_entry() const { return email_; }
    QComboBox* role_combo() const { return role_; }
    QPushButton* save_button() const { return save_btn_; }
    QPushButton* delete_button() const { return delete_btn_; }

signals:
    // `self`: the logged-in user's own account changed.
    void saved(bool self);
    void deleted();

private:
    DatabaseManager& db_;
    AuthSystem& auth_;
    std::optional<UserRow> user_;
    bool profile_mode_;
    QLineEdit* login_;
    QLineEdit* password_;
    QLineEdit* name_;
    QLineEdit* surname_;
    QLineEdit* email_;
    QComboBox* role_;
    QPushButton* save_btn_;
    QPushButton* delete_btn_ = nullptr;
};

}  // namespace vendara::ui
