#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "rates/tasa_observers.h"

class QObject;
class QWidget;

namespace vendara {
class AppContext;
class AuthSystem;
class DatabaseManager;
class PrintService;
class Value;
}  // namespace vendara

namespace vendara::ui {

class IconFactory;

// What a module may ask of the shell it lives in: the core it works on, the session's rates,
// routing to another view, the status line and the program's lifecycle. Modules receive this,
// never the main window, so a module depends on this page and on nothing else of the shell.
class ShellServices {
public:
    virtual ~ShellServices() = default;

    // --- the core ---
    virtual DatabaseManager& db() = 0;
    virtual AuthSystem& auth() = 0;
    virtual PrintService& printer() = 0;
    virtual AppContext& context() = 0;
    // For background work that must keep the core alive while it runs.
    virtual std::shared_ptr<AppContext> context_ptr() const = 0;

    // --- the session's rates ---
    virtual double tasa_val() const = 0;
    virtual double usdt_val() const = 0;
    virtual double euro_val() const = 0;
    // The callback runs on the GUI thread at every rate change. The subscription ends by
    // unsubscribe_from_tasa or when the shell goes, whichever is first; unsubscribing after the
    // shell went is harmless.
    virtual TasaObservers::Token subscribe_to_tasa(TasaObservers::Callback callback, const void* owner) = 0;
    virtual void unsubscribe_from_tasa(TasaObservers::Token token) = 0;
    // The manual rate dialog; `reason` is a line above the entry.
    virtual void update_tasa_ui(const QString& reason = {}) = 0;

    // --- routing and what the operator sees ---
    // Opens the terminal and hands it the restaurant order.
    virtual void show_pos_with_order(const Value& orden_id, const Value& mesa_id) = 0;
    // Opens another view by its module id ("cxc", "inventory"), as its menu entry does.
    virtual void open_view(const QString& module_id) = 0;
    // Closes the views that live in windows of their own (before a reset or a restart).
    virtual void close_module_windows() = 0;
    // The widget a dialog of a background job is shown over: the current view, else the window.
    virtual QWidget* dialog_parent() = 0;
    // An object that lives as long as the shell, for jobs that must outlive the view that began them.
    virtual QObject* lifetime_anchor() = 0;
    virtual void set_status(const QString& text, const QString& type = "info") = 0;
    // The header and the menu show the logged-in user's name and role again (after an edit).
    virtual void refresh_user() = 0;
    // The menu is built again from the role and the module switches (after a switch changed);
    // the entry drawn active stays.
    virtual void refresh_menu() = 0;
    // The first-run wizard has written the setup: the menu comes back and the dashboard opens.
    // Safe to call from the wizard's own button: the content is rebuilt once that click is over.
    virtual void setup_finished() = 0;
    // The program's icons (lucide names), drawn in the theme's sizes.
    virtual const IconFactory& icons() const = 0;

    // --- lifecycle ---
    // The update check in its non-silent mode; `done` runs on the GUI thread afterwards.
    virtual void check_for_updates_now(std::function<void()> done) = 0;
    // The orderly exit: shutdown backup, then the process ends.
    virtual void quit_app() = 0;
    // Ends the process at once, without the shutdown backup (after a factory reset).
    virtual void end_process(int code) = 0;
    // Starts the program again on the same settings (after a restore of the data).
    virtual void restart_app() { end_process(0); }
};

}  // namespace vendara::ui
