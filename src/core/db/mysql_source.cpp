#include "db/mysql_source.h"

#include <mysql.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "db/fault.h"
#include "util/pynum.h"

namespace vendara {

namespace {

std::once_flag g_library_once;

std::string error_text(MYSQL* m) {
    return std::to_string(mysql_errno(m)) + " (" + mysql_sqlstate(m) + "): " + mysql_error(m);
}

// The client's last error as thrown: its text, its kind and its number.
DbError client_error(MYSQL* m) {
    unsigned n = mysql_errno(m);
    return DbError(error_text(m), mysql_fault(n), static_cast<int>(n));
}

// Parameters are sent as escaped literals in place of each "%s"; "%%" stands for one "%".
// Escaping goes through the connection's character set, so no value can end its quotes.
std::string interpolate(MYSQL* m, const std::string& sql, const Params& params) {
    std::string out;
    out.reserve(sql.size() + 16 * params.size());
    size_t next = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] == '%' && i + 1 < sql.size()) {
            if (sql[i + 1] == '%') { out += '%'; ++i; continue; }
            if (sql[i + 1] == 's') {
                if (next >= params.size()) throw DbError("Not enough parameters for the SQL statement");
                const auto& raw = params[next++].raw();
                if (auto p = std::get_if<int64_t>(&raw)) out += std::to_string(*p);
                else if (auto p = std::get_if<double>(&raw)) {
                    std::string t = pynum(*p);
                    out += (t == "nan" || t == "inf" || t == "-inf") ? "NULL" : t;
                } else if (auto p = std::get_if<std::string>(&raw)) {
                    std::string buf(p->size() * 2 + 1, '\0');
                    unsigned long n = mysql_real_escape_string(m, buf.data(), p->data(), p->size());
                    out += '\'';
                    out.append(buf.data(), n);
                    out += '\'';
                } else out += "NULL";
                ++i;
                continue;
            }
        }
        out += sql[i];
    }
    if (next != params.size()) throw DbError("Not all parameters were used in the SQL statement");
    return out;
}

Value field_value(const MYSQL_FIELD& f, const char* data, unsigned long len) {
    if (!data) return Value();
    std::string s(data, len);
    switch (f.type) {
        case MYSQL_TYPE_TINY: case MYSQL_TYPE_SHORT: case MYSQL_TYPE_LONG: case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONGLONG: case MYSQL_TYPE_YEAR:
            return Value(static_cast<long long>(std::strtoll(s.c_str(), nullptr, 10)));
        case MYSQL_TYPE_FLOAT: case MYSQL_TYPE_DOUBLE: case MYSQL_TYPE_DECIMAL: case MYSQL_TYPE_NEWDECIMAL:
            return Value(std::strtod(s.c_str(), nullptr));
        default:
            return Value(std::move(s));
    }
}

class MySQLConnection : public RawConnection {
public:
    MySQLConnection(MYSQL* m, MySQLPool* pool) : m_(m), pool_(pool) {}
    ~MySQLConnection() override {
        if (!m_) return;
        // A connection that failed on the client's side (dropped, timed out, out of step) is
        // closed, never lent again: even when it answers a rollback, it may have lost track of
        // what the server did.
        bool healthy = !broken_ && mysql_rollback(m_) == 0;
        if (pool_) pool_->give_back(m_, healthy, lost_);
        else mysql_close(m_);
    }

