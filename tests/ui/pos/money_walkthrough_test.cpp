// A shift as a new operator lives it, through the real widgets: open the register in "Caja
// Virtual", sell for cash, by Pago Móvil with its reference and on credit in the terminal, then
// count the drawer and close. The count matches (no false difference) and the closure report
// lists the three sales by how they were paid.
#include "documents/document_folder.h"
#include <QSignalSpy>
#include <QtTest>

#include <QDir>
#include <QFile>

#include "modules/cashier/cashier_module.h"
#include "modules/pos/payment_window.h"
#include "util/clock.h"
#include "pos_fixture.h"
#include "support/pdf_text.h"
#include "widgets/segmented_button.h"

using namespace vendara::ui;
using vendara::test::PosBench;
using vendara::test::settle;
namespace fs = std::filesystem;

namespace {

// F5 on the scanned product, the method chosen in the payment window, Enter: the quick path.
void sell(POSModule* pos, const QString& code, const QString& method, const QString& reference = {}) {
    // The amount stays as the window prefilled it, so Return pays the sale exactly. The reference
    // goes in as key strokes, so the field's own input handling runs as it would for an operator.
    PosBench::scan(pos, code);
    QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
    settle();
    PaymentWindow* w = pos->payment_window();
    // A QVERIFY here would leave only this helper and let the test go on with a null window, so
    // the process is ended instead.
    if (!w) qFatal("no payment window");
    w->method_selector()->setCurrentText(method);
    if (!reference.isEmpty()) QTest::keyClicks(w->reference_field(), reference);
    QTest::keyClick(w->amount_field(), Qt::Key_Return);
    settle();
}

// Gives null when the shell shows some other view, so callers check the pointer before they use
// it. After the terminal has been open, the tests fetch the view again here instead of reusing the
// earlier pointer.
CashierModule* open_cashier(PosBench& b) {
    b.shell->route("caja");
    settle();
    return qobject_cast<CashierModule*>(b.shell->current_view());
}

// The spy must be built before the click that closes the register, because it records only what is
// emitted after that. A report that arrived during settle() is already in the spy and is returned
// without waiting. Callers check ok before they read the path.
vendara::DocumentResult wait_report(QSignalSpy& spy) {
    while (spy.isEmpty())
        if (!spy.wait(30000)) break;
    // No signal came within the 30 second wait: a default result goes back, since takeFirst() on
    // an empty list is not allowed.
    if (spy.isEmpty()) return {};
    return spy.takeFirst().at(0).value<vendara::DocumentResult>();
}

// Empty when the variable is not set, which makes shot() and keep() do nothing on an ordinary run.
QString shot_dir() { return qEnvironmentVariable("VENDARA_SCREENSHOT_DIR"); }

void shot(QWidget* w, const QString& name) {
    if (shot_dir().isEmpty()) return;
    // The folder is made here and not in keep(), so a test takes a shot before it keeps a
    // document.
    QDir().mkpath(shot_dir());
    w->grab().save(shot_dir() + "/" + name + ".png");
}

// Copies a document next to the screenshots, for a person to look at.
void keep(const fs::path& file, const QString& name) {
    if (shot_dir().isEmpty()) return;
    // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
    QFile::remove(shot_dir() + "/" + name);
    QFile::copy(QString::fromStdString(file.string()), shot_dir() + "/" + name);
}

// The sale's ticket in today's folder.
fs::path ticket_of(PosBench& b, const std::string& code) {
    // The date parts are read when this is called, so the sale must be of the same day. A sale
    // coded V-7 gives Ticket_V-7.pdf under the year, month and day folders.
    return b.documents() / "Ventas" / vendara::now_local("%Y") / vendara::now_local("%m") / vendara::now_local("%d") /
           "Tickets" / ("Ticket_" + code + ".pdf");
}

// Every one of `wanted` is in the PDF's text.
void expect_in_pdf(const fs::path& pdf, std::initializer_list<const char*> wanted) {
    // A failed check leaves this helper only: the test is marked as failed but its next lines
    // still run. The extracted text goes into the message to show what the PDF held instead.
    const std::string text = vendara::test::pdf_text(pdf);
    for (const char* want : wanted) QVERIFY2(text.find(want) != std::string::npos, (std::string(want) + " in " + text).c_str());
}

}  // namespace

