// Caja Virtual follows the terminal's sales as they are stored, its count starts empty, and a
// blind close keeps the expected amounts out of sight until the count is confirmed.
#include "documents/document_folder.h"
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include "modules/cashier/cashier_module.h"
#include "modules/config/advanced_tab.h"
#include "modules/pos/payment_window.h"
#include "../pos/pos_fixture.h"
#include "support/pdf_text.h"
#include "util/money.h"
#include "widgets/switch.h"

using namespace vendara::ui;
using vendara::test::PosBench;
using vendara::test::settle;

namespace {

// Can be called repeatedly: it logs in only when there is no user or no view yet, then routes to
// the cashier. Use the pointer it returns and not one from an earlier call, since routing may
// build a new view. It is null if the current view is of another kind.
CashierModule* open_cashier(PosBench& b) {
    if (!b.shell->auth().current_user || !b.shell->current_view()) {
        vendara::test::login(*b.shell, "admin", "admin");
        settle();
    }
    b.shell->route("caja");
    settle();
    return qobject_cast<CashierModule*>(b.shell->current_view());
}

// Rings up one unit the way a cashier does, through the scanner, the checkout button and the
// payment window. No amount is typed: Return is pressed on what the field already holds.
void sell_cash(POSModule* pos, const QString& code) {
    PosBench::scan(pos, code);
    QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
    settle();
    PaymentWindow* w = pos->payment_window();
    // Ends the run, because a QVERIFY here would only leave the helper and the test would go on
    // without the sale.
    if (!w) qFatal("no payment window");
    w->method_selector()->setCurrentText("Efectivo Divisa");
    QTest::keyClick(w->amount_field(), Qt::Key_Return);
    settle();
}

// Every text the view shows in its labels, visible or not.
QStringList label_texts(QWidget* w) {
    // findChildren takes no notice of visibility, so an amount that is merely hidden in a label is
    // still found. The blind close test depends on that.
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>()) out << l->text();
    return out;
}

// Looks for `what` anywhere within a text, so 22.70 is also found inside "$ 22.70" or a longer
// sentence.
bool any_contains(const QStringList& texts, const QString& what) {
    for (const QString& t : texts)
        if (t.contains(what)) return true;
    return false;
}

// Does nothing unless the variable names a folder, so tests can call it in passing without
// affecting an ordinary run.
void shot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("VENDARA_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png");
}

// Looks at the spy before waiting, since the signal may have come during an earlier settle().
// After 30 seconds without it, an empty result is returned. The spy must have been created before
// the close button was pressed.
vendara::DocumentResult wait_report(QSignalSpy& spy) {
    while (spy.isEmpty())
        if (!spy.wait(30000)) break;
    if (spy.isEmpty()) return {};
    return spy.takeFirst().at(0).value<vendara::DocumentResult>();
}

}  // namespace

// Sales here pass through the terminal's payment window inside a full shell, so the tests cover
// the whole way from a scan to the amount in the cashier view. Each test has its own PosBench, and
// so its own session.
class ClosingCountTest : public QObject {
    Q_OBJECT
private slots:
    void the_view_follows_a_sale_made_in_the_terminal() {
        PosBench b;
        b.add_product("111", "Harina PAN 1 kg", 1.35, 50);
        b.add_product("222", "Queso Llanero", 7.25, 50);
        CashierModule* cashier = open_cashier(b);
        QVERIFY(cashier);
        cashier->opening_entry()->setText("20");
        QTest::mouseClick(cashier->open_button(), Qt::LeftButton);
        settle();
        QVERIFY(cashier->session());
        QCOMPARE(cashier->live_amount_label()->text(), QString("$ 20.00"));
        QCOMPARE(cashier->counted_entry()->text(), QString());
        QCOMPARE(cashier->counted_bs_entry()->text(), QString());
        // Becomes null by itself if the view is destroyed. It is checked after the sale, before
        // the plain pointer is used again.
        QPointer<CashierModule> watched(cashier);

        // The terminal is its own window: the cashier view stays where it was, untouched.
        auto* pos = b.open_pos();
        // Typed before the sales, to show later that the refresh they cause leaves the count
        // alone.
        cashier->counted_entry()->setText("5");
        sell_cash(pos, "111");
        settle();
        QVERIFY(watched);
        // 20.00 at opening plus 1.35. The second sale adds 7.25 and brings it to 28.60.
        QCOMPARE(cashier->live_amount_label()->text(), QString("$ 21.35"));
        // Each line joins the payment method and its total with a tab, and covers sales only: the
        // opening 20.00 is not in it.
        QVERIFY2(cashier->method_lines().contains("Efectivo Divisa\t$ 1.35"), qPrintable(cashier->method_lines().join(" | ")));
        sell_cash(pos, "222");
        settle();
        QCOMPARE(cashier->live_amount_label()->text(), QString("$ 28.60"));
        QCOMPARE(cashier->counted_entry()->text(), QString("5"));  // the count being typed stays
        shot(cashier->window(), "cashier_live");
        b.close_pos();

        // Closed from another view of the same user: this one turns to the opening form.
        QVERIFY(b.db().cerrar_caja_monedas(cashier->session()->sesion_id, 28.6, 0, 1).ok);
        settle();
        QVERIFY(!cashier->session());
        QVERIFY(cashier->opening_entry());
    }

