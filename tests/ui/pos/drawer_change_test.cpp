// A new operator's shift, through the real widgets: the register opened with Bs 1,500 and no
// dollars, a $13.40 sale paid with a $20 bill whose Bs 1,989.04 of change the bolívar drawer does
// not hold, so the window offers it in dollars; a $1.50 sale paid with Bs 500 whose change is
// Bs 47.94 to the cent; and a closing count with both differences at 0.00.
#include "documents/document_folder.h"
#include <QtTest>

#include <QDir>

#include "modules/cashier/cashier_module.h"
#include "modules/pos/payment_window.h"
#include "pos_fixture.h"
#include "widgets/segmented_button.h"

using namespace vendara::ui;
using vendara::test::PosBench;
using vendara::test::settle;

namespace {

// Goes to the cashier view through the shell's own routing. Returns null if another view is
// showing afterwards, which the callers check before using it.
CashierModule* open_cashier(PosBench& b) {
    b.shell->route("caja");
    settle();
    return qobject_cast<CashierModule*>(b.shell->current_view());
}

// Does nothing unless VENDARA_SCREENSHOT_DIR is set, so the calls can stay between the checks of
// an ordinary run.
void shot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("VENDARA_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png");
}

}  // namespace

// Holds one long test on purpose of its sequence: opening, two sales and the closing count all
// work on the same register session, and each step's expected figures depend on the one before.
class DrawerChangeTest : public QObject {
    Q_OBJECT
private slots:
    void change_beyond_the_bolivar_drawer_is_offered_in_dollars_and_the_day_closes_at_zero() {
        PosBench b;
        // The figures below follow from this rate: 13.40 x 301.37 = 4,038.358, shown as 4,038.36,
        // and 1.50 x 301.37 = 452.055, charged as 452.06.
        b.db().update_tasa_dolar(301.37);
        b.add_product("777", "Café Fama de América 500g", 13.40, 10);
        b.add_product("888", "Harina PAN 1kg", 1.50, 10);
        vendara::test::login(*b.shell, "admin", "admin");
        settle();
        CashierModule* cashier = open_cashier(b);
        QVERIFY(cashier);
        cashier->opening_entry()->setText("0");
        // Typed amounts use a dot for thousands and a comma for decimals, while the labels checked
        // below print 1,500.00.
        cashier->opening_bs_entry()->setText("1.500,00");
        QTest::mouseClick(cashier->open_button(), Qt::LeftButton);
        settle();
        QVERIFY(cashier->session());
        // The id is copied now because the session is still read from the database after the view
        // has changed and the register has closed.
        const int64_t sesion = cashier->session()->sesion_id;

        auto* pos = b.open_pos();
        pos->window()->resize(1366, 768);
        PosBench::scan(pos, "777");
        QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
        settle();
        PaymentWindow* w = pos->payment_window();
        QVERIFY(w);
        QCOMPARE(w->total_label()->text(), QString("TOTAL: $ 13.40   ·   Bs 4,038.36"));
        QVERIFY(w->drawer_label()->isVisibleTo(w));
        QCOMPARE(w->drawer_label()->text(), QString("En caja: Bs 1,500.00   ·   $ 0.00"));
        QCOMPARE(w->method_selector()->currentText(), QString("Efectivo Divisa"));
        w->amount_field()->setText("20");
        // Return adds the amount to the payment plan; the sale itself is finished later with F5.
        QTest::keyClick(w->amount_field(), Qt::Key_Return);
        settle();
        QVERIFY(w->plan().settled());
        QVERIFY(w->change_label()->isVisibleTo(w));
        // 20 - 13.40 = 6.60, and 6.60 x 301.37 = 1,989.042, shown as 1,989.04. That is more than
        // the Bs 1,500 in the drawer, although the dollars cover it.
        QCOMPARE(w->change_label()->text(), QString("Vuelto: $ 6.60   ·   Bs 1,989.04"));
        // Bolívares are the default, but the drawer holds only Bs 1,500: the $20 just received pay it.
        QCOMPARE(w->change_currency()->value(), QString("$"));
        QCOMPARE(w->message_label()->text(),
                 QString("No hay suficientes bolívares en caja para el vuelto (disponible: Bs 1,500.00)."));
        // Asking for bolívares again offers dollars again.
        QTest::mouseClick(w->change_currency()->segment("Bs"), Qt::LeftButton);
        settle();
        QCOMPARE(w->change_currency()->value(), QString("$"));
        w->resize(640, 600);
        settle();
        shot(w, "change_offered_in_dollars");
        QTest::keyClick(w, Qt::Key_F5);
        settle();
        QVERIFY(!pos->payment_window());
        // The sale must go through without an error box, since the change is paid from the
        // currency that can cover it.
        QCOMPARE(b.box_texts("Error"), QStringList{});
        auto change = b.rows("SELECT pago_moneda, pago_monto FROM venta_pago WHERE pago_cambio = 1");
        QCOMPARE(int(change.size()), 1);
        QCOMPARE(change[0]["pago_moneda"].as_text(), std::string("USD"));
        // Change is stored as a payment row with a negative amount, marked by pago_cambio, so the
        // drawer total is a plain sum.
        QCOMPARE(change[0]["pago_monto"].as_double(), -6.60);

        // Bs 500 for Bs 452.06: the change is Bs 47.94, from bolívares the drawer now holds.
        PosBench::scan(pos, "888");
        QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
        settle();
        w = pos->payment_window();
        QVERIFY(w);
        // The dollar drawer took 20 and gave 6.60; the bolívar drawer was not touched.
        QCOMPARE(w->drawer_label()->text(), QString("En caja: Bs 1,500.00   ·   $ 13.40"));
        w->method_selector()->setCurrentText("Efectivo Bolívares");
        // Switching the method fills in the amount due in that currency, which the test then
        // replaces with the 500 handed over.
        QCOMPARE(w->amount_field()->text(), QString("452.06"));
        w->amount_field()->setText("500");
        QTest::keyClick(w->amount_field(), Qt::Key_Return);
        settle();
        // 500 - 452.06 = 47.94, worked out in bolívares. Going through the rounded $ 0.16 would
        // give 48.22, so the cents must not be derived from the dollar figure.
        QCOMPARE(w->change_label()->text(), QString("Vuelto: $ 0.16   ·   Bs 47.94"));
        QCOMPARE(w->change_currency()->value(), QString("Bs"));
        QVERIFY(w->message_label()->text().isEmpty());
        shot(w, "change_in_bolivares_to_the_cent");
        QTest::keyClick(w, Qt::Key_F5);
        settle();
        QVERIFY(!pos->payment_window());
        // Ordered by payment id, so index 0 is still the dollar change of the first sale and index
        // 1 is the new row.
        change = b.rows("SELECT pago_moneda, pago_monto FROM venta_pago WHERE pago_cambio = 1 ORDER BY pago_id");
        QCOMPARE(int(change.size()), 2);
        QCOMPARE(change[1]["pago_moneda"].as_text(), std::string("VES"));
        QCOMPARE(change[1]["pago_monto"].as_double(), -47.94);
        b.close_pos();

        // The drawers never went below zero: dollars 20 − 6.60, bolívares 1,500 + 500 − 47.94.
        auto drawer = b.rows("SELECT efectivo_usd, efectivo_bs FROM sesion_caja WHERE sesion_id = %s", {sesion});
        QCOMPARE(drawer[0]["efectivo_usd"].as_double(), 13.40);
        QCOMPARE(drawer[0]["efectivo_bs"].as_double(), 1952.06);

        // The view is fetched again after the sales, so the earlier pointer is not relied on.
        cashier = open_cashier(b);
        QVERIFY(cashier);
        cashier->counted_entry()->setText("13,40");
        cashier->counted_bs_entry()->setText("1.952,06");
        cashier->window()->resize(1366, 768);
        settle();
        shot(cashier->window(), "closing_count_two_drawers");
        // The answer has to be queued before the click, because closing asks for confirmation
        // while the click is being handled.
        b.boxes().yes_no_answers.push_back(true);
        QTest::mouseClick(cashier->close_button(), Qt::LeftButton);
        settle();
        // value(0) gives an empty string when no such box was shown, so the comparison fails
        // instead of indexing past the end of the list.
        QCOMPARE(b.box_texts("Caja Cerrada").value(0),
                 QString("Caja cerrada. Diferencia: $0.00 / Bs 0.00\n\nReporte de cierre guardado en la carpeta ") + QString::fromStdString((vendara::document_root() / "Cierres_Caja").string()) + ".");
        auto closed = b.rows("SELECT diferencia, estado FROM sesion_caja WHERE sesion_id = %s", {sesion});
        QCOMPARE(closed[0]["diferencia"].as_double(), 0.0);
        QCOMPARE(closed[0]["estado"].as_text(), std::string("cerrada"));
    }
};

VENDARA_UI_TEST_MAIN(DrawerChangeTest)
#include "drawer_change_test.moc"
