// A shift as a new operator lives it, through the real widgets: open the register in "Caja
// Virtual", sell for cash, by Pago Móvil with its reference and on credit in the terminal, then
// count the drawer and close. The count matches (no false difference) and the closure report
// lists the three sales by how they were paid.
#include <QSignalSpy>
#include <QtTest>

#include <QDir>
#include <QFile>

#include "modules/cashier/cashier_module.h"
#include "pos_fixture.h"
#include "support/pdf_text.h"
#include "widgets/segmented_button.h"

using namespace vendara::ui;
using vendara::test::PosBench;
using vendara::test::settle;

namespace {

void sell(PosBench& b, POSModule* pos, const QString& code, const QString& method, const QString& reference = {}) {
    PosBench::scan(pos, code);
    if (!method.isEmpty()) {
        pos->method_selector()->setCurrentText(method);
        emit pos->method_selector()->activated(pos->method_selector()->currentIndex());
    }
    if (!reference.isEmpty()) QTest::keyClicks(pos->reference_field(), reference);
    b.boxes().yes_no_answers.push_back(true);
    QTest::keyClick(pos->barcode_field(), Qt::Key_F5);
    settle();
}

QString shot_dir() { return qEnvironmentVariable("VENDARA_SCREENSHOT_DIR"); }

void shot(QWidget* w, const QString& name) {
    if (shot_dir().isEmpty()) return;
    QDir().mkpath(shot_dir());
    w->grab().save(shot_dir() + "/" + name + ".png");
}

}  // namespace

class MoneyWalkthroughTest : public QObject {
    Q_OBJECT
private slots:
    void a_shift_with_cash_pago_movil_and_credit_closes_without_a_false_difference() {
        PosBench b;
        b.db().update_tasa_dolar(52.35);
        b.add_product("111", "Harina PAN 1kg", 1.5, 50);
        b.add_product("222", "Aceite Vatel 1L", 24.25, 10);
        b.add_product("333", "Televisor 32", 180, 2);
        const int64_t ana = b.add_client("Ana Pérez", "V-12345678", 500);

        // Logged in at the login screen, the operator opens the register in "Caja Virtual".
        vendara::test::login(*b.shell, "admin", "admin");
        settle();
        b.shell->route(View::Caja);
        settle();
        auto* cashier = qobject_cast<CashierModule*>(b.shell->current_view());
        QVERIFY(cashier);
        cashier->opening_entry()->setText("20,00");
        QTest::mouseClick(cashier->open_button(), Qt::LeftButton);
        settle();
        QVERIFY(cashier->session());
        const int64_t sesion = cashier->session()->sesion_id;

        auto* pos = b.open_pos();
        pos->window()->resize(1366, 768);
        sell(b, pos, "111", "Efectivo Divisa");
        PosBench::scan(pos, "222");
        pos->method_selector()->setCurrentText("Pago Móvil");
        emit pos->method_selector()->activated(pos->method_selector()->currentIndex());
        QTest::keyClicks(pos->reference_field(), "004512");
        settle();
        shot(pos->window(), "checkout_reference");
        b.boxes().yes_no_answers.push_back(true);
        QTest::keyClick(pos->barcode_field(), Qt::Key_F5);
        settle();
        b.picker.choice = b.client_row(ana);
        PosBench::scan(pos, "333");
        QTest::mouseClick(pos->pay_type_selector()->segment("Crédito"), Qt::LeftButton);
        settle();
        b.boxes().yes_no_answers.push_back(true);
        QTest::keyClick(pos->barcode_field(), Qt::Key_F5);
        settle();
        QCOMPARE(b.box_texts("Éxito").filter(QRegularExpression("^Venta (Contado|Crédito) registrada: V-")).size(), 3);
        QCOMPARE(b.count("venta"), 3);
        b.close_pos();

        // Only the banknotes are expected in the drawer: 20 + 1.50.
        b.shell->route(View::Caja);
        settle();
        cashier = qobject_cast<CashierModule*>(b.shell->current_view());
        QVERIFY(cashier);
        QTest::mouseClick(cashier->refresh_button(), Qt::LeftButton);
        settle();
        QCOMPARE(cashier->live_amount_label()->text(), QString("$ 21.50"));
        QCOMPARE(cashier->counted_entry()->text(), QString("21.50"));
        const QStringList lines = cashier->method_lines();
        QVERIFY2(lines.contains("Efectivo Divisa\t$ 1.50"), qPrintable(lines.join(" | ")));
        QVERIFY2(lines.contains("Pago Móvil (no entra en caja)\t$ 24.25"), qPrintable(lines.join(" | ")));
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
        QCOMPARE(b.box_texts("Caja Cerrada").value(0),
                 QString("Caja cerrada. Diferencia: $0.00\n\nReporte de cierre generado en el escritorio."));
        auto row = b.rows("SELECT diferencia, monto_real FROM sesion_caja WHERE sesion_id = %s", {sesion}).front();
        QCOMPARE(row["diferencia"].as_double(), 0.0);
        QCOMPARE(row["monto_real"].as_double(), 21.5);

        while (spy.isEmpty())
            if (!spy.wait(30000)) break;
        QCOMPARE(spy.size(), 1);
        const auto report = spy.takeFirst().at(0).value<vendara::DocumentResult>();
        QVERIFY2(report.ok, report.error.c_str());
        const std::string text = vendara::test::pdf_text(report.path);
        for (const char* want : {"TOTAL ESPERADO:", "$21.50", "DIFERENCIA:", "$0.00", "VENTAS POR MÉTODO",
                                 "Efectivo Divisa", "$1.50", "Pago Móvil *", "$24.25", "Ventas a crédito (1):",
                                 "$180.00"})
            QVERIFY2(text.find(want) != std::string::npos, (std::string(want) + " in " + text).c_str());
        if (!shot_dir().isEmpty()) {
            QFile::remove(shot_dir() + "/closure_report.pdf");
            QFile::copy(QString::fromStdString(report.path.string()), shot_dir() + "/closure_report.pdf");
        }
    }
};

VENDARA_UI_TEST_MAIN(MoneyWalkthroughTest)
#include "money_walkthrough_test.moc"
