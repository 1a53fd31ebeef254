// The restaurant's tickets on thermal printers, through the real windows: the pre-bill on the
// till's printer headed by the business's name, the kitchen ticket on the kitchen's own printer
// (or the till's), from the order window and from the terminal's F4; a kitchen printer that does
// not answer is told and the order still goes to the kitchen; without a thermal printer both
// stay PDFs. The reprint of a sale from the history prints "COPIA" on the till's printer.
#include <QApplication>
#include <QtTest>

#include "core/printing/escpos_reader.h"
#include "core/printing/loopback_printer.h"
#include "printing/table_tickets.h"
#include "restaurant_fixture.h"
#include "ui/back_office/back_office_fixture.h"
#include "widgets/toast.h"

using namespace vendara::ui;
using vendara::test::LoopbackPrinter;
using vendara::test::PosBench;
using vendara::test::RestaurantBench;
using vendara::test::settle;
namespace pr = vendara::printing;

namespace {

// Stores both printers' settings as JSON through the shell's context, so it has to run before the
// windows under test print. The till is set to ESC/POS whatever the arguments. An empty
// kitchen_uri sends the kitchen's tickets to the till's printer; a filled one selects the
// kitchen's own printer at that address.
void use_printers(PosBench& b, const std::string& till_uri, const std::string& kitchen_uri) {
    pr::ReceiptPrinterSettings s;
    s.mode = pr::ReceiptMode::EscPos;
    s.uri = till_uri;
    // At 58 mm a line holds 32 columns, and the wrapped text expected from the pre-bill depends on
    // that width.
    s.paper_mm = 58;
    b.shell->context().save_setting("impresora_tickets", pr::receipt_printer_settings_to_json(s));
    pr::KitchenPrinterSettings k;
    k.destino = kitchen_uri.empty() ? pr::KitchenDestination::TillPrinter : pr::KitchenDestination::OwnPrinter;
    k.uri = kitchen_uri;
    b.shell->context().save_setting("impresora_cocina", pr::kitchen_printer_settings_to_json(k));
}

// A snapshot of the toasts on screen now, so callers that expect one still to come poll it with
// QTRY. A window with a parent is a top-level widget and also a descendant of that parent, so a
// toast inside it can be listed twice: test for presence, not for a number.
QStringList all_toasts() {
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        for (auto* t : w->findChildren<ToastNotification*>()) out << t->message();
    return out;
}

// A table with an open order of two arepas and a juice, its window open.
OrderWindow* table_with_order(RestaurantBench& r) {
    const int64_t arepa = r.b.add_product("AR", "Arepa Reina con aguacate y pollo mechado", 3.5, 50);
    const int64_t jugo = r.b.add_product("JG", "Jugo de Parchita", 1.25, 50);
    const int64_t mesa = r.add_mesa("4", "Terraza");
    const auto o = r.db().crear_orden_mesa(mesa, r.b.uid());
    // Two arepas at 3.50 and one juice at 1.25 make 7.00 + 1.25 = 8.25, the amounts looked for on
    // the pre-bill. Failures here end in qFatal because QVERIFY leaves with a bare return, which a
    // function returning a pointer can't have.
    if (!r.db().save_orden_detalle(o.orden_id, {{arepa, 2, 3.5}, {jugo, 1, 1.25}}).ok) qFatal("save_orden_detalle");
    // The order was written straight to the database, so the module reloads its tables before the
    // order is opened on one of them.
    r.rm->load_mesas();
    settle();
    r.rm->open_order_modal(o.orden_id, mesa);
    settle();
    OrderWindow* w = r.rm->order_window();
    if (!w) qFatal("no order window");
    return w;
}

}  // namespace

// Each slot builds its own printers and bench, clicks the real buttons and reads back the bytes
// that the loopback printers received, so no slot depends on what another one printed or saved.
// Paper is checked through the received jobs, PDFs through the documents folder, and messages
// through boxes and toasts.
class TableTicketsPrintTest : public QObject {
    Q_OBJECT
private slots:
    void order_window_prints_on_the_till_and_the_kitchen();
    void a_silent_kitchen_printer_is_told_and_the_order_goes_on();
    void terminal_f4_prints_on_the_till_printer();
    void without_a_thermal_printer_both_stay_pdf();
    void history_reprints_a_copy_on_the_till_printer();
};

