// "Impresora Fiscal" in the configuration, against a simulated machine on a pseudo-terminal:
// saving writes settings.json and reaches the facade at once; "Probar conexión" reads the
// machine off the GUI thread; a port that does not exist is one Spanish line.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QtTest>

#include "config_fixture.h"
#include "modules/config/fiscal_tab.h"
#include "support/hka_simulator.h"

using namespace vendara::ui;
using namespace vendara::test::config_screen;

// Exercises the fiscal machine's form by changing its fields and clicking its buttons, then looks
// at where the result lands: settings.json, the database facade's fiscal_enabled(), or a message
// box. The fixture records message boxes in boxes().calls, and the helpers below search that list
// by title, which is how the outcome of the asynchronous connection test is observed. The pictures
// are taken only when VENDARA_SCREENSHOT_DIR is set.
class FiscalTabTest : public QObject {
    Q_OBJECT
private slots:
    void save_and_test_connection();
    void screenshots();
};

namespace {
FiscalTab* open_fiscal_tab(Fixture& f) {
    auto* v = f.open_config();
    v->tabs()->setCurrentWidget(v->fiscal_tab());
    vendara::test::settle();
    return v->fiscal_tab();
}
// qWaitFor() keeps the event loop running between looks, so a result coming from another thread
// can be delivered meanwhile. Any recorded box with this title satisfies it, even an older one, so
// clear the list before waiting for a second result. Returns false once ms runs out.
bool wait_for_call(Fixture& f, const QString& title, int ms = 5000) {
    return QTest::qWaitFor(
        [&] {
            for (const auto& c : f.boxes().calls)
                if (c.title == title) return true;
            return false;
        },
        ms);
}
// Later matches overwrite earlier ones, so the newest text wins; without a match the result is an
// empty string.
QString last_text(Fixture& f, const QString& title) {
    QString t;
    for (const auto& c : f.boxes().calls)
        if (c.title == title) t = c.text;
    return t;
}
}  // namespace

void FiscalTabTest::save_and_test_connection() {
    // Declared before the fixture so that it is destroyed after it, and the port stays open while
    // the screen exists.
    vendara::test::HkaSimulator sim;
    sim.start_numbers_at(1324, 42);
    Fixture f;
    FiscalTab* tab = open_fiscal_tab(f);
    QVERIFY(tab);
    QCOMPARE(f.view()->tabs()->tabText(f.view()->tabs()->indexOf(tab)), QString("Impresora Fiscal"));
    QVERIFY(!f.db().fiscal_enabled());
    QVERIFY2(!tab->test_button()->isEnabled(), "no machine: nothing to test");

    // Chosen by its stored key, so the wording shown in the box can change freely.
    tab->protocol_box()->setCurrentIndex(tab->protocol_box()->findData("hka"));
    tab->port_box()->setCurrentText(QString::fromStdString(sim.slave_path()));
    QVERIFY2(tab->slots_model()->rowCount() >= 3, "every active payment method has its slot");
    tab->save_button()->click();
    vendara::test::settle();
    QCOMPARE(last_text(f, "Impresora Fiscal"), QString("Configuración fiscal guardada."));
    auto saved = f.settings_file();
    QCOMPARE(QString::fromStdString(saved["fiscal"]["protocol"].get<std::string>()), QString("hka"));
    QCOMPARE(QString::fromStdString(saved["fiscal"]["port"].get<std::string>()), QString::fromStdString(sim.slave_path()));
    // The test never edits the slots model, so 20 and 1 are the slots the form proposes by itself.
    QCOMPARE(saved["fiscal"]["slots"]["Efectivo Divisa"].get<int>(), 20);
    QCOMPARE(saved["fiscal"]["slots"]["Efectivo Bolívares"].get<int>(), 1);
    QVERIFY(f.db().fiscal_enabled());

    tab->test_button()->click();
    QVERIFY(wait_for_call(f, "Probar conexión"));
    QVERIFY2(last_text(f, "Probar conexión").contains("Serial Z1F1234567"), qPrintable(last_text(f, "Probar conexión")));
    QVERIFY(last_text(f, "Probar conexión").contains("última factura 1324"));

    // Without this, the first result would end the next wait at once.
    f.boxes().calls.clear();
    tab->port_box()->setCurrentText("/dev/ttyNOEXISTE9");
    // Nothing is saved after the port changes, yet the message names the new one: the test reads
    // the port on screen, not the one in settings.json.
    tab->test_button()->click();
    QVERIFY(wait_for_call(f, "Probar conexión"));
    QCOMPARE(last_text(f, "Probar conexión"), QString("No se pudo abrir el puerto /dev/ttyNOEXISTE9: no existe"));
    QCOMPARE(f.boxes().calls.back().kind, QString("error"));
}

void FiscalTabTest::screenshots() {
    QString dir = qEnvironmentVariable("VENDARA_SCREENSHOT_DIR");
    if (dir.isEmpty()) QSKIP("VENDARA_SCREENSHOT_DIR not set");
    QDir().mkpath(dir);
    vendara::test::HkaSimulator sim;
    Fixture f;
    f.db().add_metodo_pago("Zelle", 1);
    f.db().add_metodo_pago("Punto de Venta", 1);
    for (const char* size : {"1366x768", "1920x1080"}) {
        QStringList wh = QString(size).split('x');
        // Leaves any maximised state first, so that the explicit size applies.
        f.shell->setWindowState(Qt::WindowNoState);
        f.shell->resize(wh[0].toInt(), wh[1].toInt());
        FiscalTab* tab = open_fiscal_tab(f);
        tab->protocol_box()->setCurrentIndex(tab->protocol_box()->findData("hka"));
        tab->port_box()->setCurrentText(QString::fromStdString(sim.slave_path()));
        tab->test_button()->click();
        QVERIFY(wait_for_call(f, "Probar conexión"));
        vendara::test::settle();
        QVERIFY(f.shell->grab().save(dir + "/fiscal_tab_" + size + ".png"));
        // The end of the page: the buttons and the outcome of the test.
        for (QWidget* w = tab->state_label(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                // The walk up from the label stops at the nearest enclosing scroll area, hence the
                // break.
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                break;
            }
        vendara::test::settle();
        QVERIFY(f.shell->grab().save(dir + "/fiscal_tab_end_" + size + ".png"));
    }
}

VENDARA_UI_TEST_MAIN(FiscalTabTest)
#include "fiscal_tab_test.moc"
