// What people type in the product and client searches: letter case and accents do not matter,
// "%" and "_" are plain characters, on both engines, through every writer of the catalogue.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "store_fixture.h"
#include "db/mysql_source.h"
#include "db/schema.h"
#include "util/search_text.h"

namespace vendara::test {
namespace {

class SearchTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        stock_the_shelf();
    }
    void stock_the_shelf() {
        // Through the store, and with plain SQL as a bulk import or another program writes.
        ASSERT_TRUE(db->add_product("CM-1", "Café Molido Ñapa", 1, 2, 10, "Unidad").ok);
        ASSERT_TRUE(db->add_product("HM-2", "Harina de Maíz", 1, 2, 10, "Unidad").ok);
        exec("INSERT INTO producto (producto_codigo, producto_nombre, producto_stock_total) VALUES "
             "('D-50', 'Descuento 50% Jabón', 3), ('AE_7', 'Arroz_Extra', 4), ('X-1', 'Cafetera Ómega', 0)");
    }
    // Names found, sorted here: each engine orders names by its own collation.
    std::vector<std::string> found(const std::string& search) {
        std::vector<std::string> out;
        for (const auto& r : db->get_products(search)) out.push_back(r.nombre);
        std::sort(out.begin(), out.end());
        return out;
    }
    void expect_product_cases();
    // The server's search index as a store of the previous version (or an account without the
    // trigger right) has it: none.
    void drop_server_index() {
        for (const char* t : PRODUCT_SEARCH_TRIGGERS) exec(std::string("DROP TRIGGER ") + t);
        exec("DROP TABLE producto_trigrama");
        exec("DROP TABLE producto_busqueda");
    }
    std::vector<std::string> sellable(const std::string& search) {
        std::vector<std::string> out;
        for (const auto& r : db->get_sellable_page(search, std::nullopt, std::nullopt, 50))
            out.push_back(r.nombre);
        std::sort(out.begin(), out.end());
        return out;
    }
};

using Names = std::vector<std::string>;

void SearchTest::expect_product_cases() {
    struct Case {
        std::string typed;
        Names expected;
    } cases[] = {
        {"cafe", {"Café Molido Ñapa", "Cafetera Ómega"}},
        {"Cafe", {"Café Molido Ñapa", "Cafetera Ómega"}},
        {"CAFÉ", {"Café Molido Ñapa", "Cafetera Ómega"}},
        {"cafét", {"Cafetera Ómega"}},
        {"café molido", {"Café Molido Ñapa"}},
        {"maiz", {"Harina de Maíz"}},
        {"MAÍZ", {"Harina de Maíz"}},
        {"ñapa", {"Café Molido Ñapa"}},
        {"NAPA", {"Café Molido Ñapa"}},
        {"omega", {"Cafetera Ómega"}},
        {"cm-1", {"Café Molido Ñapa"}},  // the code too
        {"%", {"Descuento 50% Jabón"}},
        {"50%", {"Descuento 50% Jabón"}},
        {"_", {"Arroz_Extra"}},
        {"z_e", {"Arroz_Extra"}},
        {"a%", {}},
        {"c_f", {}},
        {"\"", {}},
        // Fewer than three characters: the scan, with the same rules.
        {"ñ", {"Café Molido Ñapa", "Descuento 50% Jabón", "Harina de Maíz"}},
        {"MA", {"Harina de Maíz"}},
        {"ú", {"Descuento 50% Jabón"}},
        {"Ó", {"Arroz_Extra", "Café Molido Ñapa", "Cafetera Ómega", "Descuento 50% Jabón"}},
        {"zz", {}},
        {"-1", {"Café Molido Ñapa", "Cafetera Ómega"}},  // the last characters of a code
        {"' OR 1=1 --", {}},
        // Every word, in any order, each by the same rules; a word may be of the code.
        {"molido café", {"Café Molido Ñapa"}},
        {"MAIZ  harina", {"Harina de Maíz"}},
        {"jabon 50%", {"Descuento 50% Jabón"}},
        {"napa cm-1", {"Café Molido Ñapa"}},
        {"cafe om", {"Cafetera Ómega"}},  // a word too short for the index
        {"de ma", {"Harina de Maíz"}},    // every word short
        {"cafe zz", {}},
        {"harina molido", {}},  // the words of two products are not one match
    };
    for (const auto& k : cases) {
        SCOPED_TRACE("search \"" + k.typed + "\"");
        Names expected = k.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found(k.typed), expected);
        // The terminal's page lists the same, less what is out of stock.
        Names in_stock;
        for (const auto& n : expected)
            if (n != "Cafetera Ómega") in_stock.push_back(n);
        EXPECT_EQ(sellable(k.typed), in_stock);
    }
}

TEST_P(SearchTest, ProductsAreFoundWithoutLetterCaseOrAccentsAndWildcardsArePlain) { expect_product_cases(); }

