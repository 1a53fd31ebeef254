// The terminal's restaurant link: tabs attached to dining tables and their orders, the kitchen
// ticket, and orders handed over by the restaurant view.
#include <QtTest>

#include "pos_fixture.h"
#include "util/clock.h"

using namespace vendara::ui;
using vendara::test::PosBench;
using vendara::test::settle;
namespace fs = std::filesystem;

namespace {

// The store every test but the first two cases starts from: restaurant module on, tables 4 and 7,
// and two products. It must be complete before open_pos(), because a terminal opened while there
// are no tables has no selector. The tests open the terminal themselves, so they can prepare
// orders first.
struct Restaurant {
    PosBench b;
    int64_t mesa4 = 0, mesa7 = 0;
    int64_t arepa = 0, jugo = 0;
    Restaurant() {
        // Ends the whole run instead of failing one test, since nothing that uses this struct
        // means anything with the module off.
        if (!b.db().update_config("mod_restaurante", 1).ok) qFatal("mod_restaurante");
        b.db().add_mesa("4", "Salón");
        b.db().add_mesa("7", "Terraza");
        // The ids are read back in the order of mesa_id, so the table added first, number 4, is
        // expected in the first row.
        auto m = b.rows("SELECT mesa_id, mesa_numero FROM restaurante_mesa ORDER BY mesa_id");
        mesa4 = m.at(0)["mesa_id"].as_int();
        mesa7 = m.at(1)["mesa_id"].as_int();
        arepa = b.add_product("AR", "Arepa Reina", 3.5, 50);
        jugo = b.add_product("JG", "Jugo de Parchita", 1.25, 50);
    }
    // Picks an entry as a person would. Qt emits textActivated only for a user's choice, not for
    // setCurrentIndex, so the signal is emitted by hand after the index is set. A text that is not
    // in the list ends the run, which keeps a misspelt table from passing unnoticed.
    void choose(POSModule* pos, const QString& text) {
        int i = pos->mesa_selector()->findText(text);
        if (i < 0) qFatal("no %s in the selector", qPrintable(text));
        pos->mesa_selector()->setCurrentIndex(i);
        emit pos->mesa_selector()->textActivated(text);
        settle();
    }
    // Reads the lines from the store, not from the tab, so the tests see what was really saved.
    // The sorting by product id lets them address lines by position.
    vendara::Rows order_lines(int64_t orden) {
        return b.rows("SELECT producto_id, cantidad, precio_venta FROM restaurante_orden_detalle WHERE orden_id = %s "
                      "ORDER BY producto_id",
                      {orden});
    }
    // Returns the row as it is at the time of the call; a test asks again after each change it
    // wants to see.
    vendara::Row order(int64_t orden) {
        return b.rows("SELECT * FROM restaurante_orden WHERE orden_id = %s", {orden}).at(0);
    }
};

}  // namespace

// Each test builds its own store and terminal, so the tests share nothing and can run alone or in
// any order.
class PosRestaurantTest : public QObject {
    Q_OBJECT
private slots:
    void selector_exists_only_with_the_module_and_tables();
    void free_table_opens_an_order_that_follows_the_cart();
    void occupied_table_loads_or_keeps_the_cart();
    void kitchen_ticket_checks_and_prints();
    void orders_handed_over_are_charged_and_paid();
};

// Three stores, one per combination that matters: tables without the module, the module without
// tables, and both. The inner scopes end each bench before the next one is built.
void PosRestaurantTest::selector_exists_only_with_the_module_and_tables() {
    {
        PosBench b;
        b.db().add_mesa("1", "Salón");
        auto* pos = b.open_pos();  // module off
        QVERIFY(!pos->mesa_selector());
        QVERIFY(!pos->kitchen_button());
    }
    {
        PosBench b;
        QVERIFY(b.db().update_config("mod_restaurante", 1).ok);
        auto* pos = b.open_pos();  // module on, no tables yet
        QVERIFY(!pos->mesa_selector());
        // With the module on the button exists even without tables, but stays hidden; with the
        // module off it is not created, so callers must expect a null pointer.
        QVERIFY(pos->kitchen_button());
        QVERIFY(!pos->kitchen_button()->isVisibleTo(pos));
    }
    Restaurant r;
    auto* pos = r.b.open_pos();
    QVERIFY(pos->mesa_selector());
    QStringList items;
    for (int i = 0; i < pos->mesa_selector()->count(); ++i) items << pos->mesa_selector()->itemText(i);
    // The whole list is compared, so the entry for a sale without a table must come first and the
    // tables must follow in this order.
    QCOMPARE(items, (QStringList{"Venta Directa", "Mesa 4", "Mesa 7"}));
    QCOMPARE(pos->mesa_selector()->currentText(), QString("Venta Directa"));
    QVERIFY(!pos->kitchen_button()->isVisibleTo(pos));
}

