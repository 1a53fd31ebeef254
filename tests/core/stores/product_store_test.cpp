/*
 * Exercises products, categories, catalogue import and inventory figures against a real database,
 * reached through the db object that the StoreTest fixture supplies. Rows are prepared either with
 * the store's own calls or with raw SQL through exec, and are read back both ways, so what a
 * method reports can be compared with what the tables hold. Exact row counts assume that a test
 * starts with empty product and category tables. Branches on is_mysql() cover the points where the
 * engines differ, such as collation, text length and trigger syntax.
 */
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace vendara::test {
namespace {

// TEST_P names its suite after a fixture class, so this empty subclass gives the product tests a
// suite of their own to instantiate at the end.
class ProductStoreTest : public StoreTest {};

// Keeps the order of the rows, so one comparison checks both which products came back and how they
// were sorted.
std::vector<std::string> names(const std::vector<Product>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.nombre);
    return out;
}

TEST_P(ProductStoreTest, ListsFiltersAndOrdersProducts) {
    // exec hands back the key of the inserted row, which the products and the category filter
    // below use.
    int64_t bebidas = exec("INSERT INTO categoria (categoria_nombre) VALUES ('Bebidas')");
    int64_t viveres = exec("INSERT INTO categoria (categoria_nombre) VALUES ('Viveres')");
    ASSERT_TRUE(db->add_product("770", "Refresco", 0.5, 1, 10, "Unidad", bebidas).ok);
    ASSERT_TRUE(db->add_product("A1", "Arroz", 0.8, 1.2, 20, "Kilogramo", viveres).ok);
    ASSERT_TRUE(db->add_product("B2", "Pan 7 granos", 0.3, 0.6, 5, "Unidad", std::nullopt).ok);
    ASSERT_TRUE(db->add_product("C3", "Cafe", 2, 3, 1, "Unidad", 999).ok);  // category that does not exist

    // The products went in as Refresco, Arroz, Pan 7 granos, Cafe; the expected list is sorted by
    // name, so insertion order would fail here.
    std::vector<Product> all = db->get_products();
    EXPECT_EQ(names(all), (std::vector<std::string>{"Arroz", "Cafe", "Pan 7 granos", "Refresco"}));
    // Every column of the row reaches its field.
    Product arroz{scalar("SELECT producto_id FROM producto WHERE producto_codigo = 'A1'").as_int(),
                  "A1", "Arroz", 0.8, 1.2, 0, 20, "Kilogramo", std::string("Viveres")};
    EXPECT_EQ(all[0], arroz);
    EXPECT_EQ(all[0].categoria.value_or(""), "Viveres");
    // Cafe carries key 999 with no category behind it and Pan 7 granos carries none. Both must
    // still be listed, with an empty category, so the lookup of the category name may not drop
    // rows that find no match.
    EXPECT_FALSE(all[1].categoria.has_value());
    EXPECT_FALSE(all[2].categoria.has_value());

    // "7" is in one code and one name.
    EXPECT_EQ(names(db->get_products("7")), (std::vector<std::string>{"Pan 7 granos", "Refresco"}));
    EXPECT_EQ(names(db->get_products("", bebidas)), (std::vector<std::string>{"Refresco"}));
    // A category of 0 means no filter, just like nullopt, so the four products come back.
    EXPECT_EQ(db->get_products("", 0).size(), 4u);
    // Text and category narrow the result together: "a" also matches Cafe and Pan 7 granos, but
    // neither belongs to this category.
    EXPECT_EQ(names(db->get_products("a", viveres)), (std::vector<std::string>{"Arroz"}));
    // The third argument caps the number of rows after sorting, so the two kept are the first by
    // name and not the first inserted.
    EXPECT_EQ(names(db->get_products("", std::nullopt, 2)), (std::vector<std::string>{"Arroz", "Cafe"}));
    // A search text is data, never SQL.
    EXPECT_TRUE(db->get_products("' OR 1=1 --").empty());
}

// A scanned code must match whole: 7701 is also the start of 77012, and 770 is the start of both,
// yet the first finds one product and the second finds none.
TEST_P(ProductStoreTest, BarcodeFindsOnlyTheExactCodeThroughItsIndex) {
    ASSERT_TRUE(db->add_product("7701", "Refresco", 0.5, 1, 10, "Unidad").ok);
    ASSERT_TRUE(db->add_product("77012", "Refresco grande", 0.8, 1.5, 4, "Unidad").ok);
    ASSERT_TRUE(db->add_product("abc", "Galleta", 0.2, 0.4, 9, "Unidad").ok);
    auto hit = db->get_product_by_code("7701");
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->nombre, "Refresco");
    // The text search also matches "Refresco grande", but the shorter name sorts first, so index 0
    // is the same product and the two read paths must fill its fields alike.
    EXPECT_EQ(*hit, db->get_products("Refresco")[0]);
    EXPECT_FALSE(db->get_product_by_code("770").has_value());
    EXPECT_FALSE(db->get_product_by_code("ABC").has_value());  // no case folding, even on MySQL
    EXPECT_FALSE(db->get_product_by_code("").has_value());
    // EXPLAIN QUERY PLAN and the index name are particular to SQLite. The query is written out
    // here, so the check is about the schema: the unique code must give an index that serves an
    // equality search instead of a table scan.
    if (!is_mysql()) {
        std::string plan;
        for (const Row& r : db->get_raw_data("EXPLAIN QUERY PLAN SELECT producto_id FROM producto p WHERE "
                                             "p.producto_codigo = '7701'"))
            plan += r["detail"].as_text() + "\n";
        EXPECT_NE(plan.find("INDEX sqlite_autoindex_producto_1 (producto_codigo=?)"), std::string::npos) << plan;
    }
}

