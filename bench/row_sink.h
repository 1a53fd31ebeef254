#pragma once
// Bulk row writers for the data generator: prepared statements on SQLite, multi-row INSERTs on
// MariaDB, both inside the one transaction the caller opens.
#include <sqlite3.h>
#include <mysql.h>

#include <memory>
#include <string>
#include <vector>

#include "db/value.h"

namespace vendara::bench {

class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void exec(const std::string& sql) = 0;
    virtual void begin_table(const std::string& table, const std::vector<std::string>& columns) = 0;
    virtual void row(const std::vector<Value>& values) = 0;
    virtual void end_table() = 0;
};

std::unique_ptr<RowSink> sqlite_sink(sqlite3* db);
std::unique_ptr<RowSink> mysql_sink(MYSQL* m);

}  // namespace vendara::bench
