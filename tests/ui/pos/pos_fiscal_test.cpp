// The terminal with a fiscal machine: the sale is stored first, the cashier reads "Imprimiendo
// factura fiscal…" and then why the invoice waits; Caja Virtual prints X and Z and the Z asked for
// at closing is kept with the session. Against a simulated machine on a pseudo-terminal.
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include "modules/cashier/cashier_module.h"
#include "modules/pos/payment_window.h"
#include "modules/reports/sale_detail_dialog.h"
#include "pos_fixture.h"
#include "support/fiscal_issue.h"
#include "support/hka_simulator.h"
#include "widgets/toast.h"

using namespace vendara::ui;
using vendara::test::PosBench;
using vendara::test::settle;

namespace {

vendara::fiscal::FiscalSettings machine_on(const std::string& port) {
    vendara::fiscal::FiscalSettings s;
    s.protocol = vendara::fiscal::Protocol::Hka;
    s.port = port;
    return s;
}

bool wait_for_box(PosBench& b, const QString& title, int ms = 8000) {
    return QTest::qWaitFor([&] { return !b.box_texts(title).isEmpty(); }, ms);
}

bool toast_says(const QString& text) {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* t = qobject_cast<ToastNotification*>(w))
            if (t->message() == text) return true;
    return false;
}

}  // namespace

class PosFiscalTest : public QObject {
    Q_OBJECT
private slots:
    void paper_out_keeps_the_sale_and_says_why();
    void caja_virtual_reports_and_the_closing_z();
};

void PosFiscalTest::paper_out_keeps_the_sale_and_says_why() {
    vendara::test::HkaSimulator sim;
    sim.start_numbers_at(1324, 42);
    PosBench b;
    b.db().set_fiscal_settings(machine_on(sim.slave_path()));
    b.add_product("7590001", "Leche Completa 1L", 2.0, 10);
    b.open_cash(20.0);
    sim.paper_out_after_items(1);
    auto* pos = b.open_pos();
    PosBench::scan(pos, "7590001");
    PosBench::scan(pos, "7590001");
    QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
    QVERIFY(PosBench::pay_exact(pos));
    QVERIFY(toast_says("Imprimiendo factura fiscal…"));
    QVERIFY(wait_for_box(b, "Impresora Fiscal"));
    const QString told = b.box_texts("Impresora Fiscal").front();
    QCOMPARE(told, QString("Impresora sin papel\nLa venta quedó registrada; su factura fiscal queda en espera y se "
                           "imprimirá al reintentar."));
    QCOMPARE(b.count("venta"), 1);
    auto doc = b.rows("SELECT df_estado, df_ultimo_error FROM documento_fiscal");
    QCOMPARE(int(doc.size()), 1);
    QCOMPARE(QString::fromStdString(doc[0]["df_estado"].as_text()), QString("fallido"));
    QCOMPARE(QString::fromStdString(doc[0]["df_ultimo_error"].as_text()), QString("Impresora sin papel"));
    QVERIFY(sim.printed().empty());

    // Paper back: the next sale's run prints both, the waiting one first, each once.
    sim.refill_paper();
    PosBench::scan(pos, "7590001");
    QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
    QVERIFY(PosBench::pay_exact(pos));
    QVERIFY(QTest::qWaitFor([&] { return toast_says("Factura fiscal N° 1326 impresa"); }, 8000));
    QCOMPARE(int(sim.printed().size()), 2);
    // Shelf prices hold the IVA; the machine is told each unit's base at 1 Bs/$ and adds it back.
    QCOMPARE(sim.printed()[0].base_cents[1], int64_t(346));  // 2 × $2.00 (base $3.45, $1.73 a unit): the sale that waited
    QCOMPARE(sim.printed()[1].base_cents[1], int64_t(172));  // 1 × $2.00 (base $1.72)
    auto numbers = b.rows("SELECT venta_fiscal_numero FROM venta ORDER BY venta_id");
    QCOMPARE(QString::fromStdString(numbers[0][0].as_text()), QString("1325"));
    QCOMPARE(QString::fromStdString(numbers[1][0].as_text()), QString("1326"));

    // The history's detail of the sale that waited shows its fiscal invoice.
    {
        auto receipt = b.db().get_sale_receipt(b.rows("SELECT venta_codigo FROM venta ORDER BY venta_id")[0][0].as_text());
        QVERIFY(receipt);
        SaleDetailDialog detail(nullptr, b.db(), b.shell->auth(), b.shell->printer(), *receipt);
        bool shown = false;
        for (auto* l : detail.findChildren<QLabel*>()) shown |= l->text() == "Factura fiscal N° 1325 · Máquina Z1F1234567";
        QVERIFY(shown);
    }

    const QString dir = qEnvironmentVariable("VENDARA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // The warning as the program's own message box shows it, over the terminal.
        for (const char* size : {"1366x768", "1920x1080"}) {
            QStringList wh = QString(size).split('x');
            QWidget* win = pos->window();
            win->setWindowState(Qt::WindowNoState);
            win->resize(wh[0].toInt(), wh[1].toInt());
            settle();
            QImage shot = win->grab().toImage();
            QMessageBox box(QMessageBox::Warning, "Impresora Fiscal", told, QMessageBox::Ok, win);
            box.show();
            settle();
            QImage over = box.grab().toImage();
            QPainter p(&shot);
            p.drawImage((shot.width() - over.width()) / 2, (shot.height() - over.height()) / 2, over);
            p.end();
            QVERIFY(shot.save(dir + "/caja_fiscal_sin_papel_" + size + ".png"));
            box.close();
        }
    }
}

void PosFiscalTest::caja_virtual_reports_and_the_closing_z() {
    vendara::test::HkaSimulator sim;
    PosBench b;
    b.db().set_fiscal_settings(machine_on(sim.slave_path()));
    const int64_t sesion = b.open_cash(20.0);
    CashierModule view(nullptr, b.db(), b.shell->auth(), b.shell->printer());
    view.resize(1366, 768);
    view.show();
    settle();
    CashierModule* caja = &view;
    auto* x = caja->findChild<QPushButton*>("fiscalReportX");
    auto* z = caja->findChild<QPushButton*>("fiscalReportZ");
    QVERIFY(x && z);
    QCOMPARE(x->text().trimmed(), QString("Reporte X"));
    QCOMPARE(z->text().trimmed(), QString("Reporte Z"));
    x->click();
    QVERIFY(QTest::qWaitFor([&] { return sim.printed().size() == 1; }, 8000));
    QCOMPARE(QString::fromStdString(sim.printed()[0].kind), QString("X"));
    QVERIFY(QTest::qWaitFor([&] { return toast_says("Reporte X emitido"); }, 8000));

    // Closing asks for the Z; its counter stays with the session.
    b.boxes().yes_no_answers.push_back(true);  // close the register
    b.boxes().yes_no_answers.push_back(true);  // print the Z
    caja->counted_entry()->setText("20");
    caja->close_button()->click();
    QVERIFY(QTest::qWaitFor([&] { return sim.printed().size() == 2; }, 8000));
    QCOMPARE(QString::fromStdString(sim.printed()[1].kind), QString("Z"));
    QVERIFY(QTest::qWaitFor([&] { return b.db().get_session_fiscal_z(sesion).has_value(); }, 8000));
    QCOMPARE(*b.db().get_session_fiscal_z(sesion), int64_t(1));
}

VENDARA_UI_TEST_MAIN(PosFiscalTest)
#include "pos_fiscal_test.moc"
