/*
 * Prepares the engine settings of a test for SQLite, a single MariaDB server or a Galera cluster.
 * Server addresses come from environment variables; if they are missing, the setup fails under CI
 * and skips elsewhere. SetUp only picks an unused database name, and TearDown drops whatever was
 * created under it.
 */
#include "support/engine_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "db/connection.h"
#include "db/mysql_source.h"

namespace vendara::test {

std::optional<EngineConfig> mysql_server_from_env() {
    const char* host = std::getenv("VENDARA_TEST_MYSQL_HOST");
    // An empty host counts as unset. The other variables are optional and leave the defaults of
    // EngineConfig in place.
    if (!host || !*host) return std::nullopt;
    EngineConfig c;
    c.engine = "mysql";
    c.host = host;
    if (const char* p = std::getenv("VENDARA_TEST_MYSQL_PORT")) c.port = std::atoi(p);
    if (const char* u = std::getenv("VENDARA_TEST_MYSQL_USER")) c.user = u;
    if (const char* pw = std::getenv("VENDARA_TEST_MYSQL_PASSWORD")) c.password = pw;
    return c;
}

std::vector<int> galera_ports_from_env() {
    std::vector<int> ports;
    const char* text = std::getenv("VENDARA_TEST_GALERA_PORTS");
    if (!text) return ports;
    std::string all = text;
    size_t start = 0;
    // Empty pieces are skipped: "4001,,4002," gives 4001 and 4002, and the last comma moves start
    // to the end of the text, which ends the loop.
    while (start < all.size()) {
        size_t comma = all.find(',', start);
        std::string one = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!one.empty()) ports.push_back(std::atoi(one.c_str()));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return ports;
}

std::string unique_mysql_database(const std::string& stem) {
    // The process id separates test programs running side by side, the counter separates calls
    // within one: t_db_812_1, then t_db_812_2.
    static std::atomic<int> counter{0};
    return "t_" + stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

void drop_mysql_database(const EngineConfig& server, const std::string& database) {
    try {
        MySQLParams p{server.host, server.port, server.user, server.password, "", true, 5};
        UniversalConnection conn(open_mysql(p), "mysql");
        conn.execute("DROP DATABASE IF EXISTS " + mysql_quote_name(database));
    } catch (...) {
    }
}

void EngineTest::SetUp() {
    data_dir = std::make_unique<TempDir>();
    if (!is_mysql()) {
        config = EngineConfig{};
        return;
    }
    auto server = mysql_server_from_env();
    if (!server) {
        const char* ci = std::getenv("CI");
        // FAIL and GTEST_SKIP both return from SetUp, so the code below can rely on a server.
        if (ci && *ci) FAIL() << "MariaDB test server not configured (VENDARA_TEST_MYSQL_HOST) under CI";
        GTEST_SKIP() << "no MariaDB test server; run scripts/test.sh";
    }
    config = *server;
    config.database = unique_mysql_database("db");
    if (on_cluster()) {
        cluster_ports = galera_ports_from_env();
        if (cluster_ports.empty()) {
            const char* ci = std::getenv("CI");
            if (ci && *ci) FAIL() << "Galera test cluster not started (VENDARA_TEST_GALERA_PORTS) under CI";
            GTEST_SKIP() << "no Galera test cluster; run scripts/test.sh";
        }
        config.port = cluster_ports.front();
        // A test reads on one node what terminals wrote on others: every read on every node
        // waits until that node has applied what was committed before it, as a shop's
        // reports would want too.
        for (int port : cluster_ports) {
            MySQLParams p{config.host, port, config.user, config.password, "", true, 5};
            UniversalConnection conn(open_mysql(p), "mysql");
            // A global setting reaches only sessions opened later on that one node, hence the loop
            // over all nodes before the test connects.
            conn.execute("SET GLOBAL wsrep_sync_wait = 1");
        }
    }
}

void EngineTest::TearDown() {
    // gtest calls TearDown even after SetUp failed or skipped, so config may not have been filled
    // yet.
    if (is_mysql() && !config.database.empty() && config.engine == "mysql") drop_mysql_database(config, config.database);
    data_dir.reset();
}

std::string engine_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace vendara::test
