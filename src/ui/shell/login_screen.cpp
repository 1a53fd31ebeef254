/*
 * Lays out a fixed-size login card, prefilled with the remembered user, password and checkbox
 * state it is given, and emits login_requested on a button click or Return. It neither checks nor
 * stores anything: the receiver reads username(), password() and remember() as they stand at that
 * moment. Two helpers give captions and inputs one shared width, so they line up inside the card.
 */
#include "shell/login_screen.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/theme.h"
#include "util/constants.h"

namespace vendara::ui {

namespace {
QLabel* field_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(13, true));
    Theme::set_role(l, "tone", "secondary");
    l->setFixedWidth(350);
    return l;
}
// Return needs no wiring here: QLineEdit leaves the key unaccepted, and it climbs to
// LoginScreen::keyPressEvent().
QLineEdit* entry(const QString& placeholder, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setPlaceholderText(placeholder);
    e->setFixedSize(350, Theme::INPUT_HEIGHT);
    e->setFont(Theme::font(13));
    return e;
}
}  // namespace

// Empty remembered values are valid and leave the placeholders visible. Focus is chosen at the end
// from remembered_user: empty puts the cursor in the user field, otherwise it goes to the password
// field, even when a password was filled in.
LoginScreen::LoginScreen(QWidget* parent, const QString& remembered_user, const QString& remembered_password,
                         bool remember)
    : QWidget(parent) {
    setObjectName("loginScreen");
    // A QWidget subclass needs this attribute to paint a background that comes from a style sheet.
    setAttribute(Qt::WA_StyledBackground);
    Theme::set_role(this, "card", "page");

    auto* outer = new QGridLayout(this);
    card_ = new QFrame(this);
    card_->setObjectName("loginCard");
    Theme::set_role(card_, "card", "login");
    // 450 less the two side margins of 50 leaves 350, the width used for the captions, inputs,
    // checkbox and button; change them together.
    card_->setFixedSize(450, 600);
    outer->addWidget(card_, 0, 0, Qt::AlignCenter);

    auto* v = new QVBoxLayout(card_);
    v->setContentsMargins(50, 40, 50, 20);
    v->setSpacing(0);

    auto* brand = new QLabel("VENDARA", card_);
    brand->setFont(Theme::font(32, true));
    Theme::set_role(brand, "tone", "primary");
    brand->setAlignment(Qt::AlignCenter);
    v->addWidget(brand);
    v->addSpacing(5);
    auto* edition = new QLabel("Professional Edition", card_);
    edition->setFont(Theme::font(14));
    Theme::set_role(edition, "tone", "secondary");
    edition->setAlignment(Qt::AlignCenter);
    v->addWidget(edition);
    v->addSpacing(30);

    v->addWidget(field_label("Usuario", card_), 0, Qt::AlignHCenter);
    v->addSpacing(5);
    user_entry_ = entry("Ingrese su usuario", card_);
    user_entry_->setText(remembered_user);
    v->addWidget(user_entry_, 0, Qt::AlignHCenter);
    v->addSpacing(15);

    v->addWidget(field_label("Contraseña", card_), 0, Qt::AlignHCenter);
    v->addSpacing(5);
    pass_entry_ = entry("••••••••", card_);
    pass_entry_->setEchoMode(QLineEdit::Password);
    pass_entry_->setProperty("masked", "true");
    // Each typed character shows as "*".
    pass_entry_->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
    pass_entry_->setText(remembered_password);
    v->addWidget(pass_entry_, 0, Qt::AlignHCenter);
    v->addSpacing(15);

    remember_ = new QCheckBox("Recordarme", card_);
    remember_->setFont(Theme::font(12));
    remember_->setChecked(remember);
    remember_->setFixedWidth(350);
    v->addWidget(remember_, 0, Qt::AlignHCenter);
    v->addSpacing(30);

    login_btn_ = new QPushButton("Acceder al Sistema", card_);
    login_btn_->setFixedSize(350, 50);
    login_btn_->setFont(Theme::font(15, true));
    login_btn_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(login_btn_, "btn", "primary");
    connect(login_btn_, &QPushButton::clicked, this, &LoginScreen::login_requested);
    v->addWidget(login_btn_, 0, Qt::AlignHCenter);
    v->addSpacing(20);
    // The card's height is fixed, so this stretch takes what is left over and pushes the footer to
    // the bottom.
    v->addStretch(1);

    auto* footer = new QLabel(QString("Vendara POS Professional Edition v%1\nSoporte técnico: soporte@vendarapos.com")
                                  .arg(QString::fromUtf8(vendara::VERSION)),
                              card_);
    footer->setFont(Theme::font(10));
    Theme::set_role(footer, "tone", "muted");
    footer->setAlignment(Qt::AlignCenter);
    v->addWidget(footer);

    (remembered_user.isEmpty() ? user_entry_ : pass_entry_)->setFocus();
}

QString LoginScreen::username() const { return user_entry_->text(); }
QString LoginScreen::password() const { return pass_entry_->text(); }
bool LoginScreen::remember() const { return remember_->isChecked(); }

// Both Return and the keypad's Enter count, from whichever child let the key through. An empty
// user or password is not stopped here, so the receiver has to handle it.
void LoginScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit login_requested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace vendara::ui
