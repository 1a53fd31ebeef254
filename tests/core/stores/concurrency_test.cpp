// Several terminals selling at once against one SQLite file and one MariaDB database. Each
// terminal is a process of its own (this program started again with --worker), so the engines'
// locking is what keeps the books straight, exactly as between computers in a shop.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "db/connection.h"
#include "db/mysql_source.h"
#include "db/schema.h"
#include "sale_worker.h"
#include "store_fixture.h"
#include "support/ledger_check.h"

extern char** environ;

namespace vendara::test {
namespace {

constexpr int WORKERS = 4;
constexpr int CLUSTER_WORKERS = 6;  // two terminals on each of the three nodes
constexpr int ITERATIONS = 70;

struct SaleRecord {
    bool credit = false;
    long long drawer = 0, usd = 0, bs = 0;  // cents into the drawer: equivalent, dollars, bolívares
    long long cents = 0;
    int64_t session = 0;
    int64_t client = 0;
    std::map<int64_t, long long> milli;  // product -> quantity taken, in thousandths
    int lines = 0;
};

struct Ledger {
    std::map<std::string, SaleRecord> sales;
    std::set<std::string> voided;
    std::vector<std::tuple<int64_t, long long, bool, int64_t>> payments;  // cuenta, cents, cash, session
    std::map<std::string, int> failures;
    std::vector<std::string> problems;  // a code committed twice, a sale voided twice
};

void read_log(const std::filesystem::path& path, Ledger& l) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "SALE") {
            std::string code, type, items;
            SaleRecord r;
            s >> code >> type >> r.cents >> r.session >> r.client >> items >> r.drawer >> r.usd >> r.bs;
            r.credit = type == "R";
            std::istringstream is(items);
            std::string item;
            while (std::getline(is, item, ',')) {
                auto colon = item.find(':');
                r.milli[std::stoll(item.substr(0, colon))] += std::stoll(item.substr(colon + 1));
                ++r.lines;
            }
            if (!l.sales.emplace(code, r).second) l.problems.push_back("sale code committed twice: " + code);
        } else if (kind == "PAY") {
            int64_t cuenta, session;
            long long amount;
            int cash;
            s >> cuenta >> amount >> cash >> session;
            l.payments.emplace_back(cuenta, amount, cash == 1, session);
        } else if (kind == "VOID") {
            std::string code;
            s >> code;
            if (!l.voided.insert(code).second) l.problems.push_back("sale voided twice: " + code);
        } else if (kind == "FAIL") {
            std::string what, message;
            s >> what;
            std::getline(s >> std::ws, message);
            ++l.failures[what];
            // The only refusals a terminal may see are the business ones; a lock timeout, a
            // deadlock or "database is locked" would mean the transactions trip over each other.
            bool expected = message.rfind("Stock insuficiente para ", 0) == 0 ||
                            message.rfind("Límite de crédito excedido: ", 0) == 0 ||
                            message.find("no puede exceder el saldo actual") != std::string::npos ||
                            message == "No se encontró la venta" ||
                            // another terminal voided the same sale first
                            (message.rfind("La venta ", 0) == 0 && message.find(" ya está anulada.") != std::string::npos);
            if (!expected) l.problems.push_back("unexpected failure: " + line);
        }
    }
}

class ConcurrencyTest : public StoreTest {
protected:
    void terminals_selling_at_once(const std::string& journal);
    // The server a terminal talks to: on the cluster, the terminals take the nodes in turn.
    EngineConfig terminal_engine(const EngineConfig& base, int terminal) const {
        EngineConfig e = base;
        if (!cluster_ports.empty()) e.port = cluster_ports[terminal % cluster_ports.size()];
        return e;
    }
    std::vector<pid_t> spawn_all(const std::vector<WorkerPlan>& plans, const std::string& flag) {
        std::vector<pid_t> pids;
        for (const auto& p : plans) {
            auto plan_file = p.log.parent_path() / ("plan" + std::to_string(p.index) + ".json");
            write_text(plan_file, plan_to_json(p).dump());
            pids.push_back(spawn_worker(plan_file, flag));
        }
        return pids;
    }
    void wait_all(const std::vector<pid_t>& pids) {
        for (pid_t pid : pids) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker status " << status;
        }
    }
    pid_t spawn_worker(const std::filesystem::path& plan_file, std::string flag = "--worker") {
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string plan = plan_file.string();
        char* argv[] = {self.data(), flag.data(), plan.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
        return pid;
    }
};

