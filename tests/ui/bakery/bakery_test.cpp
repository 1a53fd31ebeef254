/*
 * Drives the bakery screen through its buttons, fields and dialogs, then checks the labels and
 * models on screen, the recorded message boxes, and stock and price read back from the database.
 * Each test builds its own Fixture first and then one or more views on that fixture's database, so
 * the database outlives the views. The usual path is to choose a final product, add ingredients,
 * save and produce; saving has to come before producing because production reads the stored
 * recipe. Answers to yes/no questions are queued before the click that asks them, since the
 * question is answered while the click is handled.
 */
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "modules/bakery/bakery_module.h"
#include "modules/bakery/ingredient_quantity_dialog.h"
#include "modules/bakery/product_picker_dialog.h"
#include "modules/bakery/recipe_lines_model.h"
#include "modules/bakery/saved_recipes_dialog.h"
#include "shell/module_window.h"
#include "theme/theme.h"
#include "ui/support/shell_env.h"
#include "ui/support/ui_engine.h"
#include "ui/support/view_fixture.h"

using namespace vendara::ui;
using vendara::DatabaseManager;
using vendara::test::ShellEnv;
using vendara::test::settle;

namespace {

// The view's world plus catalogue products by name.
struct Fixture : vendara::test::ViewFixture {
    // Returns the product id, which the tests keep to read stock and price later. The default unit
    // suits ingredients sold by weight; finished goods pass "Unidad".
    int64_t product(const std::string& name, double compra, double venta, double stock,
                    const std::string& unidad = "Kilogramo") {
        return add_product(name, compra, venta, stock, unidad);
    }
    // Queries the database on each call, so a test sees what was stored and not what a view
    // remembers. The product must still exist, because the first row is taken unconditionally.
    vendara::Row row(int64_t id) {
        return db.get_raw_data("SELECT producto_stock_total, producto_precio_venta_1 FROM producto WHERE producto_id = %s",
                               {id})
            .front();
    }
    double stock(int64_t id) { return row(id)["producto_stock_total"].as_double(); }
    double price(int64_t id) { return row(id)["producto_precio_venta_1"].as_double(); }
};

// The row of the picker's list whose text starts with `name`.
int picker_row(ProductPickerDialog* d, const QString& name) {
    // The " (" that opens the unit is part of the match, so "Pan" finds "Pan (Unidad)" but not
    // "Pan Dulce (Unidad)". The first match wins.
    for (int r = 0; r < d->model()->rowCount(); ++r)
        if (d->model()->cell_text(r, 0).startsWith(name + " (")) return r;
    // Callers have to test for -1 before using the row: a search that filters the product out ends
    // here.
    return -1;
}

// Chooses the final product as a person does: the button, a search, a click on the product.
void choose_final(BakeryModule& view, const QString& search, const QString& name) {
    // A failed QVERIFY or QCOMPARE in this helper returns from the helper only. The test is marked
    // as failed, but its next lines still run.
    view.product_button()->click();
    ProductPickerDialog* d = view.picker();
    QVERIFY(d && d->isVisible());
    QCOMPARE(d->windowTitle(), QString("Seleccionar Producto Final"));
    QTest::keyClicks(d->search_field(), search);
    // The search may leave several products in the list, so the row is looked up by full name and
    // not assumed to be the first.
    int r = picker_row(d, name);
    QVERIFY2(r >= 0, qPrintable(name));
    // Item views receive mouse events on their viewport, and visualRect() is in viewport
    // coordinates, so the click has to be sent there and not to the list itself.
    QTest::mouseClick(d->list()->viewport(), Qt::LeftButton, {}, d->list()->visualRect(d->model()->index(r, 0)).center());
    settle();
    // The picker closes once a final product is chosen, so a null picker() shows that the click
    // was taken as a choice.
    QVERIFY(!view.picker());
}

// "+ Agregar Ingrediente", a search, a click on the ingredient, the quantity typed and confirmed.
// Returns the quantity window when it stayed open (a refused quantity), else null.
IngredientQuantityDialog* add_ingredient(BakeryModule& view, const QString& search, const QString& name,
                                         const QString& quantity) {
    // Needs a final product already chosen. Without one the view answers with a message, and the
    // missing picker ends the helper with null.
    view.add_button()->click();
    ProductPickerDialog* d = view.picker();
    if (!d) return nullptr;
    QTest::keyClicks(d->search_field(), search);
    int r = picker_row(d, name);
    // qFatal stops the whole run. QVERIFY cannot be used here because it expands to a bare return,
    // which does not compile in a function that returns a pointer.
    if (r < 0) qFatal("ingredient %s not listed", qPrintable(name));
    // Picking a row opens the quantity window over the picker. The picker stays open underneath
    // until a quantity is accepted.
    d->pick(r);
    IngredientQuantityDialog* q = view.quantity_dialog();
    if (!q) qFatal("no quantity window");
    QTest::keyClicks(q->quantity_field(), quantity);
    q->confirm_button()->click();
    settle();
    // The view is asked again instead of returning q, because an accepted quantity closes that
    // window and q may no longer point to a live object.
    return view.quantity_dialog();
}

}  // namespace

