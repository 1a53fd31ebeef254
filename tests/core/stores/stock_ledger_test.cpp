// The movement ledger: every path that changes a product's stock writes its movement in the same
// transaction, so each product's movements add up to its stock after every operation.
#include <gtest/gtest.h>

#include <functional>

#include "store_fixture.h"
#include "support/ledger_check.h"

namespace vendara::test {
namespace {

// Runs stock-changing operations through the store facade, then reads back the product's stock,
// its movements and the result of ledger_problems, which is an empty string when the ledger
// agrees. The fixture signs in user 1 and offers helpers that create a product with opening stock
// and list its movement kinds from oldest to newest. Tests build on the state left by their own
// earlier steps, so the order of statements inside a test matters. The upgrade tests at the end
// work without this fixture: they cut a store back to an earlier schema, reopen it and check the
// opening movements it receives.
class StockLedgerTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be tested here before db is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The movements record the session user; the first test expects to find id 1 on them.
        db->set_session_user(1);
    }
    // Creates a product named "Producto " plus the code, priced at twice its cost, and looks its
    // id up by code. A refusal is thrown because gtest's ASSERT macros cannot be used in a
    // function that returns a value. The void message expected for product X depends on this
    // naming.
    int64_t added(const std::string& code, double stock, double cost = 1.0) {
        Result r = db->add_product(code, "Producto " + code, cost, cost * 2, stock, "Unidad", std::nullopt);
        if (!r.ok) throw std::runtime_error(r.message);
        return db->get_product_by_code(code)->id;
    }
    // The kinds of the product's movements, oldest first.
    std::vector<std::string> kinds(int64_t pid) {
        std::vector<std::string> out;
        for (const auto& m : db->get_kardex({pid})) out.push_back(m.tipo);
        return out;
    }
    // Returns an empty string for a product without movements, since calling back() on an empty
    // vector is undefined.
    std::string last_kind(int64_t pid) {
        auto k = kinds(pid);
        return k.empty() ? "" : k.back();
    }
};