void ConcurrencyTest::terminals_selling_at_once(const std::string& journal) {
    if (!is_mysql()) {
        // The journal is the file's: the test's own facade opens it the same way as the terminals.
        FacadeOptions o;
        o.sqlite_journal = journal == "rollback" ? SQLiteJournal::Rollback : SQLiteJournal::Auto;
        db.reset();
        db = make_facade(config, data_dir->path(), o);
        EXPECT_EQ(scalar("PRAGMA journal_mode").as_text(), journal == "rollback" ? "delete" : "wal");
    }
    const int workers = on_cluster() ? CLUSTER_WORKERS : WORKERS;
    // Stock runs out during the run, so the conditional decrement is exercised.
    const std::vector<std::pair<double, double>> catalogue = {{40, 1.25}, {25.5, 0.99}, {60, 3.1}};  // stock, price
    std::vector<std::pair<int64_t, double>> products;
    std::map<int64_t, long long> start_milli;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        int64_t id = product("Prod" + std::to_string(i), catalogue[i].first, catalogue[i].second);
        products.push_back({id, catalogue[i].second});
        start_milli[id] = std::llround(catalogue[i].first * 1000);
    }
    std::map<int64_t, long long> limit_cents;
    std::vector<int64_t> clients;
    for (double limit : {40.0, 75.0, 500.0}) {
        int64_t id = client("Cliente" + std::to_string(clients.size()), limit);
        clients.push_back(id);
        limit_cents[id] = cents(limit);
    }
    client("Bloqueado", 1000, "Bloqueado");  // never sold to on credit by the workers

    std::vector<WorkerPlan> plans;
    std::map<int64_t, long long> float_cents, float_usd, float_bs;
    for (int w = 0; w < workers; ++w) {
        int64_t uid = w == 0 ? 1
                             : exec("INSERT INTO usuario (usuario_usuario, usuario_clave, usuario_nombre, rol_id) "
                                    "VALUES (%s, 'x', %s, 2)",
                                    {"caja" + std::to_string(w), "Cajero " + std::to_string(w)});
        double opening = 10.0 * (w + 1);
        // Bolívares in each drawer from the start: change in bolívares comes out of them.
        const double opening_bs = 100000;
        Result opened = db->abrir_caja_monedas(uid, opening, opening_bs, 40);
        ASSERT_TRUE(opened.ok) << opened.message;
        int64_t sid = db->get_caja_abierta(uid)->sesion_id;
        float_cents[sid] = cents(opening + opening_bs / 40);
        float_usd[sid] = cents(opening);
        float_bs[sid] = cents(opening_bs);
        WorkerPlan p;
        p.engine = terminal_engine(config, w);
        p.data_dir = data_dir->path();
        p.index = w;
        p.iterations = ITERATIONS;
        p.user_id = uid;
        p.session_id = sid;
        p.products = products;
        p.clients = clients;
        p.cash_method = scalar("SELECT metodo_pago_id FROM metodo_pago WHERE metodo_pago_nombre = 'Efectivo Divisa'").as_int();
        p.transfer_method = scalar("SELECT metodo_pago_id FROM metodo_pago WHERE metodo_pago_nombre = 'Pago Móvil'").as_int();
        p.log = data_dir->path() / ("worker" + std::to_string(w) + ".log");
        p.go = data_dir->path() / "go";
        p.journal = journal;
        plans.push_back(p);
    }

    std::vector<pid_t> pids;
    for (const auto& p : plans) {
        auto plan_file = data_dir->path() / ("plan" + std::to_string(p.index) + ".json");
        write_text(plan_file, plan_to_json(p).dump());
        pid_t pid = spawn_worker(plan_file);
        ASSERT_GT(pid, 0);
        pids.push_back(pid);
    }
    write_text(data_dir->path() / "go", "");  // all start together
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker status " << status;
    }

    Ledger l;
    for (const auto& p : plans) read_log(p.log, l);
    EXPECT_TRUE(l.problems.empty()) << l.problems.front();
    std::string summary = std::to_string(l.sales.size()) + " sales, " + std::to_string(l.voided.size()) +
                          " voids, " + std::to_string(l.payments.size()) + " payments;";
    for (const auto& [what, n] : l.failures) summary += " " + what + " " + std::to_string(n);
    std::cout << "[ ledger   ] " << summary << std::endl;
    // The run must have raced for real: sales of every kind and refusals for want of stock.
    ASSERT_GT(l.sales.size(), 40u) << summary;
    ASSERT_GT(l.voided.size(), 0u) << summary;
    ASSERT_GT(l.payments.size(), 0u) << summary;

    // Every committed sale is stored once under a code of its own, voided ones too (marked),
    // nothing else is there; no line or tender points at a missing sale.
    std::set<std::string> stored, stored_voided;
    for (const Row& r : db->get_raw_data("SELECT venta_codigo, venta_estado FROM venta")) {
        stored.insert(r[0].as_text());
        if (r[1].as_text() == "anulada") stored_voided.insert(r[0].as_text());
        else EXPECT_EQ(r[1].as_text(), "completada") << r[0].as_text();
    }
    std::set<std::string> expected;
    for (const auto& [code, r] : l.sales) expected.insert(code);
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(stored_voided, l.voided);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT venta_codigo) FROM venta").as_int(), count("venta"));
    EXPECT_EQ(static_cast<size_t>(count("venta")), l.sales.size());
    for (const char* table : {"venta_detalle", "venta_pago", "cuenta_por_cobrar"})
        EXPECT_EQ(scalar(std::string("SELECT COUNT(*) FROM ") + table +
                         " t WHERE NOT EXISTS (SELECT 1 FROM venta v WHERE v.venta_codigo = t.venta_codigo)")
                      .as_int(),
                  0)
            << table;
    for (const std::string& code : l.voided) EXPECT_TRUE(l.sales.count(code)) << "voided unknown sale " << code;
    for (const auto& [code, r] : l.sales) {
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM venta_detalle WHERE venta_codigo = %s", {code}).as_int(), r.lines)
            << code;
    }
    EXPECT_EQ(count("venta_detalle"), [&] {
        int64_t n = 0;
        for (const auto& [code, r] : l.sales) n += r.lines;
        return n;
    }());

    // Stock: what the committed, unvoided sales took, and never below zero.
    std::map<int64_t, long long> left = start_milli;
    for (const auto& [code, r] : l.sales)
        if (!l.voided.count(code))
            for (const auto& [pid, q] : r.milli) left[pid] -= q;
    for (const auto& [pid, milli] : left) {
        double stock = stock_of(pid);
        EXPECT_GE(stock, 0) << "product " << pid;
        EXPECT_EQ(std::llround(stock * 1000), milli) << "product " << pid;
    }
    // Every sale and void wrote its movement with the change: the ledger adds up to the stock.
    EXPECT_EQ(ledger_problems(*db), "");

    // Receivables: total minus payments; a voided sale's receivable is settled.
    std::map<int64_t, long long> paid_on, cash_paid_on;
    for (const auto& [cuenta, amount, cash, session] : l.payments) {
        paid_on[cuenta] += amount;
        if (cash) cash_paid_on[cuenta] += amount;
    }
    std::map<std::string, long long> cash_paid_on_sale;
    std::map<int64_t, std::string> sale_of_cuenta;
    std::map<int64_t, long long> open_by_client;
    Rows receivables = db->get_raw_data(
        "SELECT cuenta_id, venta_codigo, cliente_id, cuenta_monto_total, cuenta_saldo, estado FROM cuenta_por_cobrar");
    size_t credit_sales = 0;
    for (const auto& [code, r] : l.sales) credit_sales += r.credit ? 1 : 0;
    EXPECT_EQ(receivables.size(), credit_sales);
    for (const Row& r : receivables) {
        std::string code = r["venta_codigo"].as_text();
        int64_t cuenta = r["cuenta_id"].as_int();
        ASSERT_TRUE(l.sales.count(code)) << "receivable of unknown sale " << code;
        const SaleRecord& s = l.sales[code];
        EXPECT_TRUE(s.credit);
        EXPECT_EQ(cents(r["cuenta_monto_total"].as_double()), s.cents) << code;
        EXPECT_EQ(r["cliente_id"].as_int(), s.client) << code;
        long long saldo = cents(r["cuenta_saldo"].as_double());
        cash_paid_on_sale[code] = cash_paid_on[cuenta];
        sale_of_cuenta[cuenta] = code;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM cuenta_por_cobrar_pago WHERE cuenta_id = %s", {cuenta}).as_int(),
                  std::count_if(l.payments.begin(), l.payments.end(),
                                [&](const auto& p) { return std::get<0>(p) == cuenta; }));
        if (l.voided.count(code)) {
            EXPECT_EQ(saldo, 0) << code;
            EXPECT_EQ(r["estado"].as_text(), "Anulada") << code;
        } else {
            EXPECT_EQ(saldo, s.cents - paid_on[cuenta]) << code;
            EXPECT_EQ(r["estado"].as_text(), saldo == 0 ? "Pagada" : "Pendiente") << code;
            if (saldo > 0) open_by_client[s.client] += saldo;
        }
    }
    // No client owes more than its limit, however the credit sales interleaved.
    for (const auto& [client_id, owed] : open_by_client)
        EXPECT_LE(owed, limit_cents[client_id]) << "client " << client_id;

    // The register: floats, cash tenders, cash payments; a void takes back what it had brought,
    // and a sale paid by Pago Móvil never entered it.
    long long register_cents = 0;
    for (const auto& [sid, f] : float_cents) register_cents += f;
    std::map<int64_t, long long> session_cents = float_cents, session_usd = float_usd, session_bs = float_bs;
    size_t mixed = 0;
    for (const auto& [code, r] : l.sales) {
        bool kept = !l.voided.count(code);
        if (!r.credit && r.drawer != r.cents) ++mixed;
        if (!r.credit && kept) {
            register_cents += r.drawer;
            session_cents[r.session] += r.drawer;
            session_usd[r.session] += r.usd;
            session_bs[r.session] += r.bs;
        }
        if (r.credit && !kept) register_cents -= cash_paid_on_sale[code];
    }
    for (const auto& [cuenta, amount, cash, session] : l.payments) {
        if (!cash) continue;
        register_cents += amount;
        if (!l.voided.count(sale_of_cuenta[cuenta])) {
            session_cents[session] += amount;
            session_usd[session] += amount;
        }
    }
    ASSERT_GT(mixed, 0u) << summary;  // transfers, dollars with Pago Móvil, change in bolívares
    for (const auto& [sid, c] : session_usd) {
        Row d = db->get_raw_data("SELECT efectivo_usd, efectivo_bs FROM sesion_caja WHERE sesion_id = %s", {sid}).at(0);
        EXPECT_EQ(cents(d[0].as_double()), c) << "dollars of session " << sid;
        EXPECT_EQ(cents(d[1].as_double()), session_bs[sid]) << "bolívares of session " << sid;
    }
    EXPECT_EQ(cents(cash()), register_cents);
    for (const auto& [sid, expected_cents] : session_cents)
        EXPECT_EQ(cents(expected_cash(sid)), expected_cents) << "session " << sid;

    // The same drawer from the stored tenders alone: floats, the cash tenders of the sales that
    // stand, and the cash paid on account of receivables whose sale stands.
    long long from_tenders = 0;
    for (const auto& [sid, f] : float_cents) from_tenders += f;
    from_tenders += cents(scalar("SELECT COALESCE(SUM(p.pago_monto_usd), 0) FROM venta_pago p JOIN venta v "
                                 "ON v.venta_codigo = p.venta_codigo WHERE p.pago_efectivo = 1 AND "
                                 "v.venta_estado <> 'anulada'")
                              .as_double());
    from_tenders += cents(scalar("SELECT COALESCE(SUM(p.pago_monto), 0) FROM cuenta_por_cobrar_pago p "
                                 "JOIN cuenta_por_cobrar r ON r.cuenta_id = p.cuenta_id WHERE r.estado <> 'Anulada' "
                                 "AND p.pago_metodo LIKE 'Efectivo%'")
                              .as_double());
    EXPECT_EQ(cents(cash()), from_tenders);
    // Every stored sale's tenders add up to its total; credit sales have none.
    for (const Row& r : db->get_raw_data("SELECT v.venta_codigo, v.venta_total, v.venta_tipo, "
                                         "(SELECT COALESCE(SUM(p.pago_monto_usd), 0) FROM venta_pago p "
                                         "WHERE p.venta_codigo = v.venta_codigo) AS pagado FROM venta v"))
        EXPECT_EQ(cents(r["pagado"].as_double()), r["venta_tipo"].as_text() == "Crédito" ? 0 : cents(r["venta_total"].as_double()))
            << r["venta_codigo"].as_text();
}

