#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendara {

// One database server: a host name or address and its port.
struct ServerAddress {
    std::string host;
    int port = 3306;
    bool operator==(const ServerAddress&) const = default;
};

// The engine section of settings.json with every default filled in; other keys are dropped.
struct EngineConfig {
    std::string engine = "sqlite";  // "sqlite" or "mysql"
    std::string host = "127.0.0.1";
    std::string user = "root";
    std::string password;
    std::string database = "punto_venta.db";
    int port = 3306;
    // Every server the terminal may use, in the order it tries them ("hosts": ["a:3306", "b"]);
    // without "hosts", the one `host`/`port` names. `host`/`port` always hold the first.
    std::vector<ServerAddress> hosts;
};

// Throws DbError for a port that is not a whole number ("abc"), a "hosts" entry that is not
// "host" or "host:port", or an unknown engine.
EngineConfig normalize_engine_config(const nlohmann::json& section);

}  // namespace vendara
