// The IVA on screen: the product window's field and the inventory column, the settings tab,
// and the "Libro de Ventas" window writing a month read back with pdftotext and unzip.
// `--screenshots DIR` saves the product window, the tab, the sales book window and a ticket.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>
#include <mutex>

#include "catalogue_fixture.h"
#include "catalogue_tools.h"
#include "documents/print_service.h"
#include "documents/ticket.h"
#include "modules/config/tax_tab.h"
#include "modules/inventory/inventory_module.h"
#include "modules/inventory/inventory_table_model.h"
#include "modules/inventory/product_form.h"
#include "modules/reports/sales_book_window.h"
#include "records/sale_receipt.h"
#include "support/pdf_text.h"
#include "util/process_runner.h"
#include "documents/sales_book.h"
#include "util/clock.h"

using namespace vendara;
using namespace vendara::ui;
using vendara::test::CatalogueFixture;
using vendara::test::settle;

namespace {

// A day of two sales in the current month: 11.60 of soap (G) and 3.00 of flour (E), paid in cash.
std::string sell(DatabaseManager& db, std::vector<SaleLine> lines) {
    // The total is summed from the lines as quantity times price. For the sales book case that
    // gives 11.60 × 1 + 1.50 × 2 = 14.60.
    SaleData s;
    s.usuario_id = 1;
    s.tasa = 40;
    for (const auto& l : lines) s.total += l.cantidad * l.precio;
    // The move comes after the loop above because it empties `lines`.
    s.items = std::move(lines);
    auto r = db.process_sale(s);
    // A helper that returns a value cannot use QVERIFY, which leaves through a bare return, so a
    // refused sale stops the whole program here with the store's message.
    if (!r.ok) qFatal("process_sale: %s", r.message.c_str());
    return r.value.codigo;
}

// The results that the print callback collects. `done` is filled by PrintService and read by the
// test, so both take `m` before touching it.
struct Captured {
    std::mutex m;
    std::vector<DocumentResult> done;
};

}  // namespace

// QTest runs each private slot as a case. Each one builds its own CatalogueFixture, so settings
// and products from one case do not reach the next.
class TaxViewsTest : public QObject {
    Q_OBJECT
private slots:
    // Follows one product through its life: created with a category, read back from the table,
    // shown in the list, then edited to another category.
    void the_product_window_stores_the_category_and_the_inventory_shows_it() {
        CatalogueFixture fx;
        QVERIFY(fx.db.set_tax_options(true, 'R').ok);  // new products default to reducida
        InventoryModule view(nullptr, fx.db);
        ProductForm* form = view.open_product_window(false);
        QVERIFY(form);
        QComboBox* tax = form->tax_combo();
        // The entries show a letter, a name and, for the general one, its rate, while the item
        // data holds just the letter. The test therefore selects by data and does not depend on
        // the wording.
        QCOMPARE(tax->count(), 4);
        QCOMPARE(tax->itemText(0), QString("G — General (16%)"));
        QCOMPARE(tax->itemText(3), QString("E — Exento"));
        QCOMPARE(tax->currentData().toString(), QString("R"));
        form->code_entry()->setText("H-1");
        form->name_entry()->setText("Harina PAN");
        form->cost_entry()->setText("1");
        // Typed with a decimal comma, as a user of a Spanish locale would; the form has to accept
        // it for save() to succeed.
        form->price_entry()->setText("1,50");
        form->stock_entry()->setText("10");
        // E replaces the preselected R, so the value read back below must come from the choice and
        // not from the default set at the start.
        tax->setCurrentIndex(tax->findData("E"));
        QVERIFY(form->save());
        settle();
        // Two columns describe the category: the letter, and an exento_iva flag that is 1 for E.
        // They are read straight from the table so that a disagreement between them shows.
        auto row = fx.db.get_raw_data("SELECT producto_impuesto, exento_iva FROM producto WHERE producto_codigo = 'H-1'");
        QCOMPARE(QString::fromStdString(row.at(0)[0].as_text()), QString("E"));
        QCOMPARE(row.at(0)[1].as_int(), 1);
        // The list is loaded again here, so the cell read below comes from stored data.
        view.load_products();
        settle();
        QCOMPARE(view.model()->headerData(InventoryTableModel::Iva, Qt::Horizontal).toString(), QString("IVA"));
        QCOMPARE(view.model()->index(0, InventoryTableModel::Iva).data().toString(), QString("E"));
        // Editing shows the stored category and a change goes in with the rest.
        view.table()->selectRow(0);
        // With true the window opens on the selected row, which is why the row is selected first.
        ProductForm* edit = view.open_product_window(true);
        QVERIFY(edit);
        QCOMPARE(edit->tax_combo()->currentData().toString(), QString("E"));
        edit->tax_combo()->setCurrentIndex(edit->tax_combo()->findData("A"));
        QVERIFY(edit->save());
        QCOMPARE(fx.db.get_product_by_code("H-1")->impuesto, 'A');
        // Leaving E for A must also clear the flag; if it stayed at 1, the two columns would
        // contradict each other.
        QCOMPARE(fx.db.get_raw_data("SELECT exento_iva FROM producto WHERE producto_codigo = 'H-1'").at(0)[0].as_int(), 0);
    }

