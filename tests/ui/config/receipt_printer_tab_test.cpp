// "Impresora de Tickets" in the configuration: the form saved to this machine's settings and read
// back, a wrong address refused, "Imprimir prueba" through a printer listening on loopback, and
// pictures of the tab at both screen sizes.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include "config_fixture.h"
#include "core/printing/escpos_reader.h"
#include "core/printing/loopback_printer.h"
#include "modules/config/kitchen_printer_box.h"
#include "modules/config/receipt_printer_tab.h"
#include "printing/table_tickets.h"
#include <QScrollArea>
#include <QScrollBar>
#include "printing/receipt_printer.h"
#include "widgets/segmented_button.h"
#include "widgets/switch.h"

using namespace vendara::ui;
using vendara::test::config_screen::Fixture;
namespace pr = vendara::printing;

namespace {

// Fills the receipt printer's form, and the kitchen printer's box inside it, with clicks and
// keystrokes, then compares the saved JSON, the fixture's recorded message boxes and the form
// after reading the settings back. The cases reach the tab through open_tab(), which finds it by
// its title in the configuration. Printing is tested end to end: the bytes travel over TCP to a
// loopback printer and are decoded to text again. The connection, address and speed on screen
// become a single URI in the settings.
ReceiptPrinterTab* open_tab(Fixture& f) {
    auto* v = f.open_config();
    auto* tabs = v->findChild<QTabWidget*>("configTabs");
    // The QtTest macros leave the function with a bare return, which does not fit a helper that
    // returns a pointer; qFatal() ends the program instead.
    if (!tabs) qFatal("no configuration tabs");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "Impresora de Tickets") {
            tabs->setCurrentIndex(i);
            vendara::test::settle();
            return qobject_cast<ReceiptPrinterTab*>(tabs->widget(i));
        }
    qFatal("no Impresora de Tickets tab");
}

// Clicks the segment as a user would, then lets the form react, so the fields that depend on the
// choice are up to date when this returns.
void click_segment(SegmentedButton* s, const QString& v) {
    QTest::mouseClick(s->segment(v), Qt::LeftButton);
    vendara::test::settle();
}

}  // namespace

class ReceiptPrinterTabTest : public QObject {
    Q_OBJECT
private slots:
    void saves_to_the_settings_and_reads_them_back();
    void refuses_an_address_it_cannot_use();
    void test_page_goes_to_the_printer_on_screen();
    void kitchen_printer_is_saved_beside_the_till();
    void screenshots();
};

void ReceiptPrinterTabTest::kitchen_printer_is_saved_beside_the_till() {
    Fixture f;
    ReceiptPrinterTab* tab = open_tab(f);
    KitchenPrinterBox* k = tab->kitchen_box();
    QVERIFY(k);
    // A new till sends kitchen tickets where its receipts go; its own printer's part is hidden.
    QCOMPARE(k->destination_choice()->value(), QString("La de tickets"));
    // isVisibleTo(tab) asks whether the field would show if the tab did, so the answer depends on
    // the form's own hiding and not on the state of the window.
    QVERIFY(!k->address_entry()->isVisibleTo(tab));
    click_segment(tab->mode_choice(), "ESC/POS");
    QTest::keyClicks(tab->address_entry(), "192.168.1.50");
    click_segment(k->destination_choice(), "Una propia");
    QVERIFY(k->address_entry()->isVisibleTo(tab));
    // Its own printer needs its address: nothing is written without it.
    QTest::mouseClick(tab->save_button(), Qt::LeftButton);
    QCOMPARE(f.boxes().calls.back().text, QString("Escriba la dirección de la impresora de la cocina."));
    // The till's address was already valid at this point, and still neither key is written: one
    // incomplete part holds back the whole save.
    QVERIFY(!f.settings_file().contains("impresora_tickets"));
    QVERIFY(!f.settings_file().contains("impresora_cocina"));
    QTest::keyClicks(k->address_entry(), "192.168.1.60:9101");
    click_segment(k->width_choice(), "58 mm");
    // The second entry is cp850, as the saved "tabla" shows below.
    k->code_page_choice()->setCurrentIndex(1);
    QTest::mouseClick(tab->save_button(), Qt::LeftButton);
    const auto settings = f.settings_file();
    // An address typed without a port is saved without one, while the kitchen's explicit 9101 is
    // kept.
    QCOMPARE(settings["impresora_tickets"]["uri"].get<std::string>(), std::string("tcp://192.168.1.50"));
    QCOMPARE(settings["impresora_cocina"]["destino"].get<std::string>(), std::string("propia"));
    QCOMPARE(settings["impresora_cocina"]["uri"].get<std::string>(), std::string("tcp://192.168.1.60:9101"));
    QCOMPARE(settings["impresora_cocina"]["ancho_mm"].get<int>(), 58);
    QCOMPARE(settings["impresora_cocina"]["tabla"].get<std::string>(), std::string("cp850"));
    // kitchen_printer() turns the settings into the printer that kitchen tickets go to. With
    // "propia" that is the kitchen's own URI; with "ticket", at the end of this test, it is the
    // till's.
    const auto kitchen = pr::kitchen_printer(settings);
    QVERIFY(kitchen);
    QCOMPARE(kitchen->uri, std::string("tcp://192.168.1.60:9101"));

    // Read back into a new form.
    ReceiptPrinterTab again(nullptr, f.db(), f.shell->context());
    // This form was built from the same context and was never typed into, so its values can only
    // come from what was saved.
    QCOMPARE(again.kitchen_box()->destination_choice()->value(), QString("Una propia"));
    QCOMPARE(again.kitchen_box()->address_entry()->text(), QString("192.168.1.60:9101"));
    QCOMPARE(again.kitchen_box()->width_choice()->value(), QString("58 mm"));
    QCOMPARE(again.kitchen_box()->code_page_choice()->currentData().toString(), QString("cp850"));
    // Back to the till's printer.
    click_segment(again.kitchen_box()->destination_choice(), "La de tickets");
    again.save();
    QCOMPARE(f.settings_file()["impresora_cocina"]["destino"].get<std::string>(), std::string("ticket"));
    // The form read the till's address back with its port written out.
    QCOMPARE(pr::kitchen_printer(f.settings_file())->uri, std::string("tcp://192.168.1.50:9100"));
}