// Prices and margin are kept to 2 decimals and stock to 3. The value 1.005 is stored in binary
// slightly below itself, so rounding the raw double would give 1.00; the expected 1.01 requires
// rounding the number as it reads in decimal.
TEST_P(ProductStoreTest, WritesRoundPricesAndStockAndRefuseDuplicates) {
    ASSERT_TRUE(db->add_product("X1", "Queso", 1.005, 2.005, 1.23456, "Kilogramo", std::nullopt, 12.345).ok);
    Product p = db->get_products("Queso").at(0);
    EXPECT_DOUBLE_EQ(p.precio_compra, 1.01);
    EXPECT_DOUBLE_EQ(p.precio_venta, 2.01);
    EXPECT_DOUBLE_EQ(p.stock, 1.235);
    EXPECT_DOUBLE_EQ(p.margen, 12.35);
    EXPECT_EQ(p.unidad, "Kilogramo");

    // A repeated code comes back as a failed Result with a message, not as an exception, and the
    // first row stays the only one.
    Result dup = db->add_product("X1", "Otro queso", 1, 2, 3, "Unidad");
    EXPECT_FALSE(dup.ok);
    EXPECT_FALSE(dup.message.empty());
    EXPECT_EQ(count("producto"), 1);
    // NaN would slip through ordinary comparisons, since each of them is false for it, so the
    // write has to refuse it explicitly.
    EXPECT_FALSE(db->add_product("X2", "Malo", std::nan(""), 2, 3, "Unidad").ok);

    int64_t id = p.id;
    // An update rounds just as an insert does: 2.499 becomes 2.50 and 7.0005 becomes 7.001.
    ASSERT_TRUE(db->update_product(id, "X9", "Queso llanero", 1.5, 2.499, 7.0005, "Unidad", std::nullopt, 5).ok);
    Product q = db->get_products("llanero").at(0);
    EXPECT_EQ(q.codigo, "X9");
    EXPECT_DOUBLE_EQ(q.precio_venta, 2.5);
    EXPECT_DOUBLE_EQ(q.stock, 7.001);

    ASSERT_TRUE(db->update_product_stock_only(id, 4.12345).ok);
    EXPECT_DOUBLE_EQ(db->get_stock(id), 4.12345);  // written as given
    Result price = db->update_selling_price(id, 3.333);
    EXPECT_EQ(price.message, "Precio actualizado correctamente");
    // Like the stock-only write above, the price-only write stores its argument unrounded, so
    // 3.333 keeps its third decimal.
    EXPECT_DOUBLE_EQ(db->get_products("llanero").at(0).precio_venta, 3.333);

    // An unknown product reads as a stock of 0 and not as an error, so callers cannot tell it from
    // a product that has run out.
    EXPECT_DOUBLE_EQ(db->get_stock(id + 100), 0.0);
    EXPECT_TRUE(db->delete_product(id).ok);
    EXPECT_EQ(count("producto"), 0);
}

