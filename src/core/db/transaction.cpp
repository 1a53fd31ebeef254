#include "db/transaction.h"

#include "db/retry.h"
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

Transaction::Transaction(UniversalConnection& conn) : conn_(conn) {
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