// Qt Test runs the private slots one after another as separate test cases. There is no shared init
// or cleanup here, so a new test has to create its own fixture and views.
class BakeryTest : public QObject {
    Q_OBJECT
private slots:
    // A new user: a bread of flour, salt and yeast, its cost, a price from a 40 % margin, two
    // batches produced, and every stock checked in the database.
    void bread_from_flour_salt_and_yeast() {
        Fixture fx;
        // The stocks cover both batches with room to spare: twenty breads take 5 of flour, 0.2 of
        // salt and 0.1 of yeast.
        int64_t harina = fx.product("Harina de Trigo", 0.80, 1.10, 30);
        int64_t sal = fx.product("Sal Refinada", 0.30, 0.50, 1);
        int64_t levadura = fx.product("Levadura Instantánea", 4.00, 5.00, 0.5);
        int64_t pan = fx.product("Pan Campesino", 0, 0, 0, "Unidad");
        BakeryModule view(nullptr, fx.db);
        view.show();

        choose_final(view, "campe", "Pan Campesino");
        QCOMPARE(view.product_button()->text(), QString("Pan Campesino"));
        QCOMPARE(view.current_price_label()->text(), QString("Precio de Venta Actual: $ 0.00"));
        QVERIFY(view.insumos_receta().empty());

        // Quantities are typed with a decimal comma here and with a point for the yeast; both
        // forms must be read as the same kind of number.
        QVERIFY(!add_ingredient(view, "harina", "Harina de Trigo", "0,25"));
        QVERIFY(!add_ingredient(view, "sal", "Sal Refinada", "0,01"));
        QVERIFY(!add_ingredient(view, "levadura", "Levadura Instantánea", "0.005"));
        // An accepted ingredient closes the picker as well as the quantity window, unlike a
        // refused one.
        QVERIFY(!view.picker());
        QCOMPARE(view.lines_model()->rowCount(), 3);
        QCOMPARE(view.lines_model()->cell_text(0, RecipeLinesModel::Cantidad), QString("0.25 Kilogramo"));
        QCOMPARE(view.lines_model()->cell_text(0, RecipeLinesModel::CostoUnit), QString("$ 0.80"));
        QCOMPARE(view.lines_model()->cell_text(0, RecipeLinesModel::Subtotal), QString("$ 0.20"));
        // 0.01 × 0.30 = 0.003, which two decimals show as zero although the line still has a cost.
        QCOMPARE(view.lines_model()->cell_text(1, RecipeLinesModel::Subtotal), QString("$ 0.00"));  // a pinch
        QCOMPARE(view.lines_model()->cell_text(2, RecipeLinesModel::Subtotal), QString("$ 0.02"));
        // 0.20 + 0.003 + 0.02: the pinch of salt counts in the unit cost.
        QCOMPARE(view.cost_label()->text(), QString("Costo de Producción: $ 0.22"));

        // The field starts with a preset margin, so it is emptied first; otherwise the typed
        // digits would join the ones already there.
        view.margin_field()->clear();
        QTest::keyClicks(view.margin_field(), "40");
        QCOMPARE(view.suggested_label()->text(), QString("Precio Sugerido: $ 0.31"));  // 0.223 × 1.4 = 0.3122

        view.save_button()->click();
        QCOMPARE(fx.boxes().last()->title, QString("Éxito"));
        QCOMPARE(fx.boxes().last()->text, QString("Receta guardada correctamente"));
        view.price_button()->click();
        QCOMPARE(fx.boxes().last()->text, QString("Precio de venta actualizado correctamente."));
        // The rounded price on the label is stored, not 0.3122. QCOMPARE on doubles allows only a
        // tiny relative difference, so the unrounded value would fail here.
        QCOMPARE(fx.price(pan), 0.31);
        QCOMPARE(view.current_price_label()->text(), QString("Precio de Venta Actual: $ 0.31"));

        view.quantity_field()->clear();
        QTest::keyClicks(view.quantity_field(), "10");
        // The batch cost comes from the unrounded unit cost: 10 × 0.223 = 2.23. Multiplying the
        // displayed 0.22 would give 2.20.
        QCOMPARE(view.batch_label()->text(), QString("Costo del lote (10.0 u.): $ 2.23"));
        // Producing twice from one saved recipe shows that a batch does not use the recipe up and
        // that the second one deducts from what the first left.
        for (int batch = 0; batch < 2; ++batch) {
            view.produce_button()->click();
            QCOMPARE(fx.boxes().last()->title, QString("Producción Exitosa"));
            QCOMPARE(fx.boxes().last()->text, QString("Producción exitosa de 10.0 unidades"));
        }
        QCOMPARE(fx.stock(harina), 25.0);   // 30 − 2 × 10 × 0.25
        QCOMPARE(fx.stock(sal), 0.8);       // 1 − 2 × 10 × 0.01
        QCOMPARE(fx.stock(levadura), 0.4);  // 0.5 − 2 × 10 × 0.005
        QCOMPARE(fx.stock(pan), 20.0);
        // last() sees only the newest box, so the count looks back over the whole test for a
        // production error.
        QCOMPARE(fx.boxes().count("error", "Fallo en Producción"), 0);
    }