    RawResult run(const std::string& sql, const Params& params) override {
        std::string text = interpolate(m_, sql, params);
        if (mysql_real_query(m_, text.data(), text.size()) != 0) fail();
        RawResult out;
        MYSQL_RES* res = mysql_store_result(m_);
        if (res) {
            unsigned n = mysql_num_fields(res);
            MYSQL_FIELD* fields = mysql_fetch_fields(res);
            auto cols = std::make_shared<std::vector<std::string>>();
            for (unsigned i = 0; i < n; ++i) cols->push_back(fields[i].name);
            out.columns = cols;
            while (MYSQL_ROW row = mysql_fetch_row(res)) {
                unsigned long* lens = mysql_fetch_lengths(res);
                std::vector<Value> vals;
                vals.reserve(n);
                for (unsigned i = 0; i < n; ++i) vals.push_back(field_value(fields[i], row[i], lens[i]));
                out.rows.push_back(std::move(vals));
            }
            mysql_free_result(res);
        } else if (mysql_field_count(m_) != 0) {
            fail();
        } else {
            out.rowcount = static_cast<int64_t>(mysql_affected_rows(m_));
        }
        out.lastrowid = static_cast<int64_t>(mysql_insert_id(m_));
        // Drain any further result sets (statements that return several).
        while (mysql_more_results(m_) && mysql_next_result(m_) == 0) {
            if (MYSQL_RES* extra = mysql_store_result(m_)) mysql_free_result(extra);
        }
        return out;
    }
    void commit() override {
        if (mysql_commit(m_) != 0) fail();
    }
    void rollback() override {
        if (mysql_rollback(m_) != 0) fail();
    }
    void discard() override { broken_ = true; }
    int64_t session_id() const override { return static_cast<int64_t>(mysql_thread_id(m_)); }

private:
    [[noreturn]] void fail() {
        DbError e = client_error(m_);
        if (e.kind() != DbFault::Other) broken_ = true;
        // The server itself may be gone (or, 1047, out of its cluster): not only this connection.
        lost_ = e.code() == 1047 || e.kind() == DbFault::LostConnection || e.kind() == DbFault::ClientSide;
        throw e;
    }

    MYSQL* m_;
    MySQLPool* pool_;
    bool broken_ = false;
    bool lost_ = false;
};

}  // namespace

namespace {

// One row's second column of a SHOW statement; empty when there is no such row.
std::optional<std::string> show_value(MYSQL* m, const std::string& sql) {
    if (mysql_real_query(m, sql.data(), sql.size()) != 0) return std::nullopt;
    MYSQL_RES* res = mysql_store_result(m);
    if (!res) return std::nullopt;
    MYSQL_ROW row = mysql_fetch_row(res);
    std::string value = row && row[1] ? row[1] : "";
    mysql_free_result(res);
    return value;
}

// A Galera node cut off from the rest answers connections but refuses all work (1047) until it
// rejoins: with other servers to go to, it counts as not answering. A server with replication
// off (wsrep_on OFF, or a build without it) is always ready.
bool cluster_node_ready(MYSQL* m) {
    auto on = show_value(m, "SHOW VARIABLES LIKE 'wsrep_on'");
    if (!on) return false;
    if (*on != "ON") return true;
    auto ready = show_value(m, "SHOW STATUS LIKE 'wsrep_ready'");
    return ready && *ready == "ON";
}

// A Galera node that rejoined takes writes before it has caught up; it is moved back to only once
// it is in step with the others ("Synced"). Without replication, answering is enough.
bool cluster_node_in_step(MYSQL* m) {
    auto on = show_value(m, "SHOW VARIABLES LIKE 'wsrep_on'");
    if (!on) return false;
    if (*on != "ON") return true;
    auto state = show_value(m, "SHOW STATUS LIKE 'wsrep_local_state_comment'");
    return state && *state == "Synced";
}

MYSQL* open_one(const MySQLParams& p, const std::string& host, int port, bool several) {
    std::call_once(g_library_once, [] { mysql_library_init(0, nullptr, nullptr); });
    MYSQL* m = mysql_init(nullptr);
    if (!m) throw DbError("No se pudo iniciar el cliente MySQL");
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (p.connect_timeout_s > 0) {
        unsigned t = static_cast<unsigned>(p.connect_timeout_s);
        unsigned rw = p.read_timeout_s > 0 ? static_cast<unsigned>(p.read_timeout_s) : t;
        mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &t);
        mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &rw);
        mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &rw);
    } else if (several) {
        unsigned connect = SERVER_WAIT_S, read = SERVER_READ_WAIT_S;
        mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &connect);
        mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &read);
        mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &read);
    }
    const char* db = p.database.empty() ? nullptr : p.database.c_str();
    if (!mysql_real_connect(m, host.c_str(), p.user.c_str(), p.password.c_str(), db,
                            static_cast<unsigned>(port), nullptr, 0)) {
        DbError e = client_error(m);
        mysql_close(m);
        throw e;
    }
    if (several && !cluster_node_ready(m)) {
        mysql_close(m);
        throw DbError("1047: el servidor " + host + ":" + std::to_string(port) + " no está listo en su clúster",
                      DbFault::Conflict, 1047);
    }
    mysql_autocommit(m, p.autocommit ? 1 : 0);
    return m;
}

