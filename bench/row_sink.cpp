/*
 * Writes generated rows into either engine through one interface. The caller names a table and its
 * columns with begin_table(), passes rows in that column order, and closes with end_table(). On
 * SQLite each row runs a prepared INSERT at once; on MySQL rows collect as text and go out in
 * batches, so an error may surface several rows late or only at end_table(). Neither sink owns its
 * connection or starts a transaction, and failures are thrown as DbError.
 */
#include "row_sink.h"

#include "util/pynum.h"

namespace vendara::bench {

namespace {

class SQLiteSink : public RowSink {
public:
    explicit SQLiteSink(sqlite3* db) : db_(db) {}
    ~SQLiteSink() override { sqlite3_finalize(stmt_); }

    void exec(const std::string& sql) override {
        // SQLite allocates this message, so it is copied into a string and freed before the throw.
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw DbError(msg + " in: " + sql);
        }
    }
    void begin_table(const std::string& table, const std::vector<std::string>& columns) override {
        std::string sql = "INSERT INTO " + table + " (";
        std::string marks;
        // Columns id and name give "INSERT INTO t (id, name) VALUES (?, ?)", one mark per column.
        for (size_t i = 0; i < columns.size(); ++i) {
            sql += (i ? ", " : "") + columns[i];
            marks += i ? ", ?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
        // Releases a statement left from an earlier table; finalizing null does nothing.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) throw DbError(sqlite3_errmsg(db_));
    }
    void row(const std::vector<Value>& values) override {
        // A row needs one value per column: a reset keeps old bindings, so a shorter row would
        // repeat values of the row before. SQLITE_TRANSIENT has SQLite take its own copy of the
        // text.
        for (size_t i = 0; i < values.size(); ++i) {
            int n = static_cast<int>(i + 1);
            const auto& raw = values[i].raw();
            if (auto p = std::get_if<int64_t>(&raw)) sqlite3_bind_int64(stmt_, n, *p);
            else if (auto p = std::get_if<double>(&raw)) sqlite3_bind_double(stmt_, n, *p);
            else if (auto p = std::get_if<std::string>(&raw))
                sqlite3_bind_text(stmt_, n, p->data(), static_cast<int>(p->size()), SQLITE_TRANSIENT);
            else sqlite3_bind_null(stmt_, n);
        }
        if (sqlite3_step(stmt_) != SQLITE_DONE) throw DbError(sqlite3_errmsg(db_));
        // Makes the statement ready to be bound for the next row.
        sqlite3_reset(stmt_);
    }
    void end_table() override {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Rows are gathered into INSERTs of about 1 MB, well under the server's packet limit.
class MySQLSink : public RowSink {
public:
    explicit MySQLSink(MYSQL* m) : m_(m) {}

    void exec(const std::string& sql) override {
        if (mysql_real_query(m_, sql.data(), sql.size()) != 0)
            throw DbError(std::string(mysql_error(m_)) + " in: " + sql.substr(0, 200));
        // A result set has to be fetched and freed before the connection accepts another query.
        if (MYSQL_RES* r = mysql_store_result(m_)) mysql_free_result(r);
    }
    void begin_table(const std::string& table, const std::vector<std::string>& columns) override {
        // Kept apart from the buffer because each batch of the table starts with it again. Rows
        // still in the buffer are dropped here, so the table before must have been ended.
        head_ = "INSERT INTO `" + table + "` (";
        for (size_t i = 0; i < columns.size(); ++i) head_ += (i ? ", " : "") + columns[i];
        head_ += ") VALUES ";
        buf_.clear();
    }
    void row(const std::vector<Value>& values) override {
        // The first row of a batch brings the INSERT head and later ones only a comma: "... VALUES
        // (1,'x'),(2,NULL)".
        buf_ += buf_.empty() ? head_ + "(" : ",(";
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) buf_ += ',';
            const auto& raw = values[i].raw();
            if (auto p = std::get_if<int64_t>(&raw)) buf_ += std::to_string(*p);
            else if (auto p = std::get_if<double>(&raw)) buf_ += pynum(*p);
            else if (auto p = std::get_if<std::string>(&raw)) {
                std::string esc(p->size() * 2 + 1, '\0');
                unsigned long n = mysql_real_escape_string(m_, esc.data(), p->data(), p->size());
                buf_ += '\'';
                buf_.append(esc.data(), n);
                buf_ += '\'';
            } else buf_ += "NULL";
        }
        buf_ += ')';
        // Checked after a whole row, so a batch passes 1,048,576 bytes by at most that last row.
        if (buf_.size() > (1u << 20)) flush();
    }
    // Sends the last, partly filled batch; without this call those rows would never reach the
    // server.
    void end_table() override { flush(); }

private:
    void flush() {
        // A table without rows, or one whose last batch has just gone out, sends nothing.
        if (buf_.empty()) return;
        exec(buf_);
        buf_.clear();
    }
    MYSQL* m_;
    std::string head_, buf_;
};

}  // namespace

std::unique_ptr<RowSink> sqlite_sink(sqlite3* db) { return std::make_unique<SQLiteSink>(db); }
std::unique_ptr<RowSink> mysql_sink(MYSQL* m) { return std::make_unique<MySQLSink>(m); }

}  // namespace vendara::bench
