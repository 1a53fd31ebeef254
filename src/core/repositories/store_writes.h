#pragma once
#include <string>

#include "db/transaction.h"
#include "repositories/base_repository.h"

namespace vendara::store_writes {

// Runs `body` inside one transaction on a fresh connection: committed whole, or rolled back with
// the failure's text. The transaction begins before `body` runs, so on SQLite the write lock is
// taken before anything is read.
template <class Body>
Result in_transaction(const BaseRepository& repo, const std::string& ok_message, Body&& body) {
    try {
        auto conn = repo.get_connection();
        Transaction tx(conn);
        body(conn);
        tx.commit();
        return Result::success(ok_message);
    } catch (const std::exception& e) {
        return Result::failure(e.what());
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
        return Result::failure(e.what());
    }
}

}  // namespace vendara::store_writes
