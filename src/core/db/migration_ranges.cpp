#include "db/migration_ranges.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "db/mysql_source.h"

namespace vendara {

namespace {

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The file's integer row key of the table ("" when it has none: no key, a composite or a text one).
std::string row_key(UniversalConnection& local, const std::string& quoted_local) {
    std::string key;
    int keys = 0;
    for (const Row& c : local.execute("PRAGMA table_info(" + quoted_local + ")").fetchall()) {
        if (c["pk"].is_null() || c["pk"].as_int() == 0) continue;
        ++keys;
        if (upper(c["type"].as_text()) == "INTEGER") key = c["name"].as_text();
    }
    return keys == 1 ? key : std::string();
}

std::map<int64_t, int64_t> counts_by_block(UniversalConnection& conn, const std::string& sql, int64_t upto) {
    std::map<int64_t, int64_t> out;
    for (const Row& r : conn.execute(sql, {upto}).fetchall()) out[r[0].as_int()] = r[1].as_int();
    return out;
}

}  // namespace

TableCopyPlan plan_table_copy(UniversalConnection& local, UniversalConnection& server, const std::string& table,
                              const std::string& quoted_local) {
    TableCopyPlan plan;
    plan.ranges = {KeyRange{}};
    const std::string key = row_key(local, quoted_local);
    if (key.empty()) return plan;
    Rows primary = server.execute("SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = "
                                  "DATABASE() AND TABLE_NAME = %s AND CONSTRAINT_NAME = 'PRIMARY'",
                                  {table})
                       .fetchall();
    if (primary.size() != 1 || primary[0][0].as_text() != key) return plan;
    const std::string server_key = mysql_quote_name(key);
    const std::string server_table = mysql_quote_name(table);
    auto top = server.execute("SELECT MAX(" + server_key + "), MIN(" + server_key + ") FROM " + server_table).fetchone();
    plan.by_key = true;
    if (!top || (*top)[0].is_null()) return plan;  // nothing there yet: everything goes
    const int64_t highest = (*top)[0].as_int();
    auto low = local.execute("SELECT MIN(rowid) FROM " + quoted_local).fetchone();
    // Blocks are whole multiples of the block size from zero; keys below zero are not expected,
    // and a table that has them is sent whole.
    if ((low && !(*low)[0].is_null() && (*low)[0].as_int() < 0) || (*top)[1].as_int() < 0) {
        plan.by_key = false;
        return plan;
    }
    const std::string block = std::to_string(MIGRATION_KEY_BLOCK);
    const auto mine = counts_by_block(local,
                                      "SELECT rowid / " + block + ", COUNT(*) FROM " + quoted_local +
                                          " WHERE rowid <= %s GROUP BY rowid / " + block,
                                      highest);
    const auto theirs = counts_by_block(server,
                                        "SELECT " + server_key + " DIV " + block + ", COUNT(*) FROM " + server_table +
                                            " WHERE " + server_key + " <= %s GROUP BY " + server_key + " DIV " + block,
                                        highest);
    for (const auto& [b, n] : theirs) plan.server_rows_before += n;
    plan.ranges.clear();
    for (const auto& [b, n] : mine) {
        auto there = theirs.find(b);
        if (there != theirs.end() && there->second == n) {
            plan.local_skipped += n;
            continue;
        }
        // A block the server holds a different number of rows of: sent again, the server's key
        // drops the rows it has.
        KeyRange r{b * MIGRATION_KEY_BLOCK - 1, std::min(highest, (b + 1) * MIGRATION_KEY_BLOCK - 1)};
        if (!plan.ranges.empty() && plan.ranges.back().upto == r.after)
            plan.ranges.back().upto = r.upto;
        else
            plan.ranges.push_back(r);
    }
    plan.ranges.push_back(KeyRange{highest, std::numeric_limits<int64_t>::max()});
    return plan;
}

}  // namespace vendara
