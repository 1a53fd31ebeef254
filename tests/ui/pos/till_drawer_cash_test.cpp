// The till's drawer outside a sale: it opens when a payment on account is taken in cash and when
// the closing count starts, only as the printer settings say; a printer that does not answer is
// told and never holds up the payment or the closing. "Abrir gaveta" at the terminal follows the
// printer saved in the configuration at once, and each opening stays in the audit.
#include <QApplication>
#include <QTabWidget>
#include <QtTest>

#include "core/printing/escpos_reader.h"
#include "core/printing/loopback_printer.h"
#include "modules/cashier/cashier_module.h"
#include "modules/config/config_module.h"
#include "modules/config/receipt_printer_tab.h"
#include "printing/receipt_printer.h"
#include "ui/back_office/back_office_fixture.h"
#include "widgets/segmented_button.h"
#include "widgets/switch.h"
#include "widgets/toast.h"

using namespace vendara::ui;
using namespace vendara::test::back_office;
using vendara::test::LoopbackPrinter;
using vendara::test::PosBench;
using vendara::test::settle;
namespace pr = vendara::printing;

namespace {

const std::vector<std::uint8_t> PULSE = {0x1B, 0x40, 0x1B, 0x70, 0, 25, 250};

void use_printer(PosBench& b, const std::string& uri, bool drawer_on_cash = true) {
    pr::ReceiptPrinterSettings s;
    s.mode = pr::ReceiptMode::EscPos;
    s.uri = uri;
    s.open_drawer_on_cash = drawer_on_cash;
    b.shell->context().save_setting("impresora_tickets", pr::receipt_printer_settings_to_json(s));
}

std::string refused_uri() { return "tcp://127.0.0.1:" + std::to_string(LoopbackPrinter::refused_port()); }

// Toasts on every window: the receivables and the terminal live in windows of their own.
QStringList all_toasts() {
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        for (auto* t : w->findChildren<ToastNotification*>()) out << t->message();
    return out;
}

// One payment on account of `amount` by `method` against the client's first receivable.
void pay_on_account(AccountsReceivableModule* cxc, int64_t client, const QString& method, const QString& amount) {
    cxc->select_client(client);
    settle();
    AbonoDialog* dlg = cxc->on_registrar_abono();
    if (!dlg) qFatal("no payment window");
    dlg->method_combo()->setCurrentText(method);
    QTest::keyClicks(dlg->amount_entry(), amount);
    if (dlg->reference_entry()->isVisibleTo(dlg)) QTest::keyClicks(dlg->reference_entry(), "0412");
    QTest::mouseClick(dlg->process_button(), Qt::LeftButton);
    settle();
}

ReceiptPrinterTab* open_printer_tab(PosBench& b) {
    ensure_main_shell(b);
    b.shell->show_config();
    settle();
    auto* tabs = b.shell->current_view()->findChild<QTabWidget*>("configTabs");
    if (!tabs) qFatal("no configuration tabs");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "Impresora de Tickets") {
            tabs->setCurrentIndex(i);
            settle();
            return qobject_cast<ReceiptPrinterTab*>(tabs->widget(i));
        }
    qFatal("no Impresora de Tickets tab");
}

CashierModule* open_cashier(PosBench& b) {
    ensure_main_shell(b);
    b.shell->route("caja");
    settle();
    return qobject_cast<CashierModule*>(b.shell->current_view());
}

}  // namespace

class TillDrawerCashTest : public QObject {
    Q_OBJECT
private slots:
    void a_payment_on_account_in_cash_opens_the_drawer();
    void a_silent_printer_never_holds_up_the_payment();
    void the_closing_count_opens_the_drawer_once();
    void a_silent_printer_never_holds_up_the_closing();
    void abrir_gaveta_follows_the_saved_printer();
};

