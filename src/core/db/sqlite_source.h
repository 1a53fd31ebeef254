#pragma once
#include <filesystem>
#include <memory>

#include "db/connection.h"

namespace vendara {

// How an SQLite file keeps its journal. WAL lets readers go on while one terminal writes, but
// needs memory shared between the processes of one host, so a file on a network folder keeps
// the rollback journal with full syncs.
enum class SQLiteJournal {
    Auto,      // WAL on a local file system, rollback on NFS / SMB / CIFS
    Wal,       // journal_mode=WAL, synchronous=NORMAL
    Rollback,  // journal_mode=DELETE, synchronous=FULL
};

// True for the `statfs` type numbers of network file systems (NFS, SMB, CIFS, SMB2).
bool is_network_file_system(long f_type);
// Auto resolved for the folder that holds `db_path` (Wal when it cannot be told).
SQLiteJournal resolve_journal(SQLiteJournal wanted, const std::filesystem::path& db_path);
const char* journal_name(SQLiteJournal j);

// One long-lived connection per thread (more only when an operation runs inside another on the
// same thread), each with its prepared statements cached by their text. connection() lends the
// calling thread's idle connection; when the lease ends, uncommitted work is rolled back and
// the connection goes back for the next operation of that thread. A connection that reported
// a broken state (I/O error, corruption, a file that was moved or replaced) is closed instead
// and the next lease opens a fresh one. Per-connection settings: busy timeout 5 s, foreign
// keys off, the journal above. Writes open a transaction implicitly (taking the write lock at
// once) that lasts until commit/rollback.
class SQLiteSource : public ConnectionSource {
public:
    explicit SQLiteSource(std::filesystem::path path, SQLiteJournal journal = SQLiteJournal::Auto);
    ~SQLiteSource() override;
    std::unique_ptr<RawConnection> connection() override;
    std::string engine() const override { return "sqlite"; }
    const std::filesystem::path& path() const;
    SQLiteJournal journal() const;
    // Connections opened so far, and those idle now (for tests and the log).
    int opened_count() const;
    int idle_count() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Opens one raw SQLite connection of its own (closed when destroyed), with the per-connection
// settings applied.
std::unique_ptr<RawConnection> open_sqlite(const std::filesystem::path& path,
                                           SQLiteJournal journal = SQLiteJournal::Auto);

}  // namespace vendara