void TableTicketsPrintTest::order_window_prints_on_the_till_and_the_kitchen() {
    // Declared before the bench, so destroyed after it: the shell is gone before the printers it
    // talks to.
    LoopbackPrinter till, kitchen;
    RestaurantBench r;
    r.db().update_config("empresa_nombre", "Arepera La Ñapa de Doña Carmen");
    use_printers(r.b, till.uri(), kitchen.uri());
    OrderWindow* w = table_with_order(r);

    RestaurantBench::click(w->imprimir_precuenta_button());
    const auto bill = vendara::test::read_escpos(till.wait_jobs(1).at(0));
    const std::string text = bill.text();
    // 58 mm: 32 columns; the heading is the business, wrapped whole.
    QVERIFY2(text.rfind("AREPERA LA ÑAPA DE DOÑA CARMEN\nPRECUENTA\nMESA 4\n", 0) == 0, text.c_str());
    // The name has 40 characters. "Arepa Reina con aguacate y pollo" fills the 32 columns exactly,
    // so only "mechado" moves to the next line.
    QVERIFY2(text.find("Arepa Reina con aguacate y pollo\nmechado\n") != std::string::npos, text.c_str());
    QVERIFY(text.find("$7.00") != std::string::npos);
    QVERIFY(text.find("$8.25") != std::string::npos);
    // The toast may come after the job has reached the printer, so it is polled for.
    QTRY_VERIFY(!r.b.toasts().filter("Precuenta impresa: ").isEmpty());

    RestaurantBench::click(w->kitchen_button());
    QCOMPARE(r.boxes().last()->text, QString("Comanda enviada a cocina."));
    const auto ticket = vendara::test::read_escpos(kitchen.wait_jobs(1).at(0));
    const std::string k = ticket.text();
    QVERIFY2(k.find("COMANDA DE COCINA\nMESA 4\n") != std::string::npos, k.c_str());
    // Quantity and name take 44 characters and are expected unbroken here, unlike on the till's 32
    // columns.
    QVERIFY2(k.find("2 x Arepa Reina con aguacate y pollo mechado") != std::string::npos, k.c_str());
    QVERIFY(k.find("1 x Jugo de Parchita") != std::string::npos);
    // The kitchen's ticket carries no prices at all.
    QVERIFY(k.find('$') == std::string::npos);
    // Nothing went to the till's printer for the kitchen, and no PDF was written.
    r.b.shell->printer().wait_idle();
    // Counted once the print queue is idle, so a stray kitchen job would have arrived by now; the
    // single job is the pre-bill.
    QCOMPARE(int(till.jobs().size()), 1);
    QVERIFY(r.documents("Precuentas").empty());
    QVERIFY(r.documents("Comandas").empty());
}

void TableTicketsPrintTest::a_silent_kitchen_printer_is_told_and_the_order_goes_on() {
    LoopbackPrinter till;
    RestaurantBench r;
    // A port that refuses connections makes the kitchen's printer fail while the till's one stays
    // reachable.
    use_printers(r.b, till.uri(), "tcp://127.0.0.1:" + std::to_string(LoopbackPrinter::refused_port()));
    OrderWindow* w = table_with_order(r);
    const int64_t orden = w->orden_id();
    RestaurantBench::click(w->kitchen_button());
    QCOMPARE(r.boxes().last()->text, QString("Comanda enviada a cocina."));
    // The order's state changes even though its ticket can't be printed.
    QCOMPARE(r.orden_estado(orden), std::string("en_preparacion"));
    r.b.shell->printer().wait_idle();
    QTRY_VERIFY2(!all_toasts().filter("la impresora rechazó la conexión").isEmpty(), qPrintable(all_toasts().join(" | ")));
    // A failed kitchen ticket is not diverted to the till's printer.
    QCOMPARE(int(till.jobs().size()), 0);
}

