#pragma once
// The database a bench program works on, from its command line:
//   --engine sqlite --path FILE
//   --engine mysql --host H --port P --user U --password W --database D
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "database_manager.h"
#include "db/mysql_source.h"

namespace vendara::bench {

struct Target {
    std::string engine = "sqlite";
    std::string path = "bench.db";
    std::string host = "127.0.0.1";
    int port = 3306;
    std::string user = "root";
    std::string password;
    std::string database = "vendara_bench";

    bool is_mysql() const { return engine == "mysql"; }
    MySQLParams server(bool with_database) const;
    // The engine section of settings.json that names this database.
    nlohmann::json section() const;
};

// Reads the target's flags; any other "--name value" pair goes to `extra`, which returns false
// for a flag it does not know. Exits with a usage text on a bad command line.
Target parse_target(int argc, char** argv, const std::function<bool(const std::string&, const std::string&)>& extra,
                    const std::string& usage);

// The store a bench reads, opened as a terminal would but without the start-up's optimisation
// or the exit's maintenance, which would weigh on what is measured.
std::unique_ptr<DatabaseManager> open_bench_store(const Target& t);

}  // namespace vendara::bench
