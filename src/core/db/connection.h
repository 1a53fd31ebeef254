#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/value.h"

namespace vendara {

// What one statement produced, fully read.
struct RawResult {
    std::shared_ptr<const std::vector<std::string>> columns;  // null when the statement returned no rows
    std::vector<std::vector<Value>> rows;
    int64_t lastrowid = 0;
    int64_t rowcount = -1;  // rows changed by INSERT/UPDATE/DELETE
};

// One engine connection. Statements arrive already translated for the engine. Failures
// throw DbError with the engine's text. Destroying it discards uncommitted work.
class RawConnection {
public:
    virtual ~RawConnection() = default;
    virtual RawResult run(const std::string& sql, const Params& params) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Not to be trusted again: when released it is closed instead of being lent once more.
    virtual void discard() {}
    // The server's id of this session (MySQL's CONNECTION_ID()); 0 where there is none.
    virtual int64_t session_id() const { return 0; }
};

// Hands out a connection for one operation: SQLite lends the calling thread's long-lived one,
// MySQL one from its pool. Releasing it discards uncommitted work either way.
class ConnectionSource {
public:
    virtual ~ConnectionSource() = default;
    virtual std::unique_ptr<RawConnection> connection() = 0;
    virtual std::string engine() const = 0;
};

class UniversalCursor {
public:
    UniversalCursor(RawConnection* raw, std::string engine) : raw_(raw), engine_(std::move(engine)) {}
    UniversalCursor& execute(std::string_view query, const Params& params = {});
    UniversalCursor& executemany(std::string_view query, const std::vector<Params>& rows);
    std::optional<Row> fetchone();
    Rows fetchall();
    // Column names of the last result, in SELECT order (aliases where given).
    const std::vector<std::string>& description() const;
    int64_t lastrowid() const { return result_.lastrowid; }
    int64_t rowcount() const { return result_.rowcount; }

private:
    RawConnection* raw_;
    std::string engine_;
    RawResult result_;
    size_t next_ = 0;
};

class UniversalConnection {
public:
    UniversalConnection(std::unique_ptr<RawConnection> raw, std::string engine)
        : raw_(std::move(raw)), engine_(std::move(engine)) {}
    UniversalConnection(UniversalConnection&&) = default;
    UniversalConnection& operator=(UniversalConnection&&) = default;
    ~UniversalConnection() { close(); }

    UniversalCursor cursor() { return UniversalCursor(raw_.get(), engine_); }
    UniversalCursor execute(std::string_view query, const Params& params = {});
    void commit();
    void rollback();
    // Discards uncommitted work and releases the connection (back to the pool on MySQL, back to
    // the thread's idle connections on SQLite).
    void close();
    // Marks the connection as broken: close() then closes it instead of giving it back.
    void discard() {
        if (raw_) raw_->discard();
    }
    int64_t session_id() const { return raw_ ? raw_->session_id() : 0; }
    const std::string& engine() const { return engine_; }

private:
    std::unique_ptr<RawConnection> raw_;
    std::string engine_;
};

Row make_row(std::shared_ptr<const std::vector<std::string>> cols, std::vector<Value> values);

}  // namespace vendara
