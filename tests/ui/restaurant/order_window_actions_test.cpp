// The order window's own actions through its real widgets: the one kitchen button and the one
// pre-bill button, a kitchen send that never prints a line twice (with the terminal's F4 after
// it), lowering, removing and annotating lines, the scan field, and the wait on kitchen cards.
#include <QtTest>

#include "records/restaurant.h"
#include "restaurant_fixture.h"
#include "support/fixed_clock.h"
#include "ui/support/manual_scheduler.h"

using namespace vendara::ui;
using vendara::test::FixedClock;
using vendara::test::PosBench;
using vendara::test::RestaurantBench;
using vendara::test::settle;

namespace {

// The program's clock, fixed for the test (so two kitchen tickets get their own file names) and
// given back at the end.
struct ClockGuard {
    // The test keeps this handle to the same clock the program reads, so it can move time with
    // advance() or set(). It starts at noon, 12:00:00 on 21 December 2026, local time.
    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(vendara::test::local_time(2026, 12, 21, 12, 0, 0));
    // The member initialiser has already run here, so the clock exists when it is installed. Tests
    // declare the guard before the bench, which puts the bench's whole life, teardown included,
    // under the fixed clock.
    ClockGuard() { vendara::set_clock(clock); }
    ~ClockGuard() { vendara::set_clock(nullptr); }
};

// Returns the text of each kitchen ticket, oldest first. A directory listing has no promised
// order, so the paths are sorted; this equals time order as long as the file names sort by time,
// which is why tests move the clock between sends and can read tickets[1] as the newer one.
std::vector<std::string> comanda_texts(RestaurantBench& r) {
    std::vector<std::string> out;
    auto files = r.documents("Comandas");
    std::sort(files.begin(), files.end());
    for (const auto& f : files) out.push_back(vendara::test::pdf_text(f));
    return out;
}

bool holds(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

}  // namespace

// Qt Test runs the private slots in the order they are declared. Each builds its own clock guard
// and bench, so none relies on data left by another.
class OrderWindowActionsTest : public QObject {
    Q_OBJECT
private slots:
    void one_button_per_action_and_lines_are_edited();
    void the_kitchen_never_gets_a_line_twice();
    void kitchen_cards_show_the_wait();
    void a_split_bill_makes_two_sales();
};

void OrderWindowActionsTest::one_button_per_action_and_lines_are_edited() {
    ClockGuard clock;
    RestaurantBench r;
    const int64_t arepa = r.b.add_product("AR", "Arepa Reina", 3.5, 50);
    // The stock of 3 matters in the scan part below: two juices fit, two more do not.
    const int64_t jugo = r.b.add_product("JG", "Jugo de Parchita", 1.25, 3);
    const int64_t queso = r.b.add_product("QL", "Queso Llanero", 5.8, 4, "Kilogramo");
    const int64_t m = r.add_mesa("1");
    auto o = r.db().crear_orden_mesa(m, r.b.uid());
    // An item is product, quantity and price, so the order starts at 3 x 3.50 + 1 x 1.25 = 11.75.
    QVERIFY(r.db().save_orden_detalle(o.orden_id, std::vector<vendara::OrdenItem>{{arepa, 3, 3.5}, {jugo, 1, 1.25}}).ok);
    r.rm->open_order_modal(o.orden_id, m);
    OrderWindow* w = r.rm->order_window();
    QVERIFY(w);
    // One button sends to the kitchen, one prints the pre-bill.
    int kitchen = 0, bill = 0;
    // findChildren also returns hidden buttons, so those are skipped. isVisibleTo(w) asks whether
    // a button would show within the window, whatever the state of the window itself.
    for (auto* b : w->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(w)) continue;
        if (b->text().contains("COCINA") || b->text().contains("COMANDA")) ++kitchen;
        if (b->text().contains("PRE-CUENTA")) ++bill;
    }
    QCOMPARE(kitchen, 1);
    QCOMPARE(bill, 1);
    // Both accessors must lead to the same widget, otherwise there would be two ways to the
    // kitchen to keep in step.
    QCOMPARE(w->comandar_button(), w->kitchen_button());

