/*
 * Checks how recipes are stored and how a production run turns ingredients into finished stock.
 * Tests start from three products, save a recipe through the store, and then read back recipes,
 * stock and messages. Production depends on a saved recipe with lines, and it must either move the
 * stock of the ingredients and the product together or change nothing. Forced write failures,
 * deleted products, concurrent runs and a database that cannot be opened cover the ways it can go
 * wrong.
 */
#include <cmath>

#include <atomic>
#include <thread>

#include "db/sqlite_source.h"
#include "stores_fixture.h"

using namespace vendara;
using namespace vendara::test;

// Gives each test bread, flour and salt with known stock (3, 12 and 1), so the expected amounts
// can be worked out by hand.
class BakeryStoreTest : public StoresTest {
protected:
    void SetUp() override {
        StoresTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the store is used.
        if (IsSkipped() || HasFatalFailure()) return;
        pan = add_product("Pan", 3, std::nullopt, 0.8);
        harina = add_product("Harina", 12, std::nullopt, 1.0, 0.9, "Kg");
        sal = add_product("Sal", 1, std::nullopt, 1.0, 0.3, "Kg");
    }
    // Amounts are per unit produced: one bread takes 0.25 of flour and 0.01 of salt, so the
    // starting 12 of flour would last for 48.
    Result save_bread_recipe() {
        return db->save_receta(pan, "Pan", {{harina, 0.25}, {sal, 0.01}});
    }
    int64_t pan = 0, harina = 0, sal = 0;
};

TEST_P(BakeryStoreTest, SavedRecipeReadsBackWithIngredientDetails) {
    auto r = save_bread_recipe();
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Receta guardada correctamente");
    auto lines = db->get_receta(pan);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].id, harina);
    EXPECT_EQ(lines[0].nombre, "Harina");
    EXPECT_DOUBLE_EQ(lines[0].cantidad, 0.25);
    // The recipe was saved with ids and quantities only; name, cost and unit are read from the
    // ingredient's product.
    EXPECT_DOUBLE_EQ(lines[0].costo_unit, 0.9);
    EXPECT_EQ(lines[0].unidad, "Kg");
    EXPECT_FALSE(lines[0].eliminado);
    EXPECT_EQ(lines[1].id, sal);
    // Flour is an ingredient of a recipe but has none of its own, and the lookup goes by final
    // product.
    EXPECT_TRUE(db->get_receta(harina).empty());  // no recipe

    // A deleted ingredient drops out of the recipe as read.
    exec("DELETE FROM producto WHERE producto_id = %s", {sal});
    EXPECT_EQ(db->get_receta(pan).size(), 1u);
}

TEST_P(BakeryStoreTest, SavingAgainReplacesLinesAndNameAndKeepsTheId) {
    save_bread_recipe();
    int64_t id = scalar("SELECT receta_id FROM receta WHERE producto_id = %s", {pan}).as_int();
    // A second save for the same product must not add a second recipe: the lines and the name
    // change, while receta_id stays valid for whoever holds it.
    EXPECT_TRUE(db->save_receta(pan, "Pan campesino", {{sal, 0.02}, {sal, 0.03}}).ok);
    auto all = db->get_all_recetas();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].receta_id, id);
    EXPECT_EQ(all[0].nombre, "Pan campesino");
    auto lines = db->get_receta(pan);
    ASSERT_EQ(lines.size(), 2u);  // the same ingredient twice is two lines
    EXPECT_DOUBLE_EQ(lines[1].cantidad, 0.03);

    // An empty list is accepted and clears the lines, but the recipe itself remains in the
    // summaries with a count of 0.
    EXPECT_TRUE(db->save_receta(pan, "Pan", {}).ok);  // a recipe without lines
    EXPECT_TRUE(db->get_receta(pan).empty());
    EXPECT_EQ(db->get_all_recetas()[0].lineas, 0);
}

TEST_P(BakeryStoreTest, FailedSaveKeepsThePreviousRecipe) {
    save_bread_recipe();
    // The condition lets the flour line of 0.5 through and stops the salt line of 2.0, so the save
    // breaks off partway and must bring back the old lines and name.
    fail_on("receta_detalle", "INSERT", "NEW.cantidad > 1");
    auto r = db->save_receta(pan, "Otro nombre", {{harina, 0.5}, {sal, 2.0}});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("fallo provocado"), std::string::npos) << r.message;
    auto lines = db->get_receta(pan);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].cantidad, 0.25);
    EXPECT_EQ(db->get_all_recetas()[0].nombre, "Pan");
}

