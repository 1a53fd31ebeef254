#include "support/engine_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "db/connection.h"
#include "db/mysql_source.h"

namespace vendara::test {

std::optional<EngineConfig> mysql_server_from_env() {
    const char* host = std::getenv("VENDARA_TEST_MYSQL_HOST");
    if (!host || !*host) return std::nullopt;
    EngineConfig c;
    c.engine = "mysql";
    c.host = host;
    if (const char* p = std::getenv("VENDARA_TEST_MYSQL_PORT")) c.port = std::atoi(p);
    if (const char* u = std::getenv("VENDARA_TEST_MYSQL_USER")) c.user = u;
    if (const char* pw = std::getenv("VENDARA_TEST_MYSQL_PASSWORD")) c.password = pw;
    return c;
}

std::string unique_mysql_database(const std::string& stem) {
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
        if (ci && *ci) FAIL() << "MariaDB test server not configured (VENDARA_TEST_MYSQL_HOST) under CI";
        GTEST_SKIP() << "no MariaDB test server; run scripts/test.sh";
    }
    config = *server;
    config.database = unique_mysql_database("db");
}

void EngineTest::TearDown() {
    if (is_mysql() && !config.database.empty() && config.engine == "mysql") drop_mysql_database(config, config.database);
    data_dir.reset();
}

std::string engine_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace vendara::test
