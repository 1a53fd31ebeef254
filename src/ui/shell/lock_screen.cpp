/*
 * Builds a card centred over a parent widget that asks for a user and a secret, and turns clicks
 * or Return into signals; it checks no credentials itself. Whoever handles unlock_requested reads
 * username() and secret() and reports a refusal through show_error(). Each edit of the user field
 * runs follow_user(), which rewords the button and the hint. A filter on the parent keeps this
 * widget's geometry equal to the parent's.
 */
#include "shell/lock_screen.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/theme.h"

namespace vendara::ui {

namespace {
constexpr int kFieldWidth = 340;

// The label gets the same width as the inputs, so once both are centred its left-aligned text
// starts at the field's left edge.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(12, true));
    Theme::set_role(l, "tone", "secondary");
    l->setFixedWidth(kFieldWidth);
    return l;
}
}  // namespace

LockScreen::LockScreen(QWidget* parent, const QString& nombre, const QString& usuario)
    : QWidget(parent), usuario_(usuario) {
    setObjectName("lockScreen");
    setAttribute(Qt::WA_StyledBackground);
    Theme::set_role(this, "card", "page");

    auto* outer = new QGridLayout(this);
    card_ = new QFrame(this);
    card_->setObjectName("lockCard");
    Theme::set_role(card_, "card", "login");
    // 440 less the two side margins of 50 leaves 340, exactly kFieldWidth; change these numbers
    // together. The height stays free, so wrapped hints and errors can lengthen the card.
    card_->setFixedWidth(440);
    outer->addWidget(card_, 0, 0, Qt::AlignCenter);

    auto* v = new QVBoxLayout(card_);
    v->setContentsMargins(50, 36, 50, 30);
    v->setSpacing(0);

    icon_ = new QLabel(card_);
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setFixedHeight(44);
    v->addWidget(icon_);
    v->addSpacing(12);
    auto* title = new QLabel("Terminal bloqueada", card_);
    title->setFont(Theme::font(22, true));
    Theme::set_role(title, "tone", "primary");
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    v->addSpacing(6);
    owner_ = new QLabel(QString("Sesión de %1. Las ventas abiertas se conservan.").arg(nombre), card_);
    owner_->setFont(Theme::font(12));
    Theme::set_role(owner_, "tone", "secondary");
    owner_->setAlignment(Qt::AlignCenter);
    owner_->setWordWrap(true);
    owner_->setFixedWidth(kFieldWidth);
    v->addWidget(owner_, 0, Qt::AlignHCenter);
    v->addSpacing(24);

    v->addWidget(caption("Usuario", card_), 0, Qt::AlignHCenter);
    v->addSpacing(5);
    user_ = new QLineEdit(usuario, card_);
    user_->setObjectName("lockUser");
    user_->setFixedSize(kFieldWidth, Theme::INPUT_HEIGHT);
    user_->setFont(Theme::font(13));
    v->addWidget(user_, 0, Qt::AlignHCenter);
    v->addSpacing(4);
    hint_ = new QLabel(card_);
    hint_->setFont(Theme::font(11));
    Theme::set_role(hint_, "tone", "secondary");
    hint_->setFixedWidth(kFieldWidth);
    hint_->setWordWrap(true);
    v->addWidget(hint_, 0, Qt::AlignHCenter);
    v->addSpacing(12);

    v->addWidget(caption("Contraseña o PIN", card_), 0, Qt::AlignHCenter);
    v->addSpacing(5);
    secret_ = new QLineEdit(card_);
    secret_->setObjectName("lockSecret");
    secret_->setEchoMode(QLineEdit::Password);
    secret_->setProperty("masked", "true");
    secret_->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
    secret_->setFixedSize(kFieldWidth, Theme::INPUT_HEIGHT);
    secret_->setFont(Theme::font(13));
    v->addWidget(secret_, 0, Qt::AlignHCenter);
    v->addSpacing(8);

    error_ = new QLabel(card_);
    error_->setObjectName("lockError");
    error_->setFont(Theme::font(11, true));
    Theme::set_role(error_, "tone", "danger");
    error_->setWordWrap(true);
    error_->setFixedWidth(kFieldWidth);
    error_->setAlignment(Qt::AlignCenter);
    v->addWidget(error_, 0, Qt::AlignHCenter);
    v->addSpacing(14);

    unlock_ = new QPushButton(card_);
    unlock_->setFixedSize(kFieldWidth, 48);
    unlock_->setFont(Theme::font(14, true));
    unlock_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(unlock_, "btn", "primary");
    connect(unlock_, &QPushButton::clicked, this, &LockScreen::unlock_requested);
    v->addWidget(unlock_, 0, Qt::AlignHCenter);
    v->addSpacing(10);
    logout_ = new QPushButton("Cerrar Sesión", card_);
    logout_->setFixedSize(kFieldWidth, 38);
    logout_->setFont(Theme::font(12, true));
    logout_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(logout_, "btn", "outline");
    connect(logout_, &QPushButton::clicked, this, &LockScreen::logout_requested);
    v->addWidget(logout_, 0, Qt::AlignHCenter);

    // The field got its text before this connection existed, so the first wording needs a direct
    // call. Both come after hint_ and unlock_ are created, because follow_user() writes to them.
    connect(user_, &QLineEdit::textChanged, this, [this] { follow_user(); });
    follow_user();
    // The filter reacts to later resizes, so the current size is taken here once. With no parent
    // both steps are skipped.
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    secret_->setFocus();
}

void LockScreen::set_icon(const QPixmap& pixmap) { icon_->setPixmap(pixmap); }

// Outer spaces are dropped from the user, so " ana " reads as "ana"; the secret below is handed
// over as typed.
QString LockScreen::username() const { return user_->text().trimmed(); }
QString LockScreen::secret() const { return secret_->text(); }

// The message stays until the next call, as typing does not clear it. The user field keeps its
// text for the retry.
void LockScreen::show_error(const QString& text) {
    error_->setText(text);
    secret_->clear();
    secret_->setFocus();
}

// Works on username(), so outer spaces and case do not count: for "ana", typing " ANA " keeps
// "Desbloquear", while "luis" gives "Cambiar de cajero". An empty field counts as the same
// session. Only the wording changes; both cases emit the same unlock_requested().
void LockScreen::follow_user() {
    // The button says what will happen: the same session goes on, or another cashier takes over.
    const bool same = username().compare(usuario_, Qt::CaseInsensitive) == 0 || username().isEmpty();
    unlock_->setText(same ? "Desbloquear" : "Cambiar de cajero");
    hint_->setText(same ? "Otro cajero puede escribir aquí su usuario para entrar."
                        : "Las ventas abiertas de cada cajero quedan guardadas a su nombre.");
}

// QLineEdit leaves Return unaccepted, so the key climbs from either field to this handler and acts
// like the button. Accepting it stops it from going on to the parent underneath.
void LockScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit unlock_requested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The base class result is returned, so the parent still handles its own resize.
bool LockScreen::eventFilter(QObject* watched, QEvent* event) {
    // The lock covers its window whatever size the window takes.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

}  // namespace vendara::ui