TEST_P(BakeryStoreTest, SummariesAreOrderedByNameWithPriceAndLineCount) {
    int64_t torta = add_product("Torta", 0, std::nullopt, 12.5);
    int64_t galleta = add_product("Galleta", 0, std::nullopt, 0.4);
    // Saved before Pan and Galleta yet expected last, which shows that the order is by name. Flour
    // listed twice counts as two of the three lines.
    db->save_receta(torta, "Torta de queso", {{harina, 0.5}, {sal, 0.01}, {harina, 0.1}});
    save_bread_recipe();
    db->save_receta(galleta, "Galleta", {{harina, 0.05}});
    exec("DELETE FROM producto WHERE producto_id = %s", {galleta});

    // Deleting the product leaves its recipe listed, only without a price, so precio_venta has to
    // be checked before it is read.
    auto all = db->get_all_recetas();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].nombre, "Galleta");
    EXPECT_EQ(all[0].producto_id, galleta);
    EXPECT_FALSE(all[0].precio_venta.has_value());  // its product is gone
    EXPECT_EQ(all[1].nombre, "Pan");
    ASSERT_TRUE(all[1].precio_venta.has_value());
    EXPECT_DOUBLE_EQ(*all[1].precio_venta, 0.8);
    EXPECT_EQ(all[1].lineas, 2);
    EXPECT_EQ(all[2].producto_id, torta);
    EXPECT_EQ(all[2].lineas, 3);
    EXPECT_EQ(all[2].faltantes, 0);
    exec("DELETE FROM producto WHERE producto_id = %s", {sal});
    EXPECT_EQ(db->get_all_recetas()[2].faltantes, 1);  // the cheesecake lost its salt
}

// A recipe whose ingredient was deleted from the catalogue: the lines read leave it out, the
// missing line is told apart, and production refuses instead of making bread without salt.
TEST_P(BakeryStoreTest, AVanishedIngredientIsToldApartAndBlocksProduction) {
    save_bread_recipe();
    EXPECT_TRUE(db->get_insumos_eliminados(pan).empty());
    exec("DELETE FROM producto WHERE producto_id = %s", {sal});
    auto missing = db->get_insumos_eliminados(pan);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].id, sal);
    EXPECT_DOUBLE_EQ(missing[0].cantidad, 0.01);
    EXPECT_TRUE(missing[0].eliminado);

    auto r = db->producir_producto(pan, 4);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "La receta usa un insumo que ya no existe en el catálogo. Corrija la receta antes de producir.");
    // The refusal must come before any stock is kept as taken: flour is plentiful here, yet none
    // of it may go.
    EXPECT_DOUBLE_EQ(stock_of(harina), 12.0);
    EXPECT_DOUBLE_EQ(stock_of(pan), 3.0);

    // Saved again without it, the recipe produces.
    ASSERT_TRUE(db->save_receta(pan, "Pan", {{harina, 0.25}}).ok);
    EXPECT_TRUE(db->get_insumos_eliminados(pan).empty());
    EXPECT_TRUE(db->producir_producto(pan, 4).ok);
    // 4 breads at 0.25 take 1 of the 12.
    EXPECT_DOUBLE_EQ(stock_of(harina), 11.0);
}

TEST_P(BakeryStoreTest, SaveRefusesWhatNoRecipeCanHold) {
    save_bread_recipe();
    // Each case breaks one rule. NaN needs its own because it compares false with everything, so a
    // plain test for zero or less lets it through; 1e7 is finite and positive but above the
    // accepted range. In the case with id 9999 among the lines, a valid line comes first and must
    // not be stored either.
    struct Case { int64_t producto; std::vector<RecetaLinea> lineas; std::string message; };
    const Case cases[] = {
        {pan, {{harina, 0}}, "Cantidad inválida"},
        {pan, {{harina, -1}}, "Cantidad inválida"},
        {pan, {{harina, std::nan("")}}, "Cantidad inválida"},
        {pan, {{harina, INFINITY}}, "Cantidad inválida"},
        {pan, {{harina, 1e7}}, "Cantidad inválida"},
        {pan, {{pan, 0.5}}, "Un producto no puede ser insumo de su propia receta."},
        {pan, {{harina, 0.2}, {9999, 0.1}}, "Un insumo de la receta ya no existe en el catálogo (id 9999)."},
        {9999, {{harina, 0.2}}, "El producto final ya no existe en el catálogo."},
    };
    for (const auto& c : cases) {
        auto r = db->save_receta(c.producto, "Otra", c.lineas);
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_EQ(r.message, c.message);
    }
    auto lines = db->get_receta(pan);  // the stored recipe is untouched
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].cantidad, 0.25);
    EXPECT_EQ(db->get_all_recetas().size(), 1u);
    EXPECT_EQ(db->get_all_recetas()[0].nombre, "Pan");
}

