#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "db/engine_config.h"
#include "support/temp_dir.h"

namespace vendara::test {

// The MariaDB server that scripts/test.sh starts on loopback, from the environment
// (VENDARA_TEST_MYSQL_HOST / _PORT / _USER / _PASSWORD). nullopt when none was started.
std::optional<EngineConfig> mysql_server_from_env();
// A fresh database name on that server, unique within the test run.
std::string unique_mysql_database(const std::string& stem);
// Drops a database on the test server (ignores failures).
void drop_mysql_database(const EngineConfig& server, const std::string& database);

// Runs each test once per engine: INSTANTIATE_TEST_SUITE_P(Engines, X, ::testing::Values("sqlite", "mysql")).
// Under CI a MySQL case that cannot reach the server fails; elsewhere it is skipped.
class EngineTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;
    bool is_mysql() const { return GetParam() == "mysql"; }
    // The engine section for this case: an SQLite file name in data_dir, or a fresh MySQL database.
    EngineConfig config;
    std::unique_ptr<TempDir> data_dir;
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

#define VENDARA_ENGINES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values("sqlite", "mysql"), ::vendara::test::engine_name)
