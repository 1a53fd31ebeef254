// The history's filters and totals, the reports of the "Informes" face with their XLSX and PDF
// read back, and the export of a list as shown, through the real shell and widgets.
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QtTest>
#include <regex>

#include "back_office_fixture.h"
#include "modules/reports/reports_module.h"
#include "modules/reports/sales_history_model.h"
#include "modules/reports/sales_reports_view.h"
#include "support/export_helper.h"
#include "support/pdf_text.h"
#include "util/money.h"
#include "widgets/labels.h"
#include "ui/pos/pos_fixture.h"

using namespace vendara::ui;
using namespace vendara::test::back_office;
using vendara::test::PosBench;
using vendara::test::settle;
namespace fs = std::filesystem;

namespace {

// Both dates are fixed once at program start, so the inserted rows and the SQL that computes the
// expected values agree on them.
const std::string TODAY = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
const std::string YESTERDAY = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd").toStdString();

// Uses a connection of its own and commits before returning, so the rows can be seen by the
// connections the widgets read through.
void exec(PosBench& b, const std::string& sql, const vendara::Params& p = {}) {
    auto conn = b.db().get_connection();
    conn.execute(sql, p);
    conn.commit();
}

// Twelve sales today and four yesterday over three products in two categories; the fourth of
// today is voided, two are on credit for "Marta Ruiz", one is paid by Pago Móvil.
void fill(PosBench& b) {
    const int64_t cat = b.add_category("Lácteos");
    exec(b, "INSERT INTO cliente (cliente_nombre, cliente_numero_documento) VALUES ('Marta Ruiz', 'V-555')");
    // Read back by name because exec returns nothing, and the credit sales need the id.
    const int64_t marta = b.rows("SELECT cliente_id FROM cliente WHERE cliente_nombre = 'Marta Ruiz'").front()[0].as_int();
    const int64_t leche = b.add_product("L1", "Leche", 2.5, 100, "Unidad", cat);
    const int64_t queso = b.add_product("Q1", "Queso", 6.0, 100, "Kg", cat);
    // Left without a category on purpose: the category report must show it under "Sin categoría".
    const int64_t pan = b.add_product("P1", "Pan", 1.25, 100, "Unidad", std::nullopt);
    struct Line { int64_t pid; const char* name; double qty, price, cost; };
    for (int i = 0; i < 16; ++i) {
        // Indices 0 to 11 become today's R-100 to R-111, and 12 to 15 become yesterday's R-112 to
        // R-115.
        const bool today = i < 12;
        const std::string code = "R-" + std::to_string(100 + i);
        // Each sale has milk plus cheese when i is odd, or bread when it is even. Sale 1 has 2
        // milk (5.00) and 1.5 cheese (9.00), a total of 14.00.
        std::vector<Line> lines = {{leche, "Leche", 1.0 + i % 3, 2.5, 1.75}, {i % 2 ? queso : pan, i % 2 ? "Queso" : "Pan", 0.5 + i % 2, i % 2 ? 6.0 : 1.25, i % 2 ? 4.2 : 0.6}};
        double total = 0;
        // Each line is rounded before adding, just as it is stored below, so the sale's total
        // equals the sum of its lines. Half a unit of bread costs 0.625, where rounding just the
        // sum could differ.
        for (const Line& l : lines) total += vendara::round_to(l.qty * l.price, 2);
        const bool credit = i == 2 || i == 5;
        // Sales not on credit go to client 1. The voided sale, R-103, keeps its lines and payment,
        // so queries must leave it out by its state.
        exec(b, "INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_pagado, venta_cambio, venta_tipo, "
                "usuario_id, cliente_id, tasa_cambio, venta_estado) VALUES (%s, %s, %s, %s, %s, 0, %s, 1, %s, 40, %s)",
             {code, today ? TODAY : YESTERDAY, (i % 2 ? "09:15:00" : "15:40:00"), total, total, credit ? "Crédito" : "Contado",
              credit ? marta : 1, i == 3 ? "anulada" : "completada"});
        for (const Line& l : lines)
            exec(b, "INSERT INTO venta_detalle (venta_detalle_cantidad, venta_detalle_precio_compra, venta_detalle_precio_venta, "
                    "venta_detalle_total, venta_detalle_descripcion, venta_codigo, producto_id) VALUES (%s, %s, %s, %s, %s, %s, %s)",
                 {l.qty, l.cost, l.price, vendara::round_to(l.qty * l.price, 2), l.name, code, l.pid});
        // Credit sales get no payment row, so filtering by a payment method cannot find them.
        if (!credit) {
            const bool movil = i == 7;
            // The amount is stored in the payment's own currency beside both conversions at a rate
            // of 40: R-107, worth 14.00 dollars, is paid as 560 VES.
            exec(b, "INSERT INTO venta_pago (venta_codigo, metodo_pago_nombre, pago_moneda, pago_monto, pago_monto_usd, "
                    "pago_monto_bs, pago_tasa, pago_efectivo) VALUES (%s, %s, %s, %s, %s, %s, 40, %s)",
                 {code, movil ? "Pago Móvil" : "Efectivo Divisa", movil ? "VES" : "USD", movil ? total * 40 : total, total,
                  total * 40, movil ? 0 : 1});
        }
    }
}

// Needs a query that returns at least one row, as an aggregate does. A SUM over no rows gives
// NULL, hence the COALESCE where a filter could match nothing.
double scalar(PosBench& b, const std::string& sql) { return b.rows(sql).front()[0].as_double(); }

// Sheets are numbered from 1 inside the workbook.
std::string sheet_xml(const fs::path& xlsx, int n = 1) { return unzip_member(xlsx, "xl/worksheets/sheet" + std::to_string(n) + ".xml"); }

}  // namespace

