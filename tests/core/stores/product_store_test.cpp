#include <gtest/gtest.h>

#include "store_fixture.h"

namespace vendara::test {
namespace {

class ProductStoreTest : public StoreTest {};

std::vector<std::string> names(const Rows& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r["producto_nombre"].as_text());
    return out;
}

TEST_P(ProductStoreTest, ListsFiltersAndOrdersProducts) {
    int64_t bebidas = exec("INSERT INTO categoria (categoria_nombre) VALUES ('Bebidas')");
    int64_t viveres = exec("INSERT INTO categoria (categoria_nombre) VALUES ('Viveres')");
    ASSERT_TRUE(db->add_product("770", "Refresco", 0.5, 1, 10, "Unidad", bebidas).ok);
    ASSERT_TRUE(db->add_product("A1", "Arroz", 0.8, 1.2, 20, "Kilogramo", viveres).ok);
    ASSERT_TRUE(db->add_product("B2", "Pan 7 granos", 0.3, 0.6, 5, "Unidad", std::nullopt).ok);
    ASSERT_TRUE(db->add_product("C3", "Cafe", 2, 3, 1, "Unidad", 999).ok);  // category that does not exist

    Rows all = db->get_products();
    EXPECT_EQ(names(all), (std::vector<std::string>{"Arroz", "Cafe", "Pan 7 granos", "Refresco"}));
    EXPECT_EQ(all[0].columns(),
              (std::vector<std::string>{"producto_id", "producto_codigo", "producto_nombre", "producto_precio_compra",
                                        "producto_precio_venta_1", "producto_margen_utilidad",
                                        "producto_stock_total", "producto_tipo_unidad", "categoria_nombre"}));
    EXPECT_EQ(all[0]["categoria_nombre"].as_text(), "Viveres");
    EXPECT_TRUE(all[1]["categoria_nombre"].is_null());
    EXPECT_TRUE(all[2]["categoria_nombre"].is_null());

    // "7" is in one code and one name.
    EXPECT_EQ(names(db->get_products("7")), (std::vector<std::string>{"Pan 7 granos", "Refresco"}));
    EXPECT_EQ(names(db->get_products("", bebidas)), (std::vector<std::string>{"Refresco"}));
    EXPECT_EQ(db->get_products("", 0).size(), 4u);
    EXPECT_EQ(names(db->get_products("a", viveres)), (std::vector<std::string>{"Arroz"}));
    EXPECT_EQ(names(db->get_products("", std::nullopt, 2)), (std::vector<std::string>{"Arroz", "Cafe"}));
    // A search text is data, never SQL.
    EXPECT_TRUE(db->get_products("' OR 1=1 --").empty());
}

TEST_P(ProductStoreTest, BarcodeFindsOnlyTheExactCodeThroughItsIndex) {
    ASSERT_TRUE(db->add_product("7701", "Refresco", 0.5, 1, 10, "Unidad").ok);
    ASSERT_TRUE(db->add_product("77012", "Refresco grande", 0.8, 1.5, 4, "Unidad").ok);
    ASSERT_TRUE(db->add_product("abc", "Galleta", 0.2, 0.4, 9, "Unidad").ok);
    auto hit = db->get_product_by_code("7701");
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ((*hit)["producto_nombre"].as_text(), "Refresco");
    EXPECT_EQ(hit->columns(), db->get_products()[0].columns());
    EXPECT_FALSE(db->get_product_by_code("770").has_value());
    EXPECT_FALSE(db->get_product_by_code("ABC").has_value());  // no case folding, even on MySQL
    EXPECT_FALSE(db->get_product_by_code("").has_value());
    if (!is_mysql()) {
        std::string plan;
        for (const Row& r : db->get_raw_data("EXPLAIN QUERY PLAN SELECT producto_id FROM producto p WHERE "
                                             "p.producto_codigo = '7701'"))
            plan += r["detail"].as_text() + "\n";
        EXPECT_NE(plan.find("INDEX sqlite_autoindex_producto_1 (producto_codigo=?)"), std::string::npos) << plan;
    }
}

TEST_P(ProductStoreTest, WritesRoundPricesAndStockAndRefuseDuplicates) {
    ASSERT_TRUE(db->add_product("X1", "Queso", 1.005, 2.005, 1.23456, "Kilogramo", std::nullopt, 12.345).ok);
    Row p = db->get_products("Queso").at(0);
    EXPECT_DOUBLE_EQ(p["producto_precio_compra"].as_double(), 1.01);
    EXPECT_DOUBLE_EQ(p["producto_precio_venta_1"].as_double(), 2.01);
    EXPECT_DOUBLE_EQ(p["producto_stock_total"].as_double(), 1.235);
    EXPECT_DOUBLE_EQ(p["producto_margen_utilidad"].as_double(), 12.35);
    EXPECT_EQ(p["producto_tipo_unidad"].as_text(), "Kilogramo");

    Result dup = db->add_product("X1", "Otro queso", 1, 2, 3, "Unidad");
    EXPECT_FALSE(dup.ok);
    EXPECT_FALSE(dup.message.empty());
    EXPECT_EQ(count("producto"), 1);
    EXPECT_FALSE(db->add_product("X2", "Malo", std::nan(""), 2, 3, "Unidad").ok);

    int64_t id = p["producto_id"].as_int();
    ASSERT_TRUE(db->update_product(id, "X9", "Queso llanero", 1.5, 2.499, 7.0005, "Unidad", std::nullopt, 5).ok);
    Row q = db->get_products("llanero").at(0);
    EXPECT_EQ(q["producto_codigo"].as_text(), "X9");
    EXPECT_DOUBLE_EQ(q["producto_precio_venta_1"].as_double(), 2.5);
    EXPECT_DOUBLE_EQ(q["producto_stock_total"].as_double(), 7.001);

    ASSERT_TRUE(db->update_product_stock_only(id, 4.12345).ok);
    EXPECT_DOUBLE_EQ(db->products->get_stock(id), 4.12345);  // written as given
    Result price = db->update_selling_price(id, 3.333);
    EXPECT_EQ(price.message, "Precio actualizado correctamente");
    EXPECT_DOUBLE_EQ(db->get_products("llanero").at(0)["producto_precio_venta_1"].as_double(), 3.333);

    EXPECT_DOUBLE_EQ(db->products->get_stock(id + 100), 0.0);
    EXPECT_TRUE(db->delete_product(id).ok);
    EXPECT_EQ(count("producto"), 0);
}

TEST_P(ProductStoreTest, CategoriesKeepTheirProductsWhenDeleted) {
    ASSERT_EQ(db->add_category("Limpieza", "Pasillo 3").message, "Categoría creada con éxito");
    ASSERT_TRUE(db->add_category("Bebidas", "Nevera").ok);
    Rows cats = db->get_categories();
    ASSERT_EQ(cats.size(), 2u);
    EXPECT_EQ(cats[0].columns(), (std::vector<std::string>{"categoria_id", "categoria_nombre", "categoria_ubicacion"}));
    EXPECT_EQ(db->get_categories("nevera").size(), 1u);  // by location
    EXPECT_EQ(db->get_categories("Limp").size(), 1u);    // by name

    int64_t cid = cats[0]["categoria_id"].as_int();
    EXPECT_EQ(db->update_category(cid, "Aseo", "Pasillo 4").message, "Categoría actualizada con éxito");
    EXPECT_EQ(db->get_categories("Aseo").at(0)["categoria_ubicacion"].as_text(), "Pasillo 4");

    ASSERT_TRUE(db->add_product("J1", "Jabon", 1, 2, 3, "Unidad", cid).ok);
    EXPECT_EQ(db->delete_category(cid).message, "Categoría eliminada");
    Row p = db->get_products("Jabon").at(0);
    EXPECT_TRUE(p["categoria_nombre"].is_null());
    EXPECT_EQ(scalar("SELECT categoria_id FROM producto").as_int(), cid);
}

TEST_P(ProductStoreTest, AReadThatFailsReachesTheCaller) {
    exec("DROP TABLE producto");
    EXPECT_THROW(db->get_products(), DbError);
    EXPECT_THROW(db->products->get_stock(1), DbError);
    EXPECT_FALSE(db->add_product("Z", "Z", 1, 1, 1, "Unidad").ok);
    EXPECT_FALSE(db->delete_product(1).ok);
}

TEST_P(ProductStoreTest, InventoryFigures) {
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
    EXPECT_DOUBLE_EQ(k.inventory_value, 17.5);  // 4.999 x 2 + 5 x 1.5 = 17.498 -> 17.50
    EXPECT_EQ(k.low_stock_count, 1);
    ASSERT_EQ(k.low_stock_items.size(), 1u);
    EXPECT_EQ(k.low_stock_items[0]["producto_nombre"].as_text(), "Casi");

    exec("DROP TABLE producto");
    InventoryKpis failed = db->get_inventory_kpis();
    EXPECT_EQ(failed.total_items, 0);
    EXPECT_TRUE(failed.low_stock_items.empty());
}

TEST_P(ProductStoreTest, StockAdjustments) {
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
        int64_t pid = product("P" + std::to_string(count("producto")), c.start);
        Result r = db->adjust_stock(pid, c.quantity);
        EXPECT_EQ(r.ok, c.ok) << r.message;
        EXPECT_EQ(r.message, c.ok ? "Stock actualizado correctamente"
                                  : "Error: El ajuste resultaría en un stock negativo.");
        EXPECT_DOUBLE_EQ(stock_of(pid), c.after);
    }
    EXPECT_EQ(db->adjust_stock(9999, 5).message, "Producto no encontrado");
    EXPECT_EQ(db->adjust_stock(9999, -5).message, "Error: El ajuste resultaría en un stock negativo.");
    EXPECT_TRUE(db->inventory_service->validate_stock_availability(product("V", 2), 2));
    EXPECT_FALSE(db->inventory_service->validate_stock_availability(product("W", 2), 2.001));
}

VENDARA_ENGINES(ProductStoreTest);

}  // namespace
}  // namespace vendara::test