// Walks one store through a table of operations that run in order, so each expected stock starts
// from what earlier rows left. The flour, for example, goes 50, 45, 44, 40, and then 35 once the
// bakery has used 5. Inserting or moving a row means recalculating the rows after it for the same
// product.
TEST_P(StockLedgerTest, EveryOperationThatMovesStockWritesItsMovement) {
    int64_t pan = added("PAN", 20, 0.4);
    int64_t harina = added("HAR", 50, 1.1);
    int64_t ron = added("RON", 12, 6.0);
    // Half a unit of flour goes into one bread, so producing 10 breads later takes 5 and moves the
    // flour from 40 to 35.
    ASSERT_TRUE(db->save_receta(pan, "Pan", {{harina, 0.5}}).ok);
    int64_t cliente = client("Ana", 1000);
    // Filled in when the sale row runs; the void row and the reference check after the loop both
    // read it.
    std::string code;

    struct Case {
        const char* name;
        std::function<bool()> run;
        // Zero stands for the product the row itself creates, whose id is unknown while the table
        // is being built.
        int64_t product;
        const char* kind;  // the kind of the newest movement of `product`
        double stock;      // the product's stock afterwards
    };
    // The lambdas capture by reference and nothing runs while the vector is built, so the void row
    // sees the sale code assigned by the row before it.
    const std::vector<Case> cases = {
        {"opening stock of a new product", [&] { return added("NEW", 7.5) > 0; }, 0, movement_type::OPENING, 7.5},
        {"edit of the stock field",
         [&] { return db->update_product(harina, "HAR", "Harina", 1.1, 2.2, 45, "Kilogramo", std::nullopt).ok; },
         harina, movement_type::EDIT, 45},
        {"stock written alone", [&] { return db->update_product_stock_only(harina, 44).ok; }, harina,
         movement_type::EDIT, 44},
        {"inventory adjustment", [&] { return db->adjust_stock(harina, -4, "Merma").ok; }, harina,
         movement_type::ADJUSTMENT, 40},
        {"sale",
         [&] {
             // Bread appears on two lines, 3 and 2, so its stock falls from 20 to 15. The rum
             // falls to 11 and the void brings it back to 12, which the credit sale further down
             // relies on.
             auto r = db->registrar_venta(sale({line(pan, 3, 1, "Pan"), line(pan, 2, 1, "Pan"), line(ron, 1, 9, "Ron")}));
             code = r.value;
             return r.ok;
         },
         pan, movement_type::SALE, 15},
        {"void of the sale", [&] { return void_sale(sale_id(code)).ok; }, pan, movement_type::SALE_VOID, 20},
        {"bakery production (the product)", [&] { return db->producir_producto(pan, 10).ok; }, pan,
         movement_type::PRODUCTION, 30},
        {"bakery production (its ingredient)", [] { return true; }, harina, movement_type::INGREDIENT, 35},
        {"credit sale with a liquor deposit",
         [&] {
             // The sale itself takes the 4 bottles, 12 to 8. The deposit is tied to that sale by
             // its code and must add no movement of its own, or the newest kind would no longer be
             // a sale.
             auto r = db->registrar_venta(sale({line(ron, 4, 9, "Ron")}, cliente, "Crédito"));
             return r.ok && db->add_liquor_deposit(cliente, ron, 4, r.value).ok;
         },
         ron, movement_type::SALE, 8},
        {"liquor dispatch (the stock left at the sale)",
         [&] { return db->dispatch_liquor(db->get_liquor_deposits().at(0).id, 2).ok; }, ron, movement_type::SALE, 8},
        {"catalogue import updating a product",
         [&] {
             // The imported stock replaces the current figure instead of being added to it: 8
             // becomes 10, not 18.
             CatalogueRow r{2, "RON", "Ron añejo", 6.0, 9.0, 10, std::nullopt, std::nullopt};
             return db->import_products({r}).ok;
         },
         ron, movement_type::IMPORT, 10},
        {"catalogue import adding a product",
         [&] {
             CatalogueRow r{2, "IMP", "Importado", 1.0, 2.0, 33, std::nullopt, std::nullopt};
             return db->import_products({r}).ok;
         },
         0, movement_type::OPENING, 33},
        {"purchase",
         [&] {
             PurchaseData p;
             // Five more breads take the stock from 30 to 35, and voiding this purchase in the
             // next row returns it to 30.
             p.lineas = {{pan, "Pan", 5, 0.5}};
             return db->registrar_compra(p).ok;
         },
         pan, movement_type::PURCHASE, 35},
        {"void of the purchase", [&] { return db->anular_compra(db->get_compras().at(0).id, "Factura errada").ok; },
         pan, movement_type::PURCHASE_VOID, 30},
        {"adjustment with a reason", [&] { return db->ajustar_stock({{pan, -1.5}}, "Daño", "Se cayó").ok; }, pan,
         movement_type::ADJUSTMENT, 28.5},
        {"physical count", [&] { return db->aplicar_toma_inventario({{pan, 26}, {harina, 35}}).ok; }, pan,
         movement_type::COUNT, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fatal assertion, because later rows start from the stock this one leaves and would
        // fail for misleading reasons.
        ASSERT_TRUE(c.run());
        // The highest id is read after the row has run, so it belongs to the product just added.
        int64_t pid = c.product ? c.product : scalar("SELECT MAX(producto_id) FROM producto").as_int();
        EXPECT_EQ(last_kind(pid), c.kind);
        // Compared with a small tolerance, as fractional quantities such as 0.5 and 1.5 go through
        // the arithmetic.
        EXPECT_NEAR(stock_of(pid), c.stock, 1e-9);
        EXPECT_EQ(ledger_problems(*db), "");
    }
    // A count that matches the system writes nothing for that product.
    EXPECT_EQ(kinds(harina).back(), movement_type::INGREDIENT);
    // Who did it and why travel with the movement.
    auto k = db->get_kardex({pan});
    // The kardex was read for the bread alone, so the flour's earlier adjustment by -4 cannot be
    // picked up here; the bread has a single adjustment.
    auto damaged = std::find_if(k.begin(), k.end(), [](const StockMovement& m) { return m.tipo == "ajuste"; });
    ASSERT_NE(damaged, k.end());
    // The chosen reason and the free note are stored as one text, joined by a colon and a space.
    EXPECT_EQ(damaged->motivo, "Daño: Se cayó");
    EXPECT_DOUBLE_EQ(damaged->cantidad, -1.5);
    // The movement keeps the stock as it was right after it, 30 - 1.5 = 28.5, even though the
    // later count has since brought the product to 26.
    EXPECT_DOUBLE_EQ(damaged->stock_resultante, 28.5);
    EXPECT_EQ(damaged->usuario_id.value_or(0), 1);
    EXPECT_EQ(damaged->usuario, "Administrador");
    auto sold = std::find_if(k.begin(), k.end(), [](const StockMovement& m) { return m.tipo == "venta"; });
    ASSERT_NE(sold, k.end());
    EXPECT_EQ(sold->referencia, code);
    EXPECT_DOUBLE_EQ(sold->cantidad, -5);  // the two lines of one product as one movement
    EXPECT_TRUE(db->get_ledger_mismatches().empty());
}

TEST_P(StockLedgerTest, AFailedOperationWritesNoMovement) {
    int64_t p = added("P", 2);
    // Taken after the product is created, so its opening movement is already in the figure.
    const int64_t before = count("inventario_movimiento");
    EXPECT_FALSE(db->registrar_venta(sale({line(p, 5)})).ok);                       // not enough stock
    EXPECT_FALSE(db->adjust_stock(p, -3).ok);                                        // would go negative
    // The first line alone would be valid, 2 + 1 = 3, but the second would bring the product to
    // -7. The unchanged count below shows that the valid line was not kept either.
    EXPECT_FALSE(db->ajustar_stock({{p, 1}, {p, -10}}, "Merma").ok);                 // one bad line refuses all
    EXPECT_FALSE(db->ajustar_stock({{p, 1}}, "Porque sí").ok);                       // not a reason of the list
    EXPECT_FALSE(db->aplicar_toma_inventario({{p, 1}, {p + 100, 3}}).ok);            // a product that is gone
    // The duplicate code carries a stock of 5, so a half-finished insert would show up as an extra
    // opening movement.
    EXPECT_FALSE(db->add_product("P", "Otro con el mismo código", 1, 2, 5, "Unidad").ok);
    EXPECT_EQ(count("inventario_movimiento"), before);
    EXPECT_DOUBLE_EQ(stock_of(p), 2);
    EXPECT_EQ(ledger_problems(*db), "");
}

// Changes the product's cost between two sales and checks that the first sale's line still has the
// old one, 1.25, while the second takes 1.5. A cost of 0 is stored as 0.
TEST_P(StockLedgerTest, SaleLinesKeepTheProductsCostAtTheTimeOfSale) {
    int64_t a = product("A", 10, 2.0, 1.25);
    int64_t b = product("B", 10, 3.0, 0);
    auto first = db->registrar_venta(sale({line(a, 2, 2.0), line(b, 1, 3.0)}));
    ASSERT_TRUE(first.ok) << first.message;
    exec("UPDATE producto SET producto_precio_compra = 1.5 WHERE producto_id = %s", {a});
    auto second = db->registrar_venta(sale({line(a, 1, 2.0)}));
    ASSERT_TRUE(second.ok) << second.message;
    // Looks up by sale and product together, because the first sale has a line for each of two
    // products and the same product is in both sales.
    auto cost = [&](const std::string& code, int64_t pid) {
        return scalar("SELECT venta_detalle_precio_compra FROM venta_detalle WHERE venta_codigo = %s AND producto_id = %s",
                      {code, pid})
            .as_double();
    };
    EXPECT_DOUBLE_EQ(cost(first.value, a), 1.25);
    EXPECT_DOUBLE_EQ(cost(first.value, b), 0);
    EXPECT_DOUBLE_EQ(cost(second.value, a), 1.5);
}

// Buys the same product in dollars and then in bolívares, checking the average cost after each
// purchase, and finally voids the second one. The product's cost is in dollars throughout, so the
// bolívar price must be divided by the purchase's rate before it is averaged.
TEST_P(StockLedgerTest, PurchasesMoveTheCostToTheWeightedAverageInEitherCurrency) {
    int64_t p = added("HARINA", 10, 1.00);
    // Id 0 asks for a new supplier; the id it receives comes back in value.
    auto s = db->guardar_proveedor({0, "Distribuidora El Sol", "J-12345678-9", "0414-1234567", "Carlos", ""});
    ASSERT_TRUE(s.ok) << s.message;
    PurchaseData usd;
    usd.proveedor_id = s.value;
    usd.factura = "A-001";
    usd.fecha_factura = "2026-12-20";
    usd.lineas = {{p, "Harina", 10, 2.00}};
    auto r1 = db->registrar_compra(usd);
    ASSERT_TRUE(r1.ok) << r1.message;
    // (10 x 1.00 + 10 x 2.00) / 20
    EXPECT_DOUBLE_EQ(db->get_product_by_code("HARINA")->precio_compra, 1.5);
    EXPECT_DOUBLE_EQ(stock_of(p), 20);

    PurchaseData ves;
    ves.proveedor_id = s.value;
    ves.moneda = "VES";
    ves.tasa = 40;
    ves.lineas = {{p, "Harina", 20, 100.00}};  // Bs 100 = $2.50 each
    auto r2 = db->registrar_compra(ves);
    ASSERT_TRUE(r2.ok) << r2.message;
    // (20 x 1.50 + 20 x 2.50) / 40
    EXPECT_DOUBLE_EQ(db->get_product_by_code("HARINA")->precio_compra, 2.0);
    auto list = db->get_compras(std::nullopt, std::nullopt, s.value);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, r2.value);  // newest first
    EXPECT_EQ(list[0].moneda, "VES");
    EXPECT_DOUBLE_EQ(list[0].total, 2000);
    // 20 units at Bs 100 make 2000, and 2000 / 40 = 50 dollars. The total in the purchase's own
    // currency stays 2000.
    EXPECT_DOUBLE_EQ(list[0].total_usd, 50);
    EXPECT_DOUBLE_EQ(list[0].total_bs, 2000);
    EXPECT_DOUBLE_EQ(list[1].total_usd, 20);
    EXPECT_EQ(list[1].proveedor, "Distribuidora El Sol");
    EXPECT_EQ(list[1].factura, "A-001");
    auto detail = db->get_compra(r2.value);
    ASSERT_TRUE(detail);
    ASSERT_EQ(detail->lineas.size(), 1u);
    EXPECT_DOUBLE_EQ(detail->lineas[0].costo_unitario, 100);
    EXPECT_DOUBLE_EQ(detail->lineas[0].costo_unitario_usd, 2.5);
    auto k = db->get_kardex({p, std::nullopt, std::nullopt, std::string(movement_type::PURCHASE)});
    ASSERT_EQ(k.size(), 2u);
    // Movements come oldest first, so index 1 is the bolívar purchase. The ledger holds its unit
    // cost in dollars, 100 / 40 = 2.5, not the price typed.
    EXPECT_DOUBLE_EQ(k[1].costo_unitario, 2.5);
    EXPECT_EQ(k[1].motivo, "Distribuidora El Sol");

    // Voiding the bolívar purchase takes its stock out and undoes its average.
    ASSERT_TRUE(db->anular_compra(r2.value, "Mercancía devuelta").ok);
    EXPECT_DOUBLE_EQ(stock_of(p), 20);
    // Taking the purchase out of the average gives (40 x 2.00 - 20 x 2.50) / 20 = 1.50, the cost
    // before it.
    EXPECT_DOUBLE_EQ(db->get_product_by_code("HARINA")->precio_compra, 1.5);
    auto voided = db->get_compra(r2.value)->compra;
    EXPECT_EQ(voided.estado, PURCHASE_STATE_VOIDED);
    EXPECT_EQ(voided.anulacion_motivo, "Mercancía devuelta");
    EXPECT_EQ(db->anular_compra(r2.value, "Otra vez").message, "La compra ya estaba anulada.");
    EXPECT_EQ(ledger_problems(*db), "");
}

