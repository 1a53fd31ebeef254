/*
 * Turns a bench program's command line into a Target and opens the store it names. parse_target
 * fills a Target over its defaults, section() writes it as an engine section, and open_bench_store
 * hands that section to a DatabaseManager. server() gives the same connection values to code that
 * talks to MySQL directly.
 */
#include "bench_target.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace vendara::bench {

MySQLParams Target::server(bool with_database) const {
    MySQLParams p;
    p.host = host;
    p.port = port;
    p.user = user;
    p.password = password;
    // Left out for a connection made before the database exists, such as the generator's when it
    // drops and creates it.
    if (with_database) p.database = database;
    return p;
}

nlohmann::json Target::section() const {
    if (!is_mysql())
        return {{"engine", "sqlite"}, {"database", std::filesystem::path(path).filename().string()}};
    return {{"engine", "mysql"}, {"host", host},         {"port", port},
            {"user", user},      {"password", password}, {"database", database}};
}

std::unique_ptr<DatabaseManager> open_bench_store(const Target& t) {
    std::optional<std::filesystem::path> dir;
    // The sqlite section holds only the file name, so the folder travels separately: /tmp/bench.db
    // gives "bench.db" and /tmp.
    if (!t.is_mysql()) dir = std::filesystem::absolute(t.path).parent_path();
    FacadeOptions options;
    options.optimize_at_start = false;
    options.maintenance_at_close = false;
    return std::make_unique<DatabaseManager>(t.section(), Logger("ROV_Ivo"), dir, options);
}

Target parse_target(int argc, char** argv, const std::function<bool(const std::string&, const std::string&)>& extra,
                    const std::string& usage) {
    Target t;
    auto fail = [&](const std::string& why) {
        std::cerr << why << "\n" << usage << std::endl;
        std::exit(2);
    };
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") fail("");
        // Only --help and -h stand alone, so this check also keeps argv[++i] in range.
        if (i + 1 >= argc) fail("missing value for " + flag);
        std::string value = argv[++i];
        if (flag == "--engine") t.engine = value;
        else if (flag == "--path") t.path = value;
        else if (flag == "--host") t.host = value;
        else if (flag == "--port") t.port = std::atoi(value.c_str());
        else if (flag == "--user") t.user = value;
        else if (flag == "--password") t.password = value;
        else if (flag == "--database") t.database = value;
        else if (!extra(flag, value)) fail("unknown option " + flag);
    }
    if (t.engine != "sqlite" && t.engine != "mysql") fail("--engine must be sqlite or mysql");
    return t;
}

}  // namespace vendara::bench
