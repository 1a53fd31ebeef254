/*
 * Checks the layer between SQL text and the two engines, from a single connection up to the MySQL
 * pool. The parameterised tests cover what a connection promises: placeholders, access to rows,
 * typed values, loss of uncommitted work and writers that wait for each other. The pool tests
 * drive MySQLPool directly against a real server and follow the open and idle counts as
 * connections are lent, returned or broken. A lent connection goes back when its handle is
 * destroyed, so the inner scopes and the reset, clear and pop_back calls are steps of the tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "db/mysql_source.h"
#include "support/engine_fixture.h"
#include "support/facade_fixture.h"

using namespace vendara;
using namespace vendara::test;

class ConnectionTest : public EngineTest {};

TEST_P(ConnectionTest, RowsKeepSelectOrderAndAnswerByAlias) {
    auto db = make_facade(config, data_dir->path());
    auto conn = db->get_connection();
    // Both placeholder styles may stand in one statement and are filled from left to right:
    // Bebidas goes to %s, Pasillo 2 to the question mark.
    auto cur = conn.execute("INSERT INTO categoria (categoria_nombre, categoria_ubicacion) VALUES (%s, ?)",
                            {"Bebidas", "Pasillo 2"});
    EXPECT_EQ(cur.rowcount(), 1);
    EXPECT_EQ(cur.lastrowid(), 1);
    conn.commit();
    auto rows = conn.execute("SELECT categoria_ubicacion AS donde, categoria_nombre AS nombre, categoria_id FROM categoria")
                    .fetchall();
    ASSERT_EQ(rows.size(), 1u);
    // The names are the aliases in SELECT order, not the order of the table's columns.
    EXPECT_EQ(rows[0].columns(), (std::vector<std::string>{"donde", "nombre", "categoria_id"}));
    EXPECT_EQ(rows[0]["nombre"].as_text(), "Bebidas");
    EXPECT_EQ(rows[0][0].as_text(), "Pasillo 2");
    EXPECT_TRUE(rows[0]["categoria_id"].is_int());
    // An unknown column name throws instead of reading as null, so a misspelt name shows at once.
    EXPECT_THROW(rows[0]["nope"], std::out_of_range);
    auto c2 = conn.cursor();
    // No matching row gives an empty optional, so has_value must be checked before the row is
    // used.
    EXPECT_FALSE(c2.execute("SELECT * FROM categoria WHERE categoria_id = %s", {99}).fetchone().has_value());
    // CONCAT is rewritten for SQLite and runs natively on MySQL.
    auto joined = conn.execute("SELECT CONCAT(categoria_nombre, ' - ', categoria_ubicacion) AS t FROM categoria").fetchone();
    EXPECT_EQ((*joined)["t"].as_text(), "Bebidas - Pasillo 2");
}

TEST_P(ConnectionTest, ValuesRoundTripWithTheirTypes) {
    auto db = make_facade(config, data_dir->path());
    auto conn = db->get_connection();
    // Quotes, a backslash, both placeholder marks and a four-byte character: the text comes back
    // whole only if values are not scanned for placeholders and the connection's character set
    // takes four bytes.
    const std::string tricky = "O'Hara \\ \"x\" %s ? ñ 😀";
    conn.execute("INSERT INTO producto (producto_codigo, producto_nombre, producto_precio_venta_1, producto_stock_total, "
                 "producto_descripcion) VALUES (%s, %s, %s, %s, %s)",
                 {"C-1", tricky, 2.675, 0.125, nullptr});
    conn.commit();
    auto r = conn.execute("SELECT producto_nombre, producto_precio_venta_1, producto_stock_total, producto_descripcion "
                          "FROM producto")
                 .fetchone();
    EXPECT_EQ((*r)[0].as_text(), tricky);
    EXPECT_DOUBLE_EQ((*r)[1].as_double(), 2.675);
    EXPECT_DOUBLE_EQ((*r)[2].as_double(), 0.125);
    EXPECT_TRUE((*r)[3].is_null());
    // A parameter that looks like SQL stays a value.
    conn.execute("UPDATE producto SET producto_nombre = %s WHERE producto_codigo = %s", {"x' OR '1'='1", "nope"});
    conn.commit();
    // No product has the code "nope", so the UPDATE touches no row and the first name must still
    // be there.
    EXPECT_EQ(conn.execute("SELECT producto_nombre FROM producto").fetchone()->operator[](0).as_text(), tricky);
}

TEST_P(ConnectionTest, CloseWithoutCommitDiscardsAndExecutemanyCounts) {
    auto db = make_facade(config, data_dir->path());
    {
        auto conn = db->get_connection();
        auto cur = conn.cursor();
        // The row count is the sum over all parameter sets: three sets of one row give 3.
        cur.executemany("INSERT INTO categoria (categoria_nombre) VALUES (%s)", {{"A"}, {"B"}, {"C"}});
        EXPECT_EQ(cur.rowcount(), 3);
    }  // closed, never committed
    // The read runs after the scope has ended, so it sees the rows only if closing had committed
    // them.
    EXPECT_TRUE(db->get_raw_data("SELECT * FROM categoria").empty());
    auto conn = db->get_connection();
    conn.execute("BEGIN TRANSACTION");
    conn.execute("INSERT INTO categoria (categoria_nombre) VALUES ('A')");
    // The rollback drops A but leaves the connection usable: B goes in afterwards and is the one
    // row committed.
    conn.rollback();
    conn.execute("INSERT INTO categoria (categoria_nombre) VALUES ('B')");
    conn.commit();
    auto rows = db->get_raw_data("SELECT categoria_nombre FROM categoria");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].as_text(), "B");
    EXPECT_THROW(conn.execute("SELECT * FROM categoria WHERE categoria_id = %s"), DbError);  // missing parameter
}

TEST_P(ConnectionTest, RawDataOnAMissingTableIsEmptyAndLoggedOnce) {
    auto db = make_facade(config, data_dir->path());
    // The logger is pointed at the test's own folder before the failing query, so the file read
    // below starts with this test's messages.
    AppLogger::setup_logger(data_dir->path() / "Logs");
    EXPECT_TRUE(db->get_raw_data("SELECT * FROM no_existe").empty());
    std::string log = read_text(AppLogger::current_file());
    size_t first = log.find("[ERROR] ROV_Ivo: Error en get_raw_data: ");
    EXPECT_NE(first, std::string::npos) << log;
    // The marker searched for above is 40 characters long, so this search resumes right after it
    // and finds a second report if there is one.
    EXPECT_EQ(log.find("Error en get_raw_data", first + 40), std::string::npos);
}

TEST_P(ConnectionTest, ParallelWritersAreSerialisedNotLost) {
    auto db = make_facade(config, data_dir->path());
    // Atomic because six threads may raise it at once.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                try {
                    // Each round takes its own connection, so no connection is shared between
                    // threads.
                    auto conn = db->get_connection();
                    conn.execute("BEGIN TRANSACTION");
                    // Reading and then writing back is where updates get lost: if two threads both
                    // read 7, both write 8 and one increment is gone.
                    auto row = conn.execute("SELECT caja_efectivo FROM caja WHERE caja_id = 1").fetchone();
                    double now = (*row)[0].as_double();
                    conn.execute("UPDATE caja SET caja_efectivo = %s WHERE caja_id = 1", {now + 1});
                    conn.commit();
                } catch (const std::exception&) {
                    // An exception that left the thread's function would end the whole process, so
                    // it is counted here and checked after the joins.
                    ++failures;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    // On MySQL a plain SELECT does not lock the row, so the total is not checked there, only that
    // no writer failed. On SQLite 6 threads times 20 rounds give 120.
    if (!is_mysql()) {
        // BEGIN IMMEDIATE takes the write lock before the read, so no increment is lost.
        EXPECT_DOUBLE_EQ(db->get_raw_data("SELECT caja_efectivo FROM caja")[0][0].as_double(), 120.0);
    }
}

VENDARA_ENGINES(ConnectionTest);

TEST(MySqlPool, WarmConnectionsIdleLimitAndWaitingWhenExhausted) {
    VENDARA_REQUIRE_MYSQL(server);
    MySQLParams p{server->host, server->port, server->user, server->password, "", false, 5};
    // At most ten connections, two opened at once and up to five kept idle; the counts below
    // follow from these three numbers.
    MySQLPool pool(p, 10, 2, 5);
    EXPECT_EQ(pool.open_count(), 2);
    EXPECT_EQ(pool.idle_count(), 2);
    std::vector<std::unique_ptr<RawConnection>> lent;
    // The first two loans empty the idle list and the other eight open new connections, which
    // reaches the limit.
    for (int i = 0; i < 10; ++i) lent.push_back(pool.connection());
    EXPECT_EQ(pool.open_count(), 10);
    EXPECT_EQ(pool.idle_count(), 0);
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        auto c = pool.connection();  // waits: all ten are lent out
        got = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // If the thread starts late, got is still false, so a slow machine cannot fail this check
    // wrongly.
    EXPECT_FALSE(got.load());
    lent.pop_back();  // returned to the pool, the waiter takes it
    waiter.join();
    EXPECT_TRUE(got.load());
    lent.clear();
    // All ten come back, the waiter's included; five fit the idle limit and the other five are
    // closed.
    EXPECT_EQ(pool.idle_count(), 5);  // the rest were closed
    EXPECT_EQ(pool.open_count(), 5);
    // A returned connection's uncommitted work is gone.
    {
        UniversalConnection c(pool.connection(), "mysql");
        // MySQL commits CREATE statements by itself, so the database and table outlive this scope
        // while the uncommitted INSERT must not. The table names InnoDB because the row can only
        // be rolled back in an engine with transactions.
        c.execute("CREATE DATABASE IF NOT EXISTS vendara_pool_probe");
        c.execute("CREATE TABLE IF NOT EXISTS vendara_pool_probe.t (a INT) ENGINE=InnoDB");
        c.execute("INSERT INTO vendara_pool_probe.t VALUES (1)");
    }
    UniversalConnection c(pool.connection(), "mysql");
    EXPECT_EQ(c.execute("SELECT COUNT(*) FROM vendara_pool_probe.t").fetchone()->operator[](0).as_int(), 0);
    c.execute("DROP DATABASE vendara_pool_probe");
}

namespace {
// A loopback port nothing listens on: connections to it are refused at once.
int refused_port() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port; getsockname then tells which one it gave. The socket
    // is closed without a listen call.
    a.sin_port = 0;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}
}  // namespace

TEST(MySqlPool, SeveralServersTheFirstThatAnswersIsUsed) {
    VENDARA_REQUIRE_MYSQL(server);
    const int dead = refused_port();
    MySQLParams p{server->host, server->port, server->user, server->password, "", false, 0};
    // The dead address stands first, so the pool has to move past it to reach the real server.
    p.servers = {{"127.0.0.1", dead}, {server->host, server->port}};
    MySQLPool pool(p, 10, 2, 5);
    EXPECT_EQ(pool.current_server(), server->host + ":" + std::to_string(server->port));
    UniversalConnection c(pool.connection(), "mysql");
    EXPECT_EQ(c.execute("SELECT 1").fetchone()->operator[](0).as_int(), 1);
    // None answers: the client's own failure, as with one server.
    MySQLParams none = p;
    none.servers = {{"127.0.0.1", dead}, {"127.0.0.1", refused_port()}};
    try {
        // The constructor itself has to connect, so the failure is expected here and not at the
        // first loan.
        MySQLPool nothing(none, 10, 1, 5);
        ADD_FAILURE() << "a pool without any server that answers";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbFault::CannotConnect) << e.what();
    }
}

TEST(MySqlPool, AConnectionThatDropsTakesTheIdleOnesToItsServerWithIt) {
    VENDARA_REQUIRE_MYSQL(server);
    MySQLParams p{server->host, server->port, server->user, server->password, "", false, 0};
    // The live server comes first this time, so the reconnect at the end must land on it and not
    // on the refused port.
    p.servers = {{server->host, server->port}, {"127.0.0.1", refused_port()}};
    MySQLPool pool(p, 10, 3, 5);
    ASSERT_EQ(pool.idle_count(), 3);
    auto lent = pool.connection();
    ASSERT_EQ(pool.idle_count(), 2);
    {
        // Another client ends that connection, as a server restart would.
        auto admin = open_mysql(p);
        // This connection is opened outside the pool, so it does not disturb the counts being
        // checked.
        UniversalConnection a(std::move(admin), "mysql");
        a.execute("KILL " + std::to_string(lent->session_id()));
    }
    // The holder learns of the loss at its next statement, which fails with a DbError.
    EXPECT_THROW(lent->run("SELECT 1", {}), DbError);
    // Giving back the broken connection also closes the two idle ones, which led to the same
    // server: open connections go from three to zero.
    lent.reset();
    EXPECT_EQ(pool.idle_count(), 0);
    EXPECT_EQ(pool.open_count(), 0);
    // The next one reaches the same server again: it is still the first that answers.
    UniversalConnection again(pool.connection(), "mysql");
    EXPECT_EQ(again.execute("SELECT 1").fetchone()->operator[](0).as_int(), 1);
    EXPECT_EQ(pool.current_server(), server->host + ":" + std::to_string(server->port));
}