void PosRestaurantTest::free_table_opens_an_order_that_follows_the_cart() {
    Restaurant r;
    auto* pos = r.b.open_pos();
    PosBench::scan(pos, "AR");
    PosBench::scan(pos, "JG");
    // The cart already has two lines here, so attaching has to open an order for a sale under way,
    // not for an empty one.
    r.choose(pos, "Mesa 4");
    QVERIFY(pos->kitchen_button()->isVisibleTo(pos));
    auto* tab = pos->current_tab();
    QCOMPARE(tab->mesa_id, std::optional<int64_t>(r.mesa4));
    QVERIFY(tab->orden_id);
    // Kept as a plain number because the tab loses its orden_id when it is detached below, while
    // the order itself is still checked.
    const int64_t orden = *tab->orden_id;
    QCOMPARE(r.order(orden)["orden_estado"].as_text(), std::string("abierta"));
    // The next change brings the order in step with the cart.
    PosBench::scan(pos, "AR");
    // The second scan of AR raises its line to 2 instead of adding a third line, so the total is 2
    // x 3.50 + 1.25 = 8.25.
    auto lines = r.order_lines(orden);
    QCOMPARE(int(lines.size()), 2);
    QCOMPARE(lines[0]["producto_id"].as_int(), r.arepa);
    QCOMPARE(lines[0]["cantidad"].as_double(), 2.0);
    QCOMPARE(lines[1]["cantidad"].as_double(), 1.0);
    QCOMPARE(r.order(orden)["orden_total"].as_double(), 8.25);
    // The tab is parked with its table and order (written at the end of the changes' window).
    pos->flush_parked_sales();
    auto parked = r.b.rows("SELECT carrito_data FROM carrito_temporal").at(0)["carrito_data"].as_text();
    // Compares the parked text literally, including the order of the two keys and the space after
    // each colon; a change in how tabs are written out must be matched here.
    QVERIFY(parked.find("\"mesa_id\": " + std::to_string(r.mesa4) + ", \"orden_id\": " + std::to_string(orden)) !=
            std::string::npos);
    // Switching tabs follows the table; "Venta Directa" detaches and leaves the order as it was.
    pos->nueva_venta();
    QCOMPARE(pos->mesa_selector()->currentText(), QString("Venta Directa"));
    pos->cambiar_venta(0);
    QCOMPARE(pos->mesa_selector()->currentText(), QString("Mesa 4"));
    r.choose(pos, "Venta Directa");
    QVERIFY(!pos->current_tab()->orden_id);
    QVERIFY(!pos->kitchen_button()->isVisibleTo(pos));
    PosBench::scan(pos, "JG");
    // JG already has a line in the order, so the count would be 2 even if this scan had reached
    // it. The total is what tells: it would have become 8.25 + 1.25 = 9.50.
    QCOMPARE(int(r.order_lines(orden).size()), 2);
    QCOMPARE(r.order(orden)["orden_total"].as_double(), 8.25);
}