    // The worked figures: flour 0.25 at $ 0.80 and butter 0.05 at $ 6.00 cost $ 0.50 a unit.
    void price_from_a_margin() {
        Fixture fx;
        fx.product("Harina", 0.80, 1, 10);
        fx.product("Mantequilla", 6.00, 8, 10);
        int64_t croissant = fx.product("Croissant", 0.40, 0.70, 0, "Unidad");
        BakeryModule view(nullptr, fx.db);
        choose_final(view, "crois", "Croissant");
        add_ingredient(view, "harina", "Harina", "0,25");
        add_ingredient(view, "mante", "Mantequilla", "0,05");
        QCOMPARE(view.cost_label()->text(), QString("Costo de Producción: $ 0.50"));
        QCOMPARE(view.suggested_label()->text(), QString("Precio Sugerido: $ 0.65"));  // the preset 30

        // Keys arrive one at a time and the suggestion follows them, passing through the values in
        // between; only the final one is checked. Clearing first keeps the previous margin out of
        // the new one.
        auto type_margin = [&](const QString& m) {
            view.margin_field()->clear();
            QTest::keyClicks(view.margin_field(), m);
        };
        type_margin("30");
        view.price_button()->click();
        QCOMPARE(fx.price(croissant), 0.65);

        type_margin("12,5");
        // 0.50 × 1.125 = 0.5625, shown and stored as 0.56.
        QCOMPARE(view.suggested_label()->text(), QString("Precio Sugerido: $ 0.56"));
        view.price_button()->click();
        QCOMPARE(fx.price(croissant), 0.56);

        type_margin("-10");
        QCOMPARE(view.suggested_label()->text(), QString("Precio Sugerido: $ 0.45"));
        // 0.50 × 0.9 = 0.45 is below the cost of 0.50, so one question is expected and one answer
        // is queued. Answering no must leave the stored price alone.
        fx.boxes().yes_no_answers = {false};
        view.price_button()->click();
        QCOMPARE(fx.boxes().last()->title, QString("Confirmar"));
        QCOMPARE(fx.boxes().last()->text,
                 QString("El precio de venta calculado ($ 0.45) es INFERIOR al costo de producción ($ 0.50).\n\n"
                         "¿Está seguro de que desea vender a pérdida?"));
        QCOMPARE(fx.price(croissant), 0.56);  // no: unchanged
        fx.boxes().yes_no_answers = {true};
        view.price_button()->click();
        QCOMPARE(fx.price(croissant), 0.45);  // above the purchase price 0.40: no second question

        type_margin("-30");  // 0.35, below the purchase price 0.40
        // Two questions come in order: selling below cost (0.35 against 0.50), then selling below
        // the purchase price (0.35 against 0.40). Yes to the first and no to the second must still
        // stop the update.
        fx.boxes().yes_no_answers = {true, false};
        view.price_button()->click();
        QCOMPARE(fx.boxes().last()->title, QString("Alerta de Margen"));
        QCOMPARE(fx.boxes().last()->text,
                 QString("El nuevo precio ($ 0.35) es menor al precio de compra base ($ 0.40).\n\n"
                         "¿Desea continuar con esta actualización?"));
        QCOMPARE(fx.price(croissant), 0.45);

        // -100 would make the price zero and -150 would make it negative. "1e3" is refused
        // although it is a number in exponent form, and 99999 is refused for its size.
        for (const QString bad : {"abc", "-100", "-150", "1e3", "99999", ""}) {
            view.margin_field()->setText(bad);  // typed at once: "-1" on the way to "-100" is a margin
            QCOMPARE(view.suggested_label()->text(), QString("Precio Sugerido: $ 0.35"));  // left as it was
            // The label still shows 0.35 from the last valid margin. The button must judge the
            // text in the field and not store that leftover suggestion.
            view.price_button()->click();
            QCOMPARE(fx.boxes().last()->kind, QString("error"));
            QCOMPARE(fx.boxes().last()->text, QString("Margen de ganancia inválido."));
        }
        QCOMPARE(fx.price(croissant), 0.45);
    }

