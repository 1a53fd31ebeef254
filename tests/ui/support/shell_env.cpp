/*
 * Builds the isolated surroundings in which UI tests run the shell. ShellEnv redirects
 * process-wide state, namely LOCALAPPDATA and the active dialogs, and restores or clears it at the
 * end, so only one may be alive at a time.
 */
#include "ui/support/shell_env.h"

#include <QLineEdit>
#include <QCheckBox>

#include "settings/credential_store.h"
#include "settings/settings_file.h"
#include "theme/theme.h"
#include "util/log.h"

namespace vendara::test {

void prepare_ui_test_environment() {
    // Qt reads this when the application object is created, so it has to be set earlier. A
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    vendara::AppLogger::set_console(false);
}

void prepare_ui_application() {
    QApplication::setStyle("Fusion");
    // Tests hide and close windows, which would otherwise end the application.
    qApp->setQuitOnLastWindowClosed(false);
    vendara::ui::register_fonts();
    QApplication::setFont(vendara::ui::Theme::font(vendara::ui::Theme::FONT_SIZE_NORMAL));
}

void settle() {
    // Handlers may post further events, hence several rounds. Deferred deletes are sent explicitly
    // because processEvents() alone does not run them outside an event loop.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

ShellEnv::ShellEnv(const nlohmann::json& settings)
    : dialogs(std::make_shared<ScriptedDialogs>()),
      scheduler(std::make_shared<ManualScheduler>()),
      exits(std::make_shared<std::vector<int>>()) {
    // Kept apart from the value, since an unset variable and an empty one both read as empty.
    had_localappdata_ = qEnvironmentVariableIsSet("LOCALAPPDATA");
    old_localappdata_ = qgetenv("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", QByteArray::fromStdString((dir_.path() / "appdata").string()));
    std::filesystem::create_directories(program_dir());
    write_settings(settings);
    vendara::ui::set_dialogs(dialogs);
}

ShellEnv::~ShellEnv() {
    settle();
    vendara::ui::set_dialogs(nullptr);
    vendara::set_clock(nullptr);
    if (had_localappdata_) qputenv("LOCALAPPDATA", old_localappdata_);
    else qunsetenv("LOCALAPPDATA");
}

void ShellEnv::write_settings(const nlohmann::json& settings) const {
    vendara::SettingsFile(program_dir() / "settings.json").save(settings);
}

vendara::StartOptions ShellEnv::start_options() const {
    vendara::StartOptions o;
    o.program_dir = program_dir();
    o.secrets = std::make_shared<vendara::NullCredentialStore>();
    o.optimize_database = false;
    return o;
}

std::shared_ptr<vendara::AppContext> ShellEnv::start_context() const { return vendara::AppContext::start(start_options()); }

std::unique_ptr<vendara::ui::AppPOS> ShellEnv::make_shell(vendara::ui::ShellOptions options, bool background) {
    // These three override whatever the caller passed; the scheduler and exit function are only
    // filled in when missing.
    options.maximize = false;
    options.show_login_on_start = false;
    options.start_background_tasks = background;
    if (!options.scheduler) options.scheduler = scheduler;
    // The callback holds its own shared pointer, so it does not depend on the env's lifetime.
    auto recorded = exits;
    if (!options.exit_process) options.exit_process = [recorded](int code) { recorded->push_back(code); };
    auto shell = std::make_unique<vendara::ui::AppPOS>(start_context(), std::move(options));
    shell->resize(1280, 800);
    shell->show();
    return shell;
}

void login(vendara::ui::AppPOS& shell, const QString& user, const QString& password, bool remember) {
    if (!shell.login_screen()) shell.show_login();
    settle();
    auto* screen = shell.login_screen();
    screen->user_entry()->setText(user);
    screen->pass_entry()->setText(password);
    screen->remember_check()->setChecked(remember);
    shell.process_login();
    settle();
}

}  // namespace vendara::test
