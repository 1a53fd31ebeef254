#pragma once
#include <filesystem>
#include <string>

namespace vendara {

// Where one of the program's own files (settings.json, login_config.json) is read and written.
// `write` is where saves go; `read` is where a load looks, which is `write` unless that holds no
// file yet and an older copy exists in the file's usual folder.
struct ConfigLocation {
    std::filesystem::path write;
    std::filesystem::path read;
};

// The per-user configuration folder: APPDATA (Windows), else XDG_CONFIG_HOME, else ~/.config,
// joined with "VendaraPOS".
std::filesystem::path user_config_dir();

// True when this process may create and replace files in `dir` (an existing folder).
bool folder_writable(const std::filesystem::path& dir);

// The file `name` stays in `usual_dir` when that folder takes writes (reading the file there when
// it exists); otherwise it goes to `user_dir`, and until a copy exists there a load reads the
// one left in `usual_dir`, so an installation that kept it beside the program carries on.
// `usual_allowed` false treats `usual_dir` as not writable (a system folder such as /usr/bin).
ConfigLocation locate_config_file(const std::filesystem::path& usual_dir, const std::filesystem::path& user_dir,
                                  const std::string& name, bool usual_allowed = true);

}  // namespace vendara
