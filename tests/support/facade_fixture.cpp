/*
 * Builds a DatabaseManager for tests by turning an EngineConfig back into the JSON settings
 * section its constructor takes.
 */
#include "support/facade_fixture.h"

namespace vendara::test {

nlohmann::json to_section(const EngineConfig& c) {
    if (c.engine == "sqlite") return {{"engine", "sqlite"}, {"database", c.database}};
    nlohmann::json s = {{"engine", "mysql"}, {"host", c.host}, {"port", c.port}, {"user", c.user},
                        {"password", c.password}, {"database", c.database}};
    if (c.hosts.size() > 1) {
        s["hosts"] = nlohmann::json::array();
        for (const ServerAddress& a : c.hosts) s["hosts"].push_back(a.host + ":" + std::to_string(a.port));
    }
    return s;
}

std::unique_ptr<DatabaseManager> make_facade(const EngineConfig& c, const std::filesystem::path& data_dir,
                                             FacadeOptions options) {
    // Overrides the caller's choice, but only in this function's own copy.
    options.optimize_at_start = false;
    return std::make_unique<DatabaseManager>(to_section(c), test_logger(), data_dir, std::move(options));
}

Logger test_logger() { return Logger("ROV_Ivo"); }

}  // namespace vendara::test