TEST_P(StockLedgerTest, APurchaseWhoseStockWasSoldCannotBeVoided) {
    int64_t p = added("X", 0, 1.0);
    PurchaseData d;
    d.lineas = {{p, "X", 6, 1.2}};
    auto r = db->registrar_compra(d);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_DOUBLE_EQ(db->get_product_by_code("X")->precio_compra, 1.2);  // nothing was there: the delivery's cost
    // Leaves 4 of the 6 units delivered, so voiding the purchase would take the stock to -2.
    ASSERT_TRUE(db->registrar_venta(sale({line(p, 2)})).ok);
    Result v = db->anular_compra(r.value, "Devolución");
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.message, "No se puede anular: de «Producto X» quedan 4.0 y la compra trajo 6.0.");
    EXPECT_EQ(db->get_compra(r.value)->compra.estado, PURCHASE_STATE_RECORDED);
    EXPECT_FALSE(db->anular_compra(r.value, "  ").ok);  // a reason is required

    // What the facade refuses before anything is written.
    const int64_t before = count("compra");
    // Starts from the valid purchase and is reset to it before each attempt, so a refusal comes
    // from the one thing changed. A bolívar purchase needs a rate above zero to be turned into
    // dollars.
    PurchaseData bad = d;
    bad.moneda = "VES";
    bad.tasa = 0;
    EXPECT_FALSE(db->registrar_compra(bad).ok);
    bad = d;
    bad.lineas[0].cantidad = 0;
    EXPECT_FALSE(db->registrar_compra(bad).ok);
    bad = d;
    bad.lineas[0].costo_unitario = -1;
    EXPECT_FALSE(db->registrar_compra(bad).ok);
    bad = d;
    bad.lineas.clear();
    EXPECT_FALSE(db->registrar_compra(bad).ok);
    EXPECT_EQ(count("compra"), before);
    EXPECT_EQ(ledger_problems(*db), "");
}