TEST_P(ConcurrencyTest, TerminalsSellingAtOnceKeepTheBooksStraight) {
    // SQLite: WAL, the journal of a database on a local disk.
    terminals_selling_at_once("auto");
}

TEST_P(ConcurrencyTest, TerminalsSellingAtOnceKeepTheBooksStraightWithTheRollbackJournal) {
    // The journal of a database on a network folder.
    if (is_mysql()) GTEST_SKIP() << "SQLite's journal only";
    terminals_selling_at_once("rollback");
}

TEST_P(ConcurrencyTest, TerminalsStartingAtOnceOnANewDatabaseShareOneWalkInClient) {
    constexpr int TERMINALS = 6;
    EngineConfig fresh = config;
    auto dir = data_dir->path() / "fresh";
    std::filesystem::create_directories(dir);
    if (is_mysql()) fresh.database = unique_mysql_database("walkin");
    std::vector<WorkerPlan> plans;
    for (int w = 0; w < TERMINALS; ++w) {
        WorkerPlan p;
        p.engine = terminal_engine(fresh, w);
        p.data_dir = dir;
        p.index = w;
        p.log = dir / ("first" + std::to_string(w) + ".log");
        p.go = dir / "go";
        plans.push_back(p);
    }
    auto pids = spawn_all(plans, "--first-start");
    write_text(dir / "go", "");  // all start together
    wait_all(pids);
    int sales = 0;
    for (const auto& p : plans) {
        std::string line = read_text(p.log);
        EXPECT_EQ(line.rfind("SALE ", 0), 0u) << line;
        sales += line.rfind("SALE ", 0) == 0;
    }
    auto db2 = make_facade(fresh, dir);
    auto walk_in = db2->get_raw_data("SELECT cliente_id FROM cliente WHERE LOWER(cliente_nombre) = 'publico'");
    ASSERT_EQ(walk_in.size(), 1u);
    auto clients = db2->get_raw_data("SELECT DISTINCT cliente_id FROM venta");
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0][0].as_int(), walk_in[0][0].as_int());
    EXPECT_EQ(db2->get_raw_data("SELECT venta_id FROM venta").size(), static_cast<size_t>(sales));
    EXPECT_EQ(db2->get_metodos_pago().size(), 3u);  // the seed rows once, too
    EXPECT_EQ(db2->get_raw_data("SELECT usuario_id FROM usuario").size(), 1u);
    db2.reset();
    if (is_mysql()) drop_mysql_database(fresh, fresh.database);
}