    // Nothing chosen: the operator is told to choose a line.
    r.boxes().clear();
    RestaurantBench::click(w->lower_button());
    QCOMPARE(r.boxes().last()->text, QString("Elija una línea del pedido."));

    // One unit less.
    w->choose_line(0);
    RestaurantBench::click(w->lower_button());
    // Three arepas less one leave 2 x 3.50 = 7.00, and the juice makes 8.25. The lines, the total
    // label and the stored order total are checked apart because each could go stale alone.
    QCOMPARE(r.window_lines(), (QStringList{"2.0x Arepa Reina | $7.00", "1.0x Jugo de Parchita | $1.25"}));
    QCOMPARE(w->total_label()->text(), QString("TOTAL PEDIDO: $8.25"));
    QCOMPARE(r.rows("SELECT orden_total FROM restaurante_orden WHERE orden_id = %s", {o.orden_id})[0]["orden_total"].as_double(),
             7.0 + 1.25);

    // A note for the kitchen, kept by the store.
    r.boxes().text_answers = {QString("  sin cebolla  ")};
    w->choose_line(0);
    RestaurantBench::click(w->note_button());
    QCOMPARE(r.boxes().last()->title, QString("Nota para cocina"));
    // The blanks typed around the note are trimmed, and the note shares the cell with the product,
    // before the amount.
    QCOMPARE(r.window_lines().at(0), QString("2.0x Arepa Reina · Nota: sin cebolla | $7.00"));
    QCOMPARE(r.rows("SELECT nota FROM restaurante_orden_detalle WHERE producto_id = %s", {arepa})[0]["nota"].as_text(),
             std::string("sin cebolla"));

    // A line of one unit lowered is removed, after asking; "No" keeps it.
    w->choose_line(1);
    // Answers are queued before the click, because the box is answered while the click is still
    // being handled.
    r.boxes().yes_no_answers = {false};
    RestaurantBench::click(w->lower_button());
    QCOMPARE(r.boxes().last()->title, QString("Confirmar"));
    QCOMPARE(w->lines_model()->rowCount(), 2);
    w->choose_line(1);
    r.boxes().yes_no_answers = {true};
    // The remove button asks as well, so a yes is queued. This time the juice goes and the arepas
    // keep their note.
    RestaurantBench::click(w->remove_button());
    QCOMPARE(r.window_lines(), (QStringList{"2.0x Arepa Reina · Nota: sin cebolla | $7.00"}));

    // The scan field: a code, a quantity and a code, a code it does not know, the stock.
    RestaurantBench::type(w->scan_field(), "AR");
    QTest::keyClick(w->scan_field(), Qt::Key_Return);
    RestaurantBench::type(w->scan_field(), "2*JG");
    QTest::keyClick(w->scan_field(), Qt::Key_Return);
    // Scanning AR raises the existing line from 2 to 3 and leaves its note alone. The juice line
    // was removed earlier, so 2*JG starts a new one with 2 x 1.25 = 2.50.
    QCOMPARE(r.window_lines(), (QStringList{"3.0x Arepa Reina · Nota: sin cebolla | $10.50",
                                            "2.0x Jugo de Parchita | $2.50"}));
    r.boxes().clear();
    RestaurantBench::type(w->scan_field(), "2*JG");
    // The order already holds 2 of the 3 juices, so 2 more would make 4. The quantity scanned
    // would fit the stock by itself; the refusal shows that the units already ordered are counted.
    QTest::keyClick(w->scan_field(), Qt::Key_Return);
    QCOMPARE(r.boxes().last()->title, QString("Stock Insuficiente"));
    RestaurantBench::type(w->scan_field(), "NOEXISTE");
    QTest::keyClick(w->scan_field(), Qt::Key_Return);
    QCOMPARE(r.boxes().last()->text, QString("Código 'NOEXISTE' no encontrado."));
    // A comma works as the decimal sign for goods sold by weight: this is half a kilogram of the 4
    // in stock.
    RestaurantBench::type(w->scan_field(), "0,5*QL");
    QTest::keyClick(w->scan_field(), Qt::Key_Return);
    // Arepas, juice and cheese make three lines, so neither the refused juices nor the unknown
    // code left one behind.
    QCOMPARE(r.window_lines().size(), 3);
    QCOMPARE(r.rows("SELECT cantidad FROM restaurante_orden_detalle WHERE producto_id = %s", {queso})[0]["cantidad"].as_double(),
             0.5);
    QVERIFY(w->scan_field()->text().isEmpty());
}