TEST_P(StockLedgerTest, ACountShowsItsDifferencesAndAppliesThemAsOneSet) {
    int64_t a = added("A", 10, 2.0);
    int64_t b = added("B", 5, 1.5);
    int64_t c = added("C", 3, 4.0);
    // The differences come back in the order of the counted lines, including those that match. The
    // value is the difference times the cost: 8 - 10 = -2, at 2.00 gives -4, and 4.5 - 3 = 1.5, at
    // 4.00 gives 6.
    auto diff = db->preview_toma_inventario({{a, 8}, {b, 5}, {c, 4.5}});
    ASSERT_EQ(diff.size(), 3u);
    EXPECT_DOUBLE_EQ(diff[0].diferencia, -2);
    EXPECT_DOUBLE_EQ(diff[0].valor, -4);
    EXPECT_DOUBLE_EQ(diff[1].diferencia, 0);
    EXPECT_DOUBLE_EQ(diff[2].diferencia, 1.5);
    EXPECT_DOUBLE_EQ(diff[2].valor, 6);
    const int64_t before = count("inventario_movimiento");
    Result r = db->aplicar_toma_inventario({{a, 8}, {b, 5}, {c, 4.5}});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NE(r.message.find("2 productos ajustados"), std::string::npos) << r.message;
    // Three products were counted but B matched its stock of 5, so two movements are added.
    EXPECT_EQ(count("inventario_movimiento"), before + 2);
    EXPECT_DOUBLE_EQ(stock_of(a), 8);
    EXPECT_DOUBLE_EQ(stock_of(c), 4.5);
    // One reference for the whole count.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT movimiento_referencia) FROM inventario_movimiento WHERE movimiento_tipo = "
                     "'conteo'")
                  .as_int(),
              1);
    EXPECT_FALSE(db->aplicar_toma_inventario({{a, -1}}).ok);
    EXPECT_EQ(ledger_problems(*db), "");
}