// Each slot builds a PosBench of its own, so its counts of sales and its drawer start from zero
// whatever the other slots did.
class MoneyWalkthroughTest : public QObject {
    Q_OBJECT
private slots:
    void a_shift_with_cash_pago_movil_and_credit_closes_without_a_false_difference() {
        PosBench b;
        // The rate is set before the sale because the Pago Móvil figure depends on it: 24.25 x
        // 52.35 = 1269.4875, shown further down as Bs 1,269.49.
        b.db().update_tasa_dolar(52.35);
        b.add_product("111", "Harina PAN 1kg", 1.5, 50);
        b.add_product("222", "Aceite Vatel 1L", 24.25, 10);
        b.add_product("333", "Televisor 32", 180, 2);
        // The limit of 500 leaves room for the credit sale of 180.
        const int64_t ana = b.add_client("Ana Pérez", "V-12345678", 500);

        // Logged in at the login screen, the operator opens the register in "Caja Virtual".
        vendara::test::login(*b.shell, "admin", "admin");
        settle();
        b.shell->route("caja");
        settle();
        auto* cashier = qobject_cast<CashierModule*>(b.shell->current_view());
        QVERIFY(cashier);
        // Typed with a decimal comma, as 20 dollars; the expected total of 21.50 further down
        // shows that it was read so.
        cashier->opening_entry()->setText("20,00");
        QTest::mouseClick(cashier->open_button(), Qt::LeftButton);
        settle();
        QVERIFY(cashier->session());
        // Kept while the session is open, to find its row in the database after the close.
        const int64_t sesion = cashier->session()->sesion_id;

        auto* pos = b.open_pos();
        pos->window()->resize(1366, 768);
        sell(pos, "111", "Efectivo Divisa");
        // The steps of sell() are written out here so that a picture can be taken with the
        // reference typed in. Return is pressed in the reference field this time, which must
        // complete the payment just as it does in the amount field.
        PosBench::scan(pos, "222");
        QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
        settle();
        QVERIFY(pos->payment_window());
        pos->payment_window()->method_selector()->setCurrentText("Pago Móvil");
        QTest::keyClicks(pos->payment_window()->reference_field(), "004512");
        settle();
        shot(pos->payment_window(), "checkout_reference");
        QTest::keyClick(pos->payment_window()->reference_field(), Qt::Key_Return);
        settle();
        // The client must be ready before the credit segment is clicked, because that click opens
        // the picker when the tab has no client yet.
        b.picker.choice = b.client_row(ana);
        PosBench::scan(pos, "333");
        QTest::mouseClick(pos->pay_type_selector()->segment("Crédito"), Qt::LeftButton);
        settle();
        // A credit sale asks a yes/no question instead of opening the payment window. The answer
        // is queued before the click, since the question comes up while the checkout runs.
        b.boxes().yes_no_answers.push_back(true);
        QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
        settle();
        // Two of the messages say Contado and one says Crédito; the pattern takes both, and the
        // row count confirms that each message stands for a recorded sale.
        QCOMPARE(b.box_texts("Éxito").filter(QRegularExpression("^Venta (Contado|Crédito) registrada: V-")).size(), 3);
        QCOMPARE(b.count("venta"), 3);
        b.close_pos();

        // Only the banknotes are expected in the drawer: 20 + 1.50.
        cashier = open_cashier(b);
        QVERIFY(cashier);
        QTest::mouseClick(cashier->refresh_button(), Qt::LeftButton);
        settle();
        // The 24.25 paid by Pago Móvil and the 180 on credit are left out, as neither put a
        // banknote in the drawer.
        QCOMPARE(cashier->live_amount_label()->text(), QString("$ 21.50"));
        QCOMPARE(cashier->counted_entry()->text(), QString());  // the cashier counts
        // Each entry is a name, a tab and an amount, and contains() compares whole entries, so the
        // wording and the format of the figure are both checked.
        const QStringList lines = cashier->method_lines();
        QVERIFY2(lines.contains("Efectivo Divisa\t$ 1.50"), qPrintable(lines.join(" | ")));
        QVERIFY2(lines.contains("Pago Móvil (no entra en caja)\tBs 1,269.49"), qPrintable(lines.join(" | ")));
        QVERIFY2(lines.contains("Ventas a crédito (1)\t$ 180.00"), qPrintable(lines.join(" | ")));
        cashier->window()->resize(1366, 768);
        settle();
        shot(cashier->window(), "closure_view");

        // The operator counts 21,50 in the drawer and closes.
        QSignalSpy spy(cashier, &CashierModule::closure_report_finished);
        cashier->counted_entry()->setText("21,50");
        b.boxes().yes_no_answers.push_back(true);
        QTest::mouseClick(cashier->close_button(), Qt::LeftButton);
        settle();
        QCOMPARE(b.box_texts("Confirmar Cierre"), QStringList{"¿Cerrar caja ahora?\n\nEsperado: $ 21.50\nReal: $ 21.50"});
        // value(0) yields an empty string when no box was shown, so the comparison fails with a
        // readable message instead of an out-of-range access.
        QCOMPARE(b.box_texts("Caja Cerrada").value(0),
                 QString("Caja cerrada. Diferencia: $0.00\n\nReporte de cierre guardado en la carpeta ") + QString::fromStdString((vendara::document_root() / "Cierres_Caja").string()) + ".");
        // The stored row is checked as well as the message: counted 21.50 less expected 21.50
        // gives a difference of 0.
        auto row = b.rows("SELECT diferencia, monto_real FROM sesion_caja WHERE sesion_id = %s", {sesion}).front();
        QCOMPARE(row["diferencia"].as_double(), 0.0);
        QCOMPARE(row["monto_real"].as_double(), 21.5);

        const auto report = wait_report(spy);
        QVERIFY2(report.ok, report.error.c_str());
        // The report writes the dollar sign without a space, "$21.50", while the screen shows "$
        // 21.50".
        expect_in_pdf(report.path, {"TOTAL ESPERADO:", "$21.50", "DIFERENCIA:", "$0.00", "VENTAS POR MÉTODO",
                                 "Efectivo Divisa", "$1.50", "Pago Móvil *", "Bs 1,269.49", "Ventas a crédito (1):",
                                 "$180.00"});
        keep(report.path, "closure_report.pdf");
    }