// Sends one order from the order window, then from the terminal, then from the window again. What
// goes to the kitchen is the ordered quantity less the quantity already sent, both stored with the
// line, so either place knows what the other has sent.
void OrderWindowActionsTest::the_kitchen_never_gets_a_line_twice() {
    ClockGuard clock;
    RestaurantBench r;
    const int64_t arepa = r.b.add_product("AR", "Arepa Reina", 3.5, 50);
    const int64_t jugo = r.b.add_product("JG", "Jugo de Parchita", 1.25, 50);
    const int64_t m = r.add_mesa("1");
    auto o = r.db().crear_orden_mesa(m, r.b.uid());
    // The optional fourth value of an item is its note for the kitchen.
    QVERIFY(r.db().save_orden_detalle(o.orden_id, std::vector<vendara::OrdenItem>{
                                                      {arepa, 2, 3.5, std::string("sin cebolla")}, {jugo, 1, 1.25}})
                .ok);
    r.rm->open_order_modal(o.orden_id, m);
    RestaurantBench::click(r.rm->order_window()->kitchen_button());
    QCOMPARE(r.boxes().last()->text, QString("Comanda enviada a cocina."));
    auto tickets = comanda_texts(r);
    QCOMPARE(int(tickets.size()), 1);
    for (const char* expected : {"Arepa Reina", "Nota: sin cebolla", "Jugo de Parchita"})
        QVERIFY2(holds(tickets[0], expected), expected);

    // The terminal charges the table; its F4 right after finds nothing new for the kitchen.
    clock.clock->advance(std::chrono::seconds(60));
    r.b.shell->show_pos_with_order(vendara::Value(o.orden_id), vendara::Value(m));
    // The scheduler is driven by hand, so the delayed opening of the terminal goes on when the
    // test moves it forward.
    r.b.env.scheduler->advance(300);
    settle();
    auto* pos = dynamic_cast<POSModule*>(r.b.shell->pos_instance());
    QVERIFY(pos);
    QWidget* win = pos->window();
    // The F4 shortcut needs an active window and bound shortcuts, so both are awaited before the
    // key is pressed; otherwise the key could be lost.
    QApplication::setActiveWindow(win);
    QVERIFY(QTest::qWaitForWindowActive(win));
    QTRY_VERIFY(pos->shortcuts_bound());
    QCOMPARE(int(pos->current_tab()->carrito.size()), 2);
    r.boxes().clear();
    QTest::keyClick(win, Qt::Key_F4);
    settle();
    QCOMPARE(r.boxes().last()->title, QString("Comanda"));
    QVERIFY2(r.boxes().last()->text.contains("no hay productos nuevos"), qPrintable(r.boxes().last()->text));
    // The message alone would not prove that nothing was printed, so the ticket files are counted
    // too.
    QCOMPARE(int(comanda_texts(r).size()), 1);

    // One more juice: F4 sends that one only. The note stayed on the arepas.
    PosBench::scan(pos, "JG");
    // The juice line now holds 2 with 1 already sent, so the second ticket must say 1x and leave
    // out the arepas, which were sent in full.
    QTest::keyClick(win, Qt::Key_F4);
    settle();
    tickets = comanda_texts(r);
    QCOMPARE(int(tickets.size()), 2);
    const std::string& second = tickets[1];
    QVERIFY2(holds(second, "Jugo de Parchita"), second.c_str());
    QVERIFY2(holds(second, "1x"), second.c_str());
    QVERIFY2(!holds(second, "Arepa Reina"), second.c_str());
    auto stored = r.rows("SELECT producto_id, cantidad, cantidad_enviada, nota FROM restaurante_orden_detalle "
                         "WHERE orden_id = %s ORDER BY producto_id",
                         {o.orden_id});
    QCOMPARE(int(stored.size()), 2);
    QCOMPARE(stored[0]["nota"].as_text(), std::string("sin cebolla"));
    QCOMPARE(stored[1]["cantidad"].as_double(), 2.0);
    // After the send the sent quantity has caught up with the ordered one, 2 and 2, which leaves
    // nothing for the next send.
    QCOMPARE(stored[1]["cantidad_enviada"].as_double(), 2.0);

    // And the order window's send after it has nothing new either.
    r.b.close_pos();
    // With the clock moved on, a third ticket printed by mistake would get a file name of its own
    // and show up in the count.
    clock.clock->advance(std::chrono::seconds(60));
    r.rm->open_order_modal(o.orden_id, m);
    RestaurantBench::click(r.rm->order_window()->kitchen_button());
    QCOMPARE(r.boxes().last()->title, QString("Cocina"));
    QVERIFY(r.boxes().last()->text.contains("no hay productos nuevos"));
    QCOMPARE(int(comanda_texts(r).size()), 2);
}