// A server that refuses triggers keeps no index: the search reads the catalogue, by the same rules.
TEST_P(SearchTest, WithoutTheServersIndexTheSameProductsAreFound) {
    if (!is_mysql()) GTEST_SKIP() << "the index is the server's";
    drop_server_index();
    db.reset();
    db = make_facade(config, data_dir->path());
    expect_product_cases();
}

// An account without the right to make triggers opens a new store all the same: no index is
// left half made, and the search finds what it always did.
TEST_P(SearchTest, AnAccountWithoutTheTriggerRightGetsAStoreWithoutIndexThatStillFinds) {
    if (!is_mysql()) GTEST_SKIP() << "the index is the server's";
    EngineConfig limited = config;
    limited.database = unique_mysql_database("notrig");
    limited.user = "vendara_notrig_" + std::to_string(::getpid());
    limited.password = "sin-disparadores-" + std::to_string(::getpid());
    exec("CREATE USER '" + limited.user + "'@'%' IDENTIFIED BY '" + limited.password + "'");
    struct Cleanup {
        EngineConfig server;
        std::string database, user;
        ~Cleanup() {
            drop_mysql_database(server, database);
            try {
                MySQLParams p{server.host, server.port, server.user, server.password, "", true, 5};
                UniversalConnection(open_mysql(p), "mysql").execute("DROP USER IF EXISTS '" + user + "'@'%'");
            } catch (...) {
            }
        }
    } cleanup{config, limited.database, limited.user};
    exec("GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, INDEX, ALTER, REFERENCES, LOCK TABLES, "
         "CREATE TEMPORARY TABLES ON `" + limited.database + "`.* TO '" + limited.user + "'@'%'");
    std::filesystem::create_directories(data_dir->path() / "notrig");
    db = make_facade(limited, data_dir->path() / "notrig");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE()").as_int(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME "
                     "IN ('producto_busqueda', 'producto_trigrama')")
                  .as_int(),
              0);
    stock_the_shelf();
    expect_product_cases();
    db.reset();
}

// A store of the previous version gets the index on its first start, filled from its products,
// and the triggers then keep exactly what a fill would build.
TEST_P(SearchTest, AnUpgradedServerIndexesItsProductsAndTheTriggersKeepItAsAFillWould) {
    if (!is_mysql()) GTEST_SKIP() << "the index is the server's";
    drop_server_index();
    exec("UPDATE vendara_schema_version SET version = 5");
    db.reset();
    db = make_facade(config, data_dir->path());
    expect_product_cases();

    int64_t cafe = scalar("SELECT producto_id FROM producto WHERE producto_codigo = 'CM-1'").as_int();
    ASSERT_TRUE(db->update_product(cafe, "CM-1", "Cacao Ñandú", 1, 2, 10, "Unidad").ok);
    exec("UPDATE producto SET producto_codigo = 'Z-9' WHERE producto_codigo = 'HM-2'");
    exec("UPDATE producto SET producto_stock_total = 7");
    exec("DELETE FROM producto WHERE producto_codigo = 'D-50'");
    exec("INSERT INTO producto (producto_codigo, producto_nombre) VALUES ('N-1', 'Ñame Ü')");
    auto index_text = [&] {
        std::string out;
        auto conn = db->get_connection();
        for (const auto& r : conn.execute("SELECT HEX(trigrama), producto_id FROM producto_trigrama ORDER BY 1, 2").fetchall())
            out += r[0].as_text() + ":" + std::to_string(r[1].as_int()) + " ";
        for (const auto& r : conn.execute("SELECT producto_id, HEX(texto) FROM producto_busqueda ORDER BY 1").fetchall())
            out += std::to_string(r[0].as_int()) + "=" + r[1].as_text() + " ";
        return out;
    };
    const std::string kept = index_text();
    {
        auto conn = db->get_connection();
        for (const auto& sql : mysql_product_search_fill_sql()) conn.execute(sql);
        conn.commit();
    }
    EXPECT_EQ(kept, index_text());
    EXPECT_EQ(found("nandu"), Names{"Cacao Ñandú"});
    EXPECT_EQ(found("z-9"), Names{"Harina de Maíz"});
    EXPECT_EQ(found("ame u"), Names{"Ñame Ü"});
}

