/*
 * Collects a supervisor's user and secret, has the core check them for one permission key, and
 * lets the refused action go on. ask_approval() builds the window and ties the caller's callback
 * to approved(); on_approve() either shows the refusal and leaves the window open, or records the
 * approver, emits approved() and closes. Every way out by rejection goes through drop_approval()
 * instead.
 */
#include "widgets/approval_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "database_manager.h"
#include "theme/theme.h"
#include "widgets/labels.h"

namespace vendara::ui {

ApprovalDialog::ApprovalDialog(QWidget* parent, DatabaseManager& db, std::string permiso, const QString& why,
                               const QString& what)
    : QDialog(parent), db_(db), permiso_(std::move(permiso)) {
    setWindowTitle("Autorización de supervisor");
    setMinimumWidth(420);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(22, 20, 22, 20);
    v->setSpacing(8);
    auto* title = make_label("Se necesita autorización", 15, true, "primary", this);
    v->addWidget(title);
    auto* reason = make_label(why, 12, false, "danger", this);
    reason->setWordWrap(true);
    v->addWidget(reason);
    auto* ask = make_label("Un administrador puede autorizar " + what +
                               " ahora con su usuario y su contraseña o PIN. Se autoriza una sola vez y queda "
                               "registrado en la auditoría.",
                           11, false, "secondary", this);
    ask->setWordWrap(true);
    v->addWidget(ask);
    v->addSpacing(6);
    v->addWidget(make_label("Usuario del supervisor:", 12, true, "text", this));
    user_ = new QLineEdit(this);
    user_->setObjectName("approvalUser");
    user_->setFixedHeight(36);
    v->addWidget(user_);
    v->addWidget(make_label("Contraseña o PIN:", 12, true, "text", this));
    secret_ = new QLineEdit(this);
    secret_->setObjectName("approvalSecret");
    secret_->setEchoMode(QLineEdit::Password);
    secret_->setFixedHeight(36);
    v->addWidget(secret_);
    // Takes no room until on_approve() has a message to show.
    error_ = make_label("", 11, true, "danger", this);
    error_->setWordWrap(true);
    error_->hide();
    v->addWidget(error_);
    auto* buttons = new QHBoxLayout;
    cancel_btn_ = new QPushButton("Cancelar", this);
    cancel_btn_->setFixedHeight(38);
    Theme::set_role(cancel_btn_, "btn", "secondary");
    approve_btn_ = new QPushButton("Autorizar", this);
    approve_btn_->setFixedHeight(38);
    approve_btn_->setFont(Theme::font(12, true));
    Theme::set_role(approve_btn_, "btn", "primary");
    approve_btn_->setDefault(true);
    buttons->addWidget(cancel_btn_);
    buttons->addWidget(approve_btn_);
    v->addSpacing(6);
    v->addLayout(buttons);
    connect(cancel_btn_, &QPushButton::clicked, this, &QDialog::reject);
    connect(approve_btn_, &QPushButton::clicked, this, &ApprovalDialog::on_approve);
    connect(secret_, &QLineEdit::returnPressed, this, &ApprovalDialog::on_approve);
    // Listens to rejected rather than the Cancel click, so Escape and closing the window count
    // too. accept() does not emit rejected, so a granted approval is not dropped here.
    connect(this, &QDialog::rejected, this, [this] { db_.drop_approval(); });
}

void ApprovalDialog::on_approve() {
    // Only the user name is trimmed; spaces in the secret reach the core as typed.
    const std::string user = user_->text().trimmed().toStdString();
    if (user.empty()) {
        error_->setText("Escriba el usuario del supervisor.");
        error_->show();
        user_->setFocus();
        return;
    }
    Result r = db_.approve_once(user, secret_->text().toStdString(), permiso_);
    // Cleared before the result is looked at, so the secret leaves the field on success and on
    // refusal alike, and a retry means typing it again.
    secret_->clear();
    if (!r.ok) {
        error_->setText(QString::fromStdString(r.message));
        error_->show();
        secret_->setFocus();
        return;
    }
    // The same message field carries the refusal text on failure and the approver's name on
    // success. It is stored before the signal so that slots can read approved_by().
    approved_by_ = QString::fromStdString(r.message);
    // Direct slots, including the callback given to ask_approval(), finish before accept() closes
    // the window.
    emit approved();
    accept();
}

ApprovalDialog* ask_approval(QWidget* parent, DatabaseManager& db, const std::string& permiso, const QString& why,
                             const QString& what, std::function<void()> then) {
    auto* d = new ApprovalDialog(parent, db, permiso, why, what);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::WindowModal);
    // The lambda owns the callback, since open() returns long before a supervisor answers. An
    // empty std::function is allowed and skipped, because calling one would throw.
    QObject::connect(d, &ApprovalDialog::approved, d, [then = std::move(then)] {
        if (then) then();
    });
    d->open();
    d->user_field()->setFocus();
    return d;
}

}  // namespace vendara::ui
