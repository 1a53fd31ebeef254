// How often the terminal writes its parked carts: scans within a few seconds go out as one
// write, what waits goes out at the end of its window without anything else happening, and
// leaving the terminal (closing it, a restart) writes at once. Writes are counted by the store
// itself, with triggers on the parked carts' table; time comes from a fixed clock.
#include <QtTest>

#include "modules/pos/park_writer.h"
#include "pos_fixture.h"
#include "support/fixed_clock.h"
#include "modules/pos/sale_tab.h"

using namespace vendara::ui;
using vendara::test::PosBench;
using vendara::test::settle;

class PosParkedWritesTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        clock_ = std::make_shared<vendara::test::FixedClock>(vendara::test::local_time(2026, 6, 1, 9, 0, 0));
        vendara::set_clock(clock_);
    }
    void cleanup() { vendara::set_clock(nullptr); }
    void scans_within_a_window_are_one_write();
    void the_cart_survives_closing_and_a_restart();

private:
    std::shared_ptr<vendara::test::FixedClock> clock_;
};

namespace {

void exec(PosBench& b, const std::string& sql) {
    auto conn = b.db().get_connection();
    conn.execute(sql);
    conn.commit();
}

// From here on, every row the store writes to the parked carts' table is counted.
void count_writes(PosBench& b) {
    const bool mysql = b.engine.mysql.has_value();
    exec(b, mysql ? "CREATE TABLE escrituras_carrito (id INT AUTO_INCREMENT PRIMARY KEY, que VARCHAR(8))"
                  : "CREATE TABLE escrituras_carrito (id INTEGER PRIMARY KEY, que TEXT)");
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        const std::string name = std::string("cuenta_carrito_") + event;
        const std::string row = std::string("INSERT INTO escrituras_carrito (que) VALUES ('") + event + "')";
        exec(b, mysql ? "CREATE TRIGGER " + name + " AFTER " + event + " ON carrito_temporal FOR EACH ROW " + row
                      : "CREATE TRIGGER " + name + " AFTER " + event + " ON carrito_temporal BEGIN " + row + "; END");
    }
}

// The quantity of the first line of the user's parked tab 1, as the store holds it (0: none).
double parked_quantity(PosBench& b) {
    auto rows = b.rows("SELECT carrito_data FROM carrito_temporal WHERE usuario_id = %s AND tab_id = '1'", {b.uid()});
    if (rows.empty()) return 0;
    SaleTab tab = tab_from_parked_text(rows[0]["carrito_data"].as_text());
    return tab.carrito.empty() ? 0 : tab.carrito[0].cantidad.as_double();
}

}  // namespace

void PosParkedWritesTest::scans_within_a_window_are_one_write() {
    PosBench b;
    b.add_product("A", "Café", 3.5, 100);
    auto* pos = b.open_pos();
    count_writes(b);

    // The first scan after a quiet spell is written at once; the nine after it wait.
    for (int i = 0; i < 10; ++i) PosBench::scan(pos, "A");
    QCOMPARE(pos->current_tab()->carrito.at(0).cantidad, vendara::Value(10));
    QCOMPARE(b.count("escrituras_carrito"), 1);
    QCOMPARE(parked_quantity(b), 1.0);

    // Once the window has passed, what waited is written by itself, in one write: a crash after
    // it loses nothing.
    clock_->advance(ParkWriter::kWindow);
    QTRY_COMPARE_WITH_TIMEOUT(b.count("escrituras_carrito"), 2, 15000);
    QCOMPARE(parked_quantity(b), 10.0);

    // After a quiet window the next scan is written at once again.
    clock_->advance(ParkWriter::kWindow);
    PosBench::scan(pos, "A");
    QCOMPARE(b.count("escrituras_carrito"), 3);
    QCOMPARE(parked_quantity(b), 11.0);

    // Within the window again: the scan waits, and closing the terminal writes it.
    PosBench::scan(pos, "A");
    QCOMPARE(b.count("escrituras_carrito"), 3);
    b.close_pos();
    QCOMPARE(b.count("escrituras_carrito"), 4);
    QCOMPARE(parked_quantity(b), 12.0);
}

void PosParkedWritesTest::the_cart_survives_closing_and_a_restart() {
    PosBench b;
    b.add_product("A", "Café", 3.5, 100);
    b.add_product("B", "Azúcar", 1.2, 100);
    auto* pos = b.open_pos();
    for (int i = 0; i < 3; ++i) PosBench::scan(pos, "A");
    pos->nueva_venta();
    PosBench::scan(pos, "B");
    PosBench::scan(pos, "B");
    // The program ends with every change still inside its window.
    b.restart();
    pos = b.open_pos();
    QCOMPARE(int(pos->ventas_activas().size()), 2);
    QCOMPARE(pos->ventas_activas()[0]->carrito.at(0).cantidad, vendara::Value(3));
    QCOMPARE(pos->ventas_activas()[1]->carrito.at(0).cantidad, vendara::Value(2));
    QCOMPARE(pos->ventas_activas()[1]->carrito.at(0).nombre, std::string("Azúcar"));
}

QTEST_MAIN(PosParkedWritesTest)
#include "pos_parked_writes_test.moc"