// The engine's own folding (kept in triggers) and the program's (applied to what is typed) agree.
TEST_P(SearchTest, TheDatabaseFoldsAsTheProgramDoes) {
    for (std::string text : {"Café", "MAÍZ", "Ñapa", "ÀÁÂÃÄÅ àáâãäå Çç ÈÉÊË èéêë ÌÍÎÏ ìíîï", "ÒÓÔÕÖ òóôõö ÙÚÛÜ ùúûü Ýýÿ",
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789", "50% _x_ !", "Øre € Łódź ß"}) {
        const std::string expr = is_mysql() ? mysql_fold_sql("%s") : sqlite_fold_sql("%s");
        EXPECT_EQ(scalar("SELECT " + expr, {text}).as_text(), fold_search_text(text)) << text;
    }
}

TEST_P(SearchTest, TheIndexFollowsRenamesDeletesAndBulkWrites) {
    int64_t cafe = scalar("SELECT producto_id FROM producto WHERE producto_codigo = 'CM-1'").as_int();
    ASSERT_TRUE(db->update_product(cafe, "CM-1", "Cacao en Polvo", 1, 2, 10, "Unidad").ok);
    EXPECT_EQ(found("molido"), Names{});
    EXPECT_EQ(found("cacao"), Names{"Cacao en Polvo"});
    EXPECT_EQ(found("ca"), (Names{"Cacao en Polvo", "Cafetera Ómega"}));  // sorted
    EXPECT_EQ(sellable("ca"), Names{"Cacao en Polvo"});
    exec("UPDATE producto SET producto_codigo = 'NUEVO-9' WHERE producto_id = %s", {cafe});
    EXPECT_EQ(found("nuevo-9"), Names{"Cacao en Polvo"});
    EXPECT_EQ(found("cm-1"), Names{});
    // A sale's stock change leaves the index alone and the product findable.
    exec("UPDATE producto SET producto_stock_total = 0 WHERE producto_id = %s", {cafe});
    EXPECT_EQ(found("cacao"), Names{"Cacao en Polvo"});
    EXPECT_EQ(sellable("cacao"), Names{});
    ASSERT_TRUE(db->delete_product(cafe).ok);
    EXPECT_EQ(found("cacao"), Names{});
    EXPECT_EQ(found("ca"), Names{"Cafetera Ómega"});
    exec("DELETE FROM producto");
    EXPECT_EQ(found("ca"), Names{});
    EXPECT_EQ(found("cafetera"), Names{});
    // Many rows in one transaction, as an import writes them.
    {
        auto conn = db->get_connection();
        conn.execute("BEGIN TRANSACTION");
        for (int i = 0; i < 300; ++i)
            conn.execute("INSERT INTO producto (producto_codigo, producto_nombre, producto_stock_total) VALUES (%s, %s, 1)",
                         {"IMP-" + std::to_string(i), (i % 3 == 0 ? "Pimentón " : "Sal ") + std::to_string(i)});
        conn.commit();
    }
    EXPECT_EQ(found("PIMENTON").size(), 100u);
    EXPECT_EQ(db->get_products("sal", std::nullopt, 7).size(), 7u);
}

TEST_P(SearchTest, ClientsAreFoundWithoutLetterCaseOrAccentsAndWildcardsArePlain) {
    ASSERT_TRUE(db->add_client("José Pérez", "V-12345678", "").ok);
    ASSERT_TRUE(db->add_client("MARÍA ÑÁÑEZ", "E-8_1", "").ok);
    ASSERT_TRUE(db->add_client("Ana 100% Gómez", "J-5", "").ok);
    struct Case {
        std::string typed;
        Names expected;  // in id order
    } cases[] = {
        {"perez", {"José Pérez"}},   {"JOSE", {"José Pérez"}},      {"ñañez", {"MARÍA ÑÁÑEZ"}},
        {"maria", {"MARÍA ÑÁÑEZ"}},  {"nanez", {"MARÍA ÑÁÑEZ"}},    {"gomez", {"Ana 100% Gómez"}},
        {"%", {"Ana 100% Gómez"}},   {"_", {"MARÍA ÑÁÑEZ"}},        {"8_1", {"MARÍA ÑÁÑEZ"}},
        {"1234", {"José Pérez"}},    {"v-", {"José Pérez"}},        {"x%", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE("search \"" + k.typed + "\"");
        Names got;
        for (const auto& c : db->get_clients(k.typed)) got.push_back(c.cliente_nombre);
        EXPECT_EQ(got, k.expected);
    }
}

TEST(SearchText, FoldingMatchesBetweenTheProgramAndTheDatabase) {
    struct Case {
        std::string in, out;
    } cases[] = {{"Café", "cafe"}, {"MAÍZ", "maiz"}, {"Ñapa", "napa"}, {"ÀÉÎÕÜ Ýÿç", "aeiou yyc"},
                 {"50% _x_", "50% _x_"}, {"Øre €", "Øre €"}, {"", ""}};
    for (const auto& k : cases) EXPECT_EQ(fold_search_text(k.in), k.out) << k.in;
    EXPECT_EQ(like_escape("a%b_c!d"), "a!%b!_c!!d");
    EXPECT_EQ(utf8_length("Ñapa"), 4u);
    EXPECT_EQ(utf8_trigrams("Ñapa ñapa"), (std::vector<std::string>{"Ñap", "apa", "pa ", "a ñ", " ña", "ñap"}));
    EXPECT_EQ(utf8_trigrams("pa"), std::vector<std::string>{});
}

VENDARA_ENGINES(SearchTest);

}  // namespace
}  // namespace vendara::test