void PosRestaurantTest::occupied_table_loads_or_keeps_the_cart() {
    Restaurant r;
    // The order is opened and filled directly through the store before the terminal exists, as if
    // the table had been served from elsewhere.
    auto opened = r.b.db().crear_orden_mesa(r.mesa7, r.b.uid());
    QVERIFY(opened.ok);
    QVERIFY(r.b.db().save_orden_detalle(opened.orden_id, std::vector<vendara::OrdenItem>{{r.jugo, 3, 1.25}}).ok);
    auto* pos = r.b.open_pos();
    PosBench::scan(pos, "AR");
    r.choose(pos, "Mesa 4");  // a free table first: the tab is attached to a new order of table 4
    // A copy of the attachment to table 4, to prove after the refusal below that the tab still
    // holds the same order.
    const auto first_order = pos->current_tab()->orden_id;

    // "No": the cart and the tab's attachment stay, the selector shows "Venta Directa".
    r.b.boxes().yes_no_answers.push_back(false);
    // The answer is queued before the choice because the question is asked, and answered by the
    // scripted boxes, while choose() runs.
    r.choose(pos, "Mesa 7");
    QCOMPARE(r.b.boxes().last()->title, QString("Mesa Ocupada"));
    QCOMPARE(r.b.boxes().last()->text,
             QString("La Mesa 7 ya tiene una orden abierta. ¿Desea cargar los productos actuales de esa mesa?"));
    QCOMPARE(pos->mesa_selector()->currentText(), QString("Venta Directa"));
    QVERIFY(!pos->kitchen_button()->isVisibleTo(pos));
    // After a refusal the selector and the tab differ on purpose: the selector reads "Venta
    // Directa" while orden_id still points to table 4's order.
    QCOMPARE(pos->current_tab()->orden_id, first_order);
    QCOMPARE(pos->current_tab()->carrito.at(0).nombre, std::string("Arepa Reina"));

    // "Yes": the order's lines replace the cart.
    r.b.boxes().yes_no_answers.push_back(true);
    r.choose(pos, "Mesa 7");
    QCOMPARE(pos->current_tab()->orden_id, std::optional<int64_t>(opened.orden_id));
    QCOMPARE(pos->current_tab()->mesa_id, std::optional<int64_t>(r.mesa7));
    // The full column is compared, so this also proves that the arepa scanned earlier is gone and
    // not merged with the loaded line.
    QCOMPARE(PosBench::cart_texts(pos, CartModel::ProductColumn), QStringList{"Jugo de Parchita"});
    QCOMPARE(PosBench::cart_texts(pos, CartModel::ProductColumn, CartModel::QuantityTextRole), QStringList{"3.0x"});
    // Lines loaded from an order carry 9999 as their limit, not the 50 units the product was added
    // with.
    QCOMPARE(pos->current_tab()->carrito.at(0).max_stock, vendara::Value(9999));
    QCOMPARE(pos->mesa_selector()->currentText(), QString("Mesa 7"));
}

void PosRestaurantTest::kitchen_ticket_checks_and_prints() {
    Restaurant r;
    auto* pos = r.b.open_pos();
    // Called directly because the button is hidden while no table is attached, so a click could
    // not reach this check.
    pos->enviar_comanda_restaurante();
    QCOMPARE(r.b.boxes().last()->title, QString("Aviso"));
    QCOMPARE(r.b.boxes().last()->text, QString("No hay una mesa/orden asignada."));
    r.choose(pos, "Mesa 4");
    QTest::mouseClick(pos->kitchen_button(), Qt::LeftButton);
    QCOMPARE(r.b.boxes().last()->title, QString("Vacío"));
    QCOMPARE(r.b.boxes().last()->text, QString("No hay productos para comandar."));

    PosBench::scan(pos, "AR");
    PosBench::scan(pos, "JG");
    QTest::mouseClick(pos->kitchen_button(), Qt::LeftButton);
    settle();
    QCOMPARE(r.b.boxes().last()->title, QString("Comanda"));
    QCOMPARE(r.b.boxes().last()->text, QString("Pedido de Mesa 4 enviado a cocina correctamente."));
    const int64_t orden = *pos->current_tab()->orden_id;
    // Sending the ticket also saves the cart's lines and moves the order on from "abierta", the
    // state it had when the table was chosen.
    QCOMPARE(r.order(orden)["orden_estado"].as_text(), std::string("en_preparacion"));
    QCOMPARE(int(r.order_lines(orden).size()), 2);
    // The PDF must be finished before the folder is listed and the file is read.
    r.b.shell->printer().wait_idle();
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(r.b.documents() / "Comandas")) files.push_back(e.path());
    QCOMPARE(int(files.size()), 1);
    // The file name has underscores for spaces; only its start is compared, as the rest is not
    // fixed here.
    QVERIFY(files[0].filename().string().rfind("Comanda_Mesa_4_", 0) == 0);
    const std::string text = vendara::test::pdf_text(files[0]);
    QVERIFY2(text.find("COMANDA DE COCINA") != std::string::npos, text.c_str());
    QVERIFY(text.find("Arepa Reina") != std::string::npos);
    QTRY_VERIFY(!r.b.toasts().filter("Comanda generada: Comanda_Mesa_4_").isEmpty());

    // An order the store can no longer write is not sent to the kitchen.
    r.b.boxes().clear();
    // The tab on screen is not told, so it keeps the ids of a table and an order that no longer
    // exist.
    QVERIFY(r.b.db().delete_mesa(r.mesa4).ok);  // drops the table with its order and lines
    r.b.shell->printer().wait_idle();
    {
        // With the lines' table dropped, saving the order must fail. The scope gives the
        // connection up before the click makes the terminal use the store.
        auto conn = r.b.db().get_connection();
        conn.execute("DROP TABLE restaurante_orden_detalle");
        conn.commit();
    }
    QTest::mouseClick(pos->kitchen_button(), Qt::LeftButton);
    settle();
    // The boxes were cleared above, so the success message of the first ticket does not count
    // here.
    QCOMPARE(r.b.boxes().count("info", "Comanda"), 0);
    QCOMPARE(r.b.boxes().last()->title, QString("Error"));
    QVERIFY(r.b.boxes().last()->text.startsWith("No se pudo guardar la orden: "));
}

