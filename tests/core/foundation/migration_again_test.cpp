// A migration run again onto the same server: what the server already holds is not sent again,
// rows added since (or lost on the server) are, and every table ends with exactly the file's rows.
#include <gtest/gtest.h>

#include <map>

#include "database_manager.h"
#include "db/migration_ranges.h"
#include "support/engine_fixture.h"
#include "support/facade_fixture.h"

using namespace vendara;
using namespace vendara::test;

namespace {

int64_t scalar_of(DatabaseManager& db, const std::string& sql) { return db.get_raw_data(sql).at(0)[0].as_int(); }

void exec(DatabaseManager& db, const std::string& sql, const Params& p = {}) {
    auto conn = db.get_connection();
    conn.execute(sql, p);
    conn.commit();
}

struct MigrationRun {
    MigrationReport report;
    std::map<std::string, int> batches;  // progress reports per table after the table list
    const MigrationTable& table(const std::string& name) const {
        for (const auto& t : report.tables)
            if (t.table == name) return t;
        throw std::runtime_error("no table " + name);
    }
};

MigrationRun migrate(DatabaseManager& db, const MySQLTarget& target) {
    MigrationRun run;
    run.report = db.migrate_to_remote(target, [&](const std::vector<MigrationTable>& tables, int index) {
        if (index >= 0) ++run.batches[tables[static_cast<size_t>(index)].table];
    });
    return run;
}

// Every table the migration copied holds on the server what it holds in the file: as many rows,
// and (for a table with an integer key) the same keys.
void expect_same_rows(DatabaseManager& local, DatabaseManager& remote, const MigrationRun& run) {
    for (const MigrationTable& t : run.report.tables) {
        SCOPED_TRACE(t.table);
        const std::string n = "SELECT COUNT(*) FROM " + t.table;
        // The run's own audit row is written to the file once it is done: the next run takes it.
        const int64_t after_the_run = t.table == "auditoria" ? 1 : 0;
        EXPECT_EQ(scalar_of(remote, n), scalar_of(local, n) - after_the_run);
        EXPECT_EQ(t.remote_rows, scalar_of(local, n) - after_the_run);
        EXPECT_EQ(t.copied, t.local_rows);
    }
    EXPECT_EQ(scalar_of(remote, "SELECT SUM(caja_movimiento_id) FROM caja_movimiento"),
              scalar_of(local, "SELECT SUM(caja_movimiento_id) FROM caja_movimiento"));
}

}  // namespace

TEST(MigrationAgain, SendsOnlyWhatTheServerDoesNotHave) {
    VENDARA_REQUIRE_MYSQL(server);
    TempDir dir;
    auto local = make_facade(EngineConfig{}, dir.path());
    ASSERT_TRUE(local->add_user("ana", "pw", "Ana", "Ñáñez", "", "vendedor").ok);
    local->update_tasa_dolar(36.5);
    // Three blocks of keys' worth of register movements, so that the comparison by blocks has
    // blocks to skip and a block in the middle to find short.
    const int64_t rows = 3 * MIGRATION_KEY_BLOCK;
    exec(*local,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %s) "
         "INSERT INTO caja_movimiento (caja_id, movimiento_monto) SELECT 1, 1.5 FROM n",
         {rows});
    ASSERT_TRUE(local->add_product("M-1", "Harina", 1, 2, 50, "Unidad").ok);

    MySQLTarget target{server->host, server->port, server->user, server->password, unique_mysql_database("again")};
    MigrationRun first = migrate(*local, target);
    ASSERT_TRUE(first.report.result.ok) << first.report.result.message;
    EngineConfig c = *server;
    c.database = target.database;
    auto remote = make_facade(c, dir.path());
    expect_same_rows(*local, *remote, first);
    EXPECT_EQ(first.table("caja_movimiento").inserted, scalar_of(*local, "SELECT COUNT(*) FROM caja_movimiento"));

    // Between the two runs: new rows in the file, and rows of a middle block gone from the server
    // (a copy cut short, a restore of an older dump).
    exec(*local, "INSERT INTO caja_movimiento (caja_id, movimiento_monto) VALUES (1, 7), (1, 8)");
    ASSERT_TRUE(local->add_product("M-2", "Arroz", 1, 2, 30, "Unidad").ok);
    const int64_t middle = MIGRATION_KEY_BLOCK + 100;
    exec(*remote, "DELETE FROM caja_movimiento WHERE caja_movimiento_id BETWEEN %s AND %s", {middle, middle + 9});

    MigrationRun second = migrate(*local, target);
    ASSERT_TRUE(second.report.result.ok) << second.report.result.message;
    expect_same_rows(*local, *remote, second);
    const MigrationTable& moves = second.table("caja_movimiento");
    EXPECT_EQ(moves.inserted, 2 + 10);
    // The two blocks the server holds whole are not sent again: the short block and the new rows
    // go in a few batches (the first run needed one batch per 5,000 rows).
    EXPECT_GE(first.batches["caja_movimiento"], 3 * MIGRATION_KEY_BLOCK / 5000);
    EXPECT_LE(second.batches["caja_movimiento"], 1 + (MIGRATION_KEY_BLOCK + 4999) / 5000 + 1);
    EXPECT_EQ(second.table("producto").inserted, 1);
    EXPECT_EQ(second.table("usuario").inserted, 0);
    EXPECT_EQ(scalar_of(*remote, "SELECT COUNT(*) FROM producto WHERE producto_codigo = 'M-2'"), 1);

    // A third run with nothing new sends nothing at all.
    MigrationRun third = migrate(*local, target);
    ASSERT_TRUE(third.report.result.ok) << third.report.result.message;
    expect_same_rows(*local, *remote, third);
    for (const auto& t : third.report.tables) EXPECT_EQ(t.inserted, t.table == "auditoria" ? 1 : 0) << t.table;
    EXPECT_LE(third.batches["caja_movimiento"], 1);
    drop_mysql_database(c, c.database);
}