    // $20 in banknotes and the rest by Pago Móvil in bolívares; $25 in banknotes with the change in
    // bolívares; then the drawer counted in dollars and in bolívares.
    void two_currencies_and_change_close_without_a_false_difference() {
        PosBench b;
        // A rate of 40 keeps the sums easy to follow: 23.40 x 40 = 936.00.
        b.db().update_tasa_dolar(40);
        b.add_product("444", "Queso Llanero 1kg", 23.40, 10);
        vendara::test::login(*b.shell, "admin", "admin");
        settle();
        CashierModule* cashier = open_cashier(b);
        QVERIFY(cashier);
        cashier->opening_entry()->setText("50");
        // The drawer opens with two separate funds, and each currency is expected and counted on
        // its own at the close.
        cashier->opening_bs_entry()->setText("500,00");
        QTest::mouseClick(cashier->open_button(), Qt::LeftButton);
        settle();
        QVERIFY(cashier->session());

        auto* pos = b.open_pos();
        pos->window()->resize(1366, 768);
        PosBench::scan(pos, "444");
        QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
        settle();
        PaymentWindow* w = pos->payment_window();
        QVERIFY(w);
        QCOMPARE(w->total_label()->text(), QString("TOTAL: $ 23.40   ·   Bs 936.00"));
        QCOMPARE(w->method_selector()->currentText(), QString("Efectivo Divisa"));
        QCOMPARE(w->amount_field()->text(), QString("23.40"));
        // Less than the total: 23.40 - 20 leaves 3.40, or 136.00 at 40. The tender is taken and
        // the window stays open for the rest.
        w->amount_field()->setText("20");
        QTest::keyClick(w->amount_field(), Qt::Key_Return);
        QCOMPARE(w->owed_label()->text(), QString("Falta: $ 3.40   ·   Bs 136.00"));
        w->method_selector()->setCurrentText("Pago Móvil");
        QCOMPARE(w->amount_field()->text(), QString("136.00"));  // what is left, in bolívares
        QTest::keyClicks(w->reference_field(), "778899");
        QTest::keyClick(w->amount_field(), Qt::Key_Return);
        QCOMPARE(w->tender_model()->rowCount(), 2);
        QVERIFY(w->plan().settled());
        settle();
        shot(w, "payment_two_tenders");
        // With two tenders the window stays open once the plan is settled and F5 records the sale;
        // the single exact tender in sell() needs only Return.
        QTest::keyClick(w, Qt::Key_F5);
        settle();
        QVERIFY(!pos->payment_window());

        PosBench::scan(pos, "444");
        QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
        settle();
        w = pos->payment_window();
        QVERIFY(w);
        // More than the total: 25 - 23.40 = 1.60 of change, which is 64.00 at 40.
        w->amount_field()->setText("25");
        QTest::keyClick(w->amount_field(), Qt::Key_Return);
        QVERIFY(w->change_label()->isVisibleTo(w));
        QCOMPARE(w->change_label()->text(), QString("Vuelto: $ 1.60   ·   Bs 64.00"));
        QCOMPARE(w->change_currency()->value(), QString("Bs"));  // bolívares by default
        settle();
        shot(w, "payment_change");
        QTest::keyClick(w, Qt::Key_F5);
        settle();
        QVERIFY(!pos->payment_window());
        QCOMPARE(b.count("venta"), 2);
        // Change is a tender row of its own, with a negative amount in the currency handed back.
        // The 25 dollars therefore count in full in the dollar drawer and the 64 come off the
        // bolívares.
        auto change = b.rows("SELECT pago_moneda, pago_monto FROM venta_pago WHERE pago_cambio = 1");
        QCOMPARE(int(change.size()), 1);
        QCOMPARE(change[0]["pago_moneda"].as_text(), std::string("VES"));
        QCOMPARE(change[0]["pago_monto"].as_double(), -64.0);
        // The ticket is written by the print service, so its queue must be empty before the file
        // is copied.
        b.shell->printer().wait_idle();
        // The lowest venta_id is the first sale, the one paid with two tenders.
        keep(ticket_of(b, b.rows("SELECT venta_codigo FROM venta ORDER BY venta_id LIMIT 1").front()[0].as_text()),
             "ticket_mixed.pdf");
        b.close_pos();

        // Dollars: 50 + 20 + 25 = 95. Bolívares: 500 - 64 = 436 (Pago Móvil never enters the drawer).
        cashier = open_cashier(b);
        QVERIFY(cashier);
        QCOMPARE(cashier->counted_entry()->text(), QString());  // the cashier counts
        QCOMPARE(cashier->counted_bs_entry()->text(), QString());
        const QStringList lines = cashier->method_lines();
        QVERIFY2(lines.contains("Dólares\t$ 95.00"), qPrintable(lines.join(" | ")));
        QVERIFY2(lines.contains("Bolívares\tBs 436.00"), qPrintable(lines.join(" | ")));
        cashier->window()->resize(1366, 768);
        settle();
        shot(cashier->window(), "closure_two_currencies");
        QSignalSpy spy(cashier, &CashierModule::closure_report_finished);
        cashier->counted_entry()->setText("95");
        cashier->counted_bs_entry()->setText("436,00");
        b.boxes().yes_no_answers.push_back(true);
        QTest::mouseClick(cashier->close_button(), Qt::LeftButton);
        settle();
        QCOMPARE(b.box_texts("Caja Cerrada").value(0),
                 QString("Caja cerrada. Diferencia: $0.00 / Bs 0.00\n\nReporte de cierre guardado en la carpeta ") + QString::fromStdString((vendara::document_root() / "Cierres_Caja").string()) + ".");
        const auto report = wait_report(spy);
        QVERIFY2(report.ok, report.error.c_str());
        expect_in_pdf(report.path, {"EFECTIVO POR MONEDA", "Dólares", "$95.00", "Bolívares", "Bs 436.00", "Pago Móvil *"});
        keep(report.path, "closure_two_currencies.pdf");
    }