void PosRestaurantTest::orders_handed_over_are_charged_and_paid() {
    Restaurant r;
    r.b.open_cash();
    auto opened = r.b.db().crear_orden_mesa(r.mesa7, r.b.uid());
    QVERIFY(r.b.db().save_orden_detalle(opened.orden_id,
                                        std::vector<vendara::OrdenItem>{{r.arepa, 2, 3.5}, {r.jugo, 1, 1.25}})
                .ok);
    auto* pos = r.b.open_pos();
    // The terminal opens with one sale, so seven more make eight.
    for (int i = 0; i < 7; ++i) pos->nueva_venta();
    QCOMPARE(int(pos->ventas_activas().size()), 8);

    // Through the shell, as the restaurant view hands it over: the ninth tab opens.
    r.b.shell->show_pos_with_order(vendara::Value(opened.orden_id), vendara::Value(r.mesa7));
    // The test's scheduler moves only when told to, so what the shell put off has to be let
    // through before the new tab is checked.
    r.b.env.scheduler->advance(300);
    settle();
    QCOMPARE(int(pos->ventas_activas().size()), 9);
    // Tab ids count from 1 and positions from 0: the ninth tab has id 9 here and index 8 below.
    QCOMPARE(pos->current_tab()->id, int64_t(9));
    QCOMPARE(pos->current_tab()->orden_id, std::optional<int64_t>(opened.orden_id));
    QCOMPARE(pos->mesa_selector()->currentText(), QString("Mesa 7"));
    QCOMPARE(r.b.boxes().last()->title, QString("Carga Exitosa"));
    QCOMPARE(r.b.boxes().last()->text, QString("Orden #%1 cargada. Proceda al pago.").arg(opened.orden_id));
    QCOMPARE(pos->total_label()->text(), QString("TOTAL: $ 8.25"));

    // The same order again only brings its tab to the front.
    pos->cambiar_venta(0);
    r.b.boxes().clear();
    pos->load_order_from_restaurant(vendara::Value(opened.orden_id), vendara::Value(r.mesa7));
    QCOMPARE(int(pos->ventas_activas().size()), 9);
    QCOMPARE(pos->idx_actual(), 8);
    // Bringing an open order to the front is silent; a second "Carga Exitosa" would mean it had
    // been loaded again.
    QVERIFY(r.b.boxes().calls.empty());

    // Charging it names the table and leaves the order paid.
    pos->finalizar_venta();
    settle();
    QVERIFY(pos->payment_window());
    QCOMPARE(pos->payment_window()->note_label()->text(), QString("UBICACIÓN: Mesa 7"));
    QVERIFY(PosBench::pay_exact(pos));
    QCOMPARE(r.b.box_texts("Éxito").size(), 1);
    QCOMPARE(r.order(opened.orden_id)["orden_estado"].as_text(), std::string("pagada"));
    // The paid sale's tab closes, which takes the nine tabs back to eight.
    QCOMPARE(int(pos->ventas_activas().size()), 8);
    auto mesa = r.b.rows("SELECT mesa_estado FROM restaurante_mesa WHERE mesa_id = %s", {r.mesa7});
    QCOMPARE(mesa.at(0)["mesa_estado"].as_text(), std::string("disponible"));  // a charged table is free again
}

VENDARA_UI_TEST_MAIN(PosRestaurantTest)

#include "pos_restaurant_test.moc"