void ReceiptPrinterTabTest::saves_to_the_settings_and_reads_them_back() {
    Fixture f;
    ReceiptPrinterTab* tab = open_tab(f);
    QVERIFY(tab);
    // A new till keeps today's PDF ticket; the printer's part waits for ESC/POS.
    QCOMPARE(tab->mode_choice()->value(), QString("Guardar PDF"));
    // The test button is off in PDF mode and comes on with ESC/POS, even before an address is
    // typed.
    QVERIFY(!tab->test_button()->isEnabled());
    click_segment(tab->mode_choice(), "ESC/POS");
    QVERIFY(tab->test_button()->isEnabled());
    tab->connection_choice()->setCurrentIndex(2);  // serial
    // The speed belongs to a serial line, and its field is visible once that connection is chosen.
    QVERIFY(tab->baud_choice()->isVisibleTo(tab));
    QTest::keyClicks(tab->address_entry(), "/dev/ttyUSB0");
    tab->baud_choice()->setCurrentIndex(tab->baud_choice()->findData("19200"));
    click_segment(tab->width_choice(), "58 mm");
    tab->code_page_choice()->setCurrentIndex(2);
    tab->copies_box()->setValue(2);
    tab->drawer_switch()->setChecked(false);
    tab->qr_switch()->setChecked(true);
    QTest::mouseClick(tab->save_button(), Qt::LeftButton);
    vendara::test::settle();

    const auto saved = f.settings_file()["impresora_tickets"];
    QCOMPARE(saved["modo"].get<std::string>(), std::string("escpos"));
    // Three fields end up in one string: the connection gives "serial:", the address gives the
    // device path, and the speed goes in as the baud parameter. Loading has to split it back into
    // the same three fields.
    QCOMPARE(saved["uri"].get<std::string>(), std::string("serial:/dev/ttyUSB0?baud=19200"));
    QCOMPARE(saved["ancho_mm"].get<int>(), 58);
    QCOMPARE(saved["tabla"].get<std::string>(), std::string("cp1252"));
    QCOMPARE(saved["copias"].get<int>(), 2);
    QCOMPARE(saved["gaveta_en_efectivo"].get<bool>(), false);
    QCOMPARE(saved["qr"].get<bool>(), true);
    QVERIFY(tab->status_label()->text().startsWith("Guardado."));

    // Opened again, the form shows what was saved.
    f.shell->show_pos();
    vendara::test::settle();
    ReceiptPrinterTab* again = open_tab(f);
    // Loading explicitly makes the checks below about the settings, whether or not the
    // configuration kept the earlier widgets alive.
    again->load();
    QCOMPARE(again->mode_choice()->value(), QString("ESC/POS"));
    QCOMPARE(again->connection_choice()->currentIndex(), 2);
    QCOMPARE(again->address_entry()->text(), QString("/dev/ttyUSB0"));
    QCOMPARE(again->baud_choice()->currentData().toString(), QString("19200"));
    QCOMPARE(again->width_choice()->value(), QString("58 mm"));
    QCOMPARE(again->code_page_choice()->currentData().toString(), QString("cp1252"));
    QCOMPARE(again->copies_box()->value(), 2);
    QVERIFY(!again->drawer_switch()->isChecked());
    QVERIFY(again->qr_switch()->isChecked());

    // "Ninguna" keeps the printer's data but prints nothing.
    click_segment(again->mode_choice(), "Ninguna");
    QTest::mouseClick(again->save_button(), Qt::LeftButton);
    // Only the mode differs from the previous save; the URI stays, so the printer need not be set
    // up again when it is turned back on.
    QCOMPARE(f.settings_file()["impresora_tickets"]["modo"].get<std::string>(), std::string("ninguna"));
    QCOMPARE(f.settings_file()["impresora_tickets"]["uri"].get<std::string>(), std::string("serial:/dev/ttyUSB0?baud=19200"));
}

