// Transactions that the engine asks to run again (a deadlock, a Galera certification failure, a
// node not ready yet): the operation runs again from the start and the cashier never reads the
// engine's words. On the cluster, terminals on different nodes race for real.

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "db/fault.h"
#include "db/mysql_source.h"
#include "db/retry.h"
#include "repositories/sale_commit_seam.h"
#include "store_fixture.h"
#include "util/terminal_id.h"

namespace vendara::test {
namespace {

using ConflictRetryTest = StoreTest;

DbError conflict() { return DbError("Deadlock found when trying to get lock; try restarting transaction", DbFault::Conflict, 1213); }

TEST(TerminalMark, KeepsLettersAndDigitsOnlyInUpperCase) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"caja1", "CAJA1"}, {"Caja 2", "CAJA2"}, {"../x", "X"}, {"T-3", "T3"}, {"", ""},
        {"ñandú", "AND"}, {"ABCDEFGHIJK", "ABCDEFGH"}, {"---", ""},
    };
    for (const auto& [setting, mark] : cases) EXPECT_EQ(terminal_code_mark(setting), mark) << setting;
    const std::string drawn = new_terminal_id();
    EXPECT_EQ(drawn.size(), 4u);
    EXPECT_EQ(terminal_code_mark(drawn), drawn);  // what is drawn is already a mark
}

TEST_P(ConflictRetryTest, SaleCodesCarryTheTerminalsMark) {
    FacadeOptions o;
    o.terminal_id = "caja 7";
    auto terminal = make_facade(config, data_dir->path(), o);
    int64_t pid = product("Café", 10);
    auto r = terminal->process_sale(sale({line(pid, 1)}));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.value.codigo.rfind("V-", 0), 0u);
    EXPECT_EQ(r.value.codigo.size(), std::string("V-20260501080000-CAJA7").size()) << r.value.codigo;
    EXPECT_EQ(r.value.codigo.substr(r.value.codigo.size() - 6), "-CAJA7");
}

TEST_P(ConflictRetryTest, ASaleThatLostAConflictIsRecordedOnceByItsRetry) {
    int64_t sid = open_session(1, 0);
    int64_t pid = product("Harina", 10, 2.5);
    const double cash_before = cash();
    const int64_t cash_method =
        scalar("SELECT metodo_pago_id FROM metodo_pago WHERE metodo_pago_nombre = 'Efectivo Divisa'").as_int();
    struct Case {
        const char* name;
        int conflicts;  // attempts that fail before one is let through
        bool stored;
    };
    for (const Case& c : {Case{"one conflict", 1, true}, Case{"five conflicts", RETRY_ATTEMPTS - 1, true},
                          Case{"every attempt", RETRY_ATTEMPTS, false}}) {
        SCOPED_TRACE(c.name);
        const int64_t sales_before = count("venta");
        const double stock_before = stock_of(pid);
        const double drawer_before = cash();
        int attempts = 0;
        seam::ScopedSaleCommitHook hook([&](UniversalConnection&, seam::CommitStep step) {
            if (step != seam::CommitStep::Before) return;
            if (++attempts <= c.conflicts) throw conflict();
        });
        SaleData s = sale({line(pid, 2, 2.5)}, std::nullopt, "Contado", sid);
        s.metodo_pago_id = cash_method;
        auto r = db->process_sale(s);
        EXPECT_EQ(r.ok, c.stored) << r.message;
        EXPECT_EQ(attempts, std::min(c.conflicts + 1, RETRY_ATTEMPTS));
        if (c.stored) {
            EXPECT_EQ(count("venta"), sales_before + 1);
            EXPECT_DOUBLE_EQ(stock_of(pid), stock_before - 2);
            EXPECT_DOUBLE_EQ(cash(), drawer_before + 5);
        } else {
            // The cashier reads what happened in words, and nothing of the sale stands.
            EXPECT_EQ(r.message, CONFLICT_MESSAGE);
            EXPECT_EQ(count("venta"), sales_before);
            EXPECT_DOUBLE_EQ(stock_of(pid), stock_before);
            EXPECT_DOUBLE_EQ(cash(), drawer_before);
        }
    }
    EXPECT_DOUBLE_EQ(cash(), cash_before + 10);
}

