#include "db/sqlite_source.h"

#include <sqlite3.h>

#include "util/strings.h"

namespace vendara {

namespace {

class SQLiteConnection : public RawConnection {
public:
    explicit SQLiteConnection(const std::filesystem::path& path) {
        int rc = sqlite3_open_v2(path.string().c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw DbError(msg);
        }
        sqlite3_busy_timeout(db_, 5000);
        sqlite3_exec(db_, "PRAGMA foreign_keys = OFF", nullptr, nullptr, nullptr);
    }
    ~SQLiteConnection() override {
        if (db_) {
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db_);
        }
    }

    RawResult run(const std::string& sql, const Params& params) override {
        std::string text = sql;
        std::string head = to_upper(trim(text.substr(0, 32)));
        // A transaction that will write takes the write lock before it reads anything, so a
        // busy database waits out its timeout instead of failing half-way (deadlock).
        if (head.rfind("BEGIN", 0) == 0 && head.find("IMMEDIATE") == std::string::npos &&
            head.find("EXCLUSIVE") == std::string::npos) {
            text = "BEGIN IMMEDIATE";
        } else if (sqlite3_get_autocommit(db_) && is_dml(head)) {
            exec_plain("BEGIN IMMEDIATE");
        }
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &stmt, &tail) != SQLITE_OK)
            throw DbError(sqlite3_errmsg(db_));
        struct Finalizer {
            sqlite3_stmt* s;
            ~Finalizer() { sqlite3_finalize(s); }
        } fin{stmt};
        RawResult out;
        if (!stmt) return out;  // blank statement
        int expected = sqlite3_bind_parameter_count(stmt);
        if (expected != static_cast<int>(params.size()))
            throw DbError("Incorrect number of bindings supplied. The current statement uses " +
                          std::to_string(expected) + ", and there are " + std::to_string(params.size()) +
                          " supplied.");
        for (int i = 0; i < expected; ++i) bind(stmt, i + 1, params[static_cast<size_t>(i)]);
        int ncols = sqlite3_column_count(stmt);
        if (ncols > 0) {
            auto cols = std::make_shared<std::vector<std::string>>();
            for (int c = 0; c < ncols; ++c) cols->push_back(sqlite3_column_name(stmt, c));
            out.columns = cols;
        }
        while (true) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) throw DbError(sqlite3_errmsg(db_));
            std::vector<Value> row;
            row.reserve(static_cast<size_t>(ncols));
            for (int c = 0; c < ncols; ++c) row.push_back(column(stmt, c));
            out.rows.push_back(std::move(row));
        }
        out.lastrowid = sqlite3_last_insert_rowid(db_);
        out.rowcount = ncols > 0 ? -1 : sqlite3_changes(db_);
        return out;
    }

    void commit() override {
        if (!sqlite3_get_autocommit(db_)) exec_plain("COMMIT");
    }
    void rollback() override {
        if (!sqlite3_get_autocommit(db_)) exec_plain("ROLLBACK");
    }

private:
    static bool is_dml(const std::string& head) {
        for (const char* kw : {"INSERT", "UPDATE", "DELETE", "REPLACE"})
            if (head.rfind(kw, 0) == 0) return true;
        return false;
    }
    void exec_plain(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : sqlite3_errmsg(db_);
            sqlite3_free(err);
            throw DbError(msg);
        }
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
};

}  // namespace

std::unique_ptr<RawConnection> open_sqlite(const std::filesystem::path& path) {
    return std::make_unique<SQLiteConnection>(path);
}

std::unique_ptr<RawConnection> SQLiteSource::connection() { return open_sqlite(path_); }

}  // namespace vendara
