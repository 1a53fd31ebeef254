#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "db/connection.h"

typedef struct st_mysql MYSQL;

namespace vendara {

struct MySQLParams {
    std::string host = "127.0.0.1";
    int port = 3306;
    std::string user = "root";
    std::string password;
    std::string database;  // empty: connect without selecting one
    bool autocommit = false;
    int connect_timeout_s = 0;  // 0: the client's default
};

// Opens one connection (utf8mb4). Throws DbError with the client's text.
MYSQL* mysql_open(const MySQLParams& p);
// One raw connection that is closed when destroyed (outside any pool).
std::unique_ptr<RawConnection> open_mysql(const MySQLParams& p);
// Quotes a name with backticks, doubling any backtick inside.
std::string mysql_quote_name(const std::string& name);

// At most `max_open` connections, `warm` opened at once, at most `max_idle` kept idle. A request
// while every connection is lent out waits until one comes back. Returning a connection
// discards its uncommitted work.
class MySQLPool : public ConnectionSource {
public:
    explicit MySQLPool(MySQLParams params, int max_open = 10, int warm = 2, int max_idle = 5);
    ~MySQLPool() override;
    std::unique_ptr<RawConnection> connection() override;
    std::string engine() const override { return "mysql"; }

    int open_count() const;
    int idle_count() const;
    // A connection coming back: kept idle when healthy and there is room, closed otherwise.
    // `dropped`: it failed on the client's side, so the idle ones are checked before their next use.
    void give_back(MYSQL* conn, bool healthy, bool dropped = false);

private:
    MySQLParams params_;
    int max_open_, max_idle_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    struct Idle {
        MYSQL* conn;
        std::chrono::steady_clock::time_point since;
    };
    std::deque<Idle> idle_;
    int open_ = 0;
};

}  // namespace vendara
