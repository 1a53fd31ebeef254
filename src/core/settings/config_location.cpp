/*
 * Decides which folder one of the program's files is saved to and read from, by looking at the
 * environment and the disk on each call. Nothing is cached, and no folder or file is created here.
 */
#include "settings/config_location.h"

#include <unistd.h>

#include <cstdlib>

namespace vendara {

namespace fs = std::filesystem;

namespace {
std::string env(const char* name) {
    // getenv gives null for an unset variable, which std::string cannot be built from. Unset and
    // set-but-empty both come back as "", so user_config_dir moves on to its next choice in either
    // case.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
}  // namespace

fs::path user_config_dir() {
    std::string base = env("APPDATA");
    if (base.empty()) base = env("XDG_CONFIG_HOME");
    if (base.empty()) {
        std::string home = env("HOME");
        fs::path h = home.empty() ? fs::current_path() : fs::path(home);
        return h / ".config" / "VendaraPOS";
    }
    return fs::path(base) / "VendaraPOS";
}

bool folder_writable(const fs::path& dir) {
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) return false;
    // A save writes a temporary file beside the target and renames it: the folder must take both.
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

ConfigLocation locate_config_file(const fs::path& usual_dir, const fs::path& user_dir, const std::string& name,
                                  bool usual_allowed) {
    const fs::path usual = usual_dir / name;
    if (usual_allowed && folder_writable(usual_dir)) return {usual, usual};
    const fs::path mine = user_dir / name;
    std::error_code ec;
    // Only the very first load needs the old copy: once a save has created `mine`, this test fails
    // and both paths are the same.
    if (!fs::exists(mine, ec) && fs::exists(usual, ec)) return {mine, usual};
    return {mine, mine};
}

}  // namespace vendara