// Only on the cluster: an older store on the server, and one terminal on each node starting the
// new version at the same moment. Each node's own lock cannot keep the others out, so the
// upgrade runs three times at once; every terminal must start and sell, and every node must end
// with the whole schema.
using ClusterUpgradeTest = ConcurrencyTest;

TEST_P(ClusterUpgradeTest, TerminalsOnThreeNodesUpgradingAnOlderStoreAtOnceAllStart) {
    ASSERT_EQ(cluster_ports.size(), 3u);
    EngineConfig old = config;
    auto dir = data_dir->path() / "upgrade";
    std::filesystem::create_directories(dir);
    old.database = unique_mysql_database("upgrade");
    make_facade(old, dir).reset();
    auto on_node = [&](int node) {
        MySQLParams p{old.host, cluster_ports[static_cast<size_t>(node)], old.user, old.password, old.database, true, 10};
        auto conn = std::make_unique<UniversalConnection>(open_mysql(p), "mysql");
        conn->execute("SET SESSION wsrep_sync_wait = 1");
        return conn;
    };
    {
        // The shape of an earlier version: a recipe table without its key (with a row the
        // upgrade must number), no sale-date index, an older version row.
        auto c = on_node(0);
        int64_t product = c->execute("INSERT INTO producto (producto_codigo, producto_nombre) VALUES ('R-1', 'Pan')").lastrowid();
        int64_t recipe = c->execute("INSERT INTO receta (producto_id) VALUES (%s)", {product}).lastrowid();
        c->execute("ALTER TABLE receta_detalle DROP COLUMN receta_detalle_id");
        c->execute("INSERT INTO receta_detalle (receta_id, insumo_id, cantidad) VALUES (%s, %s, 2.5)", {recipe, product});
        c->execute("DROP INDEX idx_venta_fecha ON venta");
        c->execute("UPDATE vendara_schema_version SET version = %s WHERE id = 1", {SCHEMA_VERSION - 1});
    }
    std::vector<WorkerPlan> plans;
    for (int w = 0; w < 3; ++w) {
        WorkerPlan p;
        p.engine = terminal_engine(old, w);
        p.data_dir = dir;
        p.index = w;
        p.log = dir / ("upgrade" + std::to_string(w) + ".log");
        p.go = dir / "go";
        plans.push_back(p);
    }
    auto pids = spawn_all(plans, "--first-start");
    write_text(dir / "go", "");  // all start together
    wait_all(pids);
    for (const auto& p : plans) {
        std::string line = read_text(p.log);
        EXPECT_EQ(line.rfind("SALE ", 0), 0u) << "terminal " << p.index << ": " << line;
    }
    for (int node = 0; node < 3; ++node) {
        auto c = on_node(node);
        EXPECT_EQ(c->execute("SELECT version FROM vendara_schema_version WHERE id = 1").fetchone()->operator[](0).as_int(),
                  SCHEMA_VERSION) << "node " << node;
        auto keyed = c->execute("SELECT receta_detalle_id, cantidad FROM receta_detalle").fetchall();
        ASSERT_EQ(keyed.size(), 1u) << "node " << node;
        EXPECT_GT(keyed[0][0].as_int(), 0) << "node " << node;
        EXPECT_EQ(c->execute("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                             "AND TABLE_NAME = 'receta_detalle' AND INDEX_NAME = 'PRIMARY'")
                      .fetchone()->operator[](0).as_int(), 1) << "node " << node;
        EXPECT_EQ(c->execute("SELECT COUNT(DISTINCT INDEX_NAME) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                             "DATABASE() AND TABLE_NAME = 'venta' AND INDEX_NAME = 'idx_venta_fecha'")
                      .fetchone()->operator[](0).as_int(), 1) << "node " << node;
        EXPECT_EQ(c->execute("SELECT COUNT(*) FROM venta").fetchone()->operator[](0).as_int(), 3) << "node " << node;
    }
    drop_mysql_database(old, old.database);
}

VENDARA_ENGINES(ConcurrencyTest);
VENDARA_CLUSTER(ConcurrencyTest);
VENDARA_CLUSTER(ClusterUpgradeTest);

}  // namespace
}  // namespace vendara::test

int main(int argc, char** argv) {
    if (argc == 3 && (std::string(argv[1]) == "--worker" || std::string(argv[1]) == "--first-start")) {
        try {
            auto plan = vendara::test::plan_from_json(nlohmann::json::parse(vendara::test::read_text(argv[2])));
            if (std::string(argv[1]) == "--first-start") return vendara::test::run_first_start_worker(plan);
            return vendara::test::run_sale_worker(plan);
        } catch (const std::exception& e) {
            std::cerr << "worker: " << e.what() << std::endl;
            return 2;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