void OrderWindowActionsTest::kitchen_cards_show_the_wait() {
    ClockGuard clock;
    RestaurantBench r;
    const int64_t arepa = r.b.add_product("AR", "Arepa Reina", 3.5, 50);
    const int64_t m = r.add_mesa("1");
    auto o = r.db().crear_orden_mesa(m, r.b.uid());
    QVERIFY(r.db().save_orden_detalle(o.orden_id, std::vector<vendara::OrdenItem>{{arepa, 1, 3.5, std::string("bien tostada")}}).ok);
    // The order goes to the kitchen at noon by the fixed clock, which is where the wait starts.
    QVERIFY(r.db().enviar_a_cocina(o.orden_id).ok);
    struct Case {
        int minutes;
        const char* shown;
    };
    for (const Case& c : {Case{12, "Espera: 12 min"}, Case{75, "Espera: 1 h 15 min"}}) {
        // The time is set from noon in each case, not added to the previous one: 12 minutes gives
        // 12:12, and 75 gives 13:15, shown as one hour and 15 minutes.
        clock.clock->set(vendara::test::local_time(2026, 12, 21, 12, 0, 0) + std::chrono::minutes(c.minutes));
        r.show_tab(RestaurantModule::TAB_COCINA);
        QCOMPARE(r.rm->kitchen_model()->rowCount(), 1);
        QCOMPARE(r.rm->kitchen_model()->index(0, 0).data(OrderBoardModel::WaitRole).toString(), QString(c.shown));
    }
    QCOMPARE(r.card_lines(r.rm->kitchen_model(), 0), QStringList{QString::fromUtf8("• 1.0x Arepa Reina · bien tostada")});
}

