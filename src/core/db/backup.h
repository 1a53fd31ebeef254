#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "db/engine_config.h"

namespace vendara {

// A consistent copy of an SQLite file through the engine's online backup, even while another
// terminal writes. Written to a temporary name and renamed into place. Throws DbError.
// `progress` hears the share of pages copied (0-100).
void backup_sqlite_file(const std::filesystem::path& source, const std::filesystem::path& target,
                        const std::function<void(int percent)>& progress = {});

// A MySQL dump (mysqldump, else mariadb-dump, from PATH) of the configured database into
// `target`, with --single-transaction. The password reaches the tool through a private option
// file, never its command line. Throws DbError; "mysqldump no encontrado" when there is no tool.
void dump_mysql_database(const EngineConfig& config, const std::filesystem::path& target);

// Runs a dump (plain SQL, as dump_mysql_database writes it) into the configured database through
// the server's client (mysql, else mariadb, from PATH), the password again in a private option
// file. Throws DbError with the client's own words.
void load_mysql_dump(const EngineConfig& config, const std::filesystem::path& dump);

}  // namespace vendara