TEST_P(ProductStoreTest, DeletingACategoryLeavesItsProductsWithoutOne) {
    ASSERT_EQ(db->add_category("Limpieza", "Pasillo 3").message, "Categoría creada con éxito");
    ASSERT_TRUE(db->add_category("Bebidas", "Nevera").ok);
    std::vector<Category> cats = db->get_categories();
    ASSERT_EQ(cats.size(), 2u);
    // Categories come back in the order they were added; by name, Bebidas would be first. The keys
    // taken from cats[0] and cats[1] below depend on this.
    EXPECT_EQ(cats[0].nombre, "Limpieza");
    EXPECT_EQ(cats[0].ubicacion, "Pasillo 3");
    EXPECT_EQ(cats[1].nombre, "Bebidas");
    EXPECT_EQ(cats[1].ubicacion, "Nevera");
    EXPECT_EQ(db->get_categories("nevera").size(), 1u);  // by location
    EXPECT_EQ(db->get_categories("Limp").size(), 1u);    // by name

    int64_t cid = cats[0].id;
    int64_t bebidas = cats[1].id;
    EXPECT_EQ(db->update_category(cid, "Aseo", "Pasillo 4").message, "Categoría actualizada con éxito");
    EXPECT_EQ(db->get_categories("Aseo").at(0).ubicacion, "Pasillo 4");

    ASSERT_TRUE(db->add_product("J1", "Jabon", 1, 2, 3, "Unidad", cid).ok);
    ASSERT_TRUE(db->add_product("R1", "Refresco", 1, 2, 3, "Unidad", bebidas).ok);
    // The last category goes, so SQLite would hand its key to the next one: the products must
    // not turn up there.
    EXPECT_EQ(db->delete_category(bebidas).message, "Categoría eliminada");
    EXPECT_FALSE(db->get_products("Refresco").at(0).categoria.has_value());
    // Looks at the stored key itself: a missing name alone could also mean a key left pointing at
    // a deleted category.
    EXPECT_TRUE(scalar("SELECT categoria_id FROM producto WHERE producto_codigo = 'R1'").is_null());
    ASSERT_TRUE(db->add_category("Nueva", "").ok);
    EXPECT_FALSE(db->get_products("Refresco").at(0).categoria.has_value());
    // This product was added after the rename and refers to the category by key, so it shows the
    // new name and is untouched by the other category's deletion.
    EXPECT_EQ(db->get_products("Jabon").at(0).categoria.value_or(""), "Aseo");
}

TEST_P(ProductStoreTest, AProductOtherRowsPointAtIsNotDeleted) {
    // One kind of reference to a product, with the words the refusal must use for it. Just the
    // product key matters: sale V-1, recipe 99 and order 1 are not created by this test.
    struct Case {
        const char* sql;  // makes a row that points at product %s
        const char* named;
    };
    const Case cases[] = {
        {"INSERT INTO venta_detalle (venta_codigo, producto_id, venta_detalle_cantidad) VALUES ('V-1', %s, 1)",
         "ventas registradas"},
        {"INSERT INTO receta (producto_id, receta_nombre) VALUES (%s, 'Pan')", "una receta"},
        {"INSERT INTO receta_detalle (receta_id, insumo_id, cantidad) VALUES (99, %s, 1)",
         "los ingredientes de una receta"},
        {"INSERT INTO licoreria_deposito (venta_codigo, cliente_id, producto_id, cantidad_total) VALUES ('V-2', 1, %s, 3)",
         "depósitos de clientes"},
        {"INSERT INTO restaurante_orden_detalle (orden_id, producto_id, cantidad) VALUES (1, %s, 1)",
         "órdenes del restaurante"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        // The name contains the case's text, which gives each pass its own product and lets the
        // message check prove that the right product is named.
        int64_t pid = product("Usado " + std::string(c.named), 4);
        exec(c.sql, {pid});
        Result r = db->delete_product(pid);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "No se puede eliminar «Usado " + std::string(c.named) + "»: aparece en " + c.named +
                                 ". Si ya no lo vende, deje su stock en 0.");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM producto WHERE producto_id = %s", {pid}).as_int(), 1);
    }
    // With two kinds of reference the message lists both, joined by "y", instead of stopping at
    // the first one found.
    int64_t both = product("Doble", 1);
    exec("INSERT INTO venta_detalle (venta_codigo, producto_id) VALUES ('V-3', %s)", {both});
    exec("INSERT INTO receta (producto_id) VALUES (%s)", {both});
    EXPECT_EQ(db->delete_product(both).message,
              "No se puede eliminar «Doble»: aparece en ventas registradas y una receta. Si ya no lo vende, deje su "
              "stock en 0.");
    int64_t free_one = product("Libre", 1);
    EXPECT_EQ(db->delete_product(free_one).message, "Ok");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM producto WHERE producto_id = %s", {free_one}).as_int(), 0);
}