    void refusals_before_any_store_call() {
        Fixture fx;
        int64_t harina = fx.product("Harina", 0.80, 1, 10);
        int64_t pan = fx.product("Pan", 0, 0.3, 0, "Unidad");
        BakeryModule view(nullptr, fx.db);
        view.add_button()->click();
        QCOMPARE(fx.boxes().last()->text, QString("Seleccione primero el producto final."));
        view.price_button()->click();
        QCOMPARE(fx.boxes().last()->text, QString("Seleccione un producto primero."));
        // last() would still return the earlier box if nothing new appeared, so the number of
        // recorded boxes is what proves that these two clicks are silent.
        const int before = static_cast<int>(fx.boxes().calls.size());
        view.save_button()->click();     // without a product nothing happens
        view.produce_button()->click();
        QCOMPARE(static_cast<int>(fx.boxes().calls.size()), before);

        choose_final(view, "pan", "Pan");
        // A recipe without lines costs 0, and a margin on zero gives no usable price, so the
        // update is refused before any price is written.
        view.price_button()->click();
        QCOMPARE(fx.boxes().last()->text,
                 QString("El costo de producción debe ser mayor a 0. Agregue ingredientes a la receta."));
        for (const QString bad : {"0", "-1", "abc", "1e3", "1.2.3", "200000"}) {
            // A refused quantity leaves its window open, so the helper returns it; null would mean
            // that the value had been accepted.
            IngredientQuantityDialog* q = add_ingredient(view, "harina", "Harina", bad);
            QVERIFY2(q, qPrintable(bad));  // both windows stay
            QVERIFY(view.picker());
            QCOMPARE(fx.boxes().last()->text, QString("Cantidad inválida"));
            // Both windows are closed so that the next value starts from a new picker with an
            // empty search and an empty quantity field.
            q->close();
            view.picker()->close();
            settle();
        }
        QVERIFY(view.insumos_receta().empty());

        // The bread is no ingredient of itself.
        view.add_button()->click();
        // The steps are done by hand here because add_ingredient() ends the run when no quantity
        // window opens, and that is the expected outcome for this product.
        QTest::keyClicks(view.picker()->search_field(), "pan");
        view.picker()->pick(picker_row(view.picker(), "Pan"));
        QCOMPARE(fx.boxes().last()->text, QString("Un producto no puede ser insumo de su propia receta."));
        QVERIFY(!view.quantity_dialog());
        view.picker()->close();
        settle();

        QVERIFY(!add_ingredient(view, "harina", "Harina", "0,5"));
        // The recipe is valid and stored before the loop, which leaves the batch quantity as the
        // only reason for the refusals that follow.
        view.save_button()->click();
        for (const QString bad : {"0", "-3", "x", "2000000", ""}) {
            view.quantity_field()->setText(bad);
            view.produce_button()->click();
            QCOMPARE(fx.boxes().last()->text, QString("Cantidad a producir inválida"));
        }
        // Both sides are checked: a refused batch must neither take flour nor add bread.
        QCOMPARE(fx.stock(harina), 10.0);
        QCOMPARE(fx.stock(pan), 0.0);
        view.quantity_field()->setText("2,5");
        view.produce_button()->click();
        QCOMPARE(fx.boxes().last()->text, QString("Producción exitosa de 2.5 unidades"));
        // 10 − 2.5 × 0.5 = 8.75; the batch size may be a fraction and may use a comma.
        QCOMPARE(fx.stock(harina), 8.75);
    }