// Failures after which another server may still answer: the server is unreachable, gone, or not
// ready. Anything else (a wrong password, a missing database) would fail on every server.
bool try_next_server(const DbError& e) {
    return e.code() == 1047 || e.code() == 1040 || e.kind() == DbFault::CannotConnect ||
           e.kind() == DbFault::LostConnection || e.kind() == DbFault::ClientSide;
}

}  // namespace

MYSQL* mysql_open_from(const MySQLParams& p, size_t first, size_t& used) {
    const size_t n = p.servers.size();
    if (n <= 1) {
        used = 0;
        return n == 1 ? open_one(p, p.servers[0].first, p.servers[0].second, false) : open_one(p, p.host, p.port, false);
    }
    for (size_t k = 0;; ++k) {
        size_t i = (first + k) % n;
        try {
            MYSQL* m = open_one(p, p.servers[i].first, p.servers[i].second, true);
            used = i;
            return m;
        } catch (const DbError& e) {
            if (k + 1 >= n || !try_next_server(e)) throw;
        }
    }
}

MYSQL* mysql_open(const MySQLParams& p) {
    size_t used = 0;
    return mysql_open_from(p, 0, used);
}

std::unique_ptr<RawConnection> open_mysql(const MySQLParams& p) {
    return std::make_unique<MySQLConnection>(mysql_open(p), nullptr);
}

std::string mysql_quote_name(const std::string& name) {
    std::string out = "`";
    for (char c : name) {
        if (c == '`') out += "``";
        else out += c;
    }
    return out + "`";
}

MySQLPool::MySQLPool(MySQLParams params, int max_open, int warm, int max_idle)
    : params_(std::move(params)), max_open_(max_open), max_idle_(max_idle) {
    params_.autocommit = false;
    if (params_.servers.empty()) params_.servers.emplace_back(params_.host, params_.port);
    for (int i = 0; i < warm; ++i) {
        MYSQL* m = open_connection();
        std::lock_guard lock(mutex_);
        idle_.push_back({m, std::chrono::steady_clock::now()});
        ++open_;
    }
    if (params_.servers.size() > 1) watcher_ = std::thread([this] { watch_first_server(); });
}

MySQLPool::~MySQLPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_cv_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    std::lock_guard lock(mutex_);
    for (auto& i : idle_) mysql_close(i.conn);
    idle_.clear();
}

void MySQLPool::close_idle_not_on(size_t server) {
    for (auto i = idle_.begin(); i != idle_.end();) {
        auto s = server_of_.find(i->conn);
        if (s == server_of_.end() || s->second != server) {
            mysql_close(i->conn);
            if (s != server_of_.end()) server_of_.erase(s);
            --open_;
            i = idle_.erase(i);
        } else {
            ++i;
        }
    }
}

