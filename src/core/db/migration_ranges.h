#pragma once
// Which rows of a local table a migration to a server still has to send. A table whose key is
// SQLite's integer row key and the server's primary key is compared by counts per block of
// keys: blocks the server holds as many rows of as the file are not sent again, nor read; the
// keys past the server's highest are always sent (rows added since the last run). Any other
// table is sent whole and the server's keys drop what it has.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "db/connection.h"

namespace vendara {

// Keys `after` < key <= `upto`.
struct KeyRange {
    int64_t after = std::numeric_limits<int64_t>::min();
    int64_t upto = std::numeric_limits<int64_t>::max();
};

struct TableCopyPlan {
    bool by_key = false;              // compared by key blocks (else sent whole)
    std::vector<KeyRange> ranges;     // what is read and sent, in key order
    int64_t local_skipped = 0;        // rows of the file in blocks not sent
    int64_t server_rows_before = 0;   // rows on the server before this run (by_key only)
};

// Keys per block compared between the file and the server.
inline constexpr int64_t MIGRATION_KEY_BLOCK = 65536;

// `server` is on the target database; `quoted_local` the table's quoted name in the file.
TableCopyPlan plan_table_copy(UniversalConnection& local, UniversalConnection& server, const std::string& table,
                              const std::string& quoted_local);

}  // namespace vendara
