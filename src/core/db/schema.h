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
    // Run once when an upgrade adds the column to an existing table, to give old rows the
    // value they would have had; empty for most columns.
    std::string backfill = {};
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
inline constexpr int SCHEMA_VERSION = 19;

// The walk-in client every sale without a client is recorded to: one row, found by its
// document number, which the unique key on the document keeps single.
inline constexpr const char* WALK_IN_CLIENT_NAME = "Publico";
inline constexpr const char* WALK_IN_CLIENT_DOCUMENT = "PUBLICO";

// SQLite's search index over products: an FTS5 table of trigrams over a case- and accent-folded
// copy of each product's name and code (rowid = producto_id), kept up by triggers on
// `producto`, so every writer keeps it right, whatever program it is.
// Beside it a plain table of the same folded text (`producto_busqueda`), for searches too short
// for trigrams.
inline constexpr const char* PRODUCT_SEARCH_TABLE = "producto_fts";
inline constexpr const char* PRODUCT_SEARCH_COPY = "producto_busqueda";
// The statements that create the index, the copy and their triggers (idempotent), and those
// that fill both from the products already there.
std::vector<std::string> product_search_index_sql();
std::vector<std::string> product_search_fill_sql();

// MySQL's search index over products: the folded name and code of each product
// (`producto_busqueda`, as bytes) and every run of three characters of it
// (`producto_trigrama`), kept up by triggers on `producto`. A search looks up its rarest run of
// three and checks the few products that hold it, instead of reading the whole catalogue.
inline constexpr const char* PRODUCT_TRIGRAM_TABLE = "producto_trigrama";
// The index is kept only while all three stand.
// The tables that carry the server's triggers (the search index's and the catalogue counter's).
inline constexpr const char* MYSQL_TRIGGER_TABLES[] = {"producto"};
inline constexpr const char* PRODUCT_SEARCH_TRIGGERS[] = {"producto_busqueda_insert", "producto_busqueda_delete",
                                                          "producto_busqueda_update"};
struct NamedStatement {
    std::string name;
    std::string sql;
};
// The two tables (idempotent), the three triggers by name (each created where missing), and
// the statements that fill both tables from the products already there.
std::vector<std::string> mysql_product_search_tables_sql();
std::vector<NamedStatement> mysql_product_search_triggers();
std::vector<std::string> mysql_product_search_fill_sql();

std::string create_table_sql(const TableDef& t, const std::string& engine);
std::string add_column_sql(const std::string& table, const ColumnDef& c, const std::string& engine);

}  // namespace vendara
