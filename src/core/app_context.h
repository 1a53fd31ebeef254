#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "auth.h"
#include "database_manager.h"
#include "db/backup_job.h"
#include "settings/config_location.h"
#include "settings/credential_store.h"
#include "settings/login_config.h"
#include "settings/settings_file.h"
#include "util/log.h"

namespace vendara {

// The facade (or the session, or the print service) could not be built; what() is the engine's text.
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct StartOptions {
    // Folder of settings.json; the program's own folder when empty.
    std::filesystem::path program_dir;
    // The credential store; the desktop's Secret Service when null.
    std::shared_ptr<CredentialStore> secrets;
    bool optimize_database = true;
};

// Everything the program builds before its first window: settings, data folder, log, facade,
// session. Plain C++ so that it can be started and tested without a display.
class AppContext {
public:
    // Runs the start-up in order: settings, data folder and sub-folders, daily log, facade,
    // session. Throws StartupError after logging the CRITICAL line when the facade fails.
    static std::unique_ptr<AppContext> start(StartOptions options = {});

    std::filesystem::path program_dir;
    std::filesystem::path appdata_path;
    std::filesystem::path data_dir;
    nlohmann::json settings;
    Logger logger;
    std::shared_ptr<CredentialStore> secrets;
    std::unique_ptr<DatabaseManager> db;
    std::unique_ptr<AuthSystem> auth;

    // Where settings.json and login_config.json are kept this run: beside the program and in the
    // data folder when those take writes, else in the per-user configuration folder.
    ConfigLocation settings_location;
    ConfigLocation login_location;
    SettingsFile settings_file() const { return SettingsFile(settings_location.write, settings_location.read); }
    LoginConfigFile login_config() const {
        return LoginConfigFile(login_location.write, login_location.read, *secrets);
    }
    // Writes settings.json whole and makes `data` the in-memory copy. Throws on failure.
    void save_settings(const nlohmann::json& data);
    // Reads settings.json afresh, sets one key and writes it back. Throws on failure.
    void save_setting(const std::string& key, const nlohmann::json& value);
    // Merges host/port/user/database into the "mysql" section (engine "mysql"); the password goes
    // to the credential store, never to the file. When the store cannot keep a password the file
    // is left as it was (the next start would fail without it) and the failure says why; a failed
    // write of settings.json is a failure too.
    Result save_mysql_config(const nlohmann::json& mysql_config);
    // The engine section this run uses: "database", else "mysql", else {"engine": "sqlite"}, with the
    // password from the credential store when the file has none.
    nlohmann::json engine_section() const;
    // The shutdown backup into the settings' backup_dir (else the data folder's Backups), skipped
    // when nothing changed since the last one, keeping backup_keep files plus one per month.
    Result shutdown_backup();
    // Whether shutdown_backup() would write a file now.
    bool shutdown_backup_due();
    // The folder and retention the shutdown backup uses.
    BackupPlan backup_plan() const;
    // The scheduled backup (every backup_every_hours, 24 by default: taken when the last one is
    // older and something changed, compressed, pruned) on the background job, so neither the
    // window nor the exit waits for a copy of the store. Started at the first close of the
    // register and at an exit after the schedule's time. False when a backup or a restore is
    // running already. `progress` and `done` run on the job's thread.
    bool start_scheduled_backup(BackupProgressFn progress, std::function<void(const Result&)> done);
    // The one job for backups and restores; it ends before the facade does.
    BackupJob& backup_job() { return *backup_job_; }

    // What the start-up found wrong with the store before anyone sells: one Spanish sentence
    // (the store does not take writes: a read-only file or folder, a full disk), empty when
    // nothing. The engine's text went to the log.
    std::string store_warning;
    bool store_writable() const { return store_warning.empty(); }
    // The warning for the shell to show once: the first call hands it out, later ones nothing.
    std::optional<std::string> take_store_warning();
    // This terminal's identity in the codes it makes: settings.json "terminal_id"; on a server,
    // drawn and saved there the first time.
    std::string terminal_id();

private:
    AppContext() = default;
    bool store_warning_taken_ = false;
    // Declared after the facade so that it is destroyed, and its thread joined, first.
    std::unique_ptr<BackupJob> backup_job_ = std::make_unique<BackupJob>();
};

}  // namespace vendara
