#pragma once
#include <string>

#include "db/fault.h"
#include "db/transaction.h"
#include "repositories/base_repository.h"

namespace vendara::store_writes {

// The failure of a write as the operator reads it (db/fault.h), with the engine's own text in
// the log: a refusal the body threw on purpose is its own sentence and is not logged as a fault.
inline Result write_failure(const BaseRepository& repo, const std::exception& e) {
    std::string message = fault_message(e);
    if (message != e.what()) repo.logger().error(std::string("Error de la base de datos al guardar: ") + e.what());
    return Result::failure(std::move(message));
}

// Runs `body` inside one transaction on a fresh connection: committed whole, or rolled back with
// the failure's text (write_failure). The transaction begins before `body` runs, so on SQLite the
// write lock is taken before anything is read.
template <class Body>
Result in_transaction(const BaseRepository& repo, const std::string& ok_message, Body&& body) {
    try {
        auto conn = repo.get_connection();
        Transaction tx(conn);
        body(conn);
        tx.commit();
        return Result::success(ok_message);
    } catch (const std::exception& e) {
        return write_failure(repo, e);
    }
}

// One statement, committed at once.
inline Result single_write(const BaseRepository& repo, const std::string& ok_message, const std::string& sql,
                           const Params& params) {
    try {
        auto conn = repo.get_connection();
        conn.execute(sql, params);
        conn.commit();
        return Result::success(ok_message);
    } catch (const std::exception& e) {
        return write_failure(repo, e);
    }
}

}  // namespace vendara::store_writes
