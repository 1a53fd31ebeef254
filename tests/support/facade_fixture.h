#pragma once
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "database_manager.h"
#include "db/engine_config.h"

namespace vendara::test {

// The engine section of settings.json that names `c`.
nlohmann::json to_section(const EngineConfig& c);
// A facade over `c` (SQLite files land in data_dir), without the start-up VACUUM.
std::unique_ptr<DatabaseManager> make_facade(const EngineConfig& c, const std::filesystem::path& data_dir,
                                             FacadeOptions options = {});
// The log channel tests use; its lines go to the console only.
Logger test_logger();

}  // namespace vendara::test