// Pays part of a table's order first and the rest later. The chosen lines stay in the original
// order, which goes to the terminal, while the remaining lines move to a new order that becomes
// the table's active one.
void OrderWindowActionsTest::a_split_bill_makes_two_sales() {
    ClockGuard clock;
    RestaurantBench r;
    r.b.open_cash();
    const int64_t arepa = r.b.add_product("AR", "Arepa Reina", 3.5, 50);
    const int64_t jugo = r.b.add_product("JG", "Jugo de Parchita", 1.25, 50);
    const int64_t tequenos = r.b.add_product("TQ", "Tequeños", 4.0, 50);
    const int64_t m = r.add_mesa("1");
    auto o = r.db().crear_orden_mesa(m, r.b.uid());
    QVERIFY(r.db().save_orden_detalle(o.orden_id, std::vector<vendara::OrdenItem>{
                                                      {arepa, 2, 3.5, std::string("sin cebolla")}, {jugo, 1, 1.25},
                                                      {tequenos, 1, 4.0}})
                .ok);
    QVERIFY(r.db().enviar_a_cocina(o.orden_id).ok);
    r.rm->open_order_modal(o.orden_id, m);
    OrderWindow* w = r.rm->order_window();
    // All of them is no split.
    for (int row = 0; row < 3; ++row) w->also_choose_line(row);
    r.boxes().clear();
    // With all three lines chosen nothing would be left for a second bill, so the window gives a
    // notice instead of asking.
    RestaurantBench::click(w->split_button());
    QCOMPARE(r.boxes().last()->title, QString("Aviso"));
    // The juice and the tequeños are paid apart.
    w->choose_line(1);
    // choose_line started the selection afresh and this call adds to it, so rows 1 and 2 are
    // chosen and the arepas are not.
    w->also_choose_line(2);
    r.boxes().yes_no_answers = {true};
    RestaurantBench::click(w->split_button());
    QCOMPARE(r.boxes().last()->title, QString("Dividir Cuenta"));
    // The juice at 1.25 and the tequeños at 4.00 make the 5.25 in the question.
    QCOMPARE(r.boxes().last()->text, QString::fromUtf8("¿Cobrar aparte 2 líneas ($5.25)? El resto queda en la mesa como otra cuenta."));
    r.b.env.scheduler->advance(300);
    settle();
    auto* pos = dynamic_cast<POSModule*>(r.b.shell->pos_instance());
    QVERIFY(pos);
    QCOMPARE(int(pos->current_tab()->carrito.size()), 2);
    auto rest = r.db().get_mesa_orden_activa(m);
    QVERIFY(rest);
    QVERIFY(rest->orden_id != o.orden_id);
    auto rest_lines = r.db().get_orden_detalle(rest->orden_id);
    QCOMPARE(int(rest_lines.size()), 1);
    QCOMPARE(rest_lines[0].id, arepa);
    QCOMPARE(rest_lines[0].nota, std::string("sin cebolla"));
    QCOMPARE(rest_lines[0].enviada, 2.0);  // the kitchen has it: no second ticket for it
    // The new order takes over the kitchen state too, since its lines were sent before the split.
    QCOMPARE(r.orden_estado(rest->orden_id), std::string("en_preparacion"));

    // First sale: the chosen lines. The table keeps serving the rest.
    pos->finalizar_venta();
    QVERIFY(PosBench::pay_exact(pos));
    QCOMPARE(r.b.count("venta"), 1);
    // The first order is paid while the table stays occupied, because the rest still belongs to
    // it.
    QCOMPARE(r.orden_estado(o.orden_id), std::string("pagada"));
    QCOMPARE(r.mesa_estado(m), std::string("ocupada"));
    // Second sale: the rest; then the table is free.
    r.b.shell->show_pos_with_order(vendara::Value(rest->orden_id), vendara::Value(m));
    r.b.env.scheduler->advance(300);
    settle();
    QCOMPARE(int(pos->current_tab()->carrito.size()), 1);
    pos->finalizar_venta();
    QVERIFY(PosBench::pay_exact(pos));
    auto ventas = r.rows("SELECT venta_total FROM venta ORDER BY venta_id");
    QCOMPARE(int(ventas.size()), 2);
    // The two sales, 5.25 and 2 x 3.50 = 7.00, add up to the 12.25 of the undivided order: nothing
    // is charged twice or lost.
    QCOMPARE(ventas[0]["venta_total"].as_double(), 5.25);
    QCOMPARE(ventas[1]["venta_total"].as_double(), 7.0);
    QCOMPARE(r.mesa_estado(m), std::string("disponible"));
}

// The test environment is prepared before QApplication exists, and the application's own setup
// follows once it does.
int main(int argc, char** argv) {
    vendara::test::prepare_ui_test_environment();
    QApplication app(argc, argv);
    vendara::test::prepare_ui_application();
    OrderWindowActionsTest tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "order_window_actions_test.moc"