void ReceiptPrinterTabTest::refuses_an_address_it_cannot_use() {
    Fixture f;
    ReceiptPrinterTab* tab = open_tab(f);
    click_segment(tab->mode_choice(), "ESC/POS");
    QTest::mouseClick(tab->save_button(), Qt::LeftButton);
    // The first save is tried with the address still empty.
    QCOMPARE(f.boxes().calls.back().text, QString("Escriba la dirección de la impresora."));
    // The field is empty, so these keys make up the whole address. The port is above 65535, the
    // highest that TCP has.
    QTest::keyClicks(tab->address_entry(), "192.168.1.50:99999");
    QTest::mouseClick(tab->save_button(), Qt::LeftButton);
    QVERIFY(f.boxes().calls.back().text.startsWith("Puerto inválido"));
    // Checked after both attempts: neither of them left an entry behind.
    QVERIFY(!f.settings_file().contains("impresora_tickets"));
}

void ReceiptPrinterTabTest::test_page_goes_to_the_printer_on_screen() {
    // Outlives the fixture, being declared first, so the form never talks to a printer that is
    // already gone.
    vendara::test::LoopbackPrinter printer;
    Fixture f;
    // The ñ and ú are deliberate: the ticket prints the name in capitals, so both the change of
    // case and the trip through the printer's code page must handle letters outside ASCII.
    f.db().update_config("empresa_nombre", "Bodega Ñandú");
    ReceiptPrinterTab* tab = open_tab(f);
    click_segment(tab->mode_choice(), "ESC/POS");
    QTest::keyClicks(tab->address_entry(), QString("127.0.0.1:%1").arg(printer.port()));
    // Connected before the click, so that the signal cannot be missed.
    QSignalSpy finished(tab, &ReceiptPrinterTab::test_finished);
    QTest::mouseClick(tab->test_button(), Qt::LeftButton);
    // wait() runs the event loop and returns as soon as the signal arrives; the 60 seconds are an
    // upper limit.
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    const auto jobs = printer.wait_jobs(1);
    QCOMPARE(int(jobs.size()), 1);
    // The job is raw ESC/POS, with commands mixed into the text. The reader turns it back into
    // text that can be compared with the literals here.
    const std::string text = vendara::test::read_escpos(jobs[0]).text();
    QVERIFY2(text.find("BODEGA ÑANDÚ") != std::string::npos, text.c_str());
    QVERIFY(text.find("Prueba de impresión") != std::string::npos);
    // Tested before saving: nothing was written.
    QVERIFY(!f.settings_file().contains("impresora_tickets"));

    // A printer that refuses says so under the buttons.
    tab->address_entry()->setText(QString("127.0.0.1:%1").arg(vendara::test::LoopbackPrinter::refused_port()));
    QTest::mouseClick(tab->test_button(), Qt::LeftButton);
    QVERIFY(finished.wait(60000));
    // The spy keeps earlier emissions, so the second test's outcome is at index 1; the signal's
    // first argument tells success from failure.
    QCOMPARE(finished.at(1).at(0).toBool(), false);
    QVERIFY(tab->status_label()->text().contains("la impresora rechazó la conexión"));
    // After a failure the button must work again, so the user can correct the address and retry.
    QVERIFY(tab->test_button()->isEnabled());
}

void ReceiptPrinterTabTest::screenshots() {
    QString dir = qEnvironmentVariable("VENDARA_SCREENSHOT_DIR");
    if (dir.isEmpty()) QSKIP("VENDARA_SCREENSHOT_DIR not set");
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        // A new fixture for each size, so the settings and form of the previous round do not show
        // in the pictures.
        Fixture f;
        f.shell->setWindowState(Qt::WindowNoState);
        f.shell->resize(size);
        ReceiptPrinterTab* tab = open_tab(f);
        click_segment(tab->mode_choice(), "ESC/POS");
        QTest::keyClicks(tab->address_entry(), "192.168.1.50:9100");
        vendara::test::settle();
        const QString name = QString("%1/impresora_tickets_%2x%3.png").arg(dir).arg(size.width()).arg(size.height());
        QVERIFY(f.shell->grab().save(name));
        click_segment(tab->kitchen_box()->destination_choice(), "Una propia");
        QTest::keyClicks(tab->kitchen_box()->address_entry(), "192.168.1.60");
        vendara::test::settle();
        // The kitchen box's extra fields lengthen the page, so it is scrolled to the end before
        // its picture is taken. The settle() above lets the layout grow first; otherwise the
        // maximum could still be the old one.
        if (auto* area = tab->findChild<QScrollArea*>()) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        vendara::test::settle();
        QVERIFY(f.shell->grab().save(QString("%1/impresora_cocina_%2x%3.png").arg(dir).arg(size.width()).arg(size.height())));
        click_segment(tab->mode_choice(), "Guardar PDF");
        QVERIFY(f.shell->grab().save(QString("%1/impresora_tickets_pdf_%2x%3.png").arg(dir).arg(size.width()).arg(size.height())));
    }
}

VENDARA_UI_TEST_MAIN(ReceiptPrinterTabTest)

#include "receipt_printer_tab_test.moc"
