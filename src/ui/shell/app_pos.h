#pragma once
#include <QMainWindow>
#include <QPointer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app_context.h"
#include "documents/print_service.h"
#include "rates/rate_sync.h"
#include "rates/tasa_observers.h"
#include "shell/module_registry.h"
#include "theme/icon_factory.h"
#include "update/updater.h"
#include "shell/login_screen.h"
#include "shell/module_window.h"
#include "shell/rate_dialog.h"
#include "shell/shell_services.h"
#include "shell/sidebar.h"
#include "support/restaurant_order_target.h"
#include "support/store_changes.h"
#include "widgets/session_timer.h"

#include <QFrame>
#include <QLabel>

class QGridLayout;

namespace vendara::ui {

class GuiPost;
class Scheduler;
class TerminalLock;
class Tray;

// What a run of the shell may change; the program uses the defaults, tests replace the clock
// queue, the process exit and the network.
struct ShellOptions {
    bool maximize = true;
    // Shows the login 100 ms after construction.
    bool show_login_on_start = true;
    // Starts the update check and the rate synchronisation 1000 ms after construction.
    bool start_background_tasks = true;
    std::shared_ptr<Scheduler> scheduler;  // Qt timers when null
    // Ends the process after the shutdown; QCoreApplication::exit when null.
    std::function<void(int)> exit_process;
    // The rate sources; the configured rate pages when null.
    std::function<RateRecord()> fetch_rates;
    // The update feed and checkout; from settings.json when empty.
    std::optional<UpdaterOptions> updater_options;
    // The program's own views; without them the menu stays as it is but every entry opens the
    // placeholder unless register_modules gives its view.
    bool builtin_modules = true;
    // Views added or replaced after the program's own (tests).
    std::function<void(ModuleRegistry&)> register_modules;
    // Starts the program again after a restore; the running program's own command when null.
    std::function<void()> restart_process;
};

// The main window and the orchestrator of the program: login, the main shell with header,
// menu and content area, the routing to every view and separate window, the rates, the tray and
// the shutdown. Everything here runs on the GUI thread; background work reaches it only through
// GuiPost.
class AppPOS : public QMainWindow, public ShellServices {
    Q_OBJECT
public:
    explicit AppPOS(std::shared_ptr<AppContext> context, ShellOptions options = {});
    ~AppPOS() override;

    AppContext& context() override { return *ctx_; }
    std::shared_ptr<AppContext> context_ptr() const override { return ctx_; }
    DatabaseManager& db() override { return *ctx_->db; }
    AuthSystem& auth() override { return *ctx_->auth; }
    PrintService& printer() override { return *printer_; }
    void close_module_windows() override;
    QWidget* dialog_parent() override;
    QObject* lifetime_anchor() override { return this; }
    void refresh_user() override;
    void refresh_menu() override;
    void setup_finished() override;
    const IconFactory& icons() const override { return icon_factory_; }
    const Logger& logger() const { return ctx_->logger; }
    const IconFactory& icon_factory() const { return icon_factory_; }
    QIcon get_icon(const QString& name, int size = 20, const QString& color = "white") const;
    ModuleRegistry& modules() { return modules_; }
    Scheduler& scheduler() { return *scheduler_; }

    // --- login and main shell ---
    void show_login();
    void process_login();
    void show_main_shell();
    void set_status(const QString& text, const QString& type = "info") override;
    void toggle_sidebar();
    // Every child of the window goes, the separate windows included.
    void clear_frames();

    // --- routing ---
    // The operation of a menu entry, with its gate: a view opens in the content area, or in its
    // own window when its module gives one.
    void route(const ModuleId& id);
    // Opens the terminal and, 300 ms later, hands it the restaurant order.
    void show_pos_with_order(const Value& orden_id, const Value& mesa_id) override;
    void open_view(const QString& module_id) override { route(module_id); }
    // Replaces the content area's view; returns the new view.
    QWidget* switch_module(const ModuleId& id);
    // The separate window of a view while it is open, else null.
    ModuleWindow* module_window(const ModuleId& id) const;
    void close_window(const ModuleId& id);
    // The first-run wizard in place of the menu and the content area.
    void show_welcome();

    // Shorthands of route() and module_window() for tests and scripts; a new module needs none.
    void show_dashboard() { route(module_ids::dashboard); }
    void show_pos() { route(module_ids::pos); }
    void show_caja() { route("caja"); }
    void show_inventory() { route("inventory"); }
    void show_restaurant() { route("restaurant"); }
    void show_bakery() { route("bakery"); }
    void show_clients() { route("clients"); }
    void show_cxc() { route("cxc"); }
    void show_reports() { route("reports"); }
    void show_liquor_store() { route("liquor"); }
    void show_categories() { route("categories"); }
    void show_users() { route("users"); }
    void show_user_profile() { route("user_profile"); }
    void show_config() { route("config"); }
    void on_pos_window_close() { close_window(module_ids::pos); }
    ModuleWindow* pos_window() const { return module_window(module_ids::pos); }
    ModuleWindow* inv_window() const { return module_window("inventory"); }
    ModuleWindow* cxc_window() const { return module_window("cxc"); }
    ModuleWindow* bakery_window() const { return module_window("bakery"); }
    // The terminal's view while its window is open.
    QWidget* pos_instance() const;

