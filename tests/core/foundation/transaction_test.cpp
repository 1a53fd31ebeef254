/*
 * Checks that work done under a `Transaction` guard either stands after `commit` or vanishes
 * completely, on each engine the fixture is run with. A test opens a facade on the fixture's data
 * directory, takes a connection, begins a guard on it and writes through that same connection,
 * then reads the result back through the facade. `commit` or `rollback` ends the transaction at
 * once; a guard destroyed before either rolls back. The connection has to outlive its guard, so it
 * is declared first. The last test needs no database and compares only the text of begin
 * statements.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "db/transaction.h"
#include "db/translate.h"
#include "support/engine_fixture.h"
#include "support/facade_fixture.h"

using namespace vendara;
using namespace vendara::test;

class TransactionTest : public EngineTest {};

namespace {

size_t categories(DatabaseManager& db) { return db.get_raw_data("SELECT categoria_nombre FROM categoria").size(); }

}  // namespace

TEST_P(TransactionTest, CommittedWorkStandsAndAGuardLeftUncommittedRollsBack) {
    auto db = make_facade(config, data_dir->path());
    {
        auto conn = db->get_connection();
        Transaction tx(conn);
        EXPECT_TRUE(tx.active());
        conn.execute("INSERT INTO categoria (categoria_nombre) VALUES ('Bebidas')");
        tx.commit();
        EXPECT_FALSE(tx.active());
    }  // a committed guard going does not undo its work
    EXPECT_EQ(categories(*db), 1u);
    {
        auto conn = db->get_connection();
        Transaction tx(conn);
        conn.execute("INSERT INTO categoria (categoria_nombre) VALUES ('Perdida')");
    }
    EXPECT_EQ(categories(*db), 1u);
}

TEST_P(TransactionTest, AFailureLeavesTheConnectionRolledBackAndClean) {
    auto db = make_facade(config, data_dir->path());
    auto conn = db->get_connection();
    try {
        // The guard lives inside the `try`, so unwinding destroys it, and rolls back, before the
        // handler is entered and the connection is used again.
        Transaction tx(conn);
        conn.execute("INSERT INTO categoria (categoria_nombre) VALUES ('Perdida')");
        throw std::runtime_error("falla del almacén");
    } catch (const std::runtime_error&) {
    }
    // The same connection begins again: on SQLite a transaction still open would refuse the
    // begin; on MySQL the begin would commit the lost row.
    {
        Transaction tx(conn);
        conn.execute("INSERT INTO categoria (categoria_nombre) VALUES ('Guardada')");
        tx.commit();
    }
    auto rows = db->get_raw_data("SELECT categoria_nombre FROM categoria");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].as_text(), "Guardada");
}

TEST_P(TransactionTest, AnEngineErrorInsideRollsBackWhatCameBefore) {
    auto db = make_facade(config, data_dir->path());
    auto conn = db->get_connection();
    // The second insert throws `DbError`, so `commit` is never reached and the guard's destructor
    // has to undo the first insert, which had already succeeded.
    EXPECT_THROW(
        {
            Transaction tx(conn);
            conn.execute("INSERT INTO categoria (categoria_nombre) VALUES ('Perdida')");
            conn.execute("INSERT INTO no_existe VALUES (1)");
            tx.commit();
        },
        DbError);
    EXPECT_EQ(categories(*db), 0u);
    Transaction tx(conn);
    conn.execute("INSERT INTO categoria (categoria_nombre) VALUES ('Guardada')");
    tx.commit();
    EXPECT_EQ(categories(*db), 1u);
}

TEST_P(TransactionTest, AnExplicitRollbackEndsTheWorkAtOnce) {
    auto db = make_facade(config, data_dir->path());
    auto conn = db->get_connection();
    Transaction tx(conn);
    conn.execute("INSERT INTO categoria (categoria_nombre) VALUES ('Perdida')");
    tx.rollback();
    // `tx` stays in scope to the end of the test and is destroyed after `again`, so an ended guard
    // must have nothing left to undo by then.
    EXPECT_FALSE(tx.active());
    EXPECT_EQ(categories(*db), 0u);
    // Nothing is open any more, so another guard begins on the same connection.
    Transaction again(conn);
    conn.execute("INSERT INTO categoria (categoria_nombre) VALUES ('Guardada')");
    again.commit();
    EXPECT_EQ(categories(*db), 1u);
}

// Six threads each add 1 twenty times to the same cash box, so 6 × 20 = 120 is reached from 0 only
// if no update overwrites another.
TEST_P(TransactionTest, WritersThatReadFirstAreSerialisedNotLost) {
    auto db = make_facade(config, data_dir->path());
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                try {
                    auto conn = db->get_connection();
                    Transaction tx(conn);
                    // Read, then write what was read: two deferred SQLite transactions doing this
                    // at once would both hold a read lock and one could not upgrade it.
                    std::string read = "SELECT caja_efectivo FROM caja WHERE caja_id = 1";
                    // MySQL locks the row at the read, which a plain select would not do, so a
                    // second thread waits and reads the new value. SQLite needs no such clause, as
                    // `BEGIN IMMEDIATE` takes the write lock first.
                    if (is_mysql()) read += " FOR UPDATE";
                    double now = conn.execute(read).fetchone()->operator[](0).as_double();
                    conn.execute("UPDATE caja SET caja_efectivo = %s WHERE caja_id = 1", {now + 1});
                    tx.commit();
                } catch (const std::exception&) {
                    // An exception leaving a thread's function would end the process, so failures
                    // are counted here and checked after the join.
                    ++failures;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_DOUBLE_EQ(db->get_raw_data("SELECT caja_efectivo FROM caja WHERE caja_id = 1")[0][0].as_double(), 120.0);
}

VENDARA_ENGINES(TransactionTest);

TEST(BeginStatement, EachEngineBeginsAWriterItsOwnWay) {
    EXPECT_EQ(begin_statement("sqlite"), "BEGIN IMMEDIATE");
    EXPECT_EQ(begin_statement("mysql"), "START TRANSACTION");
    // The portable spelling of a raw statement, in any case and with blanks around it.
    EXPECT_EQ(engine_begin_statement("  begin transaction ", "mysql"), "START TRANSACTION");
    EXPECT_EQ(engine_begin_statement("BEGIN TRANSACTION", "sqlite"), "BEGIN TRANSACTION");
    EXPECT_EQ(engine_begin_statement("BEGIN", "mysql"), std::nullopt);
    // Only the whole two-word statement is matched; a lone `BEGIN`, or the words inside a literal,
    // give `nullopt`.
    EXPECT_EQ(engine_begin_statement("SELECT 'BEGIN TRANSACTION'", "mysql"), std::nullopt);
    EXPECT_EQ(translate_statement("begin transaction", "mysql"), "START TRANSACTION");
}
