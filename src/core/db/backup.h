#pragma once
#include <filesystem>
#include <string>

#include "db/engine_config.h"

namespace vendara {

// A consistent copy of an SQLite file through the engine's online backup, even while another
// terminal writes. Written to a temporary name and renamed into place. Throws DbError.
void backup_sqlite_file(const std::filesystem::path& source, const std::filesystem::path& target);

// A MySQL dump (mysqldump, else mariadb-dump, from PATH) of the configured database into
// `target`, with --single-transaction. The password reaches the tool through a private option
// file, never its command line. Throws DbError; "mysqldump no encontrado" when there is no tool.
void dump_mysql_database(const EngineConfig& config, const std::filesystem::path& target);

}  // namespace vendara