    // A special taxpayer charges IGTF on dollars: the window asks for the dollars with their tax,
    // shows the tax on its own line, and the sale keeps it on the tender.
    void igtf_on_a_dollar_payment() {
        PosBench b;
        b.db().update_tasa_dolar(40);
        // Switched on before the terminal opens; with the tax off, the prefilled amount would be
        // the plain 23.40.
        QVERIFY(b.db().update_config("igtf_activo", 1).ok);
        b.add_product("555", "Harina 1kg", 23.40, 10);
        b.open_cash(0);
        auto* pos = b.open_pos();
        PosBench::scan(pos, "555");
        QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
        settle();
        PaymentWindow* w = pos->payment_window();
        QVERIFY(w);
        // The tax is 23.40 x 0.03 = 0.702, which brings the amount to 24.10.
        QCOMPARE(w->amount_field()->text(), QString("24.10"));  // 23.40 and 3% on it
        QVERIFY(w->igtf_label()->isVisibleTo(w));
        w->amount_field()->setText("20");
        // The 20 dollars include their own tax: 20 / 1.03 = 19.42 goes to the sale and 0.58 is
        // IGTF. That leaves 23.40 - 19.42 = 3.98, and 3.98 x 1.03 gives the 4.10 asked for next.
        QTest::keyClick(w->amount_field(), Qt::Key_Return);
        QCOMPARE(w->igtf_label()->text(), QString("IGTF (3.00%) sobre pagos en divisas: $ 0.58"));
        QCOMPARE(w->owed_label()->text(), QString("Falta: $ 3.98   ·   Bs 159.20"));
        QCOMPARE(w->amount_field()->text(), QString("4.10"));  // the rest in dollars, with its tax
        QTest::keyClick(w->amount_field(), Qt::Key_Return);
        QVERIFY(w->plan().settled());
        QTest::keyClick(w, Qt::Key_F5);
        settle();
        QVERIFY(!pos->payment_window());
        // The sale adds up both tenders: tax 0.58 + 0.12 = 0.70, and paid 20 + 4.10 = 24.10.
        auto v = b.rows("SELECT venta_igtf, venta_pagado FROM venta");
        QCOMPARE(int(v.size()), 1);
        QCOMPARE(v[0]["venta_igtf"].as_double(), 0.70);
        QCOMPARE(v[0]["venta_pagado"].as_double(), 24.10);
        b.shell->printer().wait_idle();
        // The ticket shows the tax of each tender, so both parts are looked for and not their sum.
        expect_in_pdf(ticket_of(b, b.rows("SELECT venta_codigo FROM venta").front()[0].as_text()), {"IGTF", "$0.58", "$0.12"});
    }
};

// The moc output is included after this because a Q_OBJECT class defined in a .cpp file needs its
// meta-object code in the same translation unit.
VENDARA_UI_TEST_MAIN(MoneyWalkthroughTest)
#include "money_walkthrough_test.moc"
