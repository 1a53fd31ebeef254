#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "db/engine_config.h"
#include "support/temp_dir.h"

namespace vendara::test {

// The MariaDB server that scripts/test.sh starts on loopback, from the environment
// (VENDARA_TEST_MYSQL_HOST / _PORT / _USER / _PASSWORD). nullopt when none was started.
std::optional<EngineConfig> mysql_server_from_env();
// The client ports of the three-node Galera cluster scripts/test.sh starts on loopback
// (VENDARA_TEST_GALERA_PORTS, comma-separated); empty when none was started.
std::vector<int> galera_ports_from_env();
// A fresh database name on that server, unique within the test run.
std::string unique_mysql_database(const std::string& stem);
// Drops a database on the test server (ignores failures).
void drop_mysql_database(const EngineConfig& server, const std::string& database);

// Runs each test once per engine: INSTANTIATE_TEST_SUITE_P(Engines, X, ::testing::Values("sqlite", "mysql")).
// Under CI a MySQL case that cannot reach the server fails; elsewhere it is skipped.
// The parameter "galera" is MySQL on the cluster: `config` names its first node and
// `cluster_ports` every node, so that terminals can be spread over them.
class EngineTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;
    bool is_mysql() const { return GetParam() != "sqlite"; }
    bool on_cluster() const { return GetParam() == "galera"; }
    // The engine section for this case: an SQLite file name in data_dir, or a fresh MySQL database.
    EngineConfig config;
    std::unique_ptr<TempDir> data_dir;
    std::vector<int> cluster_ports;
};

std::string engine_name(const ::testing::TestParamInfo<std::string>& info);

}  // namespace vendara::test

// Names the test server as `var`, or ends the test: a failure under CI, a skip elsewhere.
#define VENDARA_REQUIRE_MYSQL(var)                                                          \
    auto var = ::vendara::test::mysql_server_from_env();                                    \
    if (!var) {                                                                             \
        if (std::getenv("CI") && *std::getenv("CI")) FAIL() << "no MariaDB test server under CI"; \
        GTEST_SKIP() << "no MariaDB test server; run scripts/test.sh";                      \
    }

// The same tests again on the cluster (see EngineTest).
#define VENDARA_CLUSTER(Suite) \
    INSTANTIATE_TEST_SUITE_P(Cluster, Suite, ::testing::Values("galera"), ::vendara::test::engine_name)

#define VENDARA_ENGINES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values("sqlite", "mysql"), ::vendara::test::engine_name)
