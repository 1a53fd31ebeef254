// The terminal's catalogue reads on both engines: pages that list every sellable product once in
// the engine's name order, the search and category filters, and the exact barcode lookup.
#include <QtTest>
#include <set>

#include "database_manager.h"
#include "models/product_catalog.h"
#include "models/product_grid_model.h"
#include "support/engine_fixture.h"
#include "support/facade_fixture.h"
#include "support/temp_dir.h"
#include "util/log.h"

using namespace vendara;
using namespace vendara::ui;

namespace {

// Owns one engine for the length of a test: the facade, its directory and, for MySQL, a database
// of its own. The directory is declared before the facade, so it is destroyed after it.
struct Engine {
    std::unique_ptr<test::TempDir> dir = std::make_unique<test::TempDir>();
    std::optional<EngineConfig> server;  // MySQL only
    EngineConfig config;
    std::unique_ptr<DatabaseManager> db;
    // Members are destroyed only after this body has run, so the facade is released by hand first;
    // otherwise it would still be open while its database is dropped.
    ~Engine() {
        db.reset();
        if (server) test::drop_mysql_database(*server, config.database);
    }
};

// The engine of this row of the data table, or a skip/failure when MySQL is not reachable.
std::unique_ptr<Engine> open_engine(const QString& name) {
    // A null result means that no MySQL server is at hand, and the caller decides whether that
    // skips or fails. For SQLite the config stays at its defaults and the server stays empty, so
    // nothing is dropped at the end.
    auto e = std::make_unique<Engine>();
    if (name == "mysql") {
        e->server = test::mysql_server_from_env();
        if (!e->server) return nullptr;
        // A copy, so the new database name goes into the config alone and the server settings stay
        // as they were for the drop.
        e->config = *e->server;
        e->config.database = test::unique_mysql_database("pos_catalog");
    }
    e->db = test::make_facade(e->config, e->dir->path());
    return e;
}

// Adds one product or ends the whole run with qFatal, since a missing product would make every
// later list wrong. Products go to category 1 unless told otherwise.
void add(DatabaseManager& db, const std::string& code, const std::string& name, double stock,
         std::optional<int64_t> cat = 1) {
    // A product is created with what was counted; a shortage below zero comes afterwards.
    if (!db.add_product(code, name, 1.0, 2.0, std::max(stock, 0.0), "Unidad", cat).ok)
        qFatal("add_product %s", code.c_str());
    if (stock < 0) {
        auto p = db.get_product_by_code(code);
        if (!p || !db.update_product_stock_only(p->id, stock).ok) qFatal("stock %s", code.c_str());
    }
}

}  // namespace

class ProductCatalogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppLogger::set_console(false); }
    void pages_list_each_sellable_product_once_data();
    void pages_list_each_sellable_product_once();
    // Qt Test finds the rows by the name of the slot plus _data, so this test needs a slot of its
    // own to get the same two engines.
    void filters_and_exact_codes_data() { pages_list_each_sellable_product_once_data(); }
    void filters_and_exact_codes();
};

// Each row runs the test once more, and the column gives open_engine its name.
void ProductCatalogTest::pages_list_each_sellable_product_once_data() {
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("mysql") << "mysql";
}

// A macro because QFAIL and QSKIP return from the function they stand in, which has to be the test
// itself. It also declares db, a reference into the engine held by var, so it can be used once in
// a scope.
#define OPEN_ENGINE(var)                                                                               \
    QFETCH(QString, engine);                                                                           \
    auto var = open_engine(engine);                                                                    \
    if (!var) {                                                                                        \
        if (qEnvironmentVariableIsSet("CI")) QFAIL("the MySQL test server is not reachable under CI"); \
        QSKIP("no MySQL test server (VENDARA_TEST_MYSQL_HOST)");                                      \
    }                                                                                                  \
    DatabaseManager& db = *var->db;