    // Checks that a rate change is dated: the tab writes a new rate with its starting day, and the
    // rate in force is picked by today's date.
    void the_settings_tab_keeps_the_rates_with_their_day() {
        CatalogueFixture fx;
        TaxTab tab(nullptr, fx.db);
        // The entries are indexed by rate: 0 is the general one, compared with `vigentes.general`
        // below, followed by the 8 and 31 of the other two.
        QCOMPARE(tab.rate_entry(0)->text(), QString("16"));
        QCOMPARE(tab.rate_entry(1)->text(), QString("8"));
        QCOMPARE(tab.rate_entry(2)->text(), QString("31"));
        QVERIFY(tab.prices_include()->isChecked());
        // Text that is not a number makes save() return false and raise an error box.
        tab.rate_entry(0)->setText("abc");
        QVERIFY(!tab.save());
        QCOMPARE(fx.boxes().last()->kind, QString("error"));
        // 15 % from tomorrow: today's rate stays, the history holds both.
        tab.rate_entry(0)->setText("15");
        tab.from_date()->setDate(QDate::currentDate().addDays(1));
        tab.prices_include()->setChecked(false);
        QVERIFY(tab.save());
        QCOMPARE(fx.boxes().last()->text, QString("Configuración de impuestos guardada"));
        TaxSettings s = fx.db.get_tax_settings();
        // `vigentes` is what applies today and `historial` the dated list, newest first. With 15
        // starting tomorrow, the first still says 16 while the front of the second already says
        // 15.
        QCOMPARE(s.vigentes.general, 16.0);
        QVERIFY(!s.precios_incluyen_iva);
        QCOMPARE(s.historial.front().alicuota, 15.0);
        QCOMPARE(QString::fromStdString(s.historial.front().vigente_desde),
                 QDate::currentDate().addDays(1).toString("yyyy-MM-dd"));
        QCOMPARE(tab.rate_entry(0)->text(), QString("16"));  // reloaded: today's
    }

