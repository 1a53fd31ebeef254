/*
 * Works out where the program finds its resources and where it keeps data and documents. Each
 * lookup runs down a list of candidates and takes the first that applies, ending in a fallback, so
 * a path is returned even when nothing is there. Only ensure_data_dir creates anything.
 */
#include "settings/app_paths.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "util/strings.h"

namespace vendara {

namespace fs = std::filesystem;

namespace {
std::string env(const char* name) {
    // Unset and empty variables look the same to callers, so an empty one also moves on to the
    // next candidate.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
fs::path home() {
    std::string h = env("HOME");
    return h.empty() ? fs::current_path() : fs::path(h);
}
}  // namespace

fs::path program_dir() {
    std::error_code ec;
    // The link names the running executable, so the result does not depend on the folder it was
    // started from.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path();
    return exe.parent_path();
}

fs::path resource_path(const std::string& relative) { return resource_path(program_dir(), relative); }

fs::path installed_resource_dir(const fs::path& program_dir) {
    // Normalised as text, without touching the disk: /usr/bin gives /usr/share/vendara-pos.
    return (program_dir / ".." / "share" / "vendara-pos").lexically_normal();
}

fs::path resource_path(const fs::path& program_dir, const std::string& relative) {
    fs::path beside = program_dir / relative;
    std::error_code ec;
    // With the error_code overload, a folder that cannot be read counts as absent instead of
    // throwing.
    if (fs::exists(beside, ec)) return beside;
    const std::string prefix = "resources/";
    const std::string inside = relative.rfind(prefix, 0) == 0 ? relative.substr(prefix.size()) : relative;
    fs::path installed = installed_resource_dir(program_dir) / inside;
    if (fs::exists(installed, ec)) return installed;
    // Returned unchecked; opening it may still fail.
    return fs::current_path() / relative;
}

bool installed_layout(const fs::path& program_dir) {
    std::error_code ec;
    return !fs::exists(program_dir / "resources", ec) && fs::is_directory(installed_resource_dir(program_dir), ec);
}

fs::path appdata_path() {
    std::string base = env("LOCALAPPDATA");
    if (base.empty()) base = env("APPDATA");
    if (base.empty()) base = env("XDG_DATA_HOME");
    fs::path root = base.empty() ? home() / ".local" / "share" : fs::path(base);
    return root / "VendaraPOS";
}

void ensure_data_dir(const fs::path& dir) {
    // Existing folders are accepted, so repeated calls do no harm.
    fs::create_directories(dir);
    for (const char* sub : {"DB", "Config", "Logs", "Tickets"}) fs::create_directories(dir / sub);
}

fs::path desktop_folder() {
    std::string profile = env("USERPROFILE");
    if (!profile.empty()) return fs::path(profile) / "Desktop";
    std::string xdg = env("XDG_DESKTOP_DIR");
    if (xdg.empty()) {
        // ~/.config/user-dirs.dirs holds lines like XDG_DESKTOP_DIR="$HOME/Escritorio".
        std::string cfg = env("XDG_CONFIG_HOME");
        fs::path dirs = (cfg.empty() ? home() / ".config" : fs::path(cfg)) / "user-dirs.dirs";
        std::ifstream in(dirs);
        std::string line;
        // A missing file yields no lines and leaves xdg empty, which leads to the home folder.
        // There is no break, so the last matching line wins.
        while (std::getline(in, line)) {
            line = trim(line);
            if (line.rfind("XDG_DESKTOP_DIR=", 0) != 0) continue;
            // 16 is the length of "XDG_DESKTOP_DIR=".
            std::string v = line.substr(16);
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            xdg = replace_all(v, "$HOME", home().string());
        }
    }
    if (!xdg.empty()) return fs::path(xdg);
    return home();
}

}  // namespace vendara