TEST_P(BakeryStoreTest, TheFinalProductIsReadByItsId) {
    // Flour has no recipe: the lookup works for a product whether or not one was saved for it.
    auto row = db->get_producto_final(harina);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->id, harina);
    EXPECT_EQ(row->nombre, "Harina");
    EXPECT_DOUBLE_EQ(row->precio_compra, 0.9);
    EXPECT_DOUBLE_EQ(row->precio_venta, 1.0);
    EXPECT_EQ(row->unidad, "Kg");
    EXPECT_FALSE(db->get_producto_final(9999).has_value());
}

TEST_P(BakeryStoreTest, ProductionMovesStockAllOrNothing) {
    save_bread_recipe();
    // One run and the stock expected after it. In the first case 40 breads take 40 * 0.25 = 10 of
    // flour and 40 * 0.01 = 0.4 of salt, leaving 2 and 0.6, and bread goes from 3 to 43.
    struct Case {
        double sal_stock;
        double cantidad;
        bool ok;
        std::string message;
        double harina_after, sal_after, pan_after;
    };
    const Case cases[] = {
        {1.0, 40, true, "Producción exitosa de 40.0 unidades", 2.0, 0.6, 43.0},
        {0.3, 40, false, "Stock insuficiente de: Sal", 12.0, 0.3, 3.0},      // flour is untouched
        {0.4, 40, true, "Producción exitosa de 40.0 unidades", 2.0, 0.0, 43.0},  // exactly enough leaves 0
        {1.0, 2.5, true, "Producción exitosa de 2.5 unidades", 11.375, 0.975, 5.5},
    };
    for (const auto& c : cases) {
        // Stock is set again for each case, since a successful run before it has moved all three
        // products.
        exec("UPDATE producto SET producto_stock_total = 12 WHERE producto_id = %s", {harina});
        exec("UPDATE producto SET producto_stock_total = %s WHERE producto_id = %s", {c.sal_stock, sal});
        exec("UPDATE producto SET producto_stock_total = 3 WHERE producto_id = %s", {pan});
        auto r = db->producir_producto(pan, c.cantidad);
        EXPECT_EQ(r.ok, c.ok) << c.sal_stock;
        EXPECT_EQ(r.message, c.message);
        EXPECT_DOUBLE_EQ(stock_of(harina), c.harina_after) << c.sal_stock;
        // When the run uses up the salt, the result must be 0 itself: EXPECT_DOUBLE_EQ allows only
        // a few representable steps, so even a tiny rounding remainder would fail.
        EXPECT_DOUBLE_EQ(stock_of(sal), c.sal_after) << c.sal_stock;
        EXPECT_DOUBLE_EQ(stock_of(pan), c.pan_after) << c.sal_stock;
    }
}

TEST_P(BakeryStoreTest, AnIngredientListedTwiceSeesItsFirstDecrement) {
    // Each line needs 6 for two breads and would fit in 10 by itself. The second finds only 4
    // left, so checking every line against the starting stock would wrongly pass. One bread takes
    // 3 + 3 and leaves 4.
    db->save_receta(pan, "Pan", {{harina, 3}, {harina, 3}});
    exec("UPDATE producto SET producto_stock_total = 10 WHERE producto_id = %s", {harina});
    auto r = db->producir_producto(pan, 2);  // 6 + 6 > 10
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Stock insuficiente de: Harina");
    EXPECT_DOUBLE_EQ(stock_of(harina), 10.0);
    EXPECT_TRUE(db->producir_producto(pan, 1).ok);
    EXPECT_DOUBLE_EQ(stock_of(harina), 4.0);
}

TEST_P(BakeryStoreTest, ProductionRefusals) {
    EXPECT_EQ(db->producir_producto(pan, 1).message, "No existe receta para este producto");
    // A recipe without lines is answered like no recipe at all; otherwise bread could be produced
    // from nothing.
    db->save_receta(pan, "Pan", {});
    EXPECT_EQ(db->producir_producto(pan, 1).message, "No existe receta para este producto");
    // With a usable recipe in place, the quantity is the only reason left to refuse.
    save_bread_recipe();
    for (double bad : {0.0, -3.0, std::nan(""), 1e12}) {
        auto r = db->producir_producto(pan, bad);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "Cantidad a producir inválida");
    }
    EXPECT_DOUBLE_EQ(stock_of(harina), 12.0);
    EXPECT_DOUBLE_EQ(stock_of(pan), 3.0);
}