    void a_blind_close_shows_the_expected_amounts_only_after_the_count() {
        PosBench b;
        b.add_product("111", "Harina PAN 1 kg", 1.35, 50);
        // The switch in the configuration's advanced tab, as an administrator sets it.
        {
            // The inner block destroys the tab before the cashier view is opened, so what the
            // switch did can only reach the view through the stored setting.
            AdvancedTab tab(nullptr, b.db(), b.shell->context());
            QVERIFY(!tab.blind_close_switch()->isChecked());  // off by default
            tab.blind_close_switch()->click();
            QCOMPARE(b.boxes().last()->title, QString("Configuración"));
        }
        QVERIFY(b.db().cierre_a_ciegas());

        CashierModule* cashier = open_cashier(b);
        QVERIFY(cashier);
        cashier->opening_entry()->setText("20");
        QTest::mouseClick(cashier->open_button(), Qt::LeftButton);
        settle();
        QVERIFY(cashier->blind());
        auto* pos = b.open_pos();
        // Two sales of 1.35 on top of the opening 20.00 make the 22.70 that must stay out of
        // sight.
        sell_cash(pos, "111");
        sell_cash(pos, "111");
        b.close_pos();
        // Fetched again after the terminal has closed, so the checks below look at the view that
        // is current now.
        cashier = open_cashier(b);
        settle();
        cashier->window()->resize(1366, 768);
        settle();
        shot(cashier->window(), "cashier_blind");
        // $ 22.70 expected: nowhere in the view.
        QVERIFY(!any_contains(label_texts(cashier), "22.70"));
        QVERIFY(cashier->method_lines().isEmpty());
        QVERIFY(cashier->blind_note() && !cashier->blind_note()->isHidden());
        // isHidden() reports whether the widget itself was hidden, while isVisible() would also be
        // false just because a parent is not on screen.
        QVERIFY(cashier->live_amount_label()->isHidden());
        QVERIFY(cashier->refresh_button()->isHidden());
        QCOMPARE(cashier->counted_entry()->text(), QString());

        // The confirmation names the count only.
        QSignalSpy spy(cashier, &CashierModule::closure_report_finished);
        // Boxes from the configuration and the opening are already in the list, so the closing's
        // own boxes are found by counting from here.
        const size_t before = b.boxes().calls.size();
        QTest::keyClicks(cashier->counted_entry(), "22");
        b.boxes().yes_no_answers.push_back(true);
        QTest::mouseClick(cashier->close_button(), Qt::LeftButton);
        settle();
        const auto calls = b.boxes().calls;
        QCOMPARE(calls.size(), before + 2);
        QCOMPARE(calls[before].title, QString("Confirmar Cierre"));
        // Neither the expected amount nor the difference may appear at this point, as the cashier
        // could still decline and change the count.
        QCOMPARE(calls[before].text, QString("¿Cerrar caja ahora?\n\nContado en dólares: $ 22.00\n\nLos montos esperados "
                                             "se muestran al confirmar."));
        QVERIFY(!calls[before].text.contains("22.70"));
        // Confirmed: now the expected amount and the difference, as the closure stored them.
        QCOMPARE(calls[before + 1].title, QString("Caja Cerrada"));
        // The difference is counted minus expected: 22.00 - 22.70 = -0.70.
        QCOMPARE(calls[before + 1].text,
                 QString("Caja cerrada. Diferencia: $-0.70\n\nDólares: esperado $ 22.70, contado $ 22.00, diferencia "
                         "%1\n\nReporte de cierre guardado en la carpeta %2.")
                     .arg(QString::fromStdString(vendara::format_currency(-0.7)),
                          QString::fromStdString((vendara::document_root() / "Cierres_Caja").string())));
        // Only one session was opened in this database, so the first row is the one just closed.
        auto rows = b.db().get_raw_data("SELECT sesion_id FROM sesion_caja");
        auto stored = b.db().get_cierre_caja(rows.front()[0].as_int());
        QVERIFY(stored);
        QCOMPARE(stored->esperado_usd, 22.7);
        QCOMPARE(stored->diferencia_usd, -0.7);
        // The report prints the stored figures.
        vendara::DocumentResult report = wait_report(spy);
        QVERIFY2(report.ok, report.error.c_str());
        const std::string text = vendara::test::pdf_text(report.path);
        // The report writes its amounts without a space after the sign, unlike the view's "$
        // 22.70".
        for (const char* want : {"$22.70", "$22.00", "$-0.70"})
            QVERIFY2(text.find(want) != std::string::npos, (std::string(want) + " in " + text).c_str());
    }

    // The cashier view, open with sales, at the commonest till screen, for a person to look at.
    void screenshots() {
        if (qEnvironmentVariable("VENDARA_SCREENSHOT_DIR").isEmpty()) QSKIP("VENDARA_SCREENSHOT_DIR not set");
        PosBench b;
        // The exchange rate is set before the view is built and before any sale, so the pictures
        // are taken with a rate in place.
        b.db().update_tasa_dolar(36.5);
        b.add_product("111", "Harina PAN 1 kg", 1.35, 50);
        b.add_product("222", "Queso Llanero", 7.25, 50);
        CashierModule* cashier = open_cashier(b);
        cashier->window()->resize(1366, 768);
        settle();
        shot(cashier->window(), "cashier_closed_1366");
        cashier->opening_entry()->setText("20");
        cashier->opening_bs_entry()->setText("1500");
        QTest::mouseClick(cashier->open_button(), Qt::LeftButton);
        settle();
        auto* pos = b.open_pos();
        sell_cash(pos, "111");
        sell_cash(pos, "222");
        b.close_pos();
        // The terminal was in use in between, so the view is fetched and sized again before the
        // second picture. It then holds 20.00 + 1.35 + 7.25 = 28.60 in dollars.
        cashier = open_cashier(b);
        cashier->window()->resize(1366, 768);
        settle();
        shot(cashier->window(), "cashier_open_1366");
    }
};

VENDARA_UI_TEST_MAIN(ClosingCountTest)
#include "closing_count_test.moc"