void TillDrawerCashTest::a_payment_on_account_in_cash_opens_the_drawer() {
    LoopbackPrinter printer;
    PosBench b;
    b.db().update_tasa_dolar(36.5);
    const int64_t ana = b.add_client("Ana Pérez", "V-12345678", 200.0);
    b.add_product("CF", "Café Molido", 12.5, 10);
    b.open_cash(0);
    terminal_credit_sale(b, ana, {"CF", "CF"});  // 25.00 owed
    b.close_pos();
    use_printer(b, printer.uri());
    auto* cxc = open_cxc(b);

    struct Case {
        const char* method;
        const char* amount;
        bool drawer_on_cash;  // the setting
        int jobs_after;       // pulses the printer has had so far
    } cases[] = {
        {"Pago Móvil", "36,50", true, 0},       // no cash: the drawer stays shut
        {"Efectivo Divisa", "5", true, 1},      // cash: one pulse
        {"Efectivo Divisa", "2", false, 1},     // cash, with the setting off: nothing
        {"Efectivo Bolívares", "73,00", true, 2},  // bolívares in cash open it too
    };
    int payments = 0;
    for (const Case& c : cases) {
        use_printer(b, printer.uri(), c.drawer_on_cash);
        pay_on_account(cxc, ana, c.method, c.amount);
        ++payments;
        QCOMPARE(b.count("cuenta_por_cobrar_pago"), payments);
        QCOMPARE(b.box_texts("Éxito").last(), QString("Pago registrado"));
        if (c.jobs_after > 0) printer.wait_jobs(std::size_t(c.jobs_after));
        QVERIFY2(int(printer.jobs().size()) <= c.jobs_after, c.method);
    }
    // One more cash payment as a marker: a pulse that was wrongly sent above has come by the time
    // the marker's has, so the printer must hold exactly the expected ones.
    use_printer(b, printer.uri(), true);
    pay_on_account(cxc, ana, "Efectivo Divisa", "1");
    const auto jobs = printer.wait_jobs(3);
    settle();
    QCOMPARE(int(printer.jobs().size()), 3);
    for (const auto& j : jobs) QCOMPARE(j, PULSE);
    const auto cuenta = b.rows("SELECT cuenta_saldo FROM cuenta_por_cobrar");
    QCOMPARE(cuenta[0]["cuenta_saldo"].as_double(), 25.0 - 1.0 - 5.0 - 2.0 - 2.0 - 1.0);
}

void TillDrawerCashTest::a_silent_printer_never_holds_up_the_payment() {
    PosBench b;
    const int64_t ana = b.add_client("Ana Pérez", "V-12345678", 200.0);
    b.add_product("CF", "Café Molido", 12.5, 10);
    b.open_cash(0);
    terminal_credit_sale(b, ana, {"CF"});
    b.close_pos();
    use_printer(b, refused_uri());
    const double cash_before = caja_efectivo(b);
    auto* cxc = open_cxc(b);
    pay_on_account(cxc, ana, "Efectivo Divisa", "4");
    // Stored and told at once; the printer's silence comes as a toast after.
    QCOMPARE(b.count("cuenta_por_cobrar_pago"), 1);
    QCOMPARE(b.box_texts("Éxito").last(), QString("Pago registrado"));
    QCOMPARE(caja_efectivo(b), cash_before + 4.0);
    QTRY_VERIFY2(!all_toasts().filter("No se pudo abrir la gaveta: ").filter("la impresora rechazó la conexión").isEmpty(),
                 qPrintable(all_toasts().join(" | ")));
}

void TillDrawerCashTest::the_closing_count_opens_the_drawer_once() {
    LoopbackPrinter printer;
    PosBench b;
    use_printer(b, printer.uri());
    b.open_cash(20);
    CashierModule* caja = open_cashier(b);
    QVERIFY(caja);
    QTRY_VERIFY(caja->counted_entry());
    // The page on screen opens nothing by itself.
    settle();
    QCOMPARE(int(printer.jobs().size()), 0);
    // The cashier goes to the count: the drawer opens.
    QTest::mouseClick(caja->counted_entry(), Qt::LeftButton);
    const auto jobs = printer.wait_jobs(1);
    QCOMPARE(int(jobs.size()), 1);
    QCOMPARE(jobs[0], PULSE);
    // Moving between the two count fields does not open it again.
    QTest::mouseClick(caja->counted_bs_entry(), Qt::LeftButton);
    QTest::mouseClick(caja->counted_entry(), Qt::LeftButton);
    QTest::keyClicks(caja->counted_entry(), "20");
    b.boxes().yes_no_answers.push_back(true);
    QTest::mouseClick(caja->close_button(), Qt::LeftButton);
    settle();
    QVERIFY(!b.db().get_caja_abierta(b.uid()));
    b.shell->printer().wait_idle();
    QCOMPARE(int(printer.jobs().size()), 1);

    // The next session's count opens it again; with the setting off it stays shut.
    b.open_cash(5);
    caja->refresh_view();
    QTRY_VERIFY(caja->counted_entry());
    QTest::mouseClick(caja->counted_entry(), Qt::LeftButton);
    QCOMPARE(int(printer.wait_jobs(2).size()), 2);
    use_printer(b, printer.uri(), false);
    QVERIFY(b.db().cerrar_caja(b.db().get_caja_abierta(b.uid())->sesion_id, 5).ok);
    b.open_cash(5);
    caja->refresh_view();
    QTRY_VERIFY(caja->counted_entry());
    QTest::mouseClick(caja->counted_entry(), Qt::LeftButton);
    settle();
    b.shell->printer().wait_idle();
    QCOMPARE(int(printer.jobs().size()), 2);
}