    // A short stock and a second terminal: the store's refusal is what the view shows, and no
    // stock moves below zero.
    void the_store_refusal_reaches_the_operator() {
        Fixture fx;
        // A batch of ten takes 10 × 0.1 = 1 of flour, so 1.5 is enough for one batch and leaves
        // 0.5, too little for the second.
        int64_t harina = fx.product("Harina", 0.80, 1, 1.5);
        int64_t pan = fx.product("Pan", 0, 0.3, 0, "Unidad");
        // Two views on one database play the two terminals; each keeps its own recipe lines and
        // result label.
        BakeryModule one(nullptr, fx.db), two(nullptr, fx.db);
        choose_final(one, "pan", "Pan");
        add_ingredient(one, "harina", "Harina", "0.1");
        // The save has to happen before the second view chooses the bread, since choosing a
        // product is what loads its stored recipe.
        one.save_button()->click();
        choose_final(two, "pan", "Pan");
        QCOMPARE(two.insumos_receta().size(), size_t(1));  // the stored recipe, loaded
        one.quantity_field()->setText("10");
        two.quantity_field()->setText("10");
        one.produce_button()->click();
        QCOMPARE(fx.boxes().last()->title, QString("Producción Exitosa"));
        // This view was filled before the other one produced. The refusal must come from the stock
        // as it is now, not as it was when the recipe was loaded.
        two.produce_button()->click();
        QCOMPARE(fx.boxes().last()->title, QString("Fallo en Producción"));
        QCOMPARE(fx.boxes().last()->text, QString("Stock insuficiente de: Harina"));
        QCOMPARE(two.production_label()->text(), QString("Stock insuficiente de: Harina"));
        QCOMPARE(one.production_label()->text(), QString("Producción exitosa de 10.0 unidades"));
        // The refused batch changes nothing: 1.5 − 1 = 0.5 of flour and ten breads, all from the
        // first view.
        QCOMPARE(fx.stock(harina), 0.5);
        QCOMPARE(fx.stock(pan), 10.0);
    }

    // Production uses the stored recipe: a line removed on screen but not saved still counts.
    void production_uses_the_stored_recipe() {
        Fixture fx;
        int64_t harina = fx.product("Harina", 0.80, 1, 10);
        int64_t sal = fx.product("Sal", 0.30, 1, 1);
        fx.product("Pan", 0, 0.3, 0, "Unidad");
        BakeryModule view(nullptr, fx.db);
        choose_final(view, "pan", "Pan");
        add_ingredient(view, "harina", "Harina", "0.25");
        add_ingredient(view, "sal", "Sal", "0.01");
        view.save_button()->click();
        // The ✕ column removes the line.
        QTableView* t = view.lines_view();
        // Lines keep the order in which they were added, so row 1 is the salt.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                          t->visualRect(view.lines_model()->index(1, RecipeLinesModel::Quitar)).center());
        QCOMPARE(view.insumos_receta().size(), size_t(1));
        QCOMPARE(view.cost_label()->text(), QString("Costo de Producción: $ 0.20"));
        // The removal exists only on screen. This flag is what makes the produce button ask before
        // it uses the stored recipe.
        QVERIFY(view.has_unsaved_changes());
        view.quantity_field()->setText("10");
        // The operator is told, and may stop.
        fx.boxes().yes_no_answers = {false};
        view.produce_button()->click();
        QCOMPARE(fx.boxes().last()->title, QString("Confirmar"));
        QVERIFY(fx.boxes().last()->text.startsWith("La receta en pantalla tiene cambios sin guardar."));
        // Answering no ends the attempt before any stock moves.
        QCOMPARE(fx.stock(harina), 10.0);
        fx.boxes().yes_no_answers = {true};
        view.produce_button()->click();
        QCOMPARE(fx.boxes().last()->title, QString("Producción Exitosa"));
        QCOMPARE(fx.stock(harina), 7.5);
        // 1 − 10 × 0.01 = 0.9: the salt is deducted although its line is gone from the screen,
        // because the stored recipe still has it.
        QCOMPARE(fx.stock(sal), 0.9);
    }