TEST_P(ProductStoreTest, ImportAddsUpdatesAndCreatesCategoriesInOneTransaction) {
    ASSERT_TRUE(db->add_category("Víveres", "Pasillo 1").ok);
    int64_t viveres = scalar("SELECT categoria_id FROM categoria").as_int();
    ASSERT_TRUE(db->add_product("A1", "Harina vieja", 1, 1.43, 5, "Paquete", viveres, 30).ok);
    ASSERT_TRUE(db->add_product("A2", "Arroz", 1, 2, 5, "Paquete", viveres, 12.5).ok);
    // The leading number is the row's place in the imported sheet, quoted later in errors as "Fila
    // 3". An absent unit or category leaves the stored value alone, while an empty category text
    // means the product has none.
    std::vector<CatalogueRow> rows = {
        {2, "A1", "Harina PAN", 1.004, 1.355, 10.0004, "Unidad", "víveres"},      // update, letter case aside
        {3, "A2", "Arroz Primor", 1, 2, 7, std::nullopt, std::nullopt},           // keeps unit, category, margin
        {4, "B1", "Queso llanero", 4, 5, 2.5, "Kilogramo", "Charcutería"},        // new, new category
        {5, "B2", "Jamón", 6, 8, 1, "Kilogramo", "charcutería"},                  // the category just created
        {6, "B3", "Sin categoría", 0, 1, 0, "Unidad", ""},
    };
    std::vector<std::pair<size_t, size_t>> seen;
    ImportOutcome out = db->import_products(rows, [&](size_t d, size_t t) { seen.push_back({d, t}); });
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.message,
              "Se importaron 5 productos: 3 nuevos y 2 actualizados. Categorías creadas: 1.");
    // Just the last progress call is pinned, at 5 of 5, so the import is free to choose how often
    // it reports on the way.
    EXPECT_EQ(seen.back(), (std::pair<size_t, size_t>{5, 5}));

    Product a1 = *db->get_product_by_code("A1");
    EXPECT_EQ(a1.nombre, "Harina PAN");
    EXPECT_DOUBLE_EQ(a1.precio_compra, 1.0);
    EXPECT_DOUBLE_EQ(a1.precio_venta, 1.36);
    EXPECT_DOUBLE_EQ(a1.stock, 10.0);
    // The stored margin of 30 no longer fits the new prices, so it is worked out again over the
    // selling price: (1.36 - 1.00) / 1.36 = 26.47 %.
    EXPECT_DOUBLE_EQ(a1.margen, 26.47);  // new price, its own margin
    EXPECT_EQ(a1.unidad, "Unidad");
    EXPECT_EQ(a1.categoria.value_or(""), "Víveres");
    Product a2 = *db->get_product_by_code("A2");
    EXPECT_EQ(a2.unidad, "Paquete");
    EXPECT_EQ(a2.categoria.value_or(""), "Víveres");
    // Worked out from prices 1 and 2 the margin would be 50, so 12.5 shows that unchanged prices
    // leave a typed margin alone.
    EXPECT_DOUBLE_EQ(a2.margen, 12.5);  // same prices, typed margin kept
    EXPECT_EQ(db->get_product_by_code("B1")->categoria.value_or(""), "Charcutería");
    EXPECT_EQ(db->get_product_by_code("B2")->categoria.value_or(""), "Charcutería");
    EXPECT_FALSE(db->get_product_by_code("B3")->categoria.has_value());
    // Víveres was there and Charcutería was made once: the lower-case spellings in rows 2 and 5
    // found the existing categories instead of adding two more.
    EXPECT_EQ(count("categoria"), 2);
    EXPECT_EQ(count("producto"), 5);

    // The same code twice in one import: the second row updates what the first added. A code that
    // the engine's collation takes for a stored one (MariaDB: letter case) updates that product.
    ImportOutcome twice = db->import_products({{2, "D1", "Primero", 1, 2, 3, "Unidad", ""},
                                               {3, "D1", "Segundo", 1, 2, 4, "Unidad", ""},
                                               {4, "b1", "Queso en minúscula", 4, 5, 2.5, std::nullopt, std::nullopt}});
    ASSERT_TRUE(twice.ok) << twice.message;
    EXPECT_EQ(db->get_product_by_code("D1")->nombre, "Segundo");
    // MariaDB takes b1 for the stored B1 and updates that product, its code included, so the old
    // spelling is no longer found. SQLite tells the two apart and adds a product, which moves one
    // row from updated to new.
    if (is_mysql()) {
        EXPECT_EQ(twice.message, "Se importaron 3 productos: 1 nuevos y 2 actualizados.");
        EXPECT_TRUE(db->get_product_by_code("b1"));
        EXPECT_FALSE(db->get_product_by_code("B1"));
    } else {
        EXPECT_EQ(twice.message, "Se importaron 3 productos: 2 nuevos y 1 actualizados.");
        EXPECT_TRUE(db->get_product_by_code("B1"));
    }
    // Brings both engines back to the same 5 products for the rollback check: SQLite also has to
    // lose b1, which is a separate row there, while on MariaDB it is the original product.
    exec(is_mysql() ? "DELETE FROM producto WHERE producto_codigo = 'D1'"
                    : "DELETE FROM producto WHERE producto_codigo IN ('D1', 'b1')");

    // A row the engine refuses undoes everything before it.
    std::vector<CatalogueRow> bad = {
        {2, "C1", "Nuevo", 1, 2, 3, "Unidad", "Otra categoría"},
        {3, "C2", std::string(300, 'x'), 1, 2, 3, "Unidad", ""},
    };
    if (is_mysql()) {
        ImportOutcome refused = db->import_products(bad);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.message.rfind("Fila 3: ", 0), 0u) << refused.message;
    } else {
        // SQLite keeps long texts: make the row fail on the unique code instead.
        exec("CREATE TRIGGER refuse_c2 BEFORE INSERT ON producto WHEN NEW.producto_codigo = 'C2' "
             "BEGIN SELECT RAISE(ABORT, 'rechazado'); END");
        // The trigger refuses the same row 3 that the overlong name fails on in the other engine,
        // so both branches test a failure after row 2 has already added a product and a category.
        ImportOutcome refused = db->import_products(bad);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.message, "Fila 3: rechazado");
    }
    EXPECT_EQ(count("producto"), 5);
    // Row 2 had created "Otra categoría" before the failure, so a count of 2 shows that new
    // categories are undone along with the products.
    EXPECT_EQ(count("categoria"), 2);
    EXPECT_FALSE(db->get_product_by_code("C1"));
}

