#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/log.h"

namespace vendara {

// The published version as the feed describes it, with the defaults for missing keys.
struct UpdateFeed {
    std::string version;
    bool critical = false;
    std::vector<std::string> changelog;
};

// Reads the feed object: "version" (default: the running VERSION), "critical" (default false),
// "changelog" (default: the single entry "Mejoras generales de estabilidad"). Throws
// std::runtime_error when the answer is not an object or "version" is not text.
UpdateFeed parse_update_feed(const nlohmann::json& feed);

// A message for the GUI thread to show. Question is the update prompt (yes runs
// perform_silent_update, no does nothing).
struct UpdateNotice {
    enum class Kind { None, Question, Information, Error };
    Kind kind = Kind::None;
    std::string title;
    std::string text;
};

struct UpdateCheckResult {
    bool found = false;  // a newer version is published
    UpdateFeed feed;
    UpdateNotice notice;
    std::string error;  // the failure's text, empty when the check got an answer
};

struct UpdateApplyResult {
    bool applied = false;  // git brought a new version into the checkout
    bool restart = false;  // show the notice, then call restart_application
    UpdateNotice notice;
    std::string git_output;  // what git wrote, for the log and the notice
};

struct UpdaterOptions {
    static constexpr const char* KEY_UPDATE_URL = "UPDATE_URL";
    static constexpr const char* DEFAULT_UPDATE_URL = "https://actualizaciones.vendarapos.com/version.json";

    std::string update_url = DEFAULT_UPDATE_URL;
    // The checkout that git updates; empty: the program's folder or its parent, whichever holds .git.
    std::filesystem::path repo_dir;
    std::chrono::milliseconds feed_timeout{10000};
    std::chrono::milliseconds git_timeout{30000};
    // Tests only: accept a plain-http feed on 127.0.0.1, ::1 or localhost. Never set by the program.
    bool allow_loopback_http = false;
    // Extra "NAME=value" entries for the git process (tests pass a throw-away GNUPGHOME).
    std::vector<std::string> git_env;

    // The feed address from settings.json (`UPDATE_URL`); missing or empty keeps the default.
    static UpdaterOptions from_settings(const nlohmann::json& settings);
};

// Checks the feed, applies a published update with git and restarts the program. Holds only
// its options; every call can run on any thread.
class Updater {
public:
    // Replaces the process image; returns only on failure (the default calls execv).
    using ExecFn = std::function<void(const std::string& path, const std::vector<std::string>& argv)>;
    // Starts a detached process; false when it could not be started.
    using SpawnFn = std::function<bool(const std::string& path, const std::vector<std::string>& argv)>;
    using ExitFn = std::function<void(int code)>;

    static constexpr const char* STATUS_APLICANDO = "Aplicando actualización silenciosa...";

    explicit Updater(UpdaterOptions options = {}, Logger logger = Logger());

    // GETs the feed (10 s). The notice is the update prompt when a newer version exists; in
    // non-silent mode also "Sistema al Día" and the "Error de Red" box. A status other than 200
    // gives nothing in either mode. A feed address that is not HTTPS is refused as an error.
    UpdateCheckResult check_for_updates(bool silent = true) const;

    // Runs `git pull --ff-only --verify-signatures origin main` in the checkout (30 s). Only a
    // pull that succeeded gives "Éxito" and restart = true; a refused pull (unsigned, signed by an
    // unknown key, not a fast-forward), a git that cannot run and an installation that is not a
    // checkout give the "Fallo de Parche" box and no restart.
    UpdateApplyResult perform_silent_update() const;

    // Replaces the running process with the same executable (/proc/self/exe) and the same
    // arguments; when that fails, starts it as a new process and exits with code 0. Returns
    // false (and keeps running) only when neither worked.
    bool restart_application() const;

    void set_restart_hooks(ExecFn exec, SpawnFn spawn, ExitFn exit);

    // True when `latest` denotes a later version than `current`: dot-separated whole numbers
    // compared from the left (a longer list that starts with the shorter one is later); any part
    // that is not a whole number makes it a plain text comparison in code-point order.
    static bool is_newer(const std::string& latest, const std::string& current);
    // The text of the "Actualización de Sistema" question.
    static std::string update_prompt_text(const UpdateFeed& feed);
    // `dir` when it holds .git, else its parent when that does, else empty.
    static std::filesystem::path find_repository(const std::filesystem::path& dir);
    // https, or (with allow_loopback_http) http to a loopback host.
    bool feed_url_allowed(const std::string& url) const;

    const UpdaterOptions& options() const { return options_; }

private:
    UpdateApplyResult refuse(const std::string& detail) const;
    UpdaterOptions options_;
    Logger logger_;
    ExecFn exec_;
    SpawnFn spawn_;
    ExitFn exit_;
};

}  // namespace vendara