TEST_P(BakeryStoreTest, FailureAfterTheIngredientsRollsTheWholeRunBack) {
    save_bread_recipe();
    // The final product's stock cannot be written: the ingredients already taken come back.
    fail_on("producto", "UPDATE", "OLD.producto_id = " + std::to_string(pan));
    // The trigger matches only the bread's row, so flour and salt can still be written, and the 1
    // of flour and 0.04 of salt this run needs must be given back.
    auto r = db->producir_producto(pan, 4);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("fallo provocado"), std::string::npos) << r.message;
    EXPECT_DOUBLE_EQ(stock_of(harina), 12.0);
    EXPECT_DOUBLE_EQ(stock_of(sal), 1.0);
}

TEST_P(BakeryStoreTest, ProducingForAVanishedProductConsumesNothing) {
    save_bread_recipe();
    // The recipe outlives its product, so the run gets past the recipe check and has to notice
    // that there is nowhere to put the bread.
    exec("DELETE FROM producto WHERE producto_id = %s", {pan});
    auto r = db->producir_producto(pan, 4);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Producto no encontrado");
    EXPECT_DOUBLE_EQ(stock_of(harina), 12.0);
}

TEST_P(BakeryStoreTest, DeleteReportsWhetherARecipeWasThere) {
    save_bread_recipe();
    int64_t id = db->get_all_recetas()[0].receta_id;
    auto r = db->delete_receta(id);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Receta eliminada correctamente");
    EXPECT_TRUE(db->get_all_recetas().empty());
    // The lines must go with the recipe; left behind, they would belong to an id that no longer
    // exists.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM receta_detalle").as_int(), 0);

    // The same id again: a delete that matches no row is reported as a failure, not as a silent
    // success.
    r = db->delete_receta(id);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Receta no encontrada");
}

// The test below still belongs to this suite: googletest expands parameterised tests when it
// starts, not at this point in the source.
VENDARA_ENGINES(BakeryStoreTest);

// Terminals producing at once never take an ingredient below zero: the stock is read and
// written under one lock, so exactly the runs the stock covers succeed.
TEST_P(BakeryStoreTest, ConcurrentRunsNeverOverdrawAnIngredient) {
    // 1.5 and 10.5 are exact in binary, so seven runs bring the stock to exactly 0 with no
    // rounding to blur the last check.
    db->save_receta(pan, "Pan", {{harina, 1.5}});
    exec("UPDATE producto SET producto_stock_total = 10.5 WHERE producto_id = %s", {harina});  // 7 runs of 1
    // Any answer other than success or lack of stock is counted apart, so a lock or connection
    // error cannot pass for a proper refusal.
    std::atomic<int> ok{0}, refused{0}, other{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < 4; ++i) {
                Result r = db->producir_producto(pan, 1);
                if (r.ok) ++ok;
                else if (r.message == "Stock insuficiente de: Harina") ++refused;
                else ++other;
            }
        });
    // The workers use the counters and the product ids by reference, so they must have ended
    // before the counts are read or the test returns.
    for (auto& t : workers) t.join();
    // 4 workers with 4 tries each make 16 runs: 7 succeed, 9 are refused, and bread goes from 3 to
    // 10.
    EXPECT_EQ(ok.load(), 7);
    EXPECT_EQ(refused.load(), 9);
    EXPECT_EQ(other.load(), 0);
    EXPECT_DOUBLE_EQ(stock_of(harina), 0.0);
    EXPECT_DOUBLE_EQ(stock_of(pan), 10.0);
}

// A store over a database that cannot be opened: reads that let failures through throw,
// the others answer empty, and writes report the failure.
TEST(BakeryStoreFailure, UnreachableDatabase) {
    TempDir dir;
    // SQLite can create a missing file but not a missing folder, so opening fails. Building the
    // store must not throw by itself; the failure shows in the calls below.
    BakeryRepository store(std::make_shared<SQLiteSource>(dir / "no-such-folder/x.db"), test_logger(), nullptr, "sqlite");
    EXPECT_THROW(store.get_receta(1), std::exception);
    EXPECT_TRUE(store.get_all_recetas().empty());
    // The arguments are plausible ones, and each write has to turn the failure into a Result with
    // a message instead of letting an exception out.
    for (const Result& r : {store.save_receta(1, "x", {{2, 1}}), store.producir_producto(1, 1), store.delete_receta(1)}) {
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.empty());
    }
}
