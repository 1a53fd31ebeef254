// The catalogue's search answered from the copy held in memory finds what the engine finds,
// term by term, page by page, and follows every change of the catalogue whoever writes it.
#include <gtest/gtest.h>

#include <random>

#include "store_fixture.h"
#include "db/catalogue_version.h"
#include "repositories/product_repository.h"

namespace vendara::test {
namespace {

const char* const kNouns[] = {"Harina de maíz", "Café molido", "Azúcar", "Jabón", "Ñame", "Arroz", "Cerveza",
                              "Champú", "Atún", "Queso blanco", "Papel higiénico", "Galleta"};
const char* const kBrands[] = {"Polar", "Mavesa", "Nestlé", "La Lucha", "Santa Teresa", "Pampero", "Kraft"};
const char* const kSizes[] = {"1 kg", "500 g", "1 L", "355 ml", "x6"};

class SearchCopyTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO categoria (categoria_nombre) VALUES ('Víveres'), ('Bebidas'), ('Limpieza')");
        std::mt19937 rng(7);
        std::string sql =
            "INSERT INTO producto (producto_codigo, producto_nombre, categoria_id, producto_stock_total, "
            "producto_precio_venta_1) VALUES ";
        Params params;
        for (int p = 1; p <= 600; ++p) {
            char code[24];
            std::snprintf(code, sizeof code, "759%07d", p * 37);
            std::string name = std::string(kNouns[rng() % std::size(kNouns)]) + " " +
                               kBrands[rng() % std::size(kBrands)] + " " + kSizes[rng() % std::size(kSizes)] +
                               " #" + std::to_string(p);
            sql += p > 1 ? ", (%s, %s, %s, %s, 1.5)" : "(%s, %s, %s, %s, 1.5)";
            params.push_back(p % 50 == 0 ? Value() : Value(std::string(code)));  // some without a code
            params.push_back(name);
            params.push_back(p % 9 == 0 ? Value() : Value(static_cast<int64_t>(1 + rng() % 3)));
            params.push_back(static_cast<double>(p % 4 == 0 ? 0 : 1 + p % 7));  // a quarter out of stock
        }
        exec(sql, params);
        engine_side = std::make_unique<ProductRepository>(db->connection_source(), Logger("test"),
                                                          std::make_shared<SimpleCache>(), GetParam());
        engine_side->use_catalogue_copy(false);
    }
    void TearDown() override {
        engine_side.reset();
        StoreTest::TearDown();
    }
    static std::vector<int64_t> ids(const std::vector<Product>& rows) {
        std::vector<int64_t> out;
        for (const auto& p : rows) out.push_back(p.id);
        return out;
    }
    // Every sellable page of `term`, 20 at a time, each going on behind the last.
    static std::vector<int64_t> all_pages(const std::function<std::vector<Product>(
                                              const std::optional<std::pair<std::string, int64_t>>&)>& page) {
        std::vector<int64_t> out;
        std::optional<std::pair<std::string, int64_t>> after;
        for (int guard = 0; guard < 100; ++guard) {
            auto rows = page(after);
            for (const auto& p : rows) out.push_back(p.id);
            if (rows.size() < 20) break;
            after = std::make_pair(rows.back().nombre, rows.back().id);
        }
        return out;
    }
    std::unique_ptr<ProductRepository> engine_side;
};

TEST_P(SearchCopyTest, TheCopyFindsWhatTheEngineFindsForEveryKindOfTerm) {
    const std::vector<std::string> terms = {
        // common words and their starts
        "a", "h", "ha", "har", "harina", "CAFE", "café", "de", "polar", "la lucha", "kg", "1 l", "ml",
        // rare words, accents typed or not
        "ñame", "NAME", "champu", "CHAMPÚ", "atun", "higienico", "teresa", "nestle", "#17", "#600",
        // code prefixes, whole codes and code ends
        "7", "75", "759", "7590000", "7590000037", "0037", "22200",
        // nothing matches
        "zzz", "75900005", "xyz kg", "#6001", "'", "\"", "%", "_",
        // two words and more
        "harina de maíz", "queso blanco", "café molido nestlé", "santa teresa 1 kg", "de maiz p",
        // the same words in another order, short words among them, a code beside a name
        "maiz harina", "kg polar", "blanco queso #1", "1 kg de", "de ha", "759 cafe", "nestle zzz",
    };
    ASSERT_GE(terms.size(), 40u);
    for (const auto& term : terms) {
        SCOPED_TRACE("search \"" + term + "\"");
        auto expected = ids(engine_side->get_products(term));
        EXPECT_EQ(ids(db->get_products(term)), expected);
        EXPECT_EQ(ids(db->get_products(term, 2)), ids(engine_side->get_products(term, 2)));
        EXPECT_EQ(ids(db->get_products(term, std::nullopt, 25)), ids(engine_side->get_products(term, std::nullopt, 25)));
        auto mine = all_pages([&](const auto& after) { return db->get_sellable_page(term, std::nullopt, after, 20); });
        auto theirs = all_pages(
            [&](const auto& after) { return engine_side->get_sellable_page(term, std::nullopt, after, 20); });
        EXPECT_EQ(mine, theirs);
        auto in_cat = all_pages([&](const auto& after) { return db->get_sellable_page(term, 1, after, 20); });
        EXPECT_EQ(in_cat, all_pages([&](const auto& after) { return engine_side->get_sellable_page(term, 1, after, 20); }));
    }
    // The rows carry what the grid shows, as the engine reads them.
    auto mine = db->get_products("polar", std::nullopt, 5);
    auto theirs = engine_side->get_products("polar", std::nullopt, 5);
    ASSERT_EQ(mine.size(), theirs.size());
    for (size_t k = 0; k < mine.size(); ++k) {
        EXPECT_EQ(mine[k].codigo, theirs[k].codigo);
        EXPECT_EQ(mine[k].nombre, theirs[k].nombre);
        EXPECT_EQ(mine[k].stock, theirs[k].stock);
        EXPECT_EQ(mine[k].precio_venta, theirs[k].precio_venta);
        EXPECT_EQ(mine[k].categoria, theirs[k].categoria);
    }
}