// Expected figures are mostly computed by SQL on the same database the widgets read, so changing
// the data in fill moves them too. Row counts and cell addresses written as literals must be
// adjusted by hand.
class ReportsViewTest : public QObject {
    Q_OBJECT
private slots:
    void history_filters_and_totals_follow_the_bar();
    void reports_match_the_rows_and_export_typed_sheets();
    void a_list_exports_as_shown_and_sorts_numbers_as_numbers();
};

void ReportsViewTest::history_filters_and_totals_follow_the_bar() {
    PosBench b;
    fill(b);
    auto* h = open_history(b);
    // With no filter touched, both days and the voided sale are listed: 12 + 4.
    QCOMPARE(h->model()->rowCount(), 16);
    // Totals arrive after the rows, through a signal. Waiting happens just while they are pending,
    // since otherwise no signal would come and the wait would run out. The spy is created before
    // that check, so a signal that follows is caught.
    auto wait_totals = [h] {
        QSignalSpy spy(h, &ReportsModule::totals_ready);
        if (h->totals_pending()) QVERIFY(spy.wait(10000));
    };
    struct Case {
        const char* name;
        std::function<void()> set;
        std::string where;  // over venta v LEFT JOIN cliente c
    };
    // The cases build on each other: each one acts on the filters left by the one before and
    // undoes what it does not want. "cliente" resets the date range, "pago móvil" clears the
    // search and "crédito" resets the method. Reordering them, or dropping one, makes the later
    // conditions wrong.
    const std::vector<Case> cases = {
        {"hoy", [h] { h->range_combo()->setCurrentIndex(1); }, "v.venta_fecha = '" + TODAY + "'"},
        {"ayer", [h] { h->range_combo()->setCurrentIndex(2); }, "v.venta_fecha = '" + YESTERDAY + "'"},
        {"cliente", [h] { h->range_combo()->setCurrentIndex(0); h->search_edit()->setText("marta"); h->apply_filter(); },
         "c.cliente_nombre = 'Marta Ruiz'"},
        {"código", [h] { h->search_edit()->setText("R-11"); h->apply_filter(); }, "v.venta_codigo LIKE 'R-11%'"},
        {"pago móvil", [h] { h->search_edit()->clear(); h->method_combo()->setCurrentIndex(h->method_combo()->findText("Pago Móvil")); },
         "v.venta_codigo = 'R-107'"},
        {"crédito", [h] { h->method_combo()->setCurrentIndex(0); h->type_combo()->setCurrentIndex(2); }, "v.venta_tipo = 'Crédito'"},
        {"sin anuladas", [h] { h->type_combo()->setCurrentIndex(0); h->voided_check()->setChecked(false); },
         "v.venta_estado <> 'anulada'"},
    };
    for (const Case& c : cases) {
        c.set();
        settle();
        // Comes after the filter has been applied and events processed; reading the labels earlier
        // could show the previous case's totals.
        wait_totals();
        const std::string from = " FROM venta v LEFT JOIN cliente c ON c.cliente_id = v.cliente_id WHERE " + c.where;
        // Voided sales count as rows here but not in the totals below: for "hoy" the list has 12
        // rows while the count label says 11.
        const int shown = static_cast<int>(scalar(b, "SELECT COUNT(*)" + from));
        QVERIFY2(h->model()->rowCount() == shown, c.name);
        const double usd = scalar(b, "SELECT COALESCE(SUM(v.venta_total), 0)" + from + " AND v.venta_estado <> 'anulada'");
        QVERIFY2(h->total_usd_label()->text() == money_text(usd), qPrintable(QString(c.name) + " " + h->total_usd_label()->text()));
        const int counted = static_cast<int>(scalar(b, "SELECT COUNT(*)" + from + " AND v.venta_estado <> 'anulada'"));
        QVERIFY2(h->count_label()->text() == QString::number(counted), c.name);
        // Each shown row must still resolve to its sale under the current filter.
        for (int r = 0; r < h->model()->rowCount(); ++r) QVERIFY(h->model()->row_at(r).has_value());
    }
}

