#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vendara {

// The names this program gives its backups: "backup_" + YYYYmmdd_HHMMSS + extension (".db" or
// ".sql"). Nothing else in a backup folder is ever removed.
bool is_backup_file_name(const std::string& name, const std::string& extension);

// When a backup named by this program was taken (the local time in its name); none for another name.
std::optional<std::chrono::system_clock::time_point> backup_time(const std::string& name);

// The program's own backups in `folder` with `extension` that retention lets go: all but the
// newest `keep` and the newest of each calendar month, oldest first.
std::vector<std::filesystem::path> backups_beyond_keep(const std::filesystem::path& folder,
                                                       const std::string& extension, int keep);
// The same over several extensions at once (the compressed backups and the plain ones of older
// versions), which share one line of time.
std::vector<std::filesystem::path> backups_beyond_keep(const std::filesystem::path& folder,
                                                       const std::vector<std::string>& extensions, int keep);

// What the last backup of one database was taken from: a fingerprint of the database at that
// moment and the file it went to. Kept in a small JSON file inside the backup folder, one entry
// per database, so a folder shared by several data folders keeps them apart.
struct BackupState {
    std::string fingerprint;
    std::string file;  // file name inside the folder
};
std::optional<BackupState> read_backup_state(const std::filesystem::path& folder, const std::string& source);
// Best effort: a state that cannot be written only means the next exit backs up again.
void write_backup_state(const std::filesystem::path& folder, const std::string& source, const BackupState& state);

// Size and modification time of an SQLite file after its write-ahead log has been folded into it,
// so that the same content gives the same fingerprint from one run to the next. Throws DbError
// when the file cannot be opened.
std::string sqlite_fingerprint(const std::filesystem::path& db_file);

}  // namespace vendara
