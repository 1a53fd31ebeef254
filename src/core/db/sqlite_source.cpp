#include "db/sqlite_source.h"

#include <sqlite3.h>
#include <sys/vfs.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "db/fault.h"
#include "util/strings.h"

namespace vendara {

bool is_network_file_system(long f_type) {
    // From linux/magic.h and the CIFS/SMB2 client: NFS, SMB, CIFS, SMB2.
    switch (static_cast<unsigned long>(f_type) & 0xFFFFFFFFUL) {
        case 0x6969UL:
        case 0x517BUL:
        case 0xFF534D42UL:
        case 0xFE534D42UL: return true;
        default: return false;
    }
}

SQLiteJournal resolve_journal(SQLiteJournal wanted, const std::filesystem::path& db_path) {
    if (wanted != SQLiteJournal::Auto) return wanted;
    std::filesystem::path dir = db_path.has_parent_path() ? db_path.parent_path() : std::filesystem::path(".");
    struct statfs fs {};
    if (::statfs(dir.c_str(), &fs) != 0) return SQLiteJournal::Wal;
    return is_network_file_system(static_cast<long>(fs.f_type)) ? SQLiteJournal::Rollback : SQLiteJournal::Wal;
}

const char* journal_name(SQLiteJournal j) {
    switch (j) {
        case SQLiteJournal::Wal: return "WAL";
        case SQLiteJournal::Rollback: return "rollback";
        default: return "auto";
    }
}

namespace {

// What a statement does to the transaction, told once from its text.
enum class Kind { Plain, Begin, Write };

Kind classify(const std::string& sql) {
    std::string head = to_upper(trim(sql.substr(0, 32)));
    // A transaction that will write takes the write lock before it reads anything, so a busy
    // database waits out its timeout instead of failing half-way (deadlock). The guard's
    // BEGIN IMMEDIATE and a BEGIN without a mode both run the handle's own prepared one; only
    // an explicit DEFERRED or EXCLUSIVE is taken as written.
    if (head.rfind("BEGIN", 0) == 0)
        return head.find("DEFERRED") == std::string::npos && head.find("EXCLUSIVE") == std::string::npos ? Kind::Begin
                                                                                                       : Kind::Plain;
    for (const char* kw : {"INSERT", "UPDATE", "DELETE", "REPLACE"})
        if (head.rfind(kw, 0) == 0) return Kind::Write;
    return Kind::Plain;
}

// Errors after which the handle is not trusted for another operation.
bool is_broken_code(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_CORRUPT: case SQLITE_NOTADB: case SQLITE_IOERR: case SQLITE_CANTOPEN:
        case SQLITE_NOMEM: case SQLITE_MISUSE: case SQLITE_FULL: case SQLITE_READONLY:
            return true;
        default: return false;
    }
}

// One open handle with its statement cache. Used by one thread at a time.
class Handle {
public:
    Handle(const std::filesystem::path& path, SQLiteJournal journal) {
        int rc = sqlite3_open_v2(path.string().c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            int code = db_ ? sqlite3_extended_errcode(db_) : rc;
            sqlite3_close(db_);
            db_ = nullptr;
            throw DbError(msg, sqlite_fault(code), code);
        }
        sqlite3_busy_handler(db_, &Handle::busy_wait, this);
        sqlite3_exec(db_, "PRAGMA foreign_keys = OFF", nullptr, nullptr, nullptr);
        // The journal mode is a property of the file; a change that another connection blocks
        // keeps the file's mode, which is then the same for everyone.
        if (journal == SQLiteJournal::Rollback) {
            sqlite3_exec(db_, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
            sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        } else {
            sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
            sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        }
        // The transaction statements live as long as the handle, outside the cache.
        for (auto [text, st] : {std::pair{"BEGIN IMMEDIATE", &begin_}, std::pair{"COMMIT", &commit_},
                                std::pair{"ROLLBACK", &rollback_}})
            sqlite3_prepare_v3(db_, text, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr);
    }
    ~Handle() {
        clear_cache();
        for (sqlite3_stmt* st : {begin_, commit_, rollback_}) sqlite3_finalize(st);
        if (db_) {
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool broken() const { return broken_; }
    void discard() { broken_ = true; }
    bool in_transaction() const { return !sqlite3_get_autocommit(db_); }

    // The file this handle has open was deleted, renamed or replaced under it.
    bool file_moved() {
        int moved = 0;
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
        return moved != 0;
    }

    RawResult run(const std::string& sql, const Params& params) {
        Cached& c = prepared(sql);
        if (c.kind == Kind::Begin) {
            step_plain(begin_);
            return {};
        }
        if (c.kind == Kind::Write && sqlite3_get_autocommit(db_)) step_plain(begin_);
        RawResult out;
        sqlite3_stmt* stmt = c.stmt;
        if (!stmt) return out;  // blank statement
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{stmt};
        int expected = sqlite3_bind_parameter_count(stmt);
        if (expected != static_cast<int>(params.size()))
            throw DbError("Incorrect number of bindings supplied. The current statement uses " +
                          std::to_string(expected) + ", and there are " + std::to_string(params.size()) +
                          " supplied.");
        for (int i = 0; i < expected; ++i) bind(stmt, i + 1, params[static_cast<size_t>(i)]);
        // The first step comes before the columns are read: a statement that the engine had to
        // prepare again after a schema change (another terminal's upgrade) may have other ones.
        int rc = sqlite3_step(stmt);
        int ncols = sqlite3_column_count(stmt);
        if (ncols > 0) {
            int reprepared = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
            if (!c.columns || c.reprepared != reprepared) {
                auto cols = std::make_shared<std::vector<std::string>>();
                for (int col = 0; col < ncols; ++col) cols->push_back(sqlite3_column_name(stmt, col));
                c.columns = cols;
                c.reprepared = reprepared;
            }
            out.columns = c.columns;
        }
        for (;; rc = sqlite3_step(stmt)) {
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(rc);
            std::vector<Value> row;
            row.reserve(static_cast<size_t>(ncols));
            for (int col = 0; col < ncols; ++col) row.push_back(column(stmt, col));
            out.rows.push_back(std::move(row));
        }
        out.lastrowid = sqlite3_last_insert_rowid(db_);
        out.rowcount = ncols > 0 ? -1 : sqlite3_changes(db_);
        return out;
    }

    void commit() {
        if (sqlite3_get_autocommit(db_)) return;
        step_plain(commit_);
    }
    void rollback() {
        if (sqlite3_get_autocommit(db_)) return;
        step_plain(rollback_);
    }
    // After an operation: nothing left open. False when the handle cannot be made clean.
    bool settle() {
        if (broken_) return false;
        if (sqlite3_get_autocommit(db_)) return true;
        try {
            rollback();
        } catch (const std::exception&) {
            broken_ = true;
        }
        return !broken_ && sqlite3_get_autocommit(db_);
    }

private:
    // Waits up to 5 s for a lock held by another connection, trying again about every
    // millisecond: the engine's own wait sleeps ever longer (up to 100 ms a try), so with several
    // terminals writing one of them could keep missing the lock for seconds.
    static int busy_wait(void* self, int count) {
        auto* h = static_cast<Handle*>(self);
        auto now = std::chrono::steady_clock::now();
        if (count == 0) h->busy_since_ = now;
        if (now - h->busy_since_ >= std::chrono::seconds(5)) return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(count < 4 ? 250 : 1000));
        return 1;
    }
    std::chrono::steady_clock::time_point busy_since_;

    struct Cached {
        sqlite3_stmt* stmt = nullptr;
        Kind kind = Kind::Plain;
        std::shared_ptr<const std::vector<std::string>> columns;
        int reprepared = 0;  // the statement's SQLITE_STMTSTATUS_REPREPARE when the names were read
    };
    // Enough for every statement the stores write; text built from data (IN lists) could grow
    // it without end, so a full cache starts again.
    static constexpr size_t kMaxCached = 400;

    Cached& prepared(const std::string& sql) {
        auto it = cache_.find(sql);
        if (it != cache_.end()) return it->second;
        Cached c;
        c.kind = classify(sql);
        if (c.kind != Kind::Begin) {
            int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                        &c.stmt, nullptr);
            if (rc != SQLITE_OK) fail(rc);
        }
        if (cache_.size() >= kMaxCached) clear_cache();
        return cache_.emplace(sql, c).first->second;
    }
    void clear_cache() {
        for (auto& [text, c] : cache_) sqlite3_finalize(c.stmt);
        cache_.clear();
    }
    void step_plain(sqlite3_stmt* st) {
        if (!st) throw DbError(sqlite3_errmsg(db_));
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) fail(rc);
    }
    [[noreturn]] void fail(int rc) {
        const int extended = sqlite3_extended_errcode(db_);
        if (is_broken_code(rc) || is_broken_code(extended)) broken_ = true;
        // The extended code when it belongs to this failure, else the step's own.
        const int code = (extended & 0xFF) == (rc & 0xFF) ? extended : rc;
        throw DbError(sqlite3_errmsg(db_), sqlite_fault(code), code);
    }
    static void bind(sqlite3_stmt* s, int i, const Value& v) {
        const auto& raw = v.raw();
        if (auto p = std::get_if<int64_t>(&raw)) sqlite3_bind_int64(s, i, *p);
        else if (auto p = std::get_if<double>(&raw)) sqlite3_bind_double(s, i, *p);
        else if (auto p = std::get_if<std::string>(&raw))
            sqlite3_bind_text(s, i, p->data(), static_cast<int>(p->size()), SQLITE_TRANSIENT);
        else sqlite3_bind_null(s, i);
    }
    static Value column(sqlite3_stmt* s, int c) {
        switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: return Value(static_cast<long long>(sqlite3_column_int64(s, c)));
            case SQLITE_FLOAT: return Value(sqlite3_column_double(s, c));
            case SQLITE_NULL: return Value();
            default: {
                const unsigned char* t = sqlite3_column_text(s, c);
                int n = sqlite3_column_bytes(s, c);
                return Value(std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n)));
            }
        }
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    bool broken_ = false;
    std::unordered_map<std::string, Cached> cache_;
};

