#pragma once
#include <string>
#include <vector>

namespace vendara {

// The tables, in creation order, with each column's declaration on both engines. The
// upgrade of older databases adds what is missing from this list; nothing is dropped.
struct ColumnDef {
    std::string name;
    std::string sqlite;  // e.g. "REAL DEFAULT 0"
    std::string mysql;   // e.g. "DOUBLE DEFAULT 0"
};
struct TableDef {
    std::string name;
    std::vector<ColumnDef> columns;
    std::string sqlite_constraints;  // appended after the columns, may be empty
    std::string mysql_constraints;
};
struct IndexDef {
    std::string name;
    std::string table;
    std::string columns;  // "a, b"
    bool unique = false;
};

const std::vector<TableDef>& schema_tables();
const std::vector<IndexDef>& schema_indexes();
// Bumped whenever the lists above change.
inline constexpr int SCHEMA_VERSION = 5;

std::string create_table_sql(const TableDef& t, const std::string& engine);
std::string add_column_sql(const std::string& table, const ColumnDef& c, const std::string& engine);

}  // namespace vendara
