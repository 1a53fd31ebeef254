/*
 * Measures the bare engine's share of a store operation by capturing the SQL it sends and running
 * the same SQL again without the program's layers. A wrapped connection source hands out
 * connections that append statements and commits to one mutex-guarded trace. The caller takes that
 * trace, may swap some parameter values, and gives it to a replayer for SQLite or MySQL. Each
 * replayer keeps one connection for its lifetime, throws DbError when a statement fails, and rolls
 * back whatever the trace left uncommitted.
 */
#include "raw_replay.h"

#include <mysql.h>
#include <sqlite3.h>

#include <unordered_map>

#include "util/pynum.h"
#include "util/strings.h"

namespace vendara::bench {

namespace {

// Holds the source by reference, so the TracingSource must outlive the connections it hands out.
class TracingConnection : public RawConnection {
public:
    TracingConnection(std::unique_ptr<RawConnection> inner, TracingSource& log) : inner_(std::move(inner)), log_(log) {}
    RawResult run(const std::string& sql, const Params& params) override {
        // Recorded before it runs, so a statement that then throws is in the trace as well.
        log_.record({Stmt::Run, sql, params});
        return inner_->run(sql, params);
    }
    void commit() override {
        log_.record({Stmt::Commit, "", {}});
        inner_->commit();
    }
    // The rollback every connection gets when it is closed is connection handling, not work.
    void rollback() override { inner_->rollback(); }

private:
    std::unique_ptr<RawConnection> inner_;
    TracingSource& log_;
};

// Looks at the first 16 characters only, trimmed and upper-cased: "  select id from x" gives
// "SELECT ID FROM", which matches. A query that opens with WITH does not match, so explain()
// passes over it.
bool is_select(const std::string& sql) {
    std::string head = to_upper(trim(sql.substr(0, 16)));
    return head.rfind("SELECT", 0) == 0;
}

class SQLiteReplayer : public RawReplayer {
public:
    // Opened without the create flag, so a mistyped path raises an error instead of leaving a new
    // empty database behind.
    explicit SQLiteReplayer(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw DbError(sqlite3_errmsg(db_));
        // Waits up to 5 seconds for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA foreign_keys = OFF");
        // The program's per-connection settings: the file's journal decides the syncing.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &st, nullptr);
        bool wal = st && sqlite3_step(st) == SQLITE_ROW &&
                   to_upper(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "WAL";
        sqlite3_finalize(st);
        exec(wal ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL");
    }
    // Statements are finalized before the close, because sqlite3_close_v2 keeps a connection alive
    // for as long as it has unfinalized statements.
    ~SQLiteReplayer() override {
        for (auto& [sql, st] : cache_) sqlite3_finalize(st);
        sqlite3_close_v2(db_);
    }

    // Turns the trace back into transactions. INSERT, INSERT, Commit runs as BEGIN IMMEDIATE,
    // INSERT, INSERT, COMMIT, with the BEGIN supplied here when the trace has none.
    void replay(const Trace& trace) override {
        for (const Stmt& s : trace) {
            if (s.kind == Stmt::Commit) {
                // SQLite reports an error for COMMIT outside a transaction. Autocommit is on
                // exactly when none is open, so the commit after a read-only operation is skipped.
                if (!sqlite3_get_autocommit(db_)) step_cached("COMMIT");
                continue;
            }
            // The engine's transaction model as the program uses it: a transaction that will
            // write takes the write lock first.
            std::string head = to_upper(trim(s.sql.substr(0, 16)));
            if (head.rfind("BEGIN", 0) == 0) {
                step_cached("BEGIN IMMEDIATE");
                continue;
            }
            bool dml = head.rfind("INSERT", 0) == 0 || head.rfind("UPDATE", 0) == 0 || head.rfind("DELETE", 0) == 0;
            // Only the first write outside a transaction opens one; later writes find autocommit
            // off and join it.
            if (dml && sqlite3_get_autocommit(db_)) step_cached("BEGIN IMMEDIATE");
            sqlite3_stmt* st = cached(s.sql, s.params);
            int ncols = sqlite3_column_count(st);
            int rc;
            // Stepping to the end makes the engine produce every row, and reading each column
            // makes it decode the value. Numbers are added to sink_ by value and text by its
            // length in bytes.
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                for (int c = 0; c < ncols; ++c) {
                    switch (sqlite3_column_type(st, c)) {
                        case SQLITE_INTEGER: sink_ += sqlite3_column_int64(st, c); break;
                        case SQLITE_FLOAT: sink_ += static_cast<int64_t>(sqlite3_column_double(st, c)); break;
                        case SQLITE_TEXT: sink_ += sqlite3_column_bytes(st, c); break;
                        default: break;
                    }
                }
            }
            // Reset comes before the error check, so a cached statement can be bound again even
            // after a failure. Clearing the bindings drops the pointers into the trace's strings,
            // which may be gone by the next use.
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            if (rc != SQLITE_DONE) throw DbError(std::string(sqlite3_errmsg(db_)) + " in: " + s.sql);
        }
        // A trace without a final Commit leaves no changes in the file and no open transaction for
        // the next replay.
        if (!sqlite3_get_autocommit(db_)) step_cached("ROLLBACK");
    }

    // EXPLAIN QUERY PLAN describes the query without running it, and column 3 of its rows holds
    // the readable step. These statements are used once, so they are prepared outside the cache
    // and finalized here.
    std::string explain(const Trace& trace) override {
        std::string out;
        for (const Stmt& s : trace) {
            if (s.kind != Stmt::Run || !is_select(s.sql)) continue;
            out += "  " + s.sql.substr(0, 160) + (s.sql.size() > 160 ? " ..." : "") + "\n";
            sqlite3_stmt* st = prepare("EXPLAIN QUERY PLAN " + s.sql, s.params);
            while (sqlite3_step(st) == SQLITE_ROW)
                out += "      " + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + "\n";
            sqlite3_finalize(st);
        }
        return out;
    }

private:
    sqlite3_stmt* prepare(const std::string& sql, const Params& params) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
            throw DbError(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
        bind_all(st, params);
        return st;
    }
    // Prepared once by its text and kept, as the program's connections keep theirs.
    sqlite3_stmt* cached(const std::string& sql, const Params& params) {
        // Keyed by the exact SQL text, so the parameters may differ from one use to the next.
        // SQLite refuses to bind a statement that is still being stepped, so whoever steps a
        // cached statement must reset it afterwards, as replay() and step_cached() do.
        auto it = cache_.find(sql);
        sqlite3_stmt* st = nullptr;
        if (it != cache_.end()) {
            st = it->second;
        } else {
            if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                                   nullptr) != SQLITE_OK)
                throw DbError(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
            cache_.emplace(sql, st);
        }
        bind_all(st, params);
        return st;
    }
    // For statements without parameters whose result does not matter, here the transaction
    // commands. It resets before checking the result, so the cached statement stays reusable.
    void step_cached(const std::string& sql) {
        sqlite3_stmt* st = cached(sql, {});
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw DbError(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    }
    // SQLite numbers parameters from 1, so params[0] binds to 1. Text is bound with SQLITE_STATIC,
    // which makes no copy: the params must stay alive and unchanged until stepping is over. A
    // value that is neither integer, double nor string is bound as NULL.
    void bind_all(sqlite3_stmt* st, const Params& params) {
        for (size_t i = 0; i < params.size(); ++i) {
            int n = static_cast<int>(i + 1);
            const auto& raw = params[i].raw();
            if (auto p = std::get_if<int64_t>(&raw)) sqlite3_bind_int64(st, n, *p);
            else if (auto p = std::get_if<double>(&raw)) sqlite3_bind_double(st, n, *p);
            else if (auto p = std::get_if<std::string>(&raw))
                sqlite3_bind_text(st, n, p->data(), static_cast<int>(p->size()), SQLITE_STATIC);
            else sqlite3_bind_null(st, n);
        }
    }
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw DbError(sqlite3_errmsg(db_));
    }
    sqlite3* db_ = nullptr;
    // Running total of what was read. It is never reported; it only gives the column reads a use.
    int64_t sink_ = 0;
};

class MySQLReplayer : public RawReplayer {
public:
    explicit MySQLReplayer(const MySQLParams& params) : m_(mysql_open(params)) {}
    ~MySQLReplayer() override { mysql_close(m_); }

