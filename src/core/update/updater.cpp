/*
 * Finds out whether a newer version is published, pulls it with git and restarts the program. The
 * three stages are separate calls: check_for_updates returns a notice, perform_silent_update runs
 * after the user agrees, and restart_application follows when the result has restart set. Nothing
 * here shows a window; failures in the first two come back as results with a text, not as
 * exceptions. The process-replacing, spawning and exiting steps go through function members, so
 * they can be swapped without ending the calling process.
 */
#include "update/updater.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "rates/http_client.h"
#include "settings/app_paths.h"
#include "util/process_runner.h"
#include "util/constants.h"
#include "util/strings.h"

// POSIX leaves this declaration to the program; default_spawn passes it on so the new process gets
// the same environment.
extern char** environ;

namespace vendara {

namespace {

constexpr const char* kDefaultNote = "Mejoras generales de estabilidad";

// Empty parts are kept: "1.2." gives "1", "2" and "", and an empty text gives one empty part.
// read_whole then rejects them, which turns the comparison into a textual one.
std::vector<std::string> split_dots(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

// A whole number of any size: sign and digits without leading zeros ("-0" counts as zero).
struct WholeNumber {
    bool negative = false;
    // Empty means zero.
    std::string digits;
};

// Accepts one optional sign followed by digits only: "+007" becomes "7", while "", "-" and "2b"
// give nullopt. Digits stay text, so a long number cannot overflow.
std::optional<WholeNumber> read_whole(const std::string& part) {
    std::string t = trim(part);
    WholeNumber n;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) n.negative = t[i++] == '-';
    if (i == t.size()) return std::nullopt;
    for (std::size_t j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9') return std::nullopt;
    n.digits = t.substr(i);
    // For "000" the search finds nothing and returns npos; the min turns that into the full
    // length, so all the digits go and zero is left as an empty string.
    n.digits.erase(0, std::min(n.digits.find_first_not_of('0'), n.digits.size()));
    if (n.digits.empty()) n.negative = false;
    return n;
}

// Relies on read_whole having removed leading zeros: then more digits means a larger number, as
// with "10" against "9", and equal lengths can be compared as text. For two negatives the result
// is reversed, so -2 comes before -1.
int compare_whole(const WholeNumber& a, const WholeNumber& b) {
    if (a.negative != b.negative) return a.negative ? -1 : 1;
    int magnitude = 0;
    if (a.digits.size() != b.digits.size()) {
        magnitude = a.digits.size() < b.digits.size() ? -1 : 1;
    } else {
        int c = a.digits.compare(b.digits);
        magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return a.negative ? -magnitude : magnitude;
}

// One unreadable part rejects the whole version: "1.2-beta" fails on "2-beta".
std::optional<std::vector<WholeNumber>> read_version(const std::string& text) {
    std::vector<WholeNumber> out;
    for (const auto& part : split_dots(text)) {
        auto n = read_whole(part);
        if (!n) return std::nullopt;
        out.push_back(*n);
    }
    return out;
}

// Reads to the end of the stream, since files under /proc report no useful size beforehand. A file
// that cannot be opened gives "".
std::string read_proc_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The new program must not inherit the database files, sockets and pipes of this one.
void close_on_exec_all() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return;
    // The listing uses a descriptor of its own, which closedir closes, so the loop skips it.
    const int own = ::dirfd(dir);
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(e->d_name, &end, 10);
        // Passes over "." and "..", which are not numbers, and over 0, 1 and 2, so the new program
        // keeps its standard streams.
        if (end == e->d_name || *end != '\0' || fd <= 2 || fd == own) continue;
        int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        // The descriptors are only marked, not closed: if no new program starts, this process goes
        // on using them. Existing flags are preserved.
        if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(dir);
}

// The pointers lead into the strings of `items`, which must outlive the result and stay unchanged
// while it is used. The final null is the end mark that execv and posix_spawn require.
std::vector<char*> c_vector(std::vector<std::string>& items) {
    std::vector<char*> out;
    for (auto& s : items) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Works on a copy because execv wants writable char pointers. Coming back from this function at
// all means the exec failed.
void default_exec(const std::string& path, const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    std::vector<char*> c_args = c_vector(args);
    ::execv(path.c_str(), c_args.data());
}

bool default_spawn(const std::string& path, const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    std::vector<char*> c_args = c_vector(args);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A session of its own detaches the new process from this one's terminal and process group, so
    // it is not taken down along with them.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, c_args.data(), environ);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself, with 0 for success.
    return rc == 0;
}

// _Exit runs no destructors and no atexit handlers and need not flush buffers, hence the two
// flushes first. Anything that must be saved has to be on disk before this is called.
void default_exit(int code) {
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(code);
}

// What the user should read of git's error output: its "fatal:"/"error:" lines (the fetch
// progress before them says nothing), else all of it.
std::string git_failure_detail(const std::string& err) {
    std::string picked;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 can match only at the start of the line, so "fatal:" in the middle
        // of a line does not count.
        if (line.rfind("fatal:", 0) == 0 || line.rfind("error:", 0) == 0) {
            if (!picked.empty()) picked += "\n";
            picked += line;
        }
    }
    return picked.empty() ? trim(err) : picked;
}

}  // namespace

UpdateFeed parse_update_feed(const nlohmann::json& feed) {
    if (!feed.is_object()) throw std::runtime_error("El documento de actualizaciones no es un objeto JSON");
    UpdateFeed out;
    // A feed without "version" thus equals the running version, and is_newer answers false for it.
    out.version = VERSION;
    if (auto it = feed.find("version"); it != feed.end()) {
        if (!it->is_string()) throw std::runtime_error("\"version\" no es un texto");
        out.version = it->get<std::string>();
    }
    // Only "version" is strict about its type; a "critical" or "changelog" of the wrong type is
    // treated as missing.
    if (auto it = feed.find("critical"); it != feed.end() && it->is_boolean()) out.critical = it->get<bool>();
    if (auto it = feed.find("changelog"); it != feed.end() && it->is_array()) {
        // An entry that is not text is kept as its JSON form, so the number 5 becomes "5". An
        // empty array stays empty and does not bring in the default note.
        for (const auto& entry : *it) out.changelog.push_back(entry.is_string() ? entry.get<std::string>() : entry.dump());
    } else {
        out.changelog = {kDefaultNote};
    }
    return out;
}

// The address is only trimmed here; whether its scheme is acceptable is decided by
// feed_url_allowed at each check.
UpdaterOptions UpdaterOptions::from_settings(const nlohmann::json& settings) {
    UpdaterOptions o;
    if (settings.is_object()) {
        auto it = settings.find(KEY_UPDATE_URL);
        if (it != settings.end() && it->is_string() && !trim(it->get<std::string>()).empty())
            o.update_url = trim(it->get<std::string>());
    }
    return o;
}

Updater::Updater(UpdaterOptions options, Logger logger)
    : options_(std::move(options)),
      logger_(std::move(logger)),
      exec_(default_exec),
      spawn_(default_spawn),
      exit_(default_exit) {}

// Replaces all three at once. Set them before another thread can be in restart_application, since
// no lock guards them, and leave none empty: calling an empty std::function throws.
void Updater::set_restart_hooks(ExecFn exec, SpawnFn spawn, ExitFn exit) {
    exec_ = std::move(exec);
    spawn_ = std::move(spawn);
    exit_ = std::move(exit);
}

bool Updater::is_newer(const std::string& latest, const std::string& current) {
    auto a = read_version(latest);
    auto b = read_version(current);
    if (a && b) {
        // "1.10" against "1.9": the first parts tie, then 10 > 9 gives true, where a text
        // comparison would say the opposite.
        for (std::size_t i = 0; i < a->size() && i < b->size(); ++i) {
            int c = compare_whole((*a)[i], (*b)[i]);
            if (c != 0) return c > 0;
        }
        // All shared parts are equal, so length decides: "1.2.0" counts as later than "1.2", even
        // though the extra part is zero.
        return a->size() > b->size();
    }
    // UTF-8 byte order is code-point order; std::string compares bytes as unsigned.
    return latest.compare(current) > 0;
}

std::string Updater::update_prompt_text(const UpdateFeed& feed) {
    std::string text = "✨ ¡NUEVA VERSIÓN DISPONIBLE: v" + feed.version + "! ✨\n\n";
    text += "Notas de esta versión:\n\n";
    for (const auto& entry : feed.changelog) text += "• " + entry + "\n";
    text += "\n";
    if (feed.critical) text += "⚠️ ESTA ES UNA ACTUALIZACIÓN CRÍTICA RECOMENDADA.\n\n";
    text += "¿Desea aplicar la actualización ahora?\n";
    text += "(La aplicación se cerrará y se reiniciará automáticamente en segundos)";
    return text;
}

bool Updater::feed_url_allowed(const std::string& url) const {
    const std::string scheme = url_scheme(url);
    if (scheme == "https") return true;
    if (scheme == "http" && options_.allow_loopback_http) {
        const std::string host = url_host(url);
        return host == "127.0.0.1" || host == "localhost" || host == "::1";
    }
    return false;
}

UpdateCheckResult Updater::check_for_updates(bool silent) const {
    UpdateCheckResult result;
    const std::string& url = options_.update_url;
    logger_.info("Buscando actualizaciones en " + url + "...");
    try {
        // Thrown inside the try, so a refused address is logged and reported the same way as a
        // network failure, and no request is sent.
        if (!feed_url_allowed(url))
            throw std::runtime_error("La dirección de actualizaciones debe usar HTTPS: " + url);
        HttpOptions http;
        http.connect_timeout = options_.feed_timeout;
        http.total_timeout = options_.feed_timeout;
        // A loopback test feed is plain http; it may not redirect anywhere else.
        http.https_only = url_scheme(url) == "https";
        http.follow_redirects = http.https_only;
        HttpResponse response = http_get(url, http);
        // Leaves every field at its default. The error is empty too, so a caller sees this as
        // "nothing found", not as a failure.
        if (response.status != 200) return result;

        result.feed = parse_update_feed(parse_json_body(response));
        if (is_newer(result.feed.version, VERSION)) {
            logger_.info("Nueva versión detectada: v" + result.feed.version);
            result.found = true;
            result.notice = {UpdateNotice::Kind::Question, "Actualización de Sistema",
                             update_prompt_text(result.feed)};
        } else if (!silent) {
            // In silent mode the notice stays at Kind::None, though the feed is still filled in.
            result.notice = {UpdateNotice::Kind::Information, "Sistema al Día",
                             std::string("Usted ya cuenta con la última versión (v") + VERSION + ")."};
        }
        return result;
    } catch (const std::exception& e) {
        // Starts over, so no partly filled feed, notice or `found` survives next to the error.
        result = UpdateCheckResult{};
        result.error = e.what();
        logger_.error("Error en el chequeo de actualizaciones: " + result.error);
        if (!silent) {
            result.notice = {UpdateNotice::Kind::Error, "Error de Red",
                             "No se pudo conectar con el servidor de actualizaciones.\n" + result.error};
        }
        return result;
    }
}

// Builds a fresh result in which `applied` and `restart` keep their false defaults, so no refusal
// can lead to a restart. Callers that have git output must add it afterwards.
UpdateApplyResult Updater::refuse(const std::string& detail) const {
    UpdateApplyResult r;
    r.notice = {UpdateNotice::Kind::Error, "Fallo de Parche",
                "No se pudo completar la actualización automática:\n" + detail};
    return r;
}

UpdateApplyResult Updater::perform_silent_update() const {
    try {
        logger_.info("Iniciando descarga de parche de actualización...");
        // A configured folder gets the same search as the program's own: it may be the checkout or
        // a direct child of it.
        std::filesystem::path repo = options_.repo_dir.empty() ? find_repository(program_dir())
                                                               : find_repository(options_.repo_dir);
        if (repo.empty()) {
            const std::string detail =
                "Esta instalación no es un repositorio Git; no se descargó ninguna versión nueva.";
            logger_.warning("No se pudo usar Git para actualizar: " + detail);
            return refuse(detail);
        }
        logger_.info("Detectado repositorio Git. Ejecutando git pull...");
        // Makes git fail at once instead of waiting at a terminal for a user name or password that
        // nobody would type.
        std::vector<std::string> env = {"GIT_TERMINAL_PROMPT=0"};
        env.insert(env.end(), options_.git_env.begin(), options_.git_env.end());
        // --ff-only refuses a checkout whose history has diverged, and --verify-signatures refuses
        // a fetched tip commit without a valid signature; either way git exits with a code other
        // than 0. The arguments are separate items, so a space in the repository path does not
        // split it.
        ProcessResult git = run_process(
            {"git", "-C", repo.string(), "pull", "--ff-only", "--verify-signatures", "origin", "main"},
            options_.git_timeout, env);
        if (!git.started) {
            logger_.warning("No se pudo usar Git para actualizar: " + git.start_error);
            return refuse(git.start_error);
        }
        UpdateApplyResult r;
        r.git_output = git.out + git.err;
        if (git.timed_out) {
            // Milliseconds to whole seconds: the default 30000 gives "30"; a remainder is dropped,
            // so 1500 would read "1".
            const std::string detail = "git pull no terminó en " +
                                       std::to_string(options_.git_timeout.count() / 1000) + " segundos.";
            logger_.error("Error en git pull: " + detail);
            UpdateApplyResult refused = refuse(detail);
            refused.git_output = r.git_output;
            return refused;
        }
        if (git.exit_code != 0) {
            // Unsigned, signed by an untrusted key, or not a fast-forward: nothing was merged.
            logger_.error("Error en git pull: " + git.err);
            std::string detail = git_failure_detail(git.err);
            // Reached when git failed without writing any error text, so the box still has a
            // reason to show.
            if (detail.empty()) detail = "git terminó con el código " + std::to_string(git.exit_code);
            UpdateApplyResult refused = refuse(detail);
            refused.git_output = r.git_output;
            return refused;
        }
        logger_.info("Sincronización Git exitosa.");
        logger_.info("Actualización completada. Reiniciando...");
        r.applied = true;
        // Nothing is restarted here. The caller shows the notice first, then calls
        // restart_application.
        r.restart = true;
        r.notice = {UpdateNotice::Kind::Information, "Éxito",
                    "La actualización se ha aplicado correctamente. El sistema se reiniciará ahora."};
        return r;
    } catch (const std::exception& e) {
        logger_.error(std::string("Fallo crítico en actualización: ") + e.what());
        return refuse(e.what());
    }
}

// Looks at two levels only: for "/opt/app/bin" it tries that folder and then "/opt/app". A folder
// that cannot be examined counts as having no .git, because the error goes into `ec`.
std::filesystem::path Updater::find_repository(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const auto& candidate : {dir, dir.parent_path()}) {
        if (candidate.empty()) continue;
        if (std::filesystem::exists(candidate / ".git", ec)) return candidate;
    }
    return {};
}

// Gathers the executable's path and arguments first, then marks the descriptors, then tries exec
// and, if that comes back, spawn. A false return means this process is still running and the
// caller must carry on.
bool Updater::restart_application() const {
    char exe[4096];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        logger_.error(std::string("No se pudo reiniciar la aplicación: ") + std::strerror(errno));
        return false;
    }
    const std::string path(exe, static_cast<std::size_t>(n));
    std::vector<std::string> argv;
    const std::string cmdline = read_proc_file("/proc/self/cmdline");
    std::size_t start = 0;
    // /proc/self/cmdline ends each argument with a zero byte: "app\0\0-x\0" gives "app", "" and
    // "-x". Empty arguments survive, and the last zero adds no extra one.
    while (start < cmdline.size()) {
        auto end = cmdline.find('\0', start);
        if (end == std::string::npos) end = cmdline.size();
        argv.push_back(cmdline.substr(start, end - start));
        start = end + 1;
    }
    // With no readable command line, the path at least supplies argv[0], which programs expect to
    // exist.
    if (argv.empty()) argv.push_back(path);

    // Must come before both attempts, as the marks take effect at the exec inside either of them.
    close_on_exec_all();
    exec_(path, argv);  // returns only when the exec failed
    logger_.error(std::string("No se pudo reemplazar el proceso: ") + std::strerror(errno));
    if (spawn_(path, argv)) {
        exit_(0);
        // The default exit_ does not come back; this line is reached only with a replacement hook
        // that returns.
        return true;
    }
    logger_.error("No se pudo iniciar una nueva instancia de " + path);
    return false;
}

}  // namespace vendara
