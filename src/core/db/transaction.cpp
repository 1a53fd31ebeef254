#include "db/transaction.h"

#include "db/retry.h"
#include "db/schema.h"
#include "util/strings.h"

namespace vendara {

std::string_view begin_statement(std::string_view engine) {
    return engine == "mysql" ? "START TRANSACTION" : "BEGIN IMMEDIATE";
}

std::optional<std::string> engine_begin_statement(std::string_view sql, std::string_view engine) {
    if (to_upper(trim(std::string(sql))) != "BEGIN TRANSACTION") return std::nullopt;
    // SQLite keeps the portable spelling: its connection begins any BEGIN without a mode as
    // IMMEDIATE (db/sqlite_source.cpp).
    if (engine == "mysql") return std::string(begin_statement(engine));
    return std::string("BEGIN TRANSACTION");
}

namespace {
// REPAIR on an InnoDB table repairs nothing, but the server closes every cached copy of the
// table after it, so the next statement opens it afresh with its triggers parsed again. It needs
// only the rights to read and write the table (FLUSH TABLES would need RELOAD), and LOCAL keeps it
// on this server. It ends any open transaction, so it runs before the next one begins.
void reopen_trigger_tables(UniversalConnection& conn) {
    for (const char* table : MYSQL_TRIGGER_TABLES) {
        try {
            conn.execute(std::string("REPAIR LOCAL TABLE ") + table).fetchall();
        } catch (const std::exception&) {
            // Without it the attempt runs all the same; the copy may have left by then.
        }
    }
}
}  // namespace

Transaction::Transaction(UniversalConnection& conn) : conn_(conn) {
    if (take_stale_trigger_note() && conn_.engine() == "mysql") reopen_trigger_tables(conn_);
    conn_.execute(begin_statement(conn_.engine()));
    active_ = true;
}

Transaction::~Transaction() {
    if (!active_) return;
    try {
        conn_.rollback();
    } catch (...) {
        // The connection is released right after; a handle that could not roll back is not
        // trusted again (SQLite closes it, the MySQL pool replaces it).
    }
}

void Transaction::commit() {
    note_commit_attempt();
    conn_.commit();
    active_ = false;
}

void Transaction::rollback() {
    active_ = false;
    conn_.rollback();
}

}  // namespace vendara