// A handle of its own, closed with the connection.
class OwnedConnection : public RawConnection {
public:
    explicit OwnedConnection(std::unique_ptr<Handle> h) : h_(std::move(h)) {}
    RawResult run(const std::string& sql, const Params& params) override { return h_->run(sql, params); }
    void commit() override { h_->commit(); }
    void rollback() override { h_->rollback(); }
    void discard() override { h_->discard(); }

private:
    std::unique_ptr<Handle> h_;
};

}  // namespace

struct SQLiteSource::State {
    std::filesystem::path path;
    SQLiteJournal journal;
    mutable std::mutex mutex;
    std::unordered_map<std::thread::id, std::vector<std::unique_ptr<Handle>>> idle;
    int opened = 0;

    // Idle handles kept per thread: one is the rule; a second serves an operation that runs
    // inside another on the same thread.
    static constexpr size_t kIdlePerThread = 2;

    std::unique_ptr<Handle> take() {
        {
            std::lock_guard lock(mutex);
            auto it = idle.find(std::this_thread::get_id());
            while (it != idle.end() && !it->second.empty()) {
                std::unique_ptr<Handle> h = std::move(it->second.back());
                it->second.pop_back();
                if (!h->file_moved()) return h;
                // The file was replaced: this handle still reads the old one.
            }
        }
        auto h = std::make_unique<Handle>(path, journal);
        std::lock_guard lock(mutex);
        ++opened;
        return h;
    }
    void give_back(std::unique_ptr<Handle> h) {
        if (!h->settle()) return;  // closed; the next lease opens a fresh one
        std::lock_guard lock(mutex);
        auto& list = idle[std::this_thread::get_id()];
        if (list.size() < kIdlePerThread) list.push_back(std::move(h));
    }
};