void TillDrawerCashTest::a_silent_printer_never_holds_up_the_closing() {
    PosBench b;
    use_printer(b, refused_uri());
    b.open_cash(20);
    CashierModule* caja = open_cashier(b);
    QTRY_VERIFY(caja->counted_entry());
    QTest::mouseClick(caja->counted_entry(), Qt::LeftButton);
    QTest::keyClicks(caja->counted_entry(), "20");
    b.boxes().yes_no_answers.push_back(true);
    QTest::mouseClick(caja->close_button(), Qt::LeftButton);
    settle();
    QVERIFY(!b.db().get_caja_abierta(b.uid()));
    QVERIFY(!b.box_texts("Caja Cerrada").isEmpty());
    QTRY_VERIFY2(!all_toasts().filter("No se pudo abrir la gaveta: ").filter("la impresora rechazó la conexión").isEmpty(),
                 qPrintable(all_toasts().join(" | ")));
}

void TillDrawerCashTest::abrir_gaveta_follows_the_saved_printer() {
    LoopbackPrinter printer;
    PosBench b;
    ReceiptPrinterTab* tab = open_printer_tab(b);
    QVERIFY(tab);
    auto* pos = b.open_pos();
    QVERIFY(!pos->drawer_button());

    // Saved in the configuration while the terminal is open: the button is there at once.
    QTest::mouseClick(tab->mode_choice()->segment("ESC/POS"), Qt::LeftButton);
    QTest::keyClicks(tab->address_entry(), QString("127.0.0.1:%1").arg(printer.port()));
    QTest::mouseClick(tab->save_button(), Qt::LeftButton);
    settle();
    QVERIFY(pos->drawer_button());
    QTRY_VERIFY(pos->drawer_button()->isVisible());
    QCOMPARE(pos->drawer_button()->text(), QString(" Abrir gaveta"));

    QTest::mouseClick(pos->drawer_button(), Qt::LeftButton);
    QCOMPARE(printer.wait_jobs(1).front(), PULSE);
    QTRY_VERIFY(all_toasts().contains("Gaveta abierta."));
    const auto audit = b.rows("SELECT accion, objeto FROM auditoria WHERE accion = %s", {std::string("caja.abrir_gaveta")});
    QCOMPARE(int(audit.size()), 1);

    // Back to the PDF: the button goes, again without reopening the terminal.
    QTest::mouseClick(tab->mode_choice()->segment("Guardar PDF"), Qt::LeftButton);
    QTest::mouseClick(tab->save_button(), Qt::LeftButton);
    settle();
    QVERIFY(!pos->drawer_button());
    QVERIFY(pos->findChildren<QPushButton*>().size() > 0);
    for (auto* btn : pos->findChildren<QPushButton*>()) QVERIFY(btn->text() != " Abrir gaveta");

    // ESC/POS saved again: it comes back.
    QTest::mouseClick(tab->mode_choice()->segment("ESC/POS"), Qt::LeftButton);
    QTest::mouseClick(tab->save_button(), Qt::LeftButton);
    settle();
    QVERIFY(pos->drawer_button());
    QTRY_VERIFY(pos->drawer_button()->isVisible());
}

VENDARA_UI_TEST_MAIN(TillDrawerCashTest)

#include "till_drawer_cash_test.moc"