void ProductCatalogTest::pages_list_each_sellable_product_once() {
    OPEN_ENGINE(e);
    // Ties on the name, accents and letter case, and products without stock.
    const char* names[] = {"Café", "Cafe", "café", "Arroz", "Arroz", "Arroz", "Zumo", "Ñame", "azúcar", "Béisbol",
                           "Bebida", "Agotado", "Negativo"};
    int i = 0;
    // Thirteen names, of which Agotado with 0 and Negativo with -2 must not be listed, leaving the
    // 11 checked below. The others get 1 + i, so all are above zero.
    for (const char* n : names) {
        double stock = std::string(n) == "Agotado" ? 0.0 : std::string(n) == "Negativo" ? -2.0 : 1.0 + i;
        add(db, "C" + std::to_string(i++), n, stock);
    }
    // The same order the engine gives in one read.
    std::vector<int64_t> whole;
    // The id settles ties on the name, as with the three Arroz. Without it a page could begin at
    // any of them and repeat or skip one.
    for (const Row& r : db.get_raw_data("SELECT producto_id FROM producto WHERE producto_stock_total > 0 "
                                        "ORDER BY producto_nombre ASC, producto_id ASC"))
        whole.push_back(r["producto_id"].as_int());
    QCOMPARE(int(whole.size()), 11);
    // The small limits make pages end between products of equal name, where going on from the last
    // item is hardest. A limit of 3 splits the 11 into 3, 3, 3 and 2, while 50 holds them all.
    for (int limit : {1, 2, 3, 5, 50}) {
        // A page is asked for by the item it follows and not by an offset.
        ProductGridModel model(
            [&db](const ProductQuery& q, const std::optional<ProductItem>& after, int n) {
                return fetch_sellable_page(db, q, after, n);
            },
            limit);
        model.reload({});
        while (model.canFetchMore({})) model.fetchMore({});
        std::vector<int64_t> paged;
        for (int r = 0; r < model.rowCount(); ++r) paged.push_back(model.item(r).id);
        // Comparing whole lists catches a missing product, a repeated one and a wrong order alike.
        QCOMPARE(paged, whole);
    }
}

void ProductCatalogTest::filters_and_exact_codes() {
    OPEN_ENGINE(e);
    db.add_category("Víveres", "Pasillo 1");  // category 1, where products go by default
    db.add_category("Bebidas", "Pasillo 2");
    // Read back from the table, so the test does not depend on which id the second category was
    // given.
    int64_t bebidas =
        db.get_raw_data("SELECT categoria_id FROM categoria WHERE categoria_nombre = 'Bebidas'").front()[0].as_int();
    add(db, "ABC-1", "Malta", 5, bebidas);
    add(db, "abc-1x", "Refresco", 5, bebidas);
    add(db, "7591000", "Harina", 5);
    add(db, "7591001", "Harina Integral", 0);
    // The product must still be listed, so the read cannot demand a matching category.
    add(db, "X9", "Sin Categoría", 5, 987654);  // a category that does not exist

    // A search text and an optional category, with the names expected in name order.
    struct Case {
        std::string search;
        std::optional<int64_t> cat;
        std::vector<std::string> names;
    };
    // 759100 is part of two codes, but 7591001 has no stock, so one product is left. In the row
    // for abc, both ABC-1 and abc-1x must match, as the search ignores letter case in codes too.
    const Case cases[] = {
        {"759100", std::nullopt, {"Harina"}},           // by code; no stock hides the second
        {"harina", std::nullopt, {"Harina"}},           // by name, any letter case
        {"", bebidas, {"Malta", "Refresco"}},
        {"abc", bebidas, {"Malta", "Refresco"}},
        {"ma", bebidas, {"Malta"}},
        {"", std::nullopt, {"Harina", "Malta", "Refresco", "Sin Categoría"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& p : fetch_sellable_page(db, {c.search, c.cat}, std::nullopt, 100)) got.push_back(p.nombre);
        // Joins the names found, so that a failure shows what came back for which search.
        std::string shown;
        for (const auto& n : got) shown += n + "|";
        QVERIFY2(got == c.names, (c.search + " -> " + shown).c_str());
    }
    auto orphan = fetch_sellable_page(db, {"X9", std::nullopt}, std::nullopt, 10);
    QCOMPARE(int(orphan.size()), 1);
    // The missing category comes back as an empty optional, and the product itself is still there.
    QVERIFY(!orphan[0].categoria);
    QCOMPARE(fetch_sellable_page(db, {"Malta", std::nullopt}, std::nullopt, 10).at(0).categoria,
             std::optional<std::string>("Bebidas"));

    // The exact code, whatever its stock; letter case counts on both engines.
    QCOMPARE(find_by_exact_code(db, "7591001")->nombre, std::string("Harina Integral"));
    QCOMPARE(find_by_exact_code(db, "ABC-1")->nombre, std::string("Malta"));
    // Differs from ABC-1 in letter case alone. Many MySQL collations would call the two equal, so
    // the lookup has to compare more strictly than the search does.
    QVERIFY(!find_by_exact_code(db, "abc-1"));
    QVERIFY(!find_by_exact_code(db, "759100"));
    // The trailing space matters because MySQL collations that pad with spaces ignore it when
    // comparing.
    QVERIFY(!find_by_exact_code(db, "7591000 "));
}

// Runs without a GUI application, which is enough here as the grid model is used without a view.
QTEST_GUILESS_MAIN(ProductCatalogTest)

#include "product_catalog_test.moc"
