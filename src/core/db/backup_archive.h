#pragma once
#include <filesystem>
#include <functional>
#include <string>

namespace vendara {

// How far a long backup or restore has gone, for the status line: a step ("Copiando",
// "Comprimiendo", "Verificando", "Restaurando") and its percentage.
struct BackupProgress {
    std::string step;
    int percent = 0;
};
using BackupProgressFn = std::function<void(const BackupProgress&)>;

// The extension of the program's compressed backups: ".db.gz" (SQLite) or ".sql.gz" (server).
std::string compressed_backup_extension(const std::string& engine);
// The plain extension older versions wrote: ".db" or ".sql".
std::string plain_backup_extension(const std::string& engine);

// gzip of `source` into `target`, through a temporary name renamed into place. Throws DbError.
void gzip_file(const std::filesystem::path& source, const std::filesystem::path& target,
               const std::function<void(int percent)>& progress = {});
// The plain content of a gzip file, or a copy of a plain file, into `target`. Throws DbError
// (a truncated or damaged archive says so).
void unpack_backup_file(const std::filesystem::path& source, const std::filesystem::path& target);
bool is_gzip_file(const std::filesystem::path& file);

// Whether a backup (already unpacked) can replace this engine's store: an SQLite file that
// passes its integrity check and holds this program's tables at a schema version this program
// knows; a server dump that is whole (its closing line), holds those tables and its version row.
struct BackupCheck {
    bool ok = false;
    std::string message;  // the refusal, in Spanish
    int schema_version = 0;
};
BackupCheck check_unpacked_backup(const std::filesystem::path& plain, const std::string& engine);

}  // namespace vendara