    // Generates the same month as PDF and as a spreadsheet, then opens both files to compare their
    // figures with the one sale made here.
    void the_sales_book_window_writes_the_month() {
        CatalogueFixture fx;
        const int64_t jabon = fx.product("J-1", "Jabón", 5, 11.60, 20);
        const int64_t harina = fx.product("H-1", "Harina", 1, 1.50, 20);
        // The flour becomes exempt while the soap keeps the default category, so the book has a
        // taxed and an exempt amount to add up.
        QVERIFY(fx.db.set_product_tax_category(harina, 'E').ok);
        // With 16 % included in the price, 11.60 of soap splits into 10.00 of base and 1.60 of
        // tax. The flour adds 3.00 without tax, for 14.60 in total.
        sell(fx.db, {{jabon, "Jabón", 11.60, 1, 20, "Unidad"}, {harina, "Harina", 1.50, 2, 20, "Unidad"}});
        // The callback holds its own shared pointer, so the results live as long as PrintService
        // keeps the callback.
        auto captured = std::make_shared<Captured>();
        PrintService printer(fx.db.logger, [captured](const DocumentResult& r) {
            std::lock_guard lock(captured->m);
            captured->done.push_back(r);
        });
        SalesBookWindow w(nullptr, fx.db, printer);
        const QDate today = QDate::currentDate();
        // The combo counts months from 0 and QDate from 1.
        w.month_combo()->setCurrentIndex(today.month() - 1);
        w.year_spin()->setValue(today.year());
        // The spy is connected before the first generate() so that no signal is missed.
        QSignalSpy generated(&w, &SalesBookWindow::generated);
        w.generate(false);
        // QTRY keeps the event loop running while it waits. Waiting for the first document before
        // asking for the second also fixes their order: done[0] is the PDF and done[1] the
        // spreadsheet.
        QTRY_COMPARE_WITH_TIMEOUT(generated.count(), 1, 30000);
        QCOMPARE(generated.at(0).at(0).toBool(), true);
        w.generate(true);
        QTRY_COMPARE_WITH_TIMEOUT(generated.count(), 2, 30000);
        // The window's signal and the printer's callback are separate, so the printer is drained
        // before `done` is counted.
        printer.wait_idle();
        QVERIFY(w.totals_label()->text().contains("$ 14.60"));
        std::lock_guard lock(captured->m);
        QCOMPARE(int(captured->done.size()), 2);
        for (const auto& d : captured->done) QVERIFY2(d.ok, d.error.c_str());
        const std::string text = vendara::test::pdf_text(captured->done[0].path);
        QVERIFY2(text.find("LIBRO DE VENTAS") != std::string::npos, text.c_str());
        QVERIFY2(text.find("TOTALES DEL MES") != std::string::npos, text.c_str());
        QVERIFY2(text.find("14.60") != std::string::npos && text.find("1.60") != std::string::npos, text.c_str());
        QCOMPARE(QString::fromStdString(captured->done[1].path.extension().string()), QString(".xlsx"));
        // An .xlsx is a zip archive; `unzip -p` sends the sheet's XML to standard output without
        // leaving files behind.
        ProcessResult unzip = run_process({"unzip", "-p", captured->done[1].path.string(), "xl/worksheets/sheet1.xml"},
                                          std::chrono::seconds(30));
        QVERIFY(unzip.ok());
        // The cell holds the number 14.6, without the trailing zero that the PDF prints.
        QVERIFY2(unzip.out.find("<v>14.6</v>") != std::string::npos, unzip.out.c_str());
        // An empty month says so and writes nothing.
        w.year_spin()->setValue(2001);
        w.generate(false);
        // The signal also comes when there is nothing to write, carrying false, so a caller
        // waiting for it does not hang.
        QTRY_COMPARE_WITH_TIMEOUT(generated.count(), 3, 30000);
        QCOMPARE(generated.at(2).at(0).toBool(), false);
        QCOMPARE(fx.boxes().last()->title, QString("Sin Datos"));
    }
};

