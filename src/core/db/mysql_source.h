#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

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
    // Several servers of one cluster, tried in this order; `host`/`port` when empty. With more
    // than one, a server that does not answer is given up after a short wait (SERVER_WAIT_S).
    std::vector<std::pair<std::string, int>> servers;
    // How long one statement's answer may take, when it must differ from connect_timeout_s (a
    // bulk copy's statements on a large table take longer than a connection may).
    int read_timeout_s = 0;
};

// How long, with several servers, a connection attempt or a read waits before the server is taken
// for gone and the next one tried. A read waits longer: a cluster may hold writes for a few
// seconds while it sees a node leave, and a report may read for a while.
inline constexpr int SERVER_WAIT_S = 2;
inline constexpr int SERVER_READ_WAIT_S = 30;
// After moving away from the first server, the pool looks at it again every FAILBACK_CHECK_S
// seconds (never sooner than that after leaving it) and moves back once it answers and, on a
// cluster, is in step with the others again.
inline constexpr int FAILBACK_CHECK_S = 5;

// Opens one connection (utf8mb4) to the first server that answers. Throws DbError with the
// client's text (the last server's, when none answers).
MYSQL* mysql_open(const MySQLParams& p);
// The same, trying the servers from `first` on (wrapping around); `used` tells which answered.
MYSQL* mysql_open_from(const MySQLParams& p, size_t first, size_t& used);
// One raw connection that is closed when destroyed (outside any pool).
std::unique_ptr<RawConnection> open_mysql(const MySQLParams& p);
// Quotes a name with backticks, doubling any backtick inside.
std::string mysql_quote_name(const std::string& name);

// At most `max_open` connections, `warm` opened at once, at most `max_idle` kept idle. A request
// while every connection is lent out waits until one comes back. Returning a connection
// discards its uncommitted work. With several servers, new connections go to the one the last
// connection reached; when a connection to it drops, its idle ones are closed and the next
// connection tries it first and then the others, so a dead server is left within seconds.
// Away from the first server, a watcher thread checks it now and then on a connection of its own
// and moves the pool back when it is ready; a connection lent out at that moment finishes its
// work where it is and is closed when it comes back, so no transaction changes server halfway.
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
    // "host:port" of the server new connections go to.
    std::string current_server() const;
    // Whether new connections go to the first server of the list.
    bool on_first_server() const;

private:
    MySQLParams params_;
    int max_open_, max_idle_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    struct Idle {
        MYSQL* conn;
        std::chrono::steady_clock::time_point since;
    };
    MYSQL* open_connection();
    void watch_first_server();
    void close_idle_not_on(size_t server);  // mutex_ held
    std::deque<Idle> idle_;
    int open_ = 0;
    size_t current_ = 0;                         // index into params_.servers
    std::unordered_map<MYSQL*, size_t> server_of_;  // every open connection's server
    std::chrono::steady_clock::time_point left_first_;  // when current_ last moved off 0
    bool stopping_ = false;
    std::condition_variable stop_cv_;
    std::thread watcher_;
};

}  // namespace vendara
