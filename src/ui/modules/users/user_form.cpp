/*
 * Builds the dialog that creates or edits one account and carries its save and delete through to
 * the database. Whether user_ holds a row decides the path: with one, save updates that id;
 * without one, it adds a user. Role names become Spanish labels for the combo box and are turned
 * back on save. Success closes the dialog and then emits saved or deleted, so that the owner can
 * reload; a refusal shows the message and leaves the dialog open with what was typed.
 */
#include "modules/users/user_form.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "auth.h"
#include "database_manager.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/native_scrollable_frame.h"
#include "support/text.h"

namespace vendara::ui {

namespace {
// The choice a stored role name shows as; other names show as they are.
QString choice_for_role(const QString& role) {
    // Inverse of role_for_choice, so that a stored role survives loading and saving: "vendedor"
    // shows as "Vendedor" and goes back as "vendedor", while a role such as "cajero" passes both
    // ways unchanged.
    if (role == "admin") return "Administrador";
    if (role == "vendedor") return "Vendedor";
    return role;
}
}  // namespace

QString UserForm::role_for_choice(const QString& choice) {
    if (choice == "Administrador") return "admin";
    if (choice == "Vendedor") return "vendedor";
    return choice;
}

UserForm::UserForm(QWidget* parent, DatabaseManager& db, AuthSystem& auth, std::optional<UserRow> user,
                   bool profile_mode)
    : QDialog(parent), db_(db), auth_(auth), user_(std::move(user)), profile_mode_(profile_mode) {
    // The user parameter has been moved from, so the body must read user_ instead.
    setWindowTitle(user_ ? "Editar: " + qs(user_->usuario_usuario) : QString("Usuario"));
    setModal(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 25, 0, 20);
    v->setSpacing(0);
    auto* heading = new QLabel("Datos del Usuario", this);
    heading->setFont(Theme::font(20, true));
    Theme::set_role(heading, "tone", "primary");
    v->addWidget(heading, 0, Qt::AlignHCenter);
    v->addSpacing(15);

    auto* scroll = new NativeScrollableFrame(this);
    auto* f = new QVBoxLayout(scroll->inner());
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(4);
    f->setAlignment(Qt::AlignHCenter);
    // label and entry both append to the scrolled column, so the order of the calls below is the
    // order on screen.
    auto label = [&](const QString& t) {
        auto* l = new QLabel(t, scroll->inner());
        l->setFont(Theme::font(12, true));
        Theme::set_role(l, "tone", "secondary");
        l->setFixedWidth(330);
        f->addWidget(l, 0, Qt::AlignHCenter);
    };
    auto entry = [&]() {
        auto* e = new QLineEdit(scroll->inner());
        e->setFixedSize(330, Theme::INPUT_HEIGHT);
        e->setFont(Theme::font(13));
        f->addWidget(e, 0, Qt::AlignHCenter);
        f->addSpacing(8);
        return e;
    };
    label("Nombre de Usuario");
    login_ = entry();
    label("Contraseña (vacío para no cambiar)");
    password_ = entry();
    password_->setEchoMode(QLineEdit::Password);
    label("Nombre Completo");
    name_ = entry();
    label("Apellido");
    surname_ = entry();
    label("Correo Electrónico");
    email_ = entry();
    label("Rol del Sistema");
    role_ = new QComboBox(scroll->inner());
    role_->addItems({"Administrador", "Vendedor"});
    role_->setFixedSize(330, Theme::INPUT_HEIGHT);
    role_->setFont(Theme::font(12));
    f->addWidget(role_, 0, Qt::AlignHCenter);
    f->addStretch(1);
    v->addWidget(scroll, 1);

    save_btn_ = new QPushButton(profile_mode_ ? " Guardar Cambios" : " Guardar Usuario", this);
    save_btn_->setIcon(icons().icon("save", 18, "white"));
    save_btn_->setFont(Theme::font(14, true));
    save_btn_->setFixedSize(300, 45);
    save_btn_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(save_btn_, "btn", "success");
    v->addSpacing(10);
    v->addWidget(save_btn_, 0, Qt::AlignHCenter);
    connect(save_btn_, &QPushButton::clicked, this, [this] { save(); });

    const bool self = user_ && auth_.current_user && auth_.current_user->id == user_->usuario_id;
    // Decided once, when the dialog is built: a new account, profile mode, the main administrator
    // and the user's own account get no delete button. delete_btn_ then stays null, and remove()
    // relies on that.
    if (user_ && !profile_mode_ && user_->usuario_id != MAIN_ADMIN_USER_ID && !self) {
        delete_btn_ = new QPushButton(" Eliminar", this);
        delete_btn_->setIcon(icons().icon("trash", 18, "white"));
        delete_btn_->setFont(Theme::font(13, true));
        delete_btn_->setFixedSize(300, 40);
        delete_btn_->setCursor(Qt::PointingHandCursor);
        Theme::set_role(delete_btn_, "btn", "danger");
        v->addSpacing(8);
        v->addWidget(delete_btn_, 0, Qt::AlignHCenter);
        connect(delete_btn_, &QPushButton::clicked, this, [this] { remove(); });
    }

    if (user_) {
        login_->setText(qs(user_->usuario_usuario));
        name_->setText(qs(user_->usuario_nombre));
        surname_->setText(qs(user_->usuario_apellido));
        email_->setText(qs(user_->usuario_email));
        QString shown = choice_for_role(qs(user_->rol_nombre));
        // A role outside the two fixed choices is added first. setCurrentText ignores text that a
        // non-editable box does not list, so the box would stay on "Administrador" and a save
        // would send "admin" for that user.
        if (role_->findText(shown) < 0) role_->addItem(shown);
        role_->setCurrentText(shown);
    } else {
        // Without this a new account would start on the first item, "Administrador".
        role_->setCurrentText("Vendedor");
    }
    if (profile_mode_) role_->setEnabled(false);
    if (user_ && user_->usuario_id == MAIN_ADMIN_USER_ID) {
        role_->setEnabled(false);
        role_->setToolTip("El administrador principal siempre es administrador.");
    }
    Theme::center_window(this, 400, 580);
}

bool UserForm::save() {
    // Only the login name is trimmed; spaces typed in the password count as part of it.
    const std::string login = login_->text().trimmed().toStdString();
    const std::string password = password_->text().toStdString();
    if (login.empty()) {
        dialogs().error(this, "Error", "El nombre de usuario es obligatorio.");
        return false;
    }
    // Profile mode and the main administrator keep the stored role whatever the box shows.
    std::string role = role_for_choice(role_->currentText()).toStdString();
    if (user_ && (profile_mode_ || user_->usuario_id == MAIN_ADMIN_USER_ID)) role = user_->rol_nombre;
    Result r;
    if (user_) {
        // An empty password is passed on as it is; the field's label tells the user that this
        // means no change.
        r = db_.update_user(user_->usuario_id, login, password, name_->text().toStdString(),
                            surname_->text().toStdString(), email_->text().toStdString(), role);
    } else {
        if (password.empty()) {
            dialogs().error(this, "Error", "La contraseña es requerida para nuevos usuarios");
            return false;
        }
        r = db_.add_user(login, password, name_->text().toStdString(), surname_->text().toStdString(),
                         email_->text().toStdString(), role);
    }
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return false;
    }
    // Wiped only after success, so a refused save can be tried again without retyping the
    // password.
    password_->clear();
    const bool self = user_ && auth_.current_user && auth_.current_user->id == user_->usuario_id;
    // The session is refreshed before saved(self) goes out, so a slot that redraws from the
    // session runs after the refresh.
    if (self) {
        try {
            auth_.refresh_session_data();
        } catch (const std::exception&) {
            // The header keeps the old name until the next login.
        }
    }
    dialogs().info(this, "Éxito", qs(r.message));
    // UsersModule opens this form with WA_DeleteOnClose. Qt defers that deletion to the event
    // loop, so the object still exists when the signal is emitted after accept().
    accept();
    emit saved(self);
    return true;
}

bool UserForm::remove() {
    // Repeats the constructor's decision for direct calls: without a delete button there is
    // nothing this dialog may delete.
    if (!user_ || !delete_btn_) return false;
    if (!dialogs().ask_yes_no(this, "Confirmar", "¿Eliminar usuario?")) return false;
    Result r = db_.delete_user(user_->usuario_id);
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return false;
    }
    accept();
    emit deleted();
    return true;
}

}  // namespace vendara::ui