    // An ingredient deleted from the catalogue: the line says so, no cost is shown, price and
    // production are refused until the recipe is corrected.
    void a_deleted_ingredient_shows_plainly() {
        Fixture fx;
        fx.product("Harina", 0.80, 1, 10);
        int64_t sal = fx.product("Sal", 0.30, 1, 1);
        int64_t pan = fx.product("Pan", 0, 0.3, 0, "Unidad");
        {
            // The inner scope destroys the first view before the salt is deleted, so the second
            // one can know the recipe only from the database.
            BakeryModule view(nullptr, fx.db);
            choose_final(view, "pan", "Pan");
            add_ingredient(view, "harina", "Harina", "0.25");
            add_ingredient(view, "sal", "Sal", "0.01");
            view.save_button()->click();
        }
        fx.remove_product_row(sal);

        BakeryModule view(nullptr, fx.db);
        // isVisible() is true only when the parents are shown too, so the checks on the warning
        // label need the view on screen.
        view.show();
        choose_final(view, "pan", "Pan");
        // Deleting the product does not delete the recipe line. It loads with the id as the only
        // way left to name the ingredient.
        QCOMPARE(view.lines_model()->rowCount(), 2);
        QCOMPARE(view.lines_model()->cell_text(1, RecipeLinesModel::Nombre),
                 QString("Insumo eliminado del catálogo (id %1)").arg(sal));
        QCOMPARE(view.lines_model()->cell_text(1, RecipeLinesModel::Subtotal), QString("—"));
        // A total without the salt would look like a real but lower cost, so the view shows no
        // figure at all, and no suggested price either.
        QCOMPARE(view.cost_label()->text(), QString("Costo de Producción: incompleto"));
        QCOMPARE(view.suggested_label()->text(), QString("Precio Sugerido: —"));
        QVERIFY(view.missing_label()->isVisible());
        QVERIFY(view.missing_label()->text().contains("ya no existe en el catálogo"));

        view.price_button()->click();
        QCOMPARE(fx.boxes().last()->kind, QString("warning"));
        QVERIFY(fx.boxes().last()->text.startsWith("La receta tiene insumos que ya no existen en el catálogo."));
        QCOMPARE(fx.price(pan), 0.3);
        view.produce_button()->click();
        QCOMPARE(fx.boxes().last()->title, QString("Fallo en Producción"));
        QCOMPARE(fx.boxes().last()->text,
                 QString("La receta usa un insumo que ya no existe en el catálogo. Corrija la receta antes de producir."));
        view.save_button()->click();  // kept on screen, the gone line cannot be stored again
        QCOMPARE(fx.boxes().last()->kind, QString("error"));

        // Removing the dead line makes the cost known again at once: 0.25 × 0.80 = 0.20. The save
        // that follows replaces the stored recipe, and only then can production succeed.
        view.remove_line(1);
        QVERIFY(!view.missing_label()->isVisible());
        QCOMPARE(view.cost_label()->text(), QString("Costo de Producción: $ 0.20"));
        view.save_button()->click();
        QCOMPARE(fx.boxes().last()->text, QString("Receta guardada correctamente"));
        view.produce_button()->click();
        QCOMPARE(fx.boxes().last()->title, QString("Producción Exitosa"));
    }

    void saved_recipes_load_filter_and_delete() {
        Fixture fx;
        int64_t harina = fx.product("Harina", 0.80, 1, 10);
        int64_t pan = fx.product("Pan Dulce", 0, 0.45, 0, "Unidad");
        int64_t torta = fx.product("Torta Negra", 0, 12.5, 0, "Unidad");
        int64_t cachito = fx.product("Cachito", 0, 1.2, 0, "Unidad");
        QVERIFY(fx.db.save_receta(pan, "Pan Dulce", {{harina, 0.2}}).ok);
        // The same flour is stored twice on purpose. The two lines are not merged, which is why
        // the card counts two ingredients and loading gives two lines.
        QVERIFY(fx.db.save_receta(torta, "Torta Negra", {{harina, 0.5}, {harina, 0.1}}).ok);
        QVERIFY(fx.db.save_receta(cachito, "Cachito", {{harina, 0.1}}).ok);
        // The recipe outlives its final product: it is still listed, but with no price to show.
        fx.remove_product_row(cachito);

        BakeryModule view(nullptr, fx.db);
        view.recipes_button()->click();
        auto* d = view.findChild<SavedRecipesDialog*>();
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->model()->rowCount(), 3);
        QCOMPARE(d->model()->cell_text(0, 0), QString("Cachito"));  // name order
        QCOMPARE(SavedRecipesDialog::summary_text(*d->model()->row_at(0)),
                 QString("Precio Venta: producto final eliminado | 1 Ingredientes"));
        QCOMPARE(SavedRecipesDialog::summary_text(*d->model()->row_at(2)),
                 QString("Precio Venta: $ 12.50 | 2 Ingredientes"));
        // Loading needs the final product in the catalogue. The refusal leaves the window open so
        // that another recipe can be chosen.
        d->load_at(0);
        QCOMPARE(fx.boxes().last()->text, QString("Producto original no encontrado."));
        QVERIFY(d->isVisible());