    // Commits go through the C API, and the other statements are sent as complete text with their
    // parameters already written in.
    void replay(const Trace& trace) override {
        for (const Stmt& s : trace) {
            if (s.kind == Stmt::Commit) {
                if (mysql_commit(m_) != 0) throw DbError(mysql_error(m_));
                continue;
            }
            query(interpolate(s.sql, s.params));
        }
        // Undoes what came after the last commit, so one replay does not leave a transaction open
        // for the next.
        mysql_rollback(m_);
    }

    std::string explain(const Trace& trace) override {
        std::string out;
        for (const Stmt& s : trace) {
            if (s.kind != Stmt::Run || !is_select(s.sql)) continue;
            out += "  " + s.sql.substr(0, 160) + (s.sql.size() > 160 ? " ..." : "") + "\n";
            std::string text = "EXPLAIN " + interpolate(s.sql, s.params);
            if (mysql_real_query(m_, text.data(), text.size()) != 0) throw DbError(mysql_error(m_));
            MYSQL_RES* res = mysql_store_result(m_);
            unsigned n = mysql_num_fields(res);
            MYSQL_FIELD* f = mysql_fetch_fields(res);
            // Keeps five columns of the plan, picked by name, and prints a null one as NULL; for
            // example, key=NULL means that no index was chosen.
            while (MYSQL_ROW row = mysql_fetch_row(res)) {
                out += "     ";
                for (unsigned i = 0; i < n; ++i) {
                    std::string name = f[i].name;
                    if (name == "table" || name == "type" || name == "key" || name == "rows" || name == "Extra")
                        out += " " + name + "=" + (row[i] ? row[i] : "NULL");
                }
                out += "\n";
            }
            mysql_free_result(res);
        }
        return out;
    }

private:
    // The program's own rule: each "%s" becomes an escaped literal, "%%" one percent sign.
    std::string interpolate(const std::string& sql, const Params& params) {
        // "a = %s AND b LIKE 'x%%'" with the integer 5 becomes "a = 5 AND b LIKE 'x%'". A percent
        // sign before any other character is copied as it is. With too few parameters at() throws;
        // surplus ones are ignored.
        std::string out;
        size_t next = 0;
        for (size_t i = 0; i < sql.size(); ++i) {
            if (sql[i] == '%' && i + 1 < sql.size() && (sql[i + 1] == '%' || sql[i + 1] == 's')) {
                if (sql[++i] == '%') {
                    out += '%';
                    continue;
                }
                const auto& raw = params.at(next++).raw();
                if (auto p = std::get_if<int64_t>(&raw)) out += std::to_string(*p);
                else if (auto p = std::get_if<double>(&raw)) out += pynum(*p);
                else if (auto p = std::get_if<std::string>(&raw)) {
                    // Escaping can double every byte and adds a terminator, hence twice the size
                    // plus one. Only the returned length is appended, so the unused tail of the
                    // buffer stays out of the SQL.
                    std::string esc(p->size() * 2 + 1, '\0');
                    unsigned long len = mysql_real_escape_string(m_, esc.data(), p->data(), p->size());
                    out += '\'';
                    out.append(esc.data(), len);
                    out += '\'';
                } else out += "NULL";
                continue;
            }
            out += sql[i];
        }
        return out;
    }
    void query(const std::string& text) {
        if (mysql_real_query(m_, text.data(), text.size()) != 0)
            throw DbError(std::string(mysql_error(m_)) + " in: " + text.substr(0, 200));
        // A statement such as INSERT has no result set and gives null here. Sizes come from
        // mysql_fetch_lengths, since a value may contain zero bytes.
        if (MYSQL_RES* res = mysql_store_result(m_)) {
            unsigned n = mysql_num_fields(res);
            while (MYSQL_ROW row = mysql_fetch_row(res)) {
                unsigned long* lens = mysql_fetch_lengths(res);
                for (unsigned i = 0; i < n; ++i) sink_ += row[i] ? static_cast<int64_t>(lens[i]) : 0;
            }
            mysql_free_result(res);
        }
        // Results still waiting on the connection would make the next query fail as out of sync,
        // so they are fetched and freed.
        while (mysql_more_results(m_) && mysql_next_result(m_) == 0)
            if (MYSQL_RES* extra = mysql_store_result(m_)) mysql_free_result(extra);
    }
    MYSQL* m_;
    int64_t sink_ = 0;
};

}  // namespace

// Every connection gets its own wrapper, but all of them write to this source's single trace.
std::unique_ptr<RawConnection> TracingSource::connection() {
    return std::make_unique<TracingConnection>(inner_->connection(), *this);
}

// The lock lets connections used on different threads share the trace; their statements then stand
// in the order in which they arrived.
void TracingSource::record(Stmt s) {
    std::lock_guard lock(mutex_);
    trace_.push_back(std::move(s));
}

// Empties the trace under the same lock, so a statement recorded meanwhile lands either in this
// result or in the next one.
Trace TracingSource::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(trace_, {});
}

// Works on a copy and replaces a value at most once, by the first pair that matches. With the
// pairs 1 to 2 and 2 to 3, a parameter 1 becomes 2 and not 3. Values written into the SQL text
// itself are not touched.
Trace substitute(const Trace& trace, const std::vector<std::pair<Value, Value>>& replace) {
    Trace out = trace;
    for (Stmt& s : out)
        for (Value& v : s.params)
            for (const auto& [from, to] : replace)
                if (v == from) {
                    v = to;
                    break;
                }
    return out;
}

std::unique_ptr<RawReplayer> sqlite_replayer(const std::string& path) { return std::make_unique<SQLiteReplayer>(path); }
std::unique_ptr<RawReplayer> mysql_replayer(const MySQLParams& params) { return std::make_unique<MySQLReplayer>(params); }

}  // namespace vendara::bench
