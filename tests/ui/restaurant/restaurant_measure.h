#pragma once
// `restaurant_test --measure DBFILE`: times the restaurant view against a large SQLite catalogue
// (a copy of the benchmark generator's database) and prints the figures: a key in the product
// selector, an addition to an order, and the boards' loads with many tables and orders. It
// asserts nothing and writes into the file it is given; the test run never calls it.
#include "../pos/pos_measure.h"
#include "modules/restaurant/card_board_view.h"
#include "modules/restaurant/product_selector.h"
#include "modules/restaurant/restaurant_module.h"

namespace vendara::test {

inline int measure_restaurant(const char* db_file) {
    auto store = open_measure_store(db_file);
    if (!store) return 2;
    DatabaseManager& db = store->db;
    AuthSystem& auth = store->auth;

    // 60 tables, 40 of them with an order of 6 lines on the kitchen board.
    auto ids = db.get_raw_data("SELECT producto_id, producto_precio_venta_1 FROM producto WHERE producto_stock_total > 100 "
                               "LIMIT 6");
    for (int i = 1; i <= 60; ++i) db.add_mesa("M" + std::to_string(i), "Salón");
    auto mesas = db.get_mesas();
    for (int i = 0; i < 40; ++i) {
        auto o = db.crear_orden_mesa(mesas[static_cast<size_t>(i)].id, 1);
        std::vector<OrdenItem> items;
        for (const auto& r : ids) items.push_back({r["producto_id"].as_int(), 1, r["producto_precio_venta_1"].as_double()});
        db.save_orden_detalle(o.orden_id, items);
        db.actualizar_estado_orden(o.orden_id, "en_preparacion");
    }

    QWidget window;
    window.resize(1366, 768);
    auto* lay = new QVBoxLayout(&window);
    auto* rm = new ui::RestaurantModule(&window, db, &auth, nullptr);
    lay->addWidget(rm);
    window.show();
    flush_events();
    Timing tables, kitchen;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        rm->load_mesas();
        rm->mesas_board()->viewport()->repaint();
        tables.add(t.nsecsElapsed() / 1e6);
    }
    rm->show_tab(ui::RestaurantModule::TAB_COCINA);
    flush_events();
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        rm->load_cocina();
        rm->kitchen_board()->viewport()->repaint();
        kitchen.add(t.nsecsElapsed() / 1e6);
    }

    const int64_t orden = db.get_mesa_orden_activa(mesas[0].id).value().orden_id;
    QElapsedTimer open;
    open.start();
    auto* selector = new ui::ProductSelector(&window, db, orden, {});
    selector->show();
    flush_events();
    std::printf("selector opened and painted: %.1f ms\n", open.nsecsElapsed() / 1e6);
    Timing per_key, per_key_rare, per_add;
    auto type_word = [&](const QString& word, Timing& into) {
        selector->search_field()->clear();
        flush_events();
        for (QChar ch : word) {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(selector->search_field(), ch.toLatin1());
            selector->product_view()->viewport()->repaint();
            into.add(t.nsecsElapsed() / 1e6);
        }
    };
    for (const char* w : {"harina", "ron santa", "queso", "cafe", "aceite", "pasta"}) type_word(w, per_key);
    for (const char* w : {"zzqx", "xylofono"}) type_word(w, per_key_rare);
    selector->search_field()->clear();
    flush_events();
    for (int r = 0; r < 20 && r < selector->product_model()->rowCount(); ++r) {
        const auto item = selector->product_model()->item(r);
        if (item.unidad == "Kilogramo" || item.unidad == "Libra" || item.stock < 1) continue;
        QElapsedTimer t;
        t.start();
        selector->add_product(item);
        per_add.add(t.nsecsElapsed() / 1e6);
    }
    tables.print("tables board load, 60 tables");
    kitchen.print("kitchen board load, 40 orders x 6 lines");
    per_key.print("selector key -> list painted (common words)");
    per_key_rare.print("selector key -> list painted (no match)");
    per_add.print("selector + AÑADIR -> order stored");
    return 0;
}

}  // namespace vendara::test
