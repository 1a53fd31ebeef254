#include "shell/terminal_lock.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include "shell/app_pos.h"
#include "shell/lock_screen.h"
#include "shell/module_window.h"
#include "support/scheduler.h"
#include "support/store_changes.h"
#include "support/text.h"
#include "theme/theme.h"
#include "util/clock.h"

namespace vendara::ui {

TerminalLock::TerminalLock(AppPOS& app, Scheduler& scheduler)
    : QObject(&app), app_(app), scheduler_(scheduler), last_activity_(vendara::clock().now()) {
    qApp->installEventFilter(this);
    // A new limit set in the configuration counts from now, without signing in again.
    changes_ = new StoreChanges(app_.db().changes(), this);
    connect(changes_, &StoreChanges::changed, this, [this](const StoreChange& c) {
        if (c.kind == StoreChangeKind::Configuration) arm_idle_check();
    });
}

TerminalLock::~TerminalLock() {
    if (qApp) qApp->removeEventFilter(this);
}

bool TerminalLock::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin: note_activity(); break;
        case QEvent::Show:
        case QEvent::ZOrderChange:
            if (screen_ && watched->isWidgetType()) keep_covered(static_cast<QWidget*>(watched), event->type());
            break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

void TerminalLock::note_activity() { last_activity_ = vendara::clock().now(); }

void TerminalLock::keep_covered(QWidget* w, QEvent::Type type) {
    if (w == screen_ || screen_->isAncestorOf(w)) return;
    if (w->parentWidget() == &app_ && !w->isWindow()) {
        // A toast (or anything else) raised over the shell goes back under the lock screen.
        screen_->raise();
        return;
    }
    if (type != QEvent::Show || !w->isWindow() || w == &app_) return;
    if (w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) return;
    // A modal window hidden would block the lock screen without being seen: it stays.
    if (w->isModal()) return;
    for (const QPointer<QWidget>& h : hidden_)
        if (h == w) return;
    hidden_.emplace_back(w);
    // Hidden once its showing is over.
    QPointer<QWidget> guard(w);
    QMetaObject::invokeMethod(
        this, [this, guard] {
            if (guard && locked()) guard->hide();
        },
        Qt::QueuedConnection);
}

void TerminalLock::session_started() {
    session_ = true;
    dismiss_screen();
    hidden_.clear();
    note_activity();
    arm_idle_check();
}

void TerminalLock::session_ended() {
    session_ = false;
    dismiss_screen();
    close_hidden_windows();
}

void TerminalLock::arm_idle_check() {
    if (!session_ || check_armed_) return;
    int minutes = 0;
    try {
        minutes = app_.db().bloqueo_minutos();
    } catch (const std::exception&) {
        return;
    }
    if (minutes <= 0) return;
    check_armed_ = true;
    scheduler_.after(kIdleCheckMs, this, [this] {
        check_armed_ = false;
        check_idle();
    });
}

void TerminalLock::check_idle() {
    if (!session_ || locked()) return;
    int minutes = 0;
    try {
        minutes = app_.db().bloqueo_minutos();
    } catch (const std::exception&) {
        minutes = 0;
    }
    if (minutes <= 0) return;  // switched off meanwhile: armed again when it is set
    const auto idle = vendara::clock().now() - last_activity_;
    if (idle >= std::chrono::minutes(minutes)) lock();
    if (!locked()) arm_idle_check();
}

bool TerminalLock::lock() {
    if (!session_ || locked() || !app_.auth().current_user) return false;
    // A payment or a question open on screen is finished first; the next check tries again.
    if (QApplication::activeModalWidget()) return false;
    const auto& u = *app_.auth().current_user;
    // A list dropped open (a picker, a combo box) is closed, as a click elsewhere would.
    for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i) QApplication::activePopupWidget()->close();
    hidden_.clear();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &app_ || !w->isVisible()) continue;
        if (w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) continue;
        hidden_.emplace_back(w);
        w->hide();
    }
    screen_ = new LockScreen(&app_, qs(u.nombre), qs(u.usuario));
    screen_->set_icon(app_.icon_factory().pixmap("lock", 40, Theme::PRIMARY));
    connect(screen_, &LockScreen::unlock_requested, this, &TerminalLock::unlock_attempt);
    connect(screen_, &LockScreen::logout_requested, this, [this] {
        // The click finishes before the window is rebuilt.
        QMetaObject::invokeMethod(
            &app_, [this] {
                app_.auth().logout();
                app_.show_login();
            },
            Qt::QueuedConnection);
    });
    screen_->show();
    screen_->raise();
    if (app_.isHidden()) app_.show_from_tray();
    screen_->secret_field()->setFocus();
    app_.logger().info("Terminal bloqueada (" + u.usuario + ")");
    return true;
}

void TerminalLock::unlock_attempt() {
    if (!screen_ || !app_.auth().current_user) return;
    const int64_t before = app_.auth().current_user->id;
    const std::string usuario = screen_->username().toStdString();
    const std::string secret = screen_->secret().toStdString();
    if (usuario.empty() || secret.empty()) {
        screen_->show_error("Escriba el usuario y su contraseña o PIN.");
        return;
    }
    // The leaving cashier's open sales are parked under their own name before anyone else signs in.
    const bool other = QString::fromStdString(usuario).compare(qs(app_.auth().current_user->usuario),
                                                               Qt::CaseInsensitive) != 0;
    if (other)
        if (QWidget* pos = app_.pos_instance()) QMetaObject::invokeMethod(pos, "park_all", Qt::DirectConnection);
    Result r;
    try {
        r = app_.auth().sign_in_at_lock(usuario, secret);
    } catch (const std::exception& e) {
        screen_->show_error(qs(e.what()));
        return;
    }
    if (!r.ok) {
        screen_->show_error(qs(r.message));
        return;
    }
    if (app_.auth().current_user->id == before) {
        app_.logger().info("Terminal desbloqueada (" + usuario + ")");
        dismiss_screen();
        restore_windows();
        note_activity();
        arm_idle_check();
        return;
    }
    app_.logger().info("Cambio de cajero: " + usuario);
    dismiss_screen();
    close_hidden_windows();
    // The new cashier's shell: the windows of the one who left close (their sales are parked).
    app_.show_main_shell();
}

void TerminalLock::dismiss_screen() {
    if (!screen_) return;
    LockScreen* s = screen_;
    screen_ = nullptr;
    s->hide();
    s->deleteLater();
}

void TerminalLock::close_hidden_windows() {
    std::vector<QPointer<QWidget>> windows;
    windows.swap(hidden_);
    for (const QPointer<QWidget>& w : windows) {
        // The shell closes its module windows itself, their sales parked first.
        if (!w || qobject_cast<ModuleWindow*>(w.data())) continue;
        // A dialog is cancelled (its own cancel path runs: an approval not used is forgotten);
        // anything else is closed. Either goes away if it was made to go when closed.
        if (auto* d = qobject_cast<QDialog*>(w.data())) d->reject();
        else w->close();
    }
}

void TerminalLock::restore_windows() {
    for (const QPointer<QWidget>& w : hidden_)
        if (w) w->show();
    hidden_.clear();
}

}  // namespace vendara::ui