void ReportsViewTest::reports_match_the_rows_and_export_typed_sheets() {
    PosBench b;
    fill(b);
    auto* h = open_history(b);
    // The reports face is brought up before its view is used.
    h->show_page(1);
    SalesReportsView* r = h->reports_view();
    {
        QSignalSpy ready(r, &SalesReportsView::report_ready);
        r->range_combo()->setCurrentIndex(0);  // today
        // The range may already be on today, in which case setting it changes nothing and no
        // signal follows. A report that is already there is accepted instead.
        QVERIFY(ready.wait(10000) || r->report());
    }
    // A fresh spy, so the emission from the first load cannot satisfy the wait for the explicit
    // one.
    QSignalSpy ready(r, &SalesReportsView::report_ready);
    // The checks below assume one row per product, so the view has to start on this kind.
    QCOMPARE(r->kind_combo()->currentIndex(), int(SalesReportsView::ByProduct));
    r->load();
    QVERIFY(ready.wait(10000));
    QVERIFY(r->report());
    // The same condition serves each expected figure: today's lines, credit included, without the
    // voided R-103.
    const std::string lines = " FROM venta_detalle d JOIN venta v ON v.venta_codigo = d.venta_codigo WHERE v.venta_fecha = '" +
                              TODAY + "' AND v.venta_estado <> 'anulada'";
    // Milk, cheese and bread. The sheet addresses further down (rows 5 to 7, totals in row 8) rest
    // on this count.
    QCOMPARE(r->table()->model()->rowCount(), 3);
    // Adds the stored line totals, already rounded, while the cost below is multiplied out from
    // the quantity and rounded at the end.
    const double revenue = scalar(b, "SELECT SUM(d.venta_detalle_total)" + lines);
    const double cost = scalar(b, "SELECT SUM(d.venta_detalle_cantidad * d.venta_detalle_precio_compra)" + lines);
    QCOMPARE(r->report()->total.revenue_usd, vendara::round_to(revenue, 2));
    QCOMPARE(r->report()->total.cost, vendara::round_to(cost, 2));
    QVERIFY2(r->summary_label()->text().contains(money_text(vendara::round_to(revenue, 2))), qPrintable(r->summary_label()->text()));
    // 23 units of milk at 2.50 remain once R-103 is left out, so 57.50.
    const double leche = scalar(b, "SELECT SUM(d.venta_detalle_total)" + lines + " AND d.venta_detalle_descripcion = 'Leche'");
    bool found = false;
    // Searched by name because the order of the rows is not part of this check. Column 3 is the
    // revenue, which is column D in the sheet.
    for (int row = 0; row < 3; ++row)
        if (r->table()->model()->index(row, 0).data().toString() == "Leche") {
            found = true;
            QCOMPARE(r->table()->model()->index(row, 3).data().toString(), money_text(vendara::round_to(leche, 2)));
        }
    QVERIFY(found);

    // The XLSX: asked where, numbers typed with their formats, a frozen heading, a totals row.
    const fs::path xlsx = b.env.root() / "salida" / "por_producto.xlsx";
    fs::create_directories(xlsx.parent_path());
    b.boxes().file_answers.push_back(QString::fromStdString(xlsx.string()));
    QString opened;
    set_folder_opener([&opened](const QString& dir) { opened = dir; });
    b.boxes().action_answers.push_back(true);
    // The file is checked right after the call, so this export must finish before returning,
    // unlike the PDF below, which reports through a signal.
    r->export_xlsx();
    QVERIFY(fs::exists(xlsx));
    QCOMPARE(b.box_texts("Exportación completada").last(), "Archivo guardado en:\n" + QString::fromStdString(xlsx.string()));
    QCOMPARE(opened, QString::fromStdString(xlsx.parent_path().string()));
    QCOMPARE(last_export_folder(), QString::fromStdString(xlsx.parent_path().string()));
    const std::string sheet = sheet_xml(xlsx);
    QVERIFY2(sheet.find("<pane ySplit=\"4\"") != std::string::npos, sheet.c_str());  // two title lines, a blank, the heading
    // The totals row: a SUM over the rows with its value, for the revenue column (D).
    const std::regex total_cell(R"re(<c r="D8"[^>]*><f>SUM\(D5:D7\)</f><v>([0-9.]+)</v></c>)re");
    std::smatch m;
    QVERIFY2(std::regex_search(sheet, m, total_cell), sheet.c_str());
    QCOMPARE(std::stod(m[1]), vendara::round_to(revenue, 2));
    // Row 5's revenue is a number (no t="s"), styled with a format of two decimals.
    const std::regex number_cell(R"re(<c r="D5" s="(\d+)"><v>[0-9.]+</v></c>)re");
    QVERIFY2(std::regex_search(sheet, m, number_cell), sheet.c_str());
    const std::string styles = unzip_member(xlsx, "xl/styles.xml");
    // Shows that both formats exist in the workbook, without tying them to particular cells.
    QVERIFY2(styles.find("formatCode=\"#,##0.00\"") != std::string::npos, styles.c_str());
    QVERIFY2(styles.find("formatCode=\"#,##0.000\"") != std::string::npos, styles.c_str());
    const std::string strings = unzip_member(xlsx, "xl/sharedStrings.xml");
    QVERIFY(strings.find("TOTAL") != std::string::npos && strings.find("MARGEN %") != std::string::npos);

    // The PDF of the categories, read back.
    QSignalSpy again(r, &SalesReportsView::report_ready);
    // Changing the kind loads the new report by itself, so the spy has to be in place before this
    // line.
    r->kind_combo()->setCurrentIndex(SalesReportsView::ByCategory);
    QVERIFY(again.wait(10000));
    const fs::path pdf = b.env.root() / "salida" / "categorias.pdf";
    b.boxes().file_answers.push_back(QString::fromStdString(pdf.string()));
    // Created before the export starts, so that a quick finish is not missed.
    QSignalSpy done(r, &SalesReportsView::export_done);
    r->export_pdf();
    QVERIFY(done.wait(10000));
    const std::string text = vendara::test::pdf_text(pdf);
    // The shorter spelling also accepts text in which the accented letter was read back
    // differently.
    QVERIFY2(text.find("VENTAS POR CATEGORÍA") != std::string::npos || text.find("VENTAS POR CATEGOR") != std::string::npos, text.c_str());
    QVERIFY2(text.find("Lácteos") != std::string::npos && text.find("Sin categoría") != std::string::npos, text.c_str());
    // Grouping by category does not change the sales included, so the total is the same revenue as
    // by product.
    QVERIFY2(text.find(vendara::format_currency(vendara::round_to(revenue, 2), false)) != std::string::npos, text.c_str());

    // The day's closing.
    QSignalSpy closing(r, &SalesReportsView::report_ready);
    r->kind_combo()->setCurrentIndex(SalesReportsView::DayClosingKind);
    QVERIFY(closing.wait(10000));
    // The closing has its own result and is read from closing(), not from report().
    QVERIFY(r->closing());
    // Twelve sales today less the voided one, so 11. The cast gives both sides the same type,
    // which QCOMPARE requires.
    QCOMPARE(r->closing()->ventas, static_cast<int64_t>(scalar(b, "SELECT COUNT(*) FROM venta WHERE venta_fecha = '" + TODAY +
                                                                      "' AND venta_estado <> 'anulada'")));
    // R-102 and R-105, both dated today and neither voided.
    QCOMPARE(r->closing()->ventas_credito, int64_t{2});
}

