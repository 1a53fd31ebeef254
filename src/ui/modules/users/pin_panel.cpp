/*
 * Builds a card where a user types a new PIN twice and saves it, or removes the stored one. Both
 * buttons end in DatabaseManager::set_own_pin: saving passes the typed digits, removing passes an
 * empty string. The panel sends no user id, so whose PIN changes is settled on the database side.
 * The message in the returned Result is what the user reads, as an error or as a success.
 */
#include "modules/users/pin_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "database_manager.h"
#include "support/text.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

namespace {
QLineEdit* pin_entry(const QString& placeholder, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setPlaceholderText(placeholder);
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(6);
    // Typing is held to the digits 0 to 9. The range starts at zero so that empty and half-typed
    // text stay acceptable, which means the minimum of four is not enforced here. The field owns
    // the validator.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), e));
    e->setFixedSize(160, Theme::INPUT_HEIGHT);
    e->setFont(Theme::font(13));
    return e;
}
}  // namespace

PinPanel::PinPanel(QWidget* parent, DatabaseManager& db) : QFrame(parent), db_(db) {
    setObjectName("pinPanel");
    Theme::apply_card_style(this);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 16, 20, 16);
    v->setSpacing(8);
    auto* title = new QLabel("PIN de desbloqueo", this);
    title->setFont(Theme::font(14, true));
    Theme::set_role(title, "tone", "primary");
    v->addWidget(title);
    auto* text = new QLabel("Con un PIN de 4 a 6 dígitos desbloquea la terminal o cambia de cajero sin escribir su "
                            "contraseña completa.",
                            this);
    text->setFont(Theme::font(11));
    text->setWordWrap(true);
    Theme::set_role(text, "tone", "secondary");
    v->addWidget(text);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    pin_ = pin_entry("PIN nuevo", this);
    repeat_ = pin_entry("Repita el PIN", this);
    save_ = new QPushButton("Guardar PIN", this);
    remove_ = new QPushButton("Quitar PIN", this);
    for (QPushButton* b : {save_, remove_}) {
        b->setFixedHeight(Theme::INPUT_HEIGHT);
        b->setFont(Theme::font(12, true));
        b->setCursor(Qt::PointingHandCursor);
    }
    Theme::set_role(save_, "btn", "success");
    Theme::set_role(remove_, "btn", "outline");
    row->addWidget(pin_);
    row->addWidget(repeat_);
    row->addWidget(save_);
    row->addWidget(remove_);
    row->addStretch(1);
    v->addLayout(row);
    connect(save_, &QPushButton::clicked, this, &PinPanel::save_pin);
    connect(remove_, &QPushButton::clicked, this, &PinPanel::remove_pin);
}

void PinPanel::save_pin() {
    // Compared before the empty check, so one filled and one empty field counts as a mismatch.
    // Both are cleared because masked text cannot show which one was mistyped.
    if (pin_->text() != repeat_->text()) {
        pin_->clear();
        repeat_->clear();
        pin_->setFocus();
        dialogs().error(this, "Error", "Los dos PIN no coinciden.");
        return;
    }
    // Both fields are equal by now, so testing one covers both. An empty string must stop here: it
    // is exactly what remove_pin sends to take the PIN away.
    if (pin_->text().isEmpty()) {
        dialogs().error(this, "Error", "Escriba un PIN de 4 a 6 dígitos.");
        return;
    }
    Result r = db_.set_own_pin(pin_->text().toStdString());
    // Cleared before the result is looked at, so the digits do not stay in the fields after a
    // refusal either.
    pin_->clear();
    repeat_->clear();
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return;
    }
    dialogs().info(this, "Éxito", qs(r.message));
}

void PinPanel::remove_pin() {
    if (!dialogs().ask_yes_no(this, "Confirmar", "¿Quitar su PIN? Solo podrá desbloquear con su contraseña."))
        return;
    Result r = db_.set_own_pin("");
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return;
    }
    dialogs().info(this, "Éxito", qs(r.message));
}

}  // namespace vendara::ui