    // --- rates ---
    double tasa_val() const override { return tasa_.tasa_val; }
    double usdt_val() const override { return tasa_.usdt_val; }
    double euro_val() const override { return tasa_.euro_val; }
    TasaObservers::Token subscribe_to_tasa(TasaObservers::Callback callback, const void* owner = nullptr) override;
    void unsubscribe_from_tasa(TasaObservers::Token token) override;
    void notify_tasa_change(double nueva_tasa, std::optional<double> usdt = std::nullopt,
                            std::optional<double> euro = std::nullopt);
    // The stored rate's source and date, as the menu shows them.
    const TasaInfo& tasa_info() const { return tasa_info_; }
    void set_tasa_info(TasaInfo info);
    // The parallel rate, shown (labelled) only when no official rate could be fetched.
    std::optional<double> paralelo_val() const { return paralelo_val_; }
    // True after a synchronisation that reached no rate source at all: the menu says so and
    // which rate is in use, until a later rate arrives.
    bool rate_service_unreachable() const { return rate_unreachable_; }
    // The manual rate dialog (modal, returns at once); `reason` is a line above the entry.
    void update_tasa_ui(const QString& reason = {}) override;
    // At login, once per day: the rate dialog when the stored rate is the 1.00 of a new store or
    // older than a day. Waits for the start-up synchronisation when it is still running.
    void prompt_daily_rate();
    // What the rate synchronisation decided, carried out on the GUI thread.
    void apply_rate_sync(const RateSyncDecision& decision);

    // --- updates ---
    // The prompt of a found update; yes applies it.
    void show_update_notice(const UpdateNotice& notice);
    void perform_silent_update();
    // The update check in its non-silent mode, off the GUI thread; its answer is shown, then
    // `done` runs on the GUI thread (not when the shell went first).
    void check_for_updates_now(std::function<void()> done) override;

    // --- background and lifecycle ---
    void start_background_tasks();
    void withdraw_to_tray();
    void show_from_tray();
    void quit_app() override;
    // Ends the process at once, without the shutdown backup (after a factory reset).
    void end_process(int code) override;
    // The scheduled backup on its own thread (nothing when it is not due or one is running);
    // its steps and outcome reach the status line. Run at each close of the register.
    void start_scheduled_backup();
    // Starts the program again (after a restore); tests replace it through ShellOptions.
    void restart_app() override;

    // --- what the shell shows now (for the views and for tests) ---
    LoginScreen* login_screen() const { return login_; }
    Sidebar* sidebar() const { return sidebar_; }
    QFrame* content_frame() const { return content_frame_; }
    QWidget* current_view() const { return current_view_; }
    QLabel* status_label() const { return status_label_; }
    QLabel* user_label() const { return user_label_; }
    SessionTimer* session_timer() const { return session_timer_; }
    QWidget* header_bar() const { return header_bar_; }
    RateDialog* rate_dialog() const { return rate_dialog_; }
    Tray* tray() const { return tray_; }
    // "Bloquear": the lock screen and the idle lock of the session.
    TerminalLock* terminal_lock() const { return lock_; }
    std::optional<std::chrono::system_clock::time_point> login_time() const { return login_time_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* build_view(const ModuleId& id, QWidget* parent);
    void open_window(const ModuleId& id);
    void show_welcome_done();

    std::shared_ptr<AppContext> ctx_;
    ShellOptions options_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<GuiPost> post_;
    std::unique_ptr<PrintService> printer_;
    IconFactory icon_factory_;
    ModuleRegistry modules_;
    Tray* tray_ = nullptr;
    TerminalLock* lock_ = nullptr;
    bool quitting_ = false;

    TasaValues tasa_;
    TasaInfo tasa_info_;
    std::optional<double> paralelo_val_;
    bool rate_unreachable_ = false;
    bool rate_sync_pending_ = false;
    bool prompt_after_sync_ = false;
    std::string rate_prompt_day_;
    std::string rate_notice_day_;  // the day a cashier who may not change the rate was told
    TasaObservers observers_;
    std::optional<std::chrono::system_clock::time_point> login_time_;

    QPointer<LoginScreen> login_;
    QPointer<Sidebar> sidebar_;
    QPointer<QFrame> content_frame_;
    QPointer<QWidget> current_view_;
    QPointer<QWidget> header_bar_;
    QPointer<QLabel> user_label_;
    QPointer<QLabel> status_label_;
    QPointer<SessionTimer> session_timer_;
    QGridLayout* shell_grid_ = nullptr;
    std::map<ModuleId, QPointer<ModuleWindow>> windows_;
    QPointer<RateDialog> rate_dialog_;
    // Last, so it stops listening before the facade can go.
    std::unique_ptr<StoreChanges> backup_watch_;
    void watch_for_backups();
    void show_backup_progress(const BackupProgress& p);
    void show_backup_result(const Result& r);
    void finish_quit(const Result& backup);
};

// Starts the program's core and builds the shell. When the database (or anything else of the
// start-up) fails, shows "Error Fatal" and returns null; the caller ends with exit code 1.
std::unique_ptr<AppPOS> start_shell(StartOptions start = {}, ShellOptions options = {});

}  // namespace vendara::ui