void MySQLPool::watch_first_server() {
    const auto every = std::chrono::seconds(FAILBACK_CHECK_S);
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        stop_cv_.wait_for(lock, every, [&] { return stopping_; });
        if (stopping_) break;
        if (current_ == 0 || std::chrono::steady_clock::now() - left_first_ < every) continue;
        // The look happens on a connection of its own, outside the lock: a server that does not
        // answer keeps only this thread waiting, never a sale.
        lock.unlock();
        MYSQL* m = nullptr;
        try {
            m = open_one(params_, params_.servers[0].first, params_.servers[0].second, true);
            if (!cluster_node_in_step(m)) {
                mysql_close(m);
                m = nullptr;
            }
        } catch (const DbError&) {
        }
        lock.lock();
        if (!m) continue;
        if (stopping_) {
            mysql_close(m);
            break;
        }
        current_ = 0;
        close_idle_not_on(0);
        if (open_ < max_open_ && static_cast<int>(idle_.size()) < max_idle_) {
            server_of_[m] = 0;
            idle_.push_back({m, std::chrono::steady_clock::now()});
            ++open_;
        } else {
            mysql_close(m);
        }
        cv_.notify_all();
    }
    lock.unlock();
    mysql_thread_end();
}

MYSQL* MySQLPool::open_connection() {
    size_t first;
    {
        std::lock_guard lock(mutex_);
        first = current_;
    }
    size_t used = 0;
    MYSQL* m = mysql_open_from(params_, first, used);
    std::lock_guard lock(mutex_);
    // Unless the watcher moved the pool meanwhile, the server that answered is the one to use.
    if (current_ == first) {
        if (first == 0 && used != 0) left_first_ = std::chrono::steady_clock::now();
        current_ = used;
    }
    server_of_[m] = used;
    return m;
}

std::unique_ptr<RawConnection> MySQLPool::connection() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return !idle_.empty() || open_ < max_open_; });
    if (!idle_.empty()) {
        Idle i = idle_.back();  // the most recently used one is the likeliest to be alive
        idle_.pop_back();
        lock.unlock();
        MYSQL* m = i.conn;
        // A connection idle long enough for the server to drop it is replaced.
        bool fresh = std::chrono::steady_clock::now() - i.since < std::chrono::seconds(30);
        if (fresh || mysql_ping(m) == 0) return std::make_unique<MySQLConnection>(m, this);
        mysql_close(m);
        lock.lock();
        server_of_.erase(m);
        --open_;
    }
    ++open_;
    lock.unlock();
    try {
        return std::make_unique<MySQLConnection>(open_connection(), this);
    } catch (...) {
        std::lock_guard relock(mutex_);
        --open_;
        cv_.notify_one();
        throw;
    }
}

void MySQLPool::give_back(MYSQL* conn, bool healthy, bool dropped) {
    std::lock_guard lock(mutex_);
    // A connection that dropped says its server may be gone (a crash, a restart, a network cut):
    // the idle ones to that server are closed rather than failing the next writes one by one.
    // The next new connection tries that server first and moves on if it does not answer.
    if (dropped) {
        auto it = server_of_.find(conn);
        size_t server = it == server_of_.end() ? current_ : it->second;
        for (auto i = idle_.begin(); i != idle_.end();) {
            auto s = server_of_.find(i->conn);
            if (s != server_of_.end() && s->second == server) {
                mysql_close(i->conn);
                server_of_.erase(s);
                --open_;
                i = idle_.erase(i);
            } else {
                ++i;
            }
        }
    }
    // One to a server the pool has moved away from is not lent again.
    auto home = server_of_.find(conn);
    bool current = home == server_of_.end() || home->second == current_;
    if (healthy && current && static_cast<int>(idle_.size()) < max_idle_) {
        idle_.push_back({conn, std::chrono::steady_clock::now()});
    } else {
        mysql_close(conn);
        server_of_.erase(conn);
        --open_;
    }
    cv_.notify_all();
}

std::string MySQLPool::current_server() const {
    std::lock_guard lock(mutex_);
    const auto& s = params_.servers[current_];
    return s.first + ":" + std::to_string(s.second);
}

bool MySQLPool::on_first_server() const {
    std::lock_guard lock(mutex_);
    return current_ == 0;
}

int MySQLPool::open_count() const {
    std::lock_guard lock(mutex_);
    return open_;
}

int MySQLPool::idle_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(idle_.size());
}

}  // namespace vendara
