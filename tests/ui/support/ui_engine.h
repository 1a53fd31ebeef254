#pragma once
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/engine_fixture.h"
#include "support/facade_fixture.h"

namespace vendara::test {

// The engine a UI test program runs on: SQLite, or with VENDARA_UI_ENGINE=mysql a fresh database on the
// MariaDB test server (the program exits with 77, "skipped", when there is none; under CI that
// is a failure).
struct BenchEngine {
    nlohmann::json settings = nlohmann::json::object();
    std::optional<EngineConfig> mysql;
    BenchEngine() {
        const char* engine = std::getenv("VENDARA_UI_ENGINE");
        if (!engine || std::string(engine) != "mysql") return;
        auto server = mysql_server_from_env();
        if (!server) {
            if (std::getenv("CI") && *std::getenv("CI")) qFatal("no MariaDB test server under CI");
            std::fprintf(stderr, "no MariaDB test server; run scripts/test.sh\n");
            std::exit(77);
        }
        mysql = *server;
        mysql->database = unique_mysql_database("pos");
        settings = {{"database", to_section(*mysql)}};
    }
    ~BenchEngine() {
        if (mysql) drop_mysql_database(*mysql, mysql->database);
    }
};

}  // namespace vendara::test
