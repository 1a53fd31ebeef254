#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.h"

namespace vendara {

// One unit of work on a connection, as an object: the constructor begins it, commit() makes it
// stand, and whatever was not committed is rolled back when the guard goes. An early return or
// an exception can therefore never hand a connection back to its pool (or to the thread's idle
// SQLite handles) with a transaction still open.
//
// Every transaction the stores run writes, so on SQLite it begins IMMEDIATE: the write lock is
// taken before anything is read, and a busy database waits out its timeout instead of two
// readers deadlocking when both try to write. On MySQL it is START TRANSACTION; the statements
// take their own row locks.
//
// Declare the guard after the connection, so it goes first.
class Transaction {
public:
    explicit Transaction(UniversalConnection& conn);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Makes the work stand. When it throws, nothing stood and the guard still rolls back.
    void commit();
    // Gives the work up now rather than when the guard goes.
    void rollback();
    // Begun and neither committed nor rolled back yet.
    bool active() const { return active_; }

private:
    UniversalConnection& conn_;
    bool active_ = false;
};

// The statement that begins a writing transaction on `engine`.
std::string_view begin_statement(std::string_view engine);

// A raw statement (a script, a test, the facade's raw access) may begin a transaction in the
// portable spelling; this gives the engine's own spelling of it, or nothing when `sql` is not
// that statement. Statement translation asks here, so how each engine begins stays in one place.
std::optional<std::string> engine_begin_statement(std::string_view sql, std::string_view engine);

}  // namespace vendara