// Reads and writes fail differently: the reads here throw DbError, so an error is not mistaken for
// an empty result, while the writes turn it into a Result with ok false.
TEST_P(ProductStoreTest, AReadThatFailsReachesTheCaller) {
    exec("DROP TABLE producto");
    EXPECT_THROW(db->get_products(), DbError);
    EXPECT_THROW(db->get_stock(1), DbError);
    EXPECT_FALSE(db->add_product("Z", "Z", 1, 1, 1, "Unidad").ok);
    EXPECT_FALSE(db->delete_product(1).ok);
}

TEST_P(ProductStoreTest, InventoryFigures) {
    // SUM over no rows is NULL in SQL, so an empty table must be turned into zeros.
    InventoryKpis empty = db->get_inventory_kpis();
    EXPECT_EQ(empty.total_items, 0);
    EXPECT_EQ(empty.inventory_value, 0);
    EXPECT_EQ(empty.low_stock_count, 0);

    product("Casi", 4.999, 1, 2.0);
    product("Justo", 5, 1, 1.5);
    exec("INSERT INTO producto (producto_codigo, producto_nombre, producto_precio_compra, producto_stock_total) "
         "VALUES ('S', 'Sin costo', NULL, 100)");
    InventoryKpis k = db->get_inventory_kpis();
    EXPECT_EQ(k.total_items, 3);
    // The product without a cost has 100 in stock and adds nothing to the value; its NULL must not
    // turn the whole sum into NULL either.
    EXPECT_DOUBLE_EQ(k.inventory_value, 17.5);  // 4.999 x 2 + 5 x 1.5 = 17.498 -> 17.50
    // Low stock is at or below the minimum: the default 5 for products without their own.
    EXPECT_EQ(k.low_stock_count, 2);
    // The figure is a count; the same two are the list the figure opens.
    EXPECT_TRUE(k.low_stock_items.empty());
    auto low = db->get_low_stock_list();
    ASSERT_EQ(low.size(), 2u);
    EXPECT_EQ(low[0].nombre, "Casi");
    EXPECT_EQ(low[1].nombre, "Justo");
    // A product's own minimum counts instead of the default, in the figure as in the list.
    ASSERT_TRUE(db->set_stock_minimo(low[0].id, 1).ok);
    // With a minimum of 1, Casi at 4.999 is no longer low; Justo, at exactly the default 5, still
    // is.
    EXPECT_EQ(db->get_inventory_kpis().low_stock_count, 1);
    EXPECT_EQ(db->get_low_stock_list().size(), 1u);

    exec("DROP TABLE producto");
    // Unlike the product list, the figures answer a failed read with zeros and no exception.
    InventoryKpis failed = db->get_inventory_kpis();
    EXPECT_EQ(failed.total_items, 0);
    EXPECT_TRUE(failed.low_stock_items.empty());
}