namespace {

// The lease of a thread's handle for one operation.
class LeasedConnection : public RawConnection {
public:
    LeasedConnection(std::shared_ptr<SQLiteSource::State> state, std::unique_ptr<Handle> h)
        : state_(std::move(state)), h_(std::move(h)) {}
    ~LeasedConnection() override {
        try {
            state_->give_back(std::move(h_));
        } catch (...) {
        }
    }
    RawResult run(const std::string& sql, const Params& params) override { return h_->run(sql, params); }
    void commit() override { h_->commit(); }
    void rollback() override { h_->rollback(); }
    void discard() override { h_->discard(); }

private:
    std::shared_ptr<SQLiteSource::State> state_;
    std::unique_ptr<Handle> h_;
};

}  // namespace

SQLiteSource::SQLiteSource(std::filesystem::path path, SQLiteJournal journal) : state_(std::make_shared<State>()) {
    state_->journal = resolve_journal(journal, path);
    state_->path = std::move(path);
}

SQLiteSource::~SQLiteSource() = default;

std::unique_ptr<RawConnection> SQLiteSource::connection() {
    return std::make_unique<LeasedConnection>(state_, state_->take());
}

const std::filesystem::path& SQLiteSource::path() const { return state_->path; }
SQLiteJournal SQLiteSource::journal() const { return state_->journal; }

int SQLiteSource::opened_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->opened;
}

int SQLiteSource::idle_count() const {
    std::lock_guard lock(state_->mutex);
    int n = 0;
    for (const auto& [id, list] : state_->idle) n += static_cast<int>(list.size());
    return n;
}

std::unique_ptr<RawConnection> open_sqlite(const std::filesystem::path& path, SQLiteJournal journal) {
    return std::make_unique<OwnedConnection>(std::make_unique<Handle>(path, resolve_journal(journal, path)));
}

}  // namespace vendara