// Two terminals on two nodes sell on credit to the same client at the same moment; together
// they would pass its limit. One of them must be refused, every round.
TEST_P(ConflictRetryTest, CreditSalesRacingOnTwoNodesNeverPassTheLimit) {
    if (!on_cluster()) GTEST_SKIP() << "the cluster's race";
    EngineConfig second = config;
    second.port = cluster_ports.at(1);
    FacadeOptions a, b;
    a.terminal_id = "A";
    b.terminal_id = "B";
    auto node_a = make_facade(config, data_dir->path(), a);
    auto node_b = make_facade(second, data_dir->path(), b);
    int64_t pid = product("Ron", 1000, 60);
    constexpr int ROUNDS = 20;
    int refused = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        int64_t cid = client("Cliente " + std::to_string(round), 100);
        std::barrier start(2);
        ResultOf<SaleReceipt> ra, rb;
        auto sell = [&](DatabaseManager& on, ResultOf<SaleReceipt>& out) {
            SaleData s = sale({line(pid, 1, 60)}, cid, "Crédito");
            start.arrive_and_wait();
            out = on.process_sale(s);
        };
        std::thread ta([&] { sell(*node_a, ra); });
        std::thread tb([&] { sell(*node_b, rb); });
        ta.join();
        tb.join();
        ASSERT_TRUE(ra.ok || rb.ok) << ra.message << " / " << rb.message;
        ASSERT_FALSE(ra.ok && rb.ok) << "both sold on credit in round " << round;
        const std::string& why = ra.ok ? rb.message : ra.message;
        EXPECT_EQ(why.rfind("Límite de crédito excedido: ", 0), 0u) << why;
        refused += 1;
        EXPECT_DOUBLE_EQ(scalar("SELECT SUM(cuenta_saldo) FROM cuenta_por_cobrar WHERE cliente_id = %s", {cid}).as_double(), 60);
    }
    EXPECT_EQ(refused, ROUNDS);
}

// A node that keeps a copy of `producto` whose triggers did not parse fails every write to it
// until the copy leaves its cache. The copy is made here on purpose: the node opens the table
// while its trigger file reads empty, and the file is put back right after. The sale that meets
// the copy has the node reopen the table and goes through on its next attempt.
TEST_P(ConflictRetryTest, AStaleCopyOfTheProductTriggersOnANodeIsReopenedAndTheSaleGoesThrough) {
    if (!on_cluster()) GTEST_SKIP() << "the nodes' folders are known on the test cluster only";
    const char* nodes = std::getenv("VENDARA_TEST_GALERA_DIR");
    if (!nodes || !*nodes) GTEST_SKIP() << "VENDARA_TEST_GALERA_DIR not set";
    const int64_t pid = product("Queso", 10, 3);
    const int64_t sid = open_session(1, 0);
    const std::filesystem::path trg = std::filesystem::path(nodes) / "node0" / config.database / "producto.TRG";
    ASSERT_TRUE(std::filesystem::exists(trg)) << trg;
    std::string sound;
    {
        std::ifstream in(trg);
        std::stringstream all;
        all << in.rdbuf();
        sound = all.str();
    }
    std::string empty_bodies;
    {
        std::istringstream lines(sound);
        for (std::string l; std::getline(lines, l);) empty_bodies += (l.rfind("triggers=", 0) == 0 ? "triggers=''" : l) + "\n";
    }
    MySQLParams p{config.host, config.port, config.user, config.password, config.database, true, 5};
    UniversalConnection node(open_mysql(p), "mysql");
    std::ofstream(trg, std::ios::trunc) << empty_bodies;
    node.execute("FLUSH LOCAL TABLES producto");
    node.execute("SELECT COUNT(*) FROM producto").fetchall();
    std::ofstream(trg, std::ios::trunc) << sound;
    // The node now holds the broken copy: a write there fails although the file is sound again.
    try {
        node.execute("UPDATE producto SET producto_stock_total = producto_stock_total WHERE producto_id = %s", {pid});
        FAIL() << "the node did not keep the copy whose triggers failed";
    } catch (const DbError& e) {
        ASSERT_TRUE(stale_trigger_copy(e)) << e.what();
    }
    auto r = db->process_sale(sale({line(pid, 2, 3)}, std::nullopt, "Contado", sid));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_DOUBLE_EQ(stock_of(pid), 8);
    // And the node writes again for everyone, its triggers in force: the counter still moves.
    const int64_t version = scalar("SELECT version FROM catalogo_version WHERE id = 1").as_int();
    node.execute("UPDATE producto SET producto_nombre = 'Queso llanero' WHERE producto_id = %s", {pid});
    EXPECT_GT(scalar("SELECT version FROM catalogo_version WHERE id = 1").as_int(), version);
}

// A cluster replicates rows by their primary key; a table without one cannot be written there.
TEST_P(ConflictRetryTest, EveryTableHasAPrimaryKey) {
    if (!is_mysql()) GTEST_SKIP() << "MariaDB's catalogue";
    Rows missing = db->get_raw_data(
        "SELECT t.TABLE_NAME FROM information_schema.TABLES t WHERE t.TABLE_SCHEMA = DATABASE() AND "
        "t.TABLE_TYPE = 'BASE TABLE' AND NOT EXISTS (SELECT 1 FROM information_schema.TABLE_CONSTRAINTS c WHERE "
        "c.TABLE_SCHEMA = t.TABLE_SCHEMA AND c.TABLE_NAME = t.TABLE_NAME AND c.CONSTRAINT_TYPE = 'PRIMARY KEY')");
    std::string names;
    for (const Row& r : missing) names += r[0].as_text() + " ";
    EXPECT_TRUE(missing.empty()) << names;
}

INSTANTIATE_TEST_SUITE_P(Engines, ConflictRetryTest, ::testing::Values("sqlite", "mysql", "galera"), engine_name);

}  // namespace
}  // namespace vendara::test
