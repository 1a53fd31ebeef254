#pragma once
#include <filesystem>
#include <string>

#include "db/connection.h"
#include "db/mysql_source.h"
#include "db/sqlite_source.h"
#include "util/log.h"

namespace vendara {

// SQLite: a file without `usuario` gets every table and the seed rows; an older file gets the
// tables, columns and indexes it lacks (PRAGMA user_version records the schema version).
// Failures are logged, not raised: the start-up goes on with what the file holds.
void ensure_sqlite_db(const std::filesystem::path& db_path, const Logger& logger,
                      const std::string& initial_admin_password, SQLiteJournal journal = SQLiteJournal::Auto);

// MySQL: CREATE DATABASE IF NOT EXISTS; a failure is logged and raised (DbError).
void ensure_mysql_database(const MySQLParams& server, const std::string& database, const Logger& logger);

// MySQL: the same tables, created where missing, with the seed rows on a new database and
// the upgrade of an older one (version row in `vendara_schema_version`). Raises on failure.
void ensure_mysql_schema(ConnectionSource& source, const Logger& logger, const std::string& initial_admin_password);

// Creates missing tables, columns and indexes on an open connection of either engine, and the
// seed rows when `seed` is true. Used by the two functions above and by the migration.
// The walk-in client "Publico" under its document key, made once (also on an older database,
// where the oldest "Publico" row gets the key); its id.
int64_t ensure_walk_in_client(UniversalConnection& conn);

// `walk_in_client` false leaves the walk-in client out (a migration brings its own).
void create_or_upgrade_schema(UniversalConnection& conn, bool seed, const std::string& initial_admin_password,
                              bool walk_in_client = true);

}  // namespace vendara
