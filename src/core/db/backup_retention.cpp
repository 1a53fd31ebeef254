/*
 * Picks out the backups in a folder that are no longer worth keeping, and records what a store
 * looked like when it was backed up. File names carry the time as fixed-width digits, so the same
 * positions serve to recognise, sort and date them. A JSON file in the folder holds, under each
 * source's key, a fingerprint and a backup's file name; sqlite_fingerprint builds such a
 * fingerprint from file sizes and times. Nothing here deletes a backup: backups_beyond_keep just
 * lists candidates.
 */
#include "db/backup_retention.h"

#include "util/clock.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "db/value.h"
#include "settings/settings_file.h"

namespace vendara {

namespace fs = std::filesystem;

namespace {

const char* kStateFile = "vendara_backups.json";

bool all_digits(const std::string& s, size_t from, size_t count) {
    if (s.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

std::string stat_text(const fs::path& p, bool& exists) {
    struct stat st {};
    exists = ::stat(p.c_str(), &st) == 0;
    if (!exists) return "-";
    std::ostringstream out;
    out << st.st_size << "@" << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
    return out.str();
}

}  // namespace

bool is_backup_file_name(const std::string& name, const std::string& extension) {
    // backup_YYYYmmdd_HHMMSS<ext>
    const std::string prefix = "backup_";
    // The exact length is tested first, which keeps the fixed positions below in range and stops
    // ".db" from taking in ".db.gz". backup_20240131_235959.db has 7 + 15 + 3 = 25 characters.
    if (name.size() != prefix.size() + 15 + extension.size()) return false;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    if (!all_digits(name, 7, 8) || name[15] != '_' || !all_digits(name, 16, 6)) return false;
    return name.compare(22, std::string::npos, extension) == 0;
}

std::vector<fs::path> backups_beyond_keep(const fs::path& folder, const std::string& extension, int keep) {
    return backups_beyond_keep(folder, std::vector<std::string>{extension}, keep);
}

// Spares the newest keep files, counted across all the extensions together, and the newest of each
// month; the rest come back oldest first. With keep 2 and backups from March 31, 20 and 10 and
// February 28 and 15, the result is February 15, then March 10. A missing folder gives an empty
// list.
std::vector<fs::path> backups_beyond_keep(const fs::path& folder, const std::vector<std::string>& extensions, int keep) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        bool ours = std::any_of(extensions.begin(), extensions.end(),
                                [&](const std::string& e) { return is_backup_file_name(name, e); });
        if (ours && it->is_regular_file(ec)) names.push_back(name);
    }
    // The timestamp in the name orders them; newest first.
    std::sort(names.rbegin(), names.rend());
    std::map<std::string, bool> month_seen;
    std::vector<fs::path> out;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string month = names[i].substr(7, 6);
        bool newest_of_month = !month_seen[month];
        month_seen[month] = true;
        if (static_cast<int>(i) < keep || newest_of_month) continue;
        out.push_back(folder / names[i]);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// A missing file, broken JSON, an unknown source or a field that is empty or of the wrong type all
// give nullopt, so a state that is returned has both fields filled.
std::optional<BackupState> read_backup_state(const fs::path& folder, const std::string& source) {
    try {
        std::ifstream in(folder / kStateFile, std::ios::binary);
        if (!in) return std::nullopt;
        auto j = nlohmann::json::parse(in);
        if (!j.is_object() || !j.contains(source) || !j[source].is_object()) return std::nullopt;
        const auto& e = j[source];
        BackupState s{e.value("fingerprint", std::string()), e.value("file", std::string())};
        if (s.fingerprint.empty() || s.file.empty()) return std::nullopt;
        return s;
    } catch (...) {
        return std::nullopt;
    }
}

// Reads the file first so that the entries of other sources survive; content that is not a JSON
// object is replaced. Failures are swallowed, so the caller gets no sign that the state was not
// saved.
void write_backup_state(const fs::path& folder, const std::string& source, const BackupState& state) {
    try {
        nlohmann::json j = nlohmann::json::object();
        {
            std::ifstream in(folder / kStateFile, std::ios::binary);
            if (in) {
                try {
                    j = nlohmann::json::parse(in);
                } catch (...) {
                }
                if (!j.is_object()) j = nlohmann::json::object();
            }
        }
        j[source] = {{"fingerprint", state.fingerprint}, {"file", state.file}};
        write_file_atomically(folder / kStateFile, j.dump(4) + "\n");
    } catch (...) {
    }
}

std::string sqlite_fingerprint(const fs::path& db_file) {
    sqlite3* h = nullptr;
    // Opened for writing because the checkpoint changes the file; without the create flag, a
    // missing store fails here instead of being created empty.
    if (sqlite3_open_v2(db_file.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string msg = h ? sqlite3_errmsg(h) : "sin memoria";
        sqlite3_close(h);
        throw DbError(msg);
    }
    sqlite3_busy_timeout(h, 1000);
    // Fold the log into the file and empty it; in rollback-journal mode this does nothing. When
    // other terminals keep it busy the log stays, and its size and time join the fingerprint.
    sqlite3_exec(h, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    // Closed before the files are measured, since closing the last connection can itself fold in
    // and delete the log.
    sqlite3_close(h);
    bool exists = false;
    std::string main = stat_text(db_file, exists);
    if (!exists) throw DbError("No existe " + db_file.string());
    fs::path wal = db_file;
    wal += "-wal";
    bool wal_exists = false;
    std::string log = stat_text(wal, wal_exists);
    std::error_code ec;
    // An empty log is ignored, so a truncated log and an absent one give the same fingerprint.
    if (wal_exists && fs::file_size(wal, ec) > 0 && !ec) main += "+" + log;
    return main;
}

// Looks no further than the first 22 characters, so the extension does not matter. The digits are
// verified before num runs, as stoi would throw on other text; backup_20240131_235959 yields 2024,
// 1, 31, 23, 59 and 59.
std::optional<std::chrono::system_clock::time_point> backup_time(const std::string& name) {
    // "backup_" YYYYmmdd "_" HHMMSS, then the extension.
    if (name.size() < 22 || name.rfind("backup_", 0) != 0 || name[15] != '_') return std::nullopt;
    for (size_t i : {7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 16u, 17u, 18u, 19u, 20u, 21u})
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
    auto num = [&](size_t at, size_t n) { return std::stoi(name.substr(at, n)); };
    return local_time_point(num(7, 4), num(11, 2), num(13, 2), num(16, 2), num(18, 2), num(20, 2));
}

}  // namespace vendara