TEST_P(StockLedgerTest, TheKardexFiltersByDateAndKind) {
    // Movements are dated by the program's clock, so moving it back ten days gives the opening
    // stock an older date.
    set_now(std::chrono::system_clock::now() - std::chrono::hours(24 * 10));
    int64_t p = added("K", 10);
    // Must be read while the clock is still moved back; after the reset it would give the current
    // day.
    const std::string old_day = today_ymd();
    set_clock(nullptr);
    ASSERT_TRUE(db->ajustar_stock({{p, -1}}, "Merma").ok);
    ASSERT_TRUE(db->registrar_venta(sale({line(p, 2)})).ok);
    EXPECT_EQ(db->get_kardex({p}).size(), 3u);
    // Both ends of the date range are included: with the same day as start and end, the adjustment
    // and the sale are found and the older opening is left out.
    EXPECT_EQ(db->get_kardex({p, today_ymd(), today_ymd()}).size(), 2u);
    auto first = db->get_kardex({p, old_day, old_day});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].tipo, movement_type::OPENING);
    EXPECT_EQ(db->get_kardex({p, std::nullopt, std::nullopt, std::string("venta")}).size(), 1u);
    EXPECT_EQ(movement_type_label("anulacion_compra"), "Anulación de compra");
}

TEST_P(StockLedgerTest, LowStockIsAtOrBelowTheProductsMinimumOrTheDefault) {
    int64_t justo = added("J", 5);     // default minimum 5: at it
    int64_t sobra = added("S", 5.5);   // above the default
    int64_t propio = added("O", 8);    // its own minimum 10
    added("M", 50);
    ASSERT_TRUE(db->set_stock_minimo(propio, 10).ok);
    // A minimum of 0 means the product follows the default rather than having a limit of zero.
    // That is why S, with 5.5, joins the list at the end of the test when the default rises to 6.
    ASSERT_TRUE(db->set_stock_minimo(sobra, 0).ok);
    EXPECT_DOUBLE_EQ(db->get_stock_minimo(propio), 10);
    EXPECT_FALSE(db->set_stock_minimo(propio, -1).ok);
    std::vector<int64_t> ids;
    for (const auto& p : db->get_low_stock_list()) ids.push_back(p.id);
    // J is at the default of 5 and O, with 8, is below its own 10. S is just above the default and
    // M far above it.
    EXPECT_EQ(ids, (std::vector<int64_t>{justo, propio}));
    EXPECT_EQ(db->get_inventory_kpis().low_stock_count, 2);
    ASSERT_TRUE(db->update_config("stock_minimo_defecto", 6).ok);
    EXPECT_EQ(db->get_low_stock_list().size(), 3u);
}

