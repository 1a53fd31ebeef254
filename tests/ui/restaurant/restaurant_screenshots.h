/*
 * Fills a bench with sample products, tables and orders, then walks through the restaurant view
 * and saves a PNG at each stop. The data goes straight into the store, so the board is reloaded
 * before the first picture. An optional appearance mode is applied before anything is drawn and
 * also marks the file names. The order of the stops matters: the order window and the selector are
 * closed before the table form opens, and the boards are taken again at the end on a larger
 * window.
 */
#pragma once
// `restaurant_test --screenshots DIR [Light|Dark]`: pictures of the restaurant view for a person
// to look at (the tables board in every state, the kitchen board, the order window with lines and
// the product selector). Nothing is asserted; the test run never calls it.
#include <QDir>
#include <cstdio>

#include "../pos/pos_screenshots.h"
#include "restaurant_fixture.h"
#include "theme/theme.h"

namespace vendara::test {


inline int take_restaurant_screenshots(const QString& dir, const QString& mode) {
    // An empty mode keeps the current look and plain names; "Dark" gives names such as
    // mesas-dark.png, so both sets can share a folder.
    const QString suffix = mode.isEmpty() ? QString() : "-" + mode.toLower();
    QDir().mkpath(dir);
    RestaurantBench r;
    if (!mode.isEmpty()) {
        vendara::ui::Theme::set_appearance_mode(mode);
        vendara::ui::Theme::update_palette();
        r.b.shell->show_main_shell();  // the shell and the view built again with the mode's colours
        settle();
        // The rebuilt shell has a new restaurant view, so the bench's pointer is fetched again.
        r.open_view();
    }
    DatabaseManager& db = r.db();
    int64_t arepa = r.b.add_product("7591001", "Arepa Reina Pepiada", 3.50, 80);
    int64_t cachapa = r.b.add_product("7591002", "Cachapa con Queso de Mano", 6.00, 40);
    int64_t jugo = r.b.add_product("7591003", "Jugo de Parchita 500 ml", 1.80, 60);
    int64_t pabellon = r.b.add_product("7591004", "Pabellón Criollo", 9.50, 25);
    int64_t queso = r.b.add_product("7591005", "Queso Llanero", 5.80, 7.5, "Kilogramo");
    r.b.add_product("7591006", "Malta Polar 355 ml", 0.95, 72, "Lata");
    r.b.add_product("7591007", "Tequeños (docena)", 7.20, 30, "Paquete");
    r.b.add_product("7591008", "Café Guayoyo", 1.10, 200);
    r.b.add_product("7591009", "Empanada de Carne Mechada", 1.60, 90);
    // A product without stock, for the search further down that must come out empty.
    r.b.add_product("7591010", "Refresco Pepsi-Cola 2 L", 2.10, 0, "Botella");
    struct M { const char* n; const char* u; };
    for (M m : {M{"1", "Salón principal"}, M{"2", "Salón principal"}, M{"3", "Terraza"}, M{"4", "Terraza"},
                M{"5", "Barra"}, M{"6", "Jardín"}, M{"7", "Jardín"}, M{"8", "Salón VIP"}})
        r.add_mesa(m.n, m.u);
    // One reservation with a name and one without, so that both kinds of reserved card are in the
    // picture.
    db.update_mesa_reserva(r.mesa_id("3"), std::string("Familia Rodríguez"));
    db.update_mesa_reserva(r.mesa_id("8"), std::nullopt);
    // Makes an order with its lines and sets its state directly, without the kitchen button and
    // its ticket. Returns the order's id.
    auto order = [&](const char* mesa, std::vector<vendara::OrdenItem> items, const char* estado) {
        auto o = db.crear_orden_mesa(r.mesa_id(mesa), r.b.uid());
        db.save_orden_detalle(o.orden_id, items);
        db.actualizar_estado_orden(o.orden_id, estado);
        return o.orden_id;
    };
    // The order shown in the window and the selector. It includes a weighed line of 0.75 kg and
    // totals 7.00 + 3.60 + 4.35 + 6.00 = 20.95.
    int64_t o2 = order("2", {{arepa, 2, 3.5}, {jugo, 2, 1.8}, {queso, 0.75, 5.8}, {cachapa, 1, 6}}, "en_preparacion");
    order("4", {{pabellon, 2, 9.5}, {jugo, 2, 1.8}}, "abierta");
    order("5", {{cachapa, 1, 6}, {jugo, 1, 1.8}}, "en_preparacion");
    order("6", {{arepa, 3, 3.5}}, "listo");
    order("7", {{pabellon, 1, 9.5}, {arepa, 1, 3.5}, {jugo, 3, 1.8}}, "abierta");

    r.rm->load_mesas();
    settle();
    // A short real wait lets repaints finish before the window is saved; the other pictures do the
    // same.
    QTest::qWait(50);
    save_png(r.b.shell.get(), dir, "mesas" + suffix + ".png");
    r.show_tab(vendara::ui::RestaurantModule::TAB_COCINA);
    QTest::qWait(50);
    save_png(r.b.shell.get(), dir, "cocina" + suffix + ".png");
    r.show_tab(vendara::ui::RestaurantModule::TAB_ENTREGAS);
    QTest::qWait(50);
    save_png(r.b.shell.get(), dir, "entregas" + suffix + ".png");
    r.show_tab(vendara::ui::RestaurantModule::TAB_GESTION);
    QTest::qWait(50);
    save_png(r.b.shell.get(), dir, "gestion" + suffix + ".png");
    r.show_tab(vendara::ui::RestaurantModule::TAB_MESAS);

    r.rm->open_order_modal(o2, r.mesa_id("2"));
    settle();
    QTest::qWait(50);
    save_png(r.rm->order_window(), dir, "orden" + suffix + ".png");
    r.rm->open_product_selector(o2, {});
    settle();
    QTest::qWait(50);
    save_png(r.rm->product_selector(), dir, "selector" + suffix + ".png");
    RestaurantBench::type(r.rm->product_selector()->search_field(), "arepa");
    QTest::qWait(50);
    save_png(r.rm->product_selector(), dir, "selector-busqueda" + suffix + ".png");
    RestaurantBench::type(r.rm->product_selector()->search_field(), "pepsi");  // no stock: not offered
    QTest::qWait(50);
    save_png(r.rm->product_selector(), dir, "selector-vacio" + suffix + ".png");
    r.rm->product_selector()->close();
    r.rm->order_window()->close();
    // Events are settled so that both windows have finished closing before the form opens over the
    // view.
    settle();
    r.rm->open_mesa_form(r.rm->mesas_model()->row_at(2));
    settle();
    QTest::qWait(50);
    save_png(r.rm->mesa_form(), dir, "mesa-form" + suffix + ".png");
    r.rm->mesa_form()->close();
    settle();
    // The same boards on a larger screen.
    r.b.shell->resize(1920, 1080);
    settle();
    QTest::qWait(50);
    save_png(r.b.shell.get(), dir, "mesas-1920" + suffix + ".png");
    r.show_tab(vendara::ui::RestaurantModule::TAB_COCINA);
    QTest::qWait(50);
    save_png(r.b.shell.get(), dir, "cocina-1920" + suffix + ".png");
    return 0;
}

}  // namespace vendara::test