void TableTicketsPrintTest::terminal_f4_prints_on_the_till_printer() {
    LoopbackPrinter till;
    RestaurantBench r;
    use_printers(r.b, till.uri(), "");
    r.b.add_product("AR", "Arepa Reina", 3.5, 50);
    r.add_mesa("4", "Salón");
    auto* pos = r.b.open_pos();
    const int i = pos->mesa_selector()->findText("Mesa 4");
    QVERIFY(i >= 0);
    pos->mesa_selector()->setCurrentIndex(i);
    // setCurrentIndex() does not emit textActivated, which Qt keeps for a choice made by the user,
    // so the signal is sent by hand.
    emit pos->mesa_selector()->textActivated("Mesa 4");
    settle();
    PosBench::scan(pos, "AR");
    PosBench::scan(pos, "AR");
    QTest::mouseClick(pos->kitchen_button(), Qt::LeftButton);
    settle();
    QCOMPARE(r.boxes().last()->text, QString("Pedido de Mesa 4 enviado a cocina correctamente."));
    const std::string k = vendara::test::read_escpos(till.wait_jobs(1).at(0)).text();
    QVERIFY2(k.find("COMANDA DE COCINA\nMESA 4\n") != std::string::npos, k.c_str());
    // Two scans of the same code become one line with quantity 2, not two lines of 1.
    QVERIFY2(k.find("2 x Arepa Reina\n") != std::string::npos, k.c_str());
    QVERIFY(r.documents("Comandas").empty());
}

void TableTicketsPrintTest::without_a_thermal_printer_both_stay_pdf() {
    LoopbackPrinter kitchen;
    RestaurantBench r;
    r.db().update_config("empresa_nombre", "Arepera La Ñapa");
    // use_printers() is not called in this test, so no thermal printer is set up and each click
    // leaves one PDF.
    OrderWindow* w = table_with_order(r);
    RestaurantBench::click(w->imprimir_precuenta_button());
    RestaurantBench::click(w->kitchen_button());
    const auto pre = r.documents("Precuentas");
    QCOMPARE(int(pre.size()), 1);
    QVERIFY(vendara::test::pdf_text(pre[0]).find("AREPERA LA ÑAPA") != std::string::npos);
    QCOMPARE(int(r.documents("Comandas").size()), 1);
    QCOMPARE(int(kitchen.jobs().size()), 0);
}

void TableTicketsPrintTest::history_reprints_a_copy_on_the_till_printer() {
    LoopbackPrinter till;
    PosBench b;
    b.db().update_tasa_dolar(36.5);
    b.add_product("P1", "Harina PAN", 2.0, 10);
    b.open_cash(0);
    const std::string code = vendara::test::back_office::terminal_cash_sale(b, {"P1", "P1"});
    b.close_pos();
    // The sale's own printing is over before the till's printer is configured; otherwise its
    // ticket could arrive as the first job and be taken for the copy.
    b.shell->printer().wait_idle();
    use_printers(b, till.uri(), "");
    auto* h = vendara::test::back_office::open_history(b);
    SaleDetailDialog* d = h->open_detail(0);
    QVERIFY(d);
    QTest::mouseClick(d->reprint_button(), Qt::LeftButton);
    QCOMPARE(b.box_texts("Éxito").last(), QString("Copia enviada a la impresora de tickets."));
    const auto copy = vendara::test::read_escpos(till.wait_jobs(1).at(0));
    const std::string text = copy.text();
    QVERIFY2(text.find("COPIA\n") != std::string::npos, text.c_str());
    // The sale's code ties the copy to the sale made above.
    QVERIFY(text.find("TICKET: " + code) != std::string::npos);
    QVERIFY(text.find("Harina PAN") != std::string::npos);
    // A reprint takes no money: the drawer stays shut, and one copy prints whatever the copies.
    QCOMPARE(copy.drawer_pulses, 0);
    QCOMPARE(copy.cuts, 1);
    QTRY_VERIFY(!all_toasts().filter("Copia impresa: ").isEmpty());
}

// The class with Q_OBJECT lives in a .cpp, so the moc output has to be included after it or the
// test does not link.
VENDARA_UI_TEST_MAIN(TableTicketsPrintTest)

#include "table_tickets_print_test.moc"