TEST_P(StockLedgerTest, SuppliersAreKeptAndFound) {
    auto a = db->guardar_proveedor({0, "Alimentos Polar", "J-00006372-9", "", "Mariela", ""});
    ASSERT_TRUE(a.ok) << a.message;
    EXPECT_FALSE(db->guardar_proveedor({0, "  ", "", "", "", ""}).ok);
    // Editing starts from the stored record, whose id makes the later save an update; the list of
    // size 1 below confirms that no second supplier was added.
    Supplier edit = db->get_proveedores("polar").at(0);
    edit.telefono = "0212-5551234";
    edit.activo = false;
    ASSERT_TRUE(db->guardar_proveedor(edit).ok);
    // The default listing leaves out inactive suppliers; passing true as the second argument
    // brings them back.
    EXPECT_TRUE(db->get_proveedores().empty());
    ASSERT_EQ(db->get_proveedores("", true).size(), 1u);
    EXPECT_EQ(db->get_proveedores("J-0000", true).at(0).telefono, "0212-5551234");
}

VENDARA_ENGINES(StockLedgerTest);

}  // namespace
}  // namespace vendara::test

namespace vendara::test {
namespace {

// A store of the version before the ledger: no movements, suppliers or purchases; products with
// stock. It opens, upgrades, and every product's history starts from the stock it had.
class LedgerUpgradeTest : public EngineTest {};

// Builds a current store, strips it down to schema version 7 and reopens it, so the upgrade runs
// on real tables. The inner block closes the connection and the store before the second opening.
TEST_P(LedgerUpgradeTest, AnOlderStoreGetsOneOpeningMovementPerProduct) {
    {
        auto db = make_facade(config, data_dir->path());
        auto conn = db->get_connection();
        for (const char* t : {"inventario_movimiento", "compra_detalle", "compra", "proveedor"})
            conn.execute(std::string("DROP TABLE ") + t);
        conn.execute("ALTER TABLE empresa_config DROP COLUMN stock_minimo_defecto");
        if (db->engine == "mysql") conn.execute("UPDATE vendara_schema_version SET version = 7 WHERE id = 1");
        else conn.execute("PRAGMA user_version = 7");
        // Plain SQL, since the ledger table is gone at this point. The rows cover a normal stock,
        // a stock of zero, and a product with neither stock nor cost.
        conn.execute("INSERT INTO producto (producto_codigo, producto_nombre, producto_stock_total, producto_precio_compra) "
                     "VALUES ('A', 'Arroz', 12.5, 1.1), ('B', 'Azúcar', 0, 0.9), ('C', 'Café', NULL, NULL)");
        conn.commit();
    }
    auto db = make_facade(config, data_dir->path());
    Rows moves = db->get_raw_data("SELECT p.producto_codigo, m.movimiento_tipo, m.movimiento_cantidad, "
                                  "m.movimiento_stock_resultante, m.movimiento_costo_unitario FROM inventario_movimiento m "
                                  "JOIN producto p ON p.producto_id = m.producto_id ORDER BY p.producto_codigo");
    // Products with zero or NULL stock get their opening movement too, so three rows are expected
    // and not one.
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0]["producto_codigo"].as_text(), "A");
    EXPECT_EQ(moves[0]["movimiento_tipo"].as_text(), movement_type::OPENING);
    EXPECT_DOUBLE_EQ(moves[0]["movimiento_cantidad"].as_double(), 12.5);
    EXPECT_DOUBLE_EQ(moves[0]["movimiento_stock_resultante"].as_double(), 12.5);
    EXPECT_DOUBLE_EQ(moves[0]["movimiento_costo_unitario"].as_double(), 1.1);
    // Row 2 is product C, whose NULL stock is taken as 0.
    EXPECT_DOUBLE_EQ(moves[2]["movimiento_cantidad"].as_double(), 0);
    // The column dropped above is back, with its default of 5.
    EXPECT_DOUBLE_EQ(db->get_raw_data("SELECT stock_minimo_defecto FROM empresa_config")[0][0].as_double(), 5);
    // The store works on: a purchase from a new supplier goes into the new tables.
    db->set_session_user(1);
    auto s = db->guardar_proveedor({0, "Proveedor", "", "", "", ""});
    ASSERT_TRUE(s.ok) << s.message;
    PurchaseData p;
    p.proveedor_id = s.value;
    p.lineas = {{db->get_product_by_code("B")->id, "Azúcar", 3, 1.0}};
    ASSERT_TRUE(db->registrar_compra(p).ok);
    EXPECT_EQ(ledger_problems(*db), "");
    // Opening it again writes nothing more.
    db.reset();
    db = make_facade(config, data_dir->path());
    // Three openings plus the purchase of B; a second round of openings would raise the figure
    // above 4.
    EXPECT_EQ(db->get_raw_data("SELECT COUNT(*) FROM inventario_movimiento")[0][0].as_int(), 4);
}

VENDARA_ENGINES(LedgerUpgradeTest);

}  // namespace
}  // namespace vendara::test
