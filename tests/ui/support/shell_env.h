#pragma once
#include <QApplication>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_context.h"
#include "shell/app_pos.h"
#include "ui/support/manual_scheduler.h"
#include "ui/support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "support/fixed_clock.h"
#include "util/clock.h"

namespace vendara::test {

// Before the QApplication: the offscreen platform unless the caller chose one, a quiet log.
void prepare_ui_test_environment();
// After the QApplication: the program's style, fonts and quit behaviour.
void prepare_ui_application();
// Runs queued calls and deferred deletions until nothing is left.
void settle();

// One program run on a temporary folder: LOCALAPPDATA points into it, settings.json lives in
// its own program folder, secrets go nowhere (NullCredentialStore), boxes go to ScriptedDialogs
// and delayed steps to a ManualScheduler.
class ShellEnv {
public:
    explicit ShellEnv(const nlohmann::json& settings = nlohmann::json::object());
    ~ShellEnv();
    ShellEnv(const ShellEnv&) = delete;
    ShellEnv& operator=(const ShellEnv&) = delete;

    std::filesystem::path program_dir() const { return dir_.path() / "program"; }
    std::filesystem::path data_dir() const { return dir_.path() / "appdata" / "VendaraPOS"; }
    const std::filesystem::path& root() const { return dir_.path(); }
    void write_settings(const nlohmann::json& settings) const;

    vendara::StartOptions start_options() const;
    // The core alone.
    std::shared_ptr<vendara::AppContext> start_context() const;
    // The shell without timers of its own: no login timer, not maximised, background tasks only
    // when asked for; the process exit is recorded in exits.
    std::unique_ptr<vendara::ui::AppPOS> make_shell(vendara::ui::ShellOptions options = {}, bool background = false);

    std::shared_ptr<ScriptedDialogs> dialogs;
    std::shared_ptr<ManualScheduler> scheduler;
    std::shared_ptr<std::vector<int>> exits;

private:
    TempDir dir_;
    QByteArray old_localappdata_;
    bool had_localappdata_;
};

// Shows the login, types the credentials and asks for the login.
void login(vendara::ui::AppPOS& shell, const QString& user, const QString& password, bool remember = false);


}  // namespace vendara::test

// A QtTest main for the offscreen platform with the program's look.
#define VENDARA_UI_TEST_MAIN(TestObject)                      \
    int main(int argc, char** argv) {                         \
        vendara::test::prepare_ui_test_environment();         \
        QApplication app(argc, argv);                         \
        vendara::test::prepare_ui_application();              \
        TestObject tc;                                        \
        return QTest::qExec(&tc, argc, argv);                 \
    }
