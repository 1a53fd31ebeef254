// One node of the cluster dies under load: the terminals that worked on it move to another node
// and keep selling, the cashiers read no failure, and the books stay right on the nodes left.
//
// This kills the third node of the test cluster for good, so it runs after every other test that
// uses the cluster (tests/CMakeLists.txt orders it last).

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/stores/store_fixture.h"
#include "db/connection.h"
#include "db/mysql_source.h"
#include "support/ledger_check.h"

namespace vendara::test {
namespace {

constexpr int TERMINALS = 6;
constexpr int SALES_BEFORE = 15;  // each terminal, before the node dies
constexpr int SALES_AFTER = 15;   // each terminal, after

// The node's server process, from the pid file scripts/galera_cluster.sh writes.
pid_t node_pid(const std::filesystem::path& cluster_dir, int node) {
    std::ifstream in(cluster_dir / ("node" + std::to_string(node) + ".pid"));
    long pid = 0;
    in >> pid;
    return static_cast<pid_t>(pid);
}

using FailoverTest = StoreTest;

// scripts/galera_cluster.sh starts a stopped node again on its old ports and returns once the
// node is in step with the others.
int restart_node(const std::filesystem::path& cluster_dir, int node) {
    const char* source = std::getenv("VENDARA_SOURCE_DIR");
    std::string script = std::string(source ? source : ".") + "/scripts/galera_cluster.sh";
    std::string cmd = "bash '" + script + "' restart '" + cluster_dir.string() + "' " + std::to_string(node);
    return std::system(cmd.c_str());
}

// The server a facade's next connection reaches, by asking that server for its port.
int port_in_use(DatabaseManager& db) { return static_cast<int>(db.get_raw_data("SELECT @@port")[0][0].as_int()); }

// The first column of what `sql` reads on the node at `port` only, once that node has applied
// everything committed before.
std::vector<std::string> read_on(const EngineConfig& config, int port, const std::string& sql) {
    MySQLParams p{config.host, port, config.user, config.password, config.database, true, 5};
    UniversalConnection conn(open_mysql(p), "mysql");
    conn.execute("SET SESSION wsrep_sync_wait = 1");
    std::vector<std::string> out;
    for (const Row& r : conn.execute(sql).fetchall()) out.push_back(r[0].as_text());
    return out;
}

// Polls `done` every 50 ms; no clock decides, the wait only gives up far later.
template <class F>
bool eventually(F done, int tries = 2400) {
    for (int i = 0; i < tries; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// A terminal whose first server died and came back returns to it: the second node is killed, its
// terminal sells on the next node, the node is started again, and the terminal's new connections
// go to it while a transaction already open elsewhere finishes where it began. The node is left
// running for the test below.
TEST_P(FailoverTest, ATerminalReturnsToItsFirstServerWhenItComesBack) {
    const char* dir = std::getenv("VENDARA_TEST_GALERA_DIR");
    if (!dir || !*dir) {
        if (std::getenv("CI") && *std::getenv("CI")) FAIL() << "VENDARA_TEST_GALERA_DIR not set under CI";
        GTEST_SKIP() << "no Galera test cluster folder; run scripts/test.sh";
    }
    ASSERT_EQ(cluster_ports.size(), 3u);
    const int victim = 1;
    const int home = cluster_ports[victim], next = cluster_ports[(victim + 1) % 3];
    const pid_t victim_pid = node_pid(dir, victim);
    ASSERT_GT(victim_pid, 0);
    ASSERT_EQ(kill(victim_pid, 0), 0) << "the second node is not running";

    const int64_t pid = product("Vuelta", 1000, 2.5);
    EngineConfig e = config;
    e.hosts.clear();
    for (int k = 0; k < 3; ++k) e.hosts.push_back({"127.0.0.1", cluster_ports[(victim + k) % 3]});
    e.host = e.hosts.front().host;
    e.port = e.hosts.front().port;
    FacadeOptions o;
    o.terminal_id = "VUELTA";
    auto terminal = make_facade(e, data_dir->path(), o);
    ASSERT_EQ(port_in_use(*terminal), home);

    std::vector<std::string> codes;
    auto sell = [&] {
        auto r = terminal->process_sale(sale({line(pid, 1, 2.5)}));
        EXPECT_TRUE(r.ok) << r.message;
        if (r.ok) codes.push_back(r.value.codigo);
        return r.ok;
    };
    ASSERT_TRUE(sell());

    ASSERT_EQ(kill(victim_pid, SIGKILL), 0);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(sell()) << "sale " << i << " with the first server dead";
    EXPECT_EQ(terminal->current_server(), "127.0.0.1:" + std::to_string(next));
    EXPECT_EQ(port_in_use(*terminal), next);

    // A transaction open on the next server while the first returns.
    std::unique_ptr<UniversalConnection> open_work = std::make_unique<UniversalConnection>(
        terminal->connection_source()->connection(), "mysql");
    ASSERT_EQ(open_work->execute("SELECT @@port").fetchone()->operator[](0).as_int(), next);
    open_work->execute("UPDATE producto SET producto_nombre = %s WHERE producto_id = %s", {"Vuelta abierta", pid});

    ASSERT_EQ(restart_node(dir, victim), 0) << "the second node did not start again";
    const std::string home_server = "127.0.0.1:" + std::to_string(home);
    EXPECT_TRUE(eventually([&] { return terminal->current_server() == home_server; }))
        << "still on " << terminal->current_server();

    // What was open keeps its server and commits there; new work goes to the first server.
    EXPECT_EQ(open_work->execute("SELECT @@port").fetchone()->operator[](0).as_int(), next);
    open_work->commit();
    open_work.reset();
    EXPECT_EQ(port_in_use(*terminal), home);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(sell()) << "sale " << i << " after the first server came back";
    EXPECT_EQ(port_in_use(*terminal), home);

    // The returned node holds every sale, the ones made while it was down included, and the
    // change committed on the other node.
    auto on_home = read_on(config, home, "SELECT venta_codigo FROM venta WHERE venta_codigo LIKE '%VUELTA%'");
    std::set<std::string> stored(on_home.begin(), on_home.end()), expected(codes.begin(), codes.end());
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(codes.size(), 7u);
    EXPECT_EQ(read_on(config, home, "SELECT producto_nombre FROM producto WHERE producto_id = " + std::to_string(pid)),
              std::vector<std::string>{"Vuelta abierta"});
    EXPECT_DOUBLE_EQ(stock_of(pid), 1000 - 7);
    EXPECT_EQ(ledger_problems(*terminal), "");
}

TEST_P(FailoverTest, TerminalsOfAKilledNodeMoveToAnotherAndKeepSelling) {
    const char* dir = std::getenv("VENDARA_TEST_GALERA_DIR");
    if (!dir || !*dir) {
        if (std::getenv("CI") && *std::getenv("CI")) FAIL() << "VENDARA_TEST_GALERA_DIR not set under CI";
        GTEST_SKIP() << "no Galera test cluster folder; run scripts/test.sh";
    }
    ASSERT_EQ(cluster_ports.size(), 3u);
    const int victim = 2;  // the third node; the test's own facade works on the first
    const pid_t victim_pid = node_pid(dir, victim);
    ASSERT_GT(victim_pid, 0);
    ASSERT_EQ(kill(victim_pid, 0), 0) << "the third node is not running";
    const std::string victim_server = "127.0.0.1:" + std::to_string(cluster_ports[victim]);

    const std::vector<std::pair<double, double>> catalogue = {{100000, 1.25}, {100000, 0.99}, {100000, 3.1}};
    std::vector<int64_t> products;
    for (size_t i = 0; i < catalogue.size(); ++i)
        products.push_back(product("Prod" + std::to_string(i), catalogue[i].first, catalogue[i].second));

    // Each terminal knows every node, its own first: terminal t starts on node t % 3.
    std::vector<std::unique_ptr<DatabaseManager>> terminals;
    for (int t = 0; t < TERMINALS; ++t) {
        EngineConfig e = config;
        e.hosts.clear();
        for (int k = 0; k < 3; ++k) e.hosts.push_back({"127.0.0.1", cluster_ports[(t + k) % 3]});
        e.host = e.hosts.front().host;
        e.port = e.hosts.front().port;
        FacadeOptions o;
        o.terminal_id = "T" + std::to_string(t);
        terminals.push_back(make_facade(e, data_dir->path(), o));
        EXPECT_EQ(terminals.back()->current_server(), "127.0.0.1:" + std::to_string(cluster_ports[t % 3]));
    }

    std::atomic<bool> killed{false}, stop{false};
    std::vector<std::atomic<int>> before(TERMINALS), after(TERMINALS);
    std::mutex m;
    std::vector<std::string> failures;
    std::map<std::string, std::vector<std::pair<int64_t, double>>> sold;  // code -> (product, qty)
    std::vector<std::thread> threads;
    for (int t = 0; t < TERMINALS; ++t) {
        threads.emplace_back([&, t] {
            DatabaseManager& db = *terminals[t];
            for (int n = 0; !stop; ++n) {
                int64_t pid = products[(t + n) % products.size()];
                double qty = 1 + (n % 3);
                SaleData s = sale({line(pid, qty, catalogue[(t + n) % products.size()].second)});
                auto r = db.process_sale(s);
                std::lock_guard lock(m);
                if (!r.ok) {
                    failures.push_back("terminal " + std::to_string(t) + ": " + r.message);
                    continue;
                }
                sold[r.value.codigo].push_back({pid, qty});
                (killed ? after[t] : before[t])++;
            }
        });
    }
    auto everyone = [&](std::vector<std::atomic<int>>& counts, int n) {
        for (auto& c : counts)
            if (c < n) return false;
        return true;
    };
    // No clock decides: the wait ends when every terminal has sold, or gives up far later.
    auto wait_for = [&](std::vector<std::atomic<int>>& counts, int n) {
        for (int i = 0; i < 3000 && !everyone(counts, n); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return everyone(counts, n);
    };
    const bool sold_before = wait_for(before, SALES_BEFORE);
    if (sold_before) {
        ASSERT_EQ(kill(victim_pid, SIGKILL), 0);
        killed = true;
    }
    const bool sold_after = sold_before && wait_for(after, SALES_AFTER);
    stop = true;
    for (auto& th : threads) th.join();
    long total_after = 0;
    for (auto& c : after) total_after += c;
    std::cout << "[ failover ] " << sold.size() << " sales, " << total_after << " after the node died" << std::endl;
    ASSERT_TRUE(sold_before) << "the terminals did not sell before the node was killed";
    EXPECT_TRUE(sold_after) << "some terminal stopped selling after the node died";
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures, the first: " << failures.front();

    // The terminals that were on the dead node are on a live one now.
    for (int t = 0; t < TERMINALS; ++t) EXPECT_NE(terminals[t]->current_server(), victim_server) << "terminal " << t;

    // Every sale a cashier saw is stored once, nothing else is, on both nodes left.
    std::set<std::string> expected;
    for (const auto& [code, lines] : sold) expected.insert(code);
    for (DatabaseManager* reader : {db.get(), terminals[1].get()}) {
        std::set<std::string> stored;
        for (const Row& r : reader->get_raw_data("SELECT venta_codigo FROM venta")) stored.insert(r[0].as_text());
        EXPECT_EQ(stored, expected) << reader->current_server();
        EXPECT_EQ(reader->get_raw_data("SELECT COUNT(*) FROM venta")[0][0].as_int(), static_cast<int64_t>(sold.size()));
    }
    // Stock: what the sales took; the movements add up to it.
    std::map<int64_t, double> left;
    for (size_t i = 0; i < products.size(); ++i) left[products[i]] = catalogue[i].first;
    for (const auto& [code, lines] : sold)
        for (const auto& [pid, qty] : lines) left[pid] -= qty;
    for (const auto& [pid, stock] : left) EXPECT_DOUBLE_EQ(stock_of(pid), stock) << "product " << pid;
    EXPECT_EQ(ledger_problems(*db), "");
    terminals.clear();
}

INSTANTIATE_TEST_SUITE_P(Cluster, FailoverTest, ::testing::Values("galera"), engine_name);

}  // namespace
}  // namespace vendara::test