        // Capitals match "Torta Negra", so the filter ignores case.
        QTest::keyClicks(d->filter_field(), "TORTA");
        QCOMPARE(d->model()->rowCount(), 1);
        // A click on the card's "Cargar" button loads it and closes the window.
        QRect card = d->list()->visualRect(d->model()->index(0, 0)).adjusted(4, 3, -4, -3);
        // QPointer turns null when the dialog is destroyed, while d would be left dangling. The
        // check therefore proves that the window is destroyed, not just hidden.
        QPointer<SavedRecipesDialog> guard = d;
        // The delegate's own load_rect() gives the button's place within the card, so the click
        // follows the layout the delegate defines.
        QTest::mouseClick(d->list()->viewport(), Qt::LeftButton, {}, RecipeCardDelegate::load_rect(card).center());
        settle();
        QVERIFY(guard.isNull());
        QCOMPARE(view.product_button()->text(), QString("Torta Negra"));
        QCOMPARE(view.current_price_label()->text(), QString("Precio de Venta Actual: $ 12.50"));
        QCOMPARE(view.insumos_receta().size(), size_t(2));

        d = view.open_saved_recipes();
        // One answer for each delete_at(1) call: no to the first, which keeps the three recipes,
        // and yes to the second, which removes Pan Dulce from the list and from the database.
        fx.boxes().yes_no_answers = {false, true};
        d->delete_at(1);
        QCOMPARE(fx.boxes().last()->text, QString("¿Eliminar receta de Pan Dulce?"));
        QCOMPARE(d->model()->rowCount(), 3);
        d->delete_at(1);
        QCOMPARE(d->model()->rowCount(), 2);
        QCOMPARE(fx.db.get_all_recetas().size(), size_t(2));
        d->close();
    }

    // The picker asks for a bounded page on every key, whatever the size of the catalogue.
    void the_ingredient_search_is_bounded() {
        Fixture fx;
        // Numbers are padded to three digits, from 000 to 119, so that name order is also number
        // order and "Insumo 000" comes first.
        for (int i = 0; i < 120; ++i) fx.product(QString("Insumo %1").arg(i, 3, 10, QChar('0')).toStdString(), 1, 2, 5);
        fx.product("Pan", 0, 0.3, 0, "Unidad");
        BakeryModule view(nullptr, fx.db);
        choose_final(view, "pan", "Pan");
        view.add_button()->click();
        ProductPickerDialog* d = view.picker();
        QCOMPARE(d->windowTitle(), QString("Agregar Insumo"));
        QCOMPARE(d->search_field()->placeholderText(), QString("Buscar insumo (Harina, Azúcar, etc)..."));
        // More products match than the page holds, so the list stops at the limit and the hint
        // asks for a longer search.
        QCOMPARE(d->model()->rowCount(), ProductPickerDialog::LIMIT);
        QVERIFY(d->hint_label()->text().contains("escriba más"));
        const std::string code =
            fx.db.get_raw_data("SELECT producto_codigo FROM producto WHERE producto_nombre = 'Insumo 000'").at(0)[0].as_text();
        QVERIFY(!code.empty());
        QCOMPARE(d->model()->cell_text(0, 0),
                 QString("Insumo 000 (Kilogramo) - Costo: $ 1.00 · Cód. ") + QString::fromStdString(code));
        QTest::keyClicks(d->search_field(), "Insumo 07");
        // Every word anywhere in the name or the code (the codes are numbered by the bench).
        const auto expected = fx.db.get_raw_data(
            "SELECT COUNT(*) AS n FROM producto WHERE (producto_nombre LIKE '%Insumo%' OR producto_codigo LIKE "
            "'%Insumo%') AND (producto_nombre LIKE '%07%' OR producto_codigo LIKE '%07%')");
        QVERIFY(expected.front()["n"].as_int() >= 12);  // 007, 070..079, 107 at least
        // The expected count comes from the database because a generated code may also contain
        // "07" and add matches beyond the twelve that the names guarantee.
        QCOMPARE(d->model()->rowCount(), int(expected.front()["n"].as_int()));
        // The whole result fits on one page now, so there is nothing left to warn about.
        QVERIFY(d->hint_label()->text().isEmpty());
        // These keys are added to the text already there, making "Insumo 07zz"; the second word
        // matches nothing and the list empties.
        QTest::keyClicks(d->search_field(), "zz");
        QCOMPARE(d->model()->rowCount(), 0);
        QCOMPARE(d->hint_label()->text(), QString("No se encontraron productos."));
    }

    // Pictures for a person to look at; written only when VENDARA_SCREENSHOT_DIR names a folder.
    void screenshots() {
        QString dir = qEnvironmentVariable("VENDARA_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("VENDARA_SCREENSHOT_DIR not set");
        QDir().mkpath(dir);
        Fixture fx;
        // The theme is set before any window is built. "System" may resolve to either look, so the
        // file names use the resolved mode and runs in different modes do not overwrite each
        // other.
        Theme::set_appearance_mode(qEnvironmentVariable("VENDARA_SCREENSHOT_MODE", "System"));
        Theme::update_palette();
        const QString mode = Theme::resolved_mode().toLower();
        int64_t harina = fx.product("Harina de Trigo Todo Uso", 0.80, 1.10, 50);
        int64_t azucar = fx.product("Azúcar Refinada", 1.20, 1.50, 20);
        int64_t mantequilla = fx.product("Mantequilla sin Sal", 6.00, 7.50, 8);
        int64_t sal = fx.product("Sal Refinada", 0.30, 0.50, 4);
        int64_t levadura = fx.product("Levadura Instantánea", 4.00, 5.00, 2);
        fx.product("Huevos", 0.15, 0.20, 120, "Unidad");
        int64_t golfeado = fx.product("Golfeado", 0, 1.50, 0, "Unidad");
        int64_t pan = fx.product("Pan Campesino", 0, 0.45, 0, "Unidad");
        fx.product("Torta Tres Leches", 0, 18, 0, "Unidad");
        QVERIFY(fx.db.save_receta(golfeado, "Golfeado", {{harina, 0.08}, {azucar, 0.03}, {mantequilla, 0.01}}).ok);
        QVERIFY(fx.db.save_receta(pan, "Pan Campesino", {{harina, 0.25}, {sal, 0.01}, {levadura, 0.005}}).ok);

        ModuleWindow win(nullptr, "Módulo de Panadería - Escandallos y Producción", "PRODUCCIÓN Y COSTEO", "Administrador",
                         std::nullopt);
        // The window is the view's parent and deletes it. Both go before the fixture, which was
        // declared earlier and owns the database.
        auto* view = new BakeryModule(&win, fx.db);
        win.set_view(view);
        win.resize(1366, 768);
        win.show();
        settle();
        QVERIFY(win.grab().save(dir + "/bakery_empty_" + mode + ".png"));

        choose_final(*view, "torta", "Torta Tres Leches");
        add_ingredient(*view, "harina", "Harina de Trigo Todo Uso", "0,35");
        // "refinada" matches the salt as well as the sugar; the helper then picks by full name.
        add_ingredient(*view, "refinada", "Azúcar Refinada", "0,3");
        add_ingredient(*view, "mante", "Mantequilla sin Sal", "0,1");
        add_ingredient(*view, "huev", "Huevos", "6");
        // The four lines cost 0.28 + 0.36 + 0.60 + 0.90 = 2.14 a unit, so a margin of 40 suggests
        // 2.996 before rounding.
        view->margin_field()->setText("40");
        view->quantity_field()->setText("4");
        settle();
        QVERIFY(win.grab().save(dir + "/bakery_editor_" + mode + ".png"));

        view->add_button()->click();
        ProductPickerDialog* picker = view->picker();
        QTest::keyClicks(picker->search_field(), "har");
        picker->pick(0);
        settle();
        QVERIFY(picker->grab().save(dir + "/bakery_ingredient_picker_" + mode + ".png"));
        view->quantity_dialog()->quantity_field()->setText("0,25");
        settle();
        QVERIFY(view->quantity_dialog()->grab().save(dir + "/bakery_quantity_" + mode + ".png"));
        // The quantity window sits over the picker, so it is closed first.
        view->quantity_dialog()->close();
        picker->close();
        settle();

        SavedRecipesDialog* saved = view->open_saved_recipes();
        saved->resize(700, 500);
        settle();
        QVERIFY(saved->grab().save(dir + "/bakery_recipes_" + mode + ".png"));
        // The cake was never saved, so the list holds only Golfeado and Pan Campesino, in name
        // order, and row 1 is the bread.
        saved->load_at(1);  // Pan Campesino
        settle();
        view->quantity_field()->setText("20");
        // Twenty breads take 5 of flour, 0.2 of salt and 0.1 of yeast, all within stock, so the
        // picture shows a successful run.
        view->produce_button()->click();
        settle();
        QVERIFY(win.grab().save(dir + "/bakery_production_" + mode + ".png"));

        // The same recipe after its yeast was deleted from the catalogue.
        fx.remove_product_row(levadura);
        SavedRecipesDialog* again = view->open_saved_recipes();
        // Loading again reads the recipe afresh, which is how the deleted yeast reaches the
        // screen. The bread is still row 1.
        again->load_at(1);
        settle();
        QVERIFY(win.grab().save(dir + "/bakery_missing_ingredient_" + mode + ".png"));
        win.resize(1920, 1080);
        settle();
        QVERIFY(win.grab().save(dir + "/bakery_1920_" + mode + ".png"));
    }
};

// Supplies the main function for this test class. The moc file has to be included after it because
// a Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
VENDARA_UI_TEST_MAIN(BakeryTest)
#include "bakery_test.moc"