// Whoever changes the catalogue (the program, another program's SQL, an import, a category
// removed), the next search sees it; a sale's stock update does not move the counter.
TEST_P(SearchCopyTest, EveryChangeOfTheCatalogueIsSeenByTheNextSearch) {
    auto version = [&] { return scalar("SELECT version FROM catalogo_version WHERE id = 1").as_int(); };
    auto names = [&](const std::string& term) {
        std::vector<std::string> out;
        for (const auto& p : db->get_products(term)) out.push_back(p.nombre);
        return out;
    };
    ASSERT_TRUE(names("plátano").empty());
    ASSERT_TRUE(db->add_product("PL-1", "Plátano verde", 1, 2, 5, "Kg").ok);
    EXPECT_EQ(names("platano"), std::vector<std::string>{"Plátano verde"});
    int64_t pid = scalar("SELECT producto_id FROM producto WHERE producto_codigo = 'PL-1'").as_int();

    // Another program renames it behind the program's back.
    exec("UPDATE producto SET producto_nombre = 'Plátano maduro' WHERE producto_id = %s", {pid});
    EXPECT_EQ(names("platano"), std::vector<std::string>{"Plátano maduro"});
    EXPECT_TRUE(names("verde").empty());

    // A new code, found by its start.
    exec("UPDATE producto SET producto_codigo = 'QQ-77' WHERE producto_id = %s", {pid});
    EXPECT_EQ(names("qq-7"), std::vector<std::string>{"Plátano maduro"});

    // Its category, added and then removed with the category.
    exec("INSERT INTO categoria (categoria_nombre) VALUES ('Frutas')");
    int64_t frutas = scalar("SELECT MAX(categoria_id) FROM categoria").as_int();
    exec("UPDATE producto SET categoria_id = %s WHERE producto_id = %s", {frutas, pid});
    EXPECT_EQ(db->get_products("platano", frutas).size(), 1u);
    ASSERT_TRUE(db->delete_category(frutas).ok);
    EXPECT_TRUE(db->get_products("platano", frutas).empty());
    EXPECT_EQ(names("platano").size(), 1u);

    // Stock moves leave the counter alone: the copy is not read again for a sale.
    int64_t before = version();
    exec("UPDATE producto SET producto_stock_total = 42 WHERE producto_id = %s", {pid});
    exec("UPDATE producto SET producto_precio_venta_1 = 9.5 WHERE producto_id = %s", {pid});
    EXPECT_EQ(version(), before);
    auto found = db->get_products("platano");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].stock, 42);  // read from the store, never from the copy
    EXPECT_EQ(found[0].precio_venta, 9.5);
    EXPECT_EQ(db->get_sellable_page("platano", std::nullopt, std::nullopt, 10).size(), 1u);
    exec("UPDATE producto SET producto_stock_total = 0 WHERE producto_id = %s", {pid});
    EXPECT_TRUE(db->get_sellable_page("platano", std::nullopt, std::nullopt, 10).empty());

    // Re-importing rows exactly as stored changes nothing the search keeps.
    std::vector<CatalogueRow> same;
    for (const auto& p : db->get_products("polar")) {
        CatalogueRow r;
        r.code = p.codigo;
        r.name = p.nombre;
        r.purchase_price = p.precio_compra;
        r.selling_price = p.precio_venta;
        r.stock = p.stock;
        if (p.categoria) r.category = *p.categoria;
        r.unit = p.unidad;
        if (!r.code.empty()) same.push_back(r);
    }
    ASSERT_FALSE(same.empty());
    before = version();
    ASSERT_TRUE(db->import_products(same).ok);
    EXPECT_EQ(version(), before);

    // Deleted: gone from the next search.
    ASSERT_TRUE(db->delete_product(pid).ok);
    EXPECT_TRUE(names("platano").empty());
}

