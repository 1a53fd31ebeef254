#pragma once
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <vector>

#include "shell/lock_screen.h"

class QWidget;

namespace vendara::ui {

class AppPOS;
class LockScreen;
class Scheduler;
class StoreChanges;

// The quick cashier change: "Bloquear" (or its shortcut, or the configured minutes without use)
// covers the shell with the lock screen and hides the other windows, the terminal's sales tabs
// still open behind it. The same user's password or PIN brings everything back as it was;
// another user signing in there parks the open sales under the cashier who leaves and opens
// the shell for the one who comes, whose own parked sales come back with the terminal.
//
// The windows hidden at the lock (a list, a dialog left open) are the locking cashier's: the same
// cashier gets them back; another one signing in, or a sign-out at the lock, closes them as a
// "Cancelar" would, so nothing the one who left was doing reaches the next. A list dropped open
// closes at the lock; a window that opens by itself while locked waits hidden with the others,
// and toasts stay under the lock screen.
class TerminalLock : public QObject {
    Q_OBJECT
public:
    // How often the idle time is looked at while a session is open and a limit is set.
    static constexpr int kIdleCheckMs = 15000;
    static constexpr const char* kShortcut = "Ctrl+Shift+L";

    TerminalLock(AppPOS& app, Scheduler& scheduler);
    ~TerminalLock() override;

    // False (nothing done) with no one signed in, when already locked, or while a modal window
    // (a payment, a question) waits for an answer.
    bool lock();
    bool locked() const { return !screen_.isNull(); }
    LockScreen* screen() const { return screen_; }
    // What the lock screen's button does with what was typed.
    void unlock_attempt();

    // The session the shell opened or closed: the idle watch follows it.
    void session_started();
    void session_ended();
    // Input seen now (the watch over the whole program calls it).
    void note_activity();
    std::chrono::system_clock::time_point last_activity() const { return last_activity_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arm_idle_check();
    void check_idle();
    void dismiss_screen();
    void restore_windows();
    // Closes for good the windows hidden at the lock (the module windows the shell closes itself).
    void close_hidden_windows();
    // While locked: a window opening by itself is hidden with the others; a toast stays under.
    void keep_covered(QWidget* w, QEvent::Type type);

    AppPOS& app_;
    Scheduler& scheduler_;
    StoreChanges* changes_ = nullptr;
    QPointer<LockScreen> screen_;
    std::vector<QPointer<QWidget>> hidden_;
    std::chrono::system_clock::time_point last_activity_;
    bool session_ = false;
    bool check_armed_ = false;
};

}  // namespace vendara::ui