TEST_P(ProductStoreTest, StockAdjustments) {
    // quantity is a signed change and after is the stock expected whether the change was accepted
    // or not, so a refused case repeats its start.
    struct Case {
        double start, quantity;
        bool ok;
        double after;
    } cases[] = {
        {3, -3, true, 0},       {3, -3.001, false, 3}, {3, 2.5, true, 5.5},
        {0.3, -0.1, true, 0.2}, {0.2, -0.2, true, 0},  {10, 0, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.quantity));
        // The running product count gives each case a different name: P0, P1 and so on.
        int64_t pid = product("P" + std::to_string(count("producto")), c.start);
        Result r = db->adjust_stock(pid, c.quantity);
        EXPECT_EQ(r.ok, c.ok) << r.message;
        EXPECT_EQ(r.message, c.ok ? "Stock actualizado correctamente"
                                  : "Error: El ajuste resultaría en un stock negativo.");
        EXPECT_DOUBLE_EQ(stock_of(pid), c.after);
    }
    EXPECT_EQ(db->adjust_stock(9999, 5).message, "Producto no encontrado");
    // For an unknown product a negative change meets the negative-stock refusal before the
    // not-found one, so the message depends on the sign.
    EXPECT_EQ(db->adjust_stock(9999, -5).message, "Error: El ajuste resultaría en un stock negativo.");
    // The limit is inclusive: 2 can be taken from a stock of 2, but 2.001 cannot.
    EXPECT_TRUE(db->validate_stock_availability(product("V", 2), 2));
    EXPECT_FALSE(db->validate_stock_availability(product("W", 2), 2.001));
}

// TEST_P only defines patterns; without an instantiation for the engines the suite would have no
// cases to run.
VENDARA_ENGINES(ProductStoreTest);

}  // namespace
}  // namespace vendara::test