// A catalogue imported again as it stands writes no product row (so no index, trigger or
// counter is touched); a row that differs is written, and only that one.
TEST_P(SearchCopyTest, ReImportingUnchangedRowsWritesNothing) {
    exec("CREATE TABLE escrituras (producto_id INT)");
    if (is_mysql())
        exec("CREATE TRIGGER cuenta_escrituras AFTER UPDATE ON producto FOR EACH ROW "
             "INSERT INTO escrituras (producto_id) VALUES (NEW.producto_id)");
    else
        exec("CREATE TRIGGER cuenta_escrituras AFTER UPDATE ON producto BEGIN "
             "INSERT INTO escrituras (producto_id) VALUES (new.producto_id); END");
    ASSERT_TRUE(db->import_products({[] {
                      CatalogueRow r;
                      r.code = "IMP-1";
                      r.name = "Harina importada";
                      r.purchase_price = 1.2;
                      r.selling_price = 1.9;
                      r.stock = 3;
                      r.unit = "Unidad";
                      r.category = "Víveres";
                      return r;
                  }()})
                    .ok);
    std::vector<CatalogueRow> rows;
    for (const auto& p : db->get_products()) {
        if (p.codigo.empty()) continue;
        CatalogueRow r;
        r.code = p.codigo;
        r.name = p.nombre;
        r.purchase_price = p.precio_compra;
        r.selling_price = p.precio_venta;
        r.stock = p.stock;
        r.unit = p.unidad;
        if (p.categoria) r.category = *p.categoria;
        rows.push_back(r);
    }
    ASSERT_GT(rows.size(), 500u);
    auto outcome = db->import_products(rows);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(outcome.updated, static_cast<int64_t>(rows.size()));
    EXPECT_EQ(count("escrituras"), 0);
    rows[7].stock += 1;
    rows[9].name += " nuevo";
    outcome = db->import_products(rows);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(count("escrituras"), 2);
    EXPECT_EQ(db->get_product_by_code(rows[9].code)->nombre, rows[9].name);
    EXPECT_EQ(db->get_product_by_code(rows[7].code)->stock, rows[7].stock);
}

// A store of the previous version (no counter, no triggers) gets both on its first start, and
// its searches then follow its changes.
TEST_P(SearchCopyTest, AnOlderStoreGetsTheCounterAndItsSearchesFollowChanges) {
    engine_side.reset();
    for (const char* t : CATALOGUE_VERSION_TRIGGERS) exec(std::string("DROP TRIGGER ") + t);
    exec("DROP TABLE catalogo_version");
    if (is_mysql()) exec("UPDATE vendara_schema_version SET version = 7 WHERE id = 1");
    else exec("PRAGMA user_version = 7");
    db.reset();
    db = make_facade(config, data_dir->path());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM catalogo_version WHERE id = 1").as_int(), 1);
    {
        auto conn = db->get_connection();
        EXPECT_TRUE(catalogue_version_kept(conn));
    }
    auto before = db->get_products("polar");
    ASSERT_FALSE(before.empty());
    exec("UPDATE producto SET producto_nombre = 'Kiwi dorado' WHERE producto_id = %s", {before[0].id});
    auto after = db->get_products("polar");
    EXPECT_EQ(after.size(), before.size() - 1);
    ASSERT_EQ(db->get_products("kiwi").size(), 1u);
    EXPECT_EQ(db->get_products("kiwi")[0].id, before[0].id);
}

// A page that ends on a product deleted meanwhile still goes on from where it stood.
TEST_P(SearchCopyTest, APageBehindADeletedProductGoesOn) {
    auto first = db->get_sellable_page("polar", std::nullopt, std::nullopt, 10);
    ASSERT_EQ(first.size(), 10u);
    ASSERT_TRUE(db->delete_product(first.back().id).ok);
    auto next = db->get_sellable_page("polar", std::nullopt, std::make_pair(first.back().nombre, first.back().id), 10);
    auto expected = engine_side->get_sellable_page("polar", std::nullopt,
                                                   std::make_pair(first.back().nombre, first.back().id), 10);
    EXPECT_EQ(ids(next), ids(expected));
    EXPECT_EQ(next.size(), 10u);
}

VENDARA_ENGINES(SearchCopyTest);

}  // namespace
}  // namespace vendara::test