void ReportsViewTest::a_list_exports_as_shown_and_sorts_numbers_as_numbers() {
    PosBench b;
    fill(b);
    auto* h = open_history(b);
    h->range_combo()->setCurrentIndex(1);
    settle();
    // Sorted by the dollar total, as numbers ("$ 10.00" after "$ 9.50").
    QTableView view;
    view.setModel(h->model());
    // From here on, shown rows belong to the proxy; the history's own model keeps its order, so
    // the reads below go through the proxy.
    NumberAwareSortProxy* proxy = make_sortable(&view);
    view.sortByColumn(SalesHistoryModel::TotalUsd, Qt::AscendingOrder);
    // Below any total in the data, so the first comparison passes.
    double last = -1;
    for (int r = 0; r < proxy->rowCount(); ++r) {
        const double v = *number_in_text(proxy->index(r, SalesHistoryModel::TotalUsd).data().toString());
        QVERIFY(v >= last);
        last = v;
    }
    // The currency prefix and the thousands comma are dropped before reading the value.
    QCOMPARE(*number_in_text("Bs 1,234.50"), 1234.5);
    // Digits joined by a hyphen, as in a phone number, are not a number; read as one, they would
    // sort and export wrongly.
    QVERIFY(!number_in_text("0414-5550000"));
    QVERIFY(!number_in_text("7591234567890"));  // a barcode stays text
    const fs::path xlsx = b.env.root() / "ventas_hoy";  // no extension: the filter's is added
    b.boxes().file_answers.push_back(QString::fromStdString(xlsx.string()));
    // Returns the path really written, with the extension it added, or an empty string when the
    // user cancels.
    const QString written = export_list(&view, *proxy, "Ventas", "Ventas");
    QCOMPARE(written, QString::fromStdString(xlsx.string()) + ".xlsx");
    const std::string sheet = sheet_xml(written.toStdString());
    // The first data row is the smallest total; the date column holds dates (numbers, styled).
    const double smallest = *number_in_text(proxy->index(0, SalesHistoryModel::TotalUsd).data().toString());
    std::smatch m;
    // The dollar total is exported as column D, and row 2 is the first row under the heading.
    const std::regex d2(R"re(<c r="D2" s="\d+"><v>([0-9.]+)</v></c>)re");
    QVERIFY2(std::regex_search(sheet, m, d2), sheet.c_str());
    QCOMPARE(std::stod(m[1]), smallest);
    const std::regex b2(R"re(<c r="B2" s="\d+"><v>[0-9.]+</v></c>)re");
    QVERIFY2(std::regex_search(sheet, b2), sheet.c_str());
    // The last row is left open in the search, since it depends on how many sales are listed.
    QVERIFY2(sheet.find("<f>SUM(D2:D") != std::string::npos, sheet.c_str());
    // The same rows as CSV.
    const fs::path csv = b.env.root() / "ventas_hoy.csv";
    b.boxes().file_answers.push_back(QString::fromStdString(csv.string()));
    QCOMPARE(export_list(&view, *proxy, "Ventas", "Ventas"), QString::fromStdString(csv.string()));
    const std::string text = read_bytes(csv);
    // The literal is split after the byte order mark because the C that follows is a hex digit and
    // would be taken into the \xBF escape. Searching backwards from position 0 tests for a prefix.
    QVERIFY(text.rfind("\xEF\xBB\xBF" "CÓDIGO VENTA,FECHA Y HORA", 0) == 0);
    // One heading plus one line per sale; unlike the sheet, the CSV has no totals line.
    QCOMPARE(static_cast<int>(std::count(text.begin(), text.end(), '\n')), proxy->rowCount() + 1);
    // Cancelled: nothing written, nothing said.
    const int boxes = static_cast<int>(b.boxes().calls.size());
    QCOMPARE(export_list(&view, *proxy, "Ventas", "Ventas"), QString());
    QCOMPARE(static_cast<int>(b.boxes().calls.size()), boxes + 1);  // only the file question
}

// As the Q_OBJECT class lives in this .cpp, its generated moc code has to be included after it.
VENDARA_UI_TEST_MAIN(ReportsViewTest)
#include "reports_view_test.moc"
