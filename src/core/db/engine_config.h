#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace vendara {

// The engine section of settings.json with every default filled in; other keys are dropped.
struct EngineConfig {
    std::string engine = "sqlite";  // "sqlite" or "mysql"
    std::string host = "127.0.0.1";
    std::string user = "root";
    std::string password;
    std::string database = "punto_venta.db";
    int port = 3306;
};

// Throws DbError for a port that is not a whole number ("abc") or an unknown engine.
EngineConfig normalize_engine_config(const nlohmann::json& section);

}  // namespace vendara
