#pragma once
// What the facade (database_manager.h) is opened with and what some of its long operations take
// and give back: its options, a migration's target and progress, a backup's plan.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite_source.h"
#include "settings/credential_store.h"
#include "util/result.h"

namespace vendara {

struct FacadeOptions {
    // Used only when a new database is seeded.
    std::string initial_admin_password = "admin";
    // Where db_pass lives; none answers -> the secret is not kept.
    std::shared_ptr<CredentialStore> secrets;
    // Looks at start, cheaply, at how much of an SQLite file is free and logs it. Nothing heavy
    // runs at start: compacting waits for the close.
    bool optimize_at_start = true;
    // The maintenance of StatsRepository::optimize_database when the facade closes.
    bool maintenance_at_close = true;
    // How an SQLite file keeps its journal; Auto tells a local disk from a network folder.
    SQLiteJournal sqlite_journal = SQLiteJournal::Auto;
    // This terminal's name in the audit trail; the machine's host name when empty.
    std::string terminal;
    // This terminal's mark in the codes it makes (settings.json "terminal_id"); none: the codes
    // carry only their time, as a single till's always have.
    std::string terminal_id;
};

// The remote server a migration or connection test talks to.
struct MySQLTarget {
    std::string host = "127.0.0.1";
    int port = 3306;
    std::string user = "root";
    std::string password;
    std::string database;
};

// Where the shutdown backup goes and how many of the program's own backups stay.
struct BackupPlan {
    // The chosen backup folder; the data folder's "Backups" when empty.
    std::optional<std::filesystem::path> folder;
    // The newest `keep` backups stay, plus the newest of each month.
    int keep = 10;
    // A schedule: when set, no backup is taken until this long after the last one, changed or
    // not (the exit's backup is daily; "Respaldar ahora" has none).
    std::optional<std::chrono::hours> every;
};

// One table of a migration, as it goes and when it is done.
struct MigrationTable {
    std::string table;
    int64_t local_rows = 0;   // rows in the local file
    int64_t copied = 0;       // rows read and sent so far
    int64_t inserted = 0;     // rows the server did not have yet
    int64_t remote_rows = -1; // rows on the server afterwards (-1 until the table is done)
};

struct MigrationReport {
    Result result;
    std::vector<MigrationTable> tables;
};

// Called on the migration's thread: the table list once it is known (index -1), then after each
// batch of the table at `index`.
using MigrationProgress = std::function<void(const std::vector<MigrationTable>& tables, int index)>;

}  // namespace vendara