namespace {

// Fills a shop with sample data and saves each tax view as PNG. It runs outside QTest, so a failed
// sale ends the program through qFatal.
int take_screenshots(const QString& dir) {
    QDir().mkpath(dir);
    CatalogueFixture fx;
    ui::Theme::set_appearance_mode("Light");
    ui::Theme::update_palette();
    // VENDARA_SCREENSHOT_SIZE=1920x1080 for the larger screen.
    const QStringList wanted = qEnvironmentVariable("VENDARA_SCREENSHOT_SIZE", "1366x768").split('x');
    // A missing or unreadable part of the size becomes 0, because value() gives an empty string
    // out of range and toInt() gives 0 for bad text.
    const QSize size(wanted.value(0).toInt(), wanted.value(1).toInt());
    const QString tag = QString("%1x%2").arg(size.width()).arg(size.height());
    fx.db.update_config("empresa_nombre", std::string("Bodega La Ceiba"));
    fx.db.update_config("empresa_rif", std::string("J-30123456-1"));
    fx.db.update_config("igtf_activo", 1);
    const int64_t jabon = fx.product("7591015", "Jabón Las Llaves", 0.6, 11.60, 20);
    const int64_t harina = fx.product("7591001", "Harina PAN Blanca 1 kg", 1.05, 1.50, 48);
    const int64_t queso = fx.product("7591007", "Queso Llanero", 4.4, 9.18, 7.5, "Kilogramo");
    const int64_t whisky = fx.product("7591030", "Whisky Buchanan's 750 ml", 20, 26.20, 6);
    const int64_t pasta = fx.product("7591011", "Pasta Capri Larga 1 kg", 1.25, 2.70, 40);
    // Three products get E, A and R, and the other two keep the default, so the pictures show
    // several categories side by side.
    fx.db.set_product_tax_category(harina, 'E');
    fx.db.set_product_tax_category(whisky, 'A');
    fx.db.set_product_tax_category(pasta, 'R');
    fx.db.add_client("Comercial Los Andes C.A.", "J-30123456-1", "0274-5550000", 0, 30, "Activo");
    const int64_t cid = fx.db.get_raw_data("SELECT cliente_id FROM cliente WHERE cliente_numero_documento = 'J-30123456-1'")
                            .at(0)[0]
                            .as_int();
    sell(fx.db, {{harina, "Harina PAN Blanca 1 kg", 1.50, 2, 48, "Unidad"}, {jabon, "Jabón Las Llaves", 11.60, 1, 20, "Unidad"}});
    SaleData s;
    s.usuario_id = 1;
    s.tasa = 40;
    s.cliente_id = cid;
    s.items = {{queso, "Queso Llanero", 9.18, 0.75, 7.5, "Kilogramo"},
               {whisky, "Whisky Buchanan's 750 ml", 26.20, 1, 6, "Unidad"},
               {pasta, "Pasta Capri Larga 1 kg", 2.70, 2, 40, "Unidad"}};
    // 9.18 × 0.75 + 26.20 × 1 + 2.70 × 2 = 38.485; the weighed cheese leaves a third decimal,
    // passed on unrounded.
    for (const auto& l : s.items) s.total += l.cantidad * l.precio;
    auto sold = fx.db.process_sale(s);
    if (!sold.ok) qFatal("%s", sold.message.c_str());

    InventoryModule inv(nullptr, fx.db);
    inv.resize(size);
    inv.load_products();
    settle();
    vendara::test::save_png(&inv, dir, "inventory-iva-" + tag + ".png");
    // The search goes through the proxy because the table shows the proxy's rows; a row number of
    // the source model could point elsewhere after sorting or filtering.
    for (int r = 0; r < inv.proxy()->rowCount(); ++r)
        if (inv.proxy()->product_at(r)->name.startsWith("Whisky")) inv.table()->selectRow(r);
    ProductForm* form = inv.open_product_window(true);
    settle();
    vendara::test::save_png(form, dir, "product-form-iva-" + tag + ".png");
    form->close();

    TaxTab tab(nullptr, fx.db);
    tab.resize(900, 720);
    tab.show();
    settle();
    vendara::test::save_png(&tab, dir, "config-impuestos-" + tag + ".png");

    PrintService printer(fx.db.logger);
    SalesBookWindow w(nullptr, fx.db, printer);
    w.month_combo()->setCurrentIndex(QDate::currentDate().month() - 1);
    w.year_spin()->setValue(QDate::currentDate().year());
    w.show();
    QSignalSpy generated(&w, &SalesBookWindow::generated);
    w.generate(false);
    // The QTRY macros do not fit a function that returns int, so qWaitFor runs the event loop
    // until the signal arrives or 30 seconds pass.
    QTest::qWaitFor([&] { return generated.count() == 1; }, 30000);
    printer.wait_idle();
    settle();
    vendara::test::save_png(&w, dir, "libro-ventas-ventana-" + tag + ".png");

    // The ticket of the client's sale and the month's book, as pages.
    auto receipt = fx.db.get_sale_receipt(sold.value.codigo);
    const std::filesystem::path pdf = (dir + "/ticket-iva.pdf").toStdString();
    write_ticket_pdf(sale_ticket_data(*receipt, business_config_from_row(fx.db.get_config())), vendara::clock().now(), pdf);
    // With -singlefile, pdftoppm writes one page and adds just ".png" to the given name, hence the
    // path without an extension.
    run_process({"pdftoppm", "-png", "-r", "150", "-singlefile", pdf.string(), (dir + "/ticket-iva").toStdString()},
                std::chrono::seconds(60));
    SalesBook book = fx.db.get_sales_book(QDate::currentDate().year(), QDate::currentDate().month());
    const std::filesystem::path bpdf = (dir + "/libro-ventas.pdf").toStdString();
    write_sales_book_pdf(book, business_config_from_row(fx.db.get_config()), vendara::clock().now(), bpdf);
    run_process({"pdftoppm", "-png", "-r", "110", "-singlefile", bpdf.string(), (dir + "/libro-ventas").toStdString()},
                std::chrono::seconds(60));
    std::printf("wrote %s/ticket-iva.png and libro-ventas.png\n", qPrintable(dir));
    return 0;
}

}  // namespace

// The environment is prepared before QApplication is built, since Qt chooses its platform plugin
// at that moment.
int main(int argc, char** argv) {
    vendara::test::prepare_ui_test_environment();
    QApplication app(argc, argv);
    vendara::test::prepare_ui_application();
    // The screenshot option is handled before qExec, which would otherwise try to read it as one
    // of its own arguments. It needs a folder after it.
    if (argc >= 3 && QString(argv[1]) == "--screenshots") return take_screenshots(argv[2]);
    TaxViewsTest tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tax_views_test.moc"
