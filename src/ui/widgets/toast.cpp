/*
 * Shows a short-lived message on the window of the widget that asked for it. The constructor
 * styles and places the toast and starts its timer, whose timeout leads to dismiss(). Positions
 * are not worked out here: place() sizes the toast and leaves the window's whole column to
 * place_toasts(), which can also hide or retire toasts. Both sides share the dynamic property
 * toastGone, which marks a toast that is only waiting to be deleted.
 */
#include "widgets/toast.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "theme/theme.h"
#include "widgets/toast_area.h"

namespace vendara::ui {

ToastNotification::Colors ToastNotification::colors_for(const QString& type) {
    if (type == "success") return {Theme::SUCCESS, "#D1FAE5", "#065F46"};
    if (type == "danger") return {Theme::DANGER, "#FEE2E2", "#991B1B"};
    if (type == "warning") return {Theme::WARNING, "#FEF3C7", "#92400E"};
    return {Theme::INFO, "#DBEAFE", "#1E40AF"};
}

QWidget* ToastNotification::window_for(QWidget* w) {
    return w ? w->window() : nullptr;
}

ToastNotification::ToastNotification(QWidget* master, const QString& message, const QString& type, int duration)
    : QFrame(window_for(master)), type_(type) {
    setObjectName("toast");
    Colors c = colors_for(type);
    // QLabel is itself a QFrame, so the object name in the selector keeps the toast's border and
    // fill off the label.
    setStyleSheet(QString("QFrame#toast { background-color: %1; border: 1px solid %2; border-radius: 10px; }"
                          "QFrame#toast QLabel { color: %3; background: transparent; border: none; }")
                      .arg(c.background, c.border, c.text));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(20, 15, 20, 15);
    label_ = new QLabel(message, this);
    label_->setFont(Theme::font(12, true));
    label_->setWordWrap(true);
    label_->setMaximumWidth(250);
    lay->addWidget(label_);
    // Clicks pass through to whatever lies beneath until add_action() switches this off.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The filter sees the window's resizes, so the column can follow its corner.
    if (parentWidget()) parentWidget()->installEventFilter(this);
    place();
    show();
    raise();
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &ToastNotification::dismiss);
    timer_->start(duration);
}

QPushButton* ToastNotification::add_action(const QString& text, std::function<void()> action) {
    if (!action_) {
        action_ = new QPushButton(text, this);
        action_->setFont(Theme::font(11, true));
        action_->setCursor(Qt::PointingHandCursor);
        const Colors c = colors_for(type_);
        // The toast's own text colour as the fill, its background as the text: the same contrast.
        action_->setStyleSheet(QString("QPushButton { background-color: %1; color: %2; border: none; border-radius: 6px;"
                                       " padding: 6px 10px; }")
                                   .arg(c.text, c.background));
        layout()->addWidget(action_);
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    action_->setText(text);
    connect(action_, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    // Restarts the running timer, so the eight seconds count from this call and not from the
    // toast's creation.
    timer_->start(8000);
    place();
    return action_;
}

void ToastNotification::dismiss() {
    // Also set when place_toasts() has retired this toast, in which case there is nothing left to
    // do.
    if (property("toastGone").toBool()) return;
    // Out of the column first, so the others close up now.
    setProperty("toastGone", true);
    hide();
    place_toasts(parentWidget());
    // Deferred because this can run inside a signal of the toast's own timer, which must not be
    // destroyed while it is emitting.
    deleteLater();
}

QString ToastNotification::message() const { return label_->text(); }

void ToastNotification::place() {
    QWidget* win = parentWidget();
    if (!win) return;
    adjustSize();
    place_toasts(win);
}

bool ToastNotification::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QFrame::eventFilter(watched, event);
}

ToastNotification* show_toast(QWidget* master, const QString& message, const QString& type) {
    return new ToastNotification(master, message, type);
}

}  // namespace vendara::ui
