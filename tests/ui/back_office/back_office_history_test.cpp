// The sales history through the real shell and widgets: its list and totals, the detail with
// reprint and void, a long list read by pages, and a sale paid in two methods.
#include "documents/document_folder.h"
#include <QChartView>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPieSeries>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <fstream>
#include <iterator>

#include "back_office_fixture.h"
#include "modules/accounts_receivable/abono_dialog.h"
#include "modules/accounts_receivable/accounts_receivable_module.h"
#include "modules/accounts_receivable/client_debt_model.h"
#include "modules/accounts_receivable/receivables_model.h"
#include "modules/dashboard/dashboard_charts.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/reports/reports_module.h"
#include "modules/reports/sale_detail_dialog.h"
#include "modules/reports/sales_history_model.h"
#include "modules/reports/void_reason_dialog.h"
#include "support/fixed_clock.h"
#include "ui/pos/pos_fixture.h"
#include "util/process_runner.h"
#include "widgets/empty_state.h"
#include "widgets/segmented_button.h"

using namespace vendara::ui;
using namespace vendara::test::back_office;
using vendara::test::PosBench;
using vendara::test::settle;
namespace fs = std::filesystem;

// Drives the sales history through the shell and checks screen, database and written documents
// against one another. Each test builds its own PosBench and records sales at the terminal,
// through process_sale or by direct inserts, then opens or refreshes the history. Totals can
// arrive after the rows, so a test waits for totals_ready while they are pending. Answers to
// message boxes and file prompts are queued before the click that asks for them, and documents are
// looked for once the printer is idle.
class BackOfficeHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void history_lists_every_sale_with_totals();
    void history_reprints_and_voids();
    void history_pages_a_long_list();
    void split_tender_sale_shows_every_method();
};

// The view is opened before there is any sale and kept open, so the same widgets must go from the
// empty state to two rows when refreshed. The two sales are made at different rates to show which
// rate each row and the total use.
void BackOfficeHistoryTest::history_lists_every_sale_with_totals() {
    PosBench b;
    auto* h = open_history(b);
    QVERIFY(h->empty_state()->isVisibleTo(h));
    QCOMPARE(h->empty_state()->title_label()->text(), QString("No hay ventas registradas"));
    QCOMPARE(h->total_usd_label()->text(), QString("$ 0.00"));
    QCOMPARE(h->total_bs_label()->text(), QString("Bs 0.00"));
    QCOMPARE(h->count_label()->text(), QString("0"));
    // Exporting an empty history must end in a notice. QTRY_COMPARE keeps the event loop running
    // until the box has been recorded, so the check holds even if it comes a little after the
    // click.
    QTest::mouseClick(h->export_button(), Qt::LeftButton);
    QTRY_COMPARE(b.box_texts("Sin Datos"), QStringList{"No hay ventas para exportar."});
    // The row checks below rely on this column order: mid(3) of a row is its dollar total, its
    // bolívar total and its method.
    QCOMPARE(SalesHistoryModel::headings(),
             (QStringList{"CÓDIGO VENTA", "FECHA Y HORA", "CAJERO", "TOTAL USD", "TOTAL BS", "MÉTODO"}));

    b.db().update_tasa_dolar(36.5);
    int64_t ana = b.add_client("Ana Pérez", "V-1", 5000.0);
    b.add_product("P1", "Harina", 1234.5, 100);
    b.open_cash(0);
    const std::string cash = terminal_cash_sale(b, {"P1"});
    // The rate moves between the sales, so the total in bolívares has to add each sale at its own
    // rate: 1,234.50 × 36.5 = 45,059.25 and 1,234.50 × 40 = 49,380.00, together 94,439.25. Taking
    // today's rate for both would give 98,760.00.
    b.db().update_tasa_dolar(40.0);
    const std::string credit = terminal_credit_sale(b, ana, {"P1"});
    b.close_pos();
    QTest::mouseClick(h->refresh_button(), Qt::LeftButton);
    QSignalSpy spy(h, &ReportsModule::totals_ready);
    // The wait is only for totals still on their way. Had they already arrived, no further signal
    // would be due and the wait would run out its ten seconds and fail.
    if (h->totals_pending()) QVERIFY(spy.wait(10000));
    QVERIFY(!h->empty_state()->isVisibleTo(h));
    QCOMPARE(h->model()->rowCount(), 2);
    QStringList first = table_texts(h->model(), 0);
    QCOMPARE(first[0], QString::fromStdString(credit));  // newest first
    QCOMPARE(first[2], QString::fromStdString(b.shell->auth().current_user->nombre));
    // Code and cashier are compared above and the time is left out, since it depends on when the
    // test runs. The bolívar cell carries no "Bs", unlike the label of the total.
    QCOMPARE(first.mid(3), (QStringList{"$ 1,234.50", "49,380.00", "Crédito"}));
    QCOMPARE(table_texts(h->model(), 1).mid(3), (QStringList{"$ 1,234.50", "45,059.25", "Efectivo Divisa"}));
    QCOMPARE(h->total_usd_label()->text(), QString("$ 2,469.00"));
    QCOMPARE(h->total_bs_label()->text(), QString("Bs 94,439.25"));
    QCOMPARE(h->count_label()->text(), QString("2"));

    // " Exportar PDF": the whole history.
    QSignalSpy handed(h, &ReportsModule::export_handed_over);
    // The spy is set up before the click so that a signal sent during the click itself is counted
    // too. The button must be enabled again once the export has been handed over.
    QTest::mouseClick(h->export_button(), Qt::LeftButton);
    QVERIFY(handed.wait(10000));
    QVERIFY(h->export_button()->isEnabled());
    QCOMPARE(b.box_texts("Éxito").last(), QString("El reporte consolidado se ha generado en la carpeta ") + QString::fromStdString((vendara::document_root() / "Reportes_Exportados").string()) + ".");
    b.shell->printer().wait_idle();
    // The hand-over signal does not mean the file is written, hence the wait for the printer
    // first. The finder returns an empty path when there is no PDF, which the next check turns
    // into a clear failure.
    const fs::path pdf = only_file_below(b.documents() / "Reportes_Exportados", ".pdf");
    QVERIFY(!pdf.empty());
    const std::string text = vendara::test::pdf_text(pdf);
    QVERIFY2(text.find(cash) != std::string::npos && text.find(credit) != std::string::npos, text.c_str());
}

// One cash sale goes through its whole life: detail, reprint, a void refused to a seller, a void
// given up twice by the administrator, the void itself and a second one refused. The steps build
// on each other, as the same detail window serves up to the void and the stock and state are
// checked along the way.
void BackOfficeHistoryTest::history_reprints_and_voids() {
    PosBench b;
    b.db().update_tasa_dolar(36.5);
    int64_t pid = b.add_product("P1", "Harina PAN", 2.0, 10);
    b.open_cash(0);
    const std::string code = terminal_cash_sale(b, {"P1", "P1", "P1"});  // 6.00 at 36.5
    b.close_pos();
    b.db().update_tasa_dolar(50.0);  // today's rate moved on
    auto* h = open_history(b);

    // Double click opens the detail.
    QRect cell = h->table()->visualRect(h->model()->index(0, 0));
    // An item view takes its mouse events on the viewport, and visualRect gives viewport
    // coordinates, so the clicks are sent there and not to the table.
    QTest::mousePress(h->table()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(h->table()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(h->table()->viewport(), Qt::LeftButton, {}, cell.center());
    settle();
    SaleDetailDialog* d = h->detail();
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), QString::fromStdString("Detalle de Venta: " + code));
    QStringList labels;
    for (auto* l : d->findChildren<QLabel*>()) labels << l->text();
    QVERIFY(labels.contains("Cliente: Publico") || labels.contains("Cliente: Ocasional"));
    QVERIFY(labels.contains("TOTAL USD: $ 6.00"));
    QVERIFY(labels.contains("TOTAL BS: 219.00 Bs"));
    // The three scans of P1 make one line of 3 units at 2.00, not three lines.
    QCOMPARE(table_texts(d->items_view()->model(), 0), (QStringList{"Harina PAN", "3.0", "$ 2.00", "$ 6.00"}));

    // The reprint keeps the sale's own rate, and is the original with a copy mark: same time,
    // tenders and change, written under a name of its own; the original is left as it was.
    b.shell->printer().wait_idle();
    // The original has to be found and read before the reprint. With two PDFs in the folder the
    // finder would return whichever the walk met last.
    const fs::path original = only_file_below(b.documents() / "Ventas", ".pdf");
    QVERIFY(!original.empty());
    const std::string original_bytes = read_bytes(original);
    const std::string original_text = vendara::test::pdf_text(original);
    // Reprinted later: the copy still carries the sale's own time.
    vendara::set_clock(std::make_shared<vendara::test::FixedClock>(vendara::clock().now() + std::chrono::minutes(3)));
    QTest::mouseClick(d->reprint_button(), Qt::LeftButton);
    QCOMPARE(b.box_texts("Éxito").last(), QString("Ticket enviado a generación en la carpeta ") + QString::fromStdString((vendara::document_root() / "Ventas").string()) + ".");
    // The shifted clock stays in place until the printer is done, so a time read while the copy is
    // being made is the later one too. Only then is it taken away.
    b.shell->printer().wait_idle();
    vendara::set_clock(nullptr);
    fs::path ticket;
    int pdfs = 0;
    for (auto& e : fs::recursive_directory_iterator(b.documents() / "Ventas"))
        if (e.path().extension() == ".pdf" && ++pdfs && e.path() != original) ticket = e.path();
    // The loop condition counts as it filters: ++pdfs is never zero here, so every PDF is counted
    // and only the path that differs from the original is kept as the ticket. One original and one
    // copy give 2.
    QCOMPARE(pdfs, 2);
    // rfind from position 0 tests for a prefix; what follows "_copia_" is left open.
    QVERIFY2(ticket.filename().string().rfind("Ticket_" + code + "_copia_", 0) == 0, ticket.string().c_str());
    QCOMPARE(read_bytes(original), original_bytes);
    const std::string text = vendara::test::pdf_text(ticket);
    // The sale's rate gives 6.00 × 36.5 = 219.00; the rate of the day would have given 6.00 × 50 =
    // 300.00, so that figure must be absent.
    QVERIFY2(text.find("219.00") != std::string::npos, text.c_str());
    QVERIFY2(text.find("300.00") == std::string::npos, text.c_str());
    QVERIFY2(text.find("FORMA DE PAGO") != std::string::npos, text.c_str());
    // The helper removes the copy line only when there is exactly one. With none or several it
    // puts a count in front of the text, so this comparison fails in those cases as well.
    QCOMPARE(QString::fromStdString(without_copy_line(text)), QString::fromStdString(original_text));

    // A seller is refused, and nothing is voided.
    b.db().add_user("vende", "clave123", "Vera", "", "vende@x.com", "vendedor");
    b.login_as("vende", "clave123");
    // No question is expected for the seller. A yes is queued all the same, so that a confirmation
    // asked by mistake would go through and show up in the state checked below.
    b.boxes().yes_no_answers.push_back(true);
    QTest::mouseClick(d->void_button(), Qt::LeftButton);
    settle();
    // The seller is told why and may ask a supervisor on the spot; a wrong password is said so
    // and the window stays; cancelling voids nothing and asks no reason.
    QPointer<ApprovalDialog> approval = d->approval_dialog();
    // The QPointer becomes null if the dialog is destroyed, so the check after cancelling can
    // accept a window that is either deleted or just hidden.
    QVERIFY(approval && approval->isVisible());
    QStringList approval_texts;
    for (auto* l : approval->findChildren<QLabel*>()) approval_texts << l->text();
    QVERIFY2(approval_texts.contains("Solo administradores pueden acceder."), qPrintable(approval_texts.join(" | ")));
    QTest::keyClicks(approval->user_field(), "admin");
    QTest::keyClicks(approval->secret_field(), "otra");
    QTest::mouseClick(approval->approve_button(), Qt::LeftButton);
    QVERIFY(approval->isVisible());
    QCOMPARE(approval->error_label()->text(), QString("Usuario o contraseña incorrectos"));
    QTest::mouseClick(approval->cancel_button(), Qt::LeftButton);
    settle();
    QVERIFY(!approval || !approval->isVisible());
    // Both are needed: the count shows the row was not erased, the state that it was not marked as
    // voided.
    QCOMPARE(b.count("venta"), 1);
    QCOMPARE(QString::fromStdString(b.rows("SELECT venta_estado FROM venta").front()[0].as_text()),
             QString("completada"));
    QVERIFY(d->isVisible());
    // Even past the view, the core refuses the seller logged in on the facade.
    const int64_t vid = d->sale().venta_id;
    // This call goes round the widgets, so the refusal has to come from the database layer, judged
    // by the logged-in user.
    QCOMPARE(QString::fromStdString(b.db().anular_venta(vid, "Error de cobro").message),
             QString("Solo administradores pueden acceder."));
    QVERIFY(!d->reason_dialog());

    // The administrator is asked the reason first; cancelling it voids nothing.
    b.login_as("admin", "admin");
    // The yes queued for the seller was never used. Left there, it could answer the
    // administrator's confirmation below, where a no is wanted.
    b.boxes().yes_no_answers.clear();
    // Reads the state from the database at each call, so it can be compared before and after every
    // step.
    auto state = [&] {
        return QString::fromStdString(
            b.rows("SELECT venta_estado FROM venta WHERE venta_id = " + std::to_string(vid)).front()[0].as_text());
    };
    QTest::mouseClick(d->void_button(), Qt::LeftButton);
    settle();
    QPointer<VoidReasonDialog> reason = d->reason_dialog();
    QVERIFY(reason && reason->isVisible());
    // The order matters to the steps below, which pick a reason by index: 3 is "Otro" and 0 is
    // "Error de cobro".
    QCOMPARE(reason->reason_box()->count(), 4);
    QCOMPARE(reason->reason_box()->itemText(0), QString("Error de cobro"));
    QCOMPARE(reason->reason_box()->itemText(1), QString("Devolución del cliente"));
    QCOMPARE(reason->reason_box()->itemText(2), QString("Producto dañado"));
    QCOMPARE(reason->reason_box()->itemText(3), QString("Otro"));
    QTest::mouseClick(reason->cancel_button(), Qt::LeftButton);
    settle();
    QVERIFY(!reason || !reason->isVisible());
    QCOMPARE(state(), QString("completada"));
    // The reason comes before the confirmation, so giving up at the reason must leave no
    // confirmation box on record.
    QVERIFY(b.box_texts("Confirmar Anulación").isEmpty());

    // "Otro" needs its text; then the confirmation names the reason and no longer speaks of
    // erasing the record. Answering no voids nothing.
    QTest::mouseClick(d->void_button(), Qt::LeftButton);
    settle();
    reason = d->reason_dialog();
    QVERIFY(reason && reason->isVisible());
    reason->reason_box()->setCurrentIndex(3);
    QTest::mouseClick(reason->confirm_button(), Qt::LeftButton);
    QCOMPARE(b.box_texts("Motivo requerido"), QStringList{"Escriba el motivo de la anulación."});
    QVERIFY(reason->isVisible());
    QTest::keyClicks(reason->detail_field(), "   ");
    QTest::mouseClick(reason->confirm_button(), Qt::LeftButton);
    // box_texts gathers every box with that title so far, so the second refusal shows as a count
    // of 2.
    QCOMPARE(b.box_texts("Motivo requerido").size(), 2);  // blanks are no reason
    reason->detail_field()->clear();
    QTest::keyClicks(reason->detail_field(), "Cliente no lo quiso");
    b.boxes().yes_no_answers.push_back(false);
    QTest::mouseClick(reason->confirm_button(), Qt::LeftButton);
    settle();
    QCOMPARE(b.box_texts("Confirmar Anulación").last(),
             QString::fromStdString("¿Desea ANULAR la venta " + code +
                                    "?\nMotivo: Cliente no lo quiso\nEsta acción devolverá los productos al "
                                    "inventario; la venta quedará registrada como anulada."));
    QVERIFY(!b.box_texts("Confirmar Anulación").last().contains("eliminará"));
    QCOMPARE(state(), QString("completada"));
    // Ten in stock less the three sold. A void gives the three back, which is why 10 is expected
    // after it.
    QCOMPARE(b.stock(pid), 7.0);

    // A reason from the list with a detail: the sale is voided and stays, marked.
    QTest::mouseClick(d->void_button(), Qt::LeftButton);
    settle();
    reason = d->reason_dialog();
    QVERIFY(reason && reason->isVisible());
    reason->reason_box()->setCurrentIndex(0);
    QTest::keyClicks(reason->detail_field(), "cobro doble");
    b.boxes().yes_no_answers.push_back(true);
    // Voiding makes the history work out its totals again, so the spy is in place before the
    // confirming click.
    QSignalSpy spy(h, &ReportsModule::totals_ready);
    QTest::mouseClick(reason->confirm_button(), Qt::LeftButton);
    if (h->totals_pending()) QVERIFY(spy.wait(10000));
    // The void marks the sale and keeps its row. The chosen reason and the typed detail are stored
    // as one text joined by " - ".
    QCOMPARE(b.count("venta"), 1);
    QCOMPARE(state(), QString("anulada"));
    vendara::Row stored = b.rows("SELECT venta_anulacion_motivo, venta_anulacion_usuario_id, venta_anulacion_fecha FROM venta")
                     .front();
    QCOMPARE(QString::fromStdString(stored[0].as_text()), QString("Error de cobro - cobro doble"));
    QCOMPARE(stored[1].as_int(), int64_t(1));
    QCOMPARE(QString::fromStdString(stored[2].as_text()).size(), 19);  // "YYYY-MM-DD HH:MM:SS"
    QCOMPARE(b.stock(pid), 10.0);
    const QString told = b.box_texts("Éxito").last();
    QVERIFY2(told.contains(QString::fromStdString(code)), qPrintable(told));
    QVERIFY2(told.contains("6.00"), qPrintable(told));
    QVERIFY(!d->isVisible());

    // The history still lists it, struck through with "ANULADA" and the reason; the totals leave it out.
    QCOMPARE(h->model()->rowCount(), 1);
    QVERIFY(!h->empty_state()->isVisibleTo(h));
    // A voided sale keeps its row and its amount but counts for nothing: one row in the list, yet
    // a count of 0 and a total of $ 0.00. The mark is added to the code cell, so that cell is no
    // longer the bare code.
    const QModelIndex code_cell = h->model()->index(0, SalesHistoryModel::Codigo);
    QCOMPARE(code_cell.data().toString(), QString::fromStdString(code) + " · ANULADA: Error de cobro - cobro doble");
    QVERIFY(h->model()->index(0, SalesHistoryModel::TotalUsd).data(Qt::FontRole).value<QFont>().strikeOut());
    QCOMPARE(h->model()->index(0, SalesHistoryModel::TotalUsd).data().toString(), QString("$ 6.00"));
    QCOMPARE(h->count_label()->text(), QString("0"));
    QCOMPARE(h->total_usd_label()->text(), QString("$ 0.00"));

    // Its detail says who voided it and when, and offers no second void.
    QRect again = h->table()->visualRect(h->model()->index(0, 0));
    QTest::mousePress(h->table()->viewport(), Qt::LeftButton, {}, again.center());
    QTest::mouseRelease(h->table()->viewport(), Qt::LeftButton, {}, again.center());
    QTest::mouseDClick(h->table()->viewport(), Qt::LeftButton, {}, again.center());
    settle();
    SaleDetailDialog* d2 = h->detail();
    QVERIFY(d2 && d2->isVisible());
    QVERIFY(d2->voided());
    QStringList shown;
    for (auto* l : d2->findChildren<QLabel*>()) shown << l->text();
    QVERIFY2(shown.contains("ANULADA: Error de cobro - cobro doble"), qPrintable(shown.join(" | ")));
    QVERIFY2(shown.contains("Anulada por: Administrador el " + QString::fromStdString(stored[2].as_text())),
             qPrintable(shown.join(" | ")));
    QVERIFY(!d2->void_button()->isEnabled());
    // And the core refuses a second void of it.
    QCOMPARE(QString::fromStdString(b.db().anular_venta(vid, "Otro intento").message),
             QString::fromStdString("La venta " + code + " ya está anulada."));
    d2->reject();
}

// A sale paid in two methods shows both, joined, wherever a sale's method is shown.
void BackOfficeHistoryTest::split_tender_sale_shows_every_method() {
    // The sale is 0.75 × 9.18 = 6.885, shown as 6.89. It is paid with 5.00 in dollars and 75.60 in
    // bolívares, which at 40 is 1.89, so the two tenders cover the rounded total exactly.
    PosBench b;
    b.db().update_tasa_dolar(40.0);
    const int64_t pid = b.add_product("P1", "Queso llanero", 9.18, 100, "Kg");
    const int64_t sid = b.open_cash(10);
    // Finds a method's id by its name, so the test does not depend on the ids in the database. A
    // missing name ends the run through qFatal, which is why no value is returned after the loop.
    auto method = [&](const std::string& name) -> int64_t {
        for (const vendara::MetodoPago& m : b.db().get_metodos_pago(true))
            if (m.metodo_pago_nombre == name) return m.metodo_pago_id;
        qFatal("no method %s", name.c_str());
    };
    vendara::SaleData s;
    s.usuario_id = b.uid();
    s.items = {vendara::SaleLine{pid, "Queso llanero", 9.18, 0.75, 100, "Kg"}};
    s.total = 0.75 * 9.18;
    s.tasa = 40;
    s.sesion_caja_id = sid;
    vendara::SaleTender cash;
    cash.metodo_pago_id = method("Efectivo Divisa");
    cash.monto = 5;
    vendara::SaleTender movil;
    movil.metodo_pago_id = method("Pago Móvil");
    movil.monto = 75.60;  // the 1.89 left, in bolívares
    movil.referencia = "4455";
    s.pagos = {cash, movil};
    auto r = b.db().process_sale(s);
    QVERIFY2(r.ok, r.message.c_str());
    const std::string code = r.value.codigo;
    const QString joined = "Efectivo Divisa + Pago Móvil";

    auto* h = open_history(b);
    // The bolívares come from the rounded dollars: 6.89 × 40 = 275.60, where 6.885 × 40 would give
    // 275.40.
    QCOMPARE(table_texts(h->model(), 0).mid(3), (QStringList{"$ 6.89", "275.60", joined}));
    SaleDetailDialog* d = h->open_detail(0);
    QVERIFY(d);
    QStringList labels;
    for (auto* l : d->findChildren<QLabel*>()) labels << l->text();
    QVERIFY2(labels.contains("Método Pago: " + joined), qPrintable(labels.join(" | ")));
    QVERIFY2(labels.contains("Efectivo Divisa: $ 5.00"), qPrintable(labels.join(" | ")));
    // Each tender is shown in the currency it was paid in, and the reference follows after two
    // spaces.
    QVERIFY2(labels.contains("Pago Móvil: Bs 75.60  Ref. 4455"), qPrintable(labels.join(" | ")));
    QVERIFY(labels.contains("TOTAL USD: $ 6.89"));
    QCOMPARE(table_texts(d->items_view()->model(), 0), (QStringList{"Queso llanero", "0.75", "$ 9.18", "$ 6.89"}));
    d->close();

    // The dashboard takes the place of the history in the shell, so h is not used from here on.
    auto* dash = open_dashboard(b);
    auto* pie_view = qobject_cast<QChartView*>(dash->distribution_chart());
    QVERIFY(pie_view);
    auto* pie = qobject_cast<QPieSeries*>(pie_view->chart()->series().at(0));
    QVERIFY(pie);
    QStringList wedges;
    for (auto* w : pie->slices()) wedges << w->label();
    // Shares are taken in dollars, with the mobile payment turned back at the sale's rate: 5.00 /
    // 6.89 is 72.6 % and 1.89 / 6.89 is 27.4 %. The sale counts under each of its methods, with no
    // wedge for the joined name.
    QCOMPARE(wedges, (QStringList{"Efectivo Divisa 72.6%", "Pago Móvil 27.4%"}));  // 5.00 and 1.89 of 6.89

    QTest::mouseClick(dash->report_button(), Qt::LeftButton);
    settle();
    SalesReportWindow* w = dash->report_window();
    QVERIFY(w);
    QCOMPARE(table_texts(w->table()->model(), 0).at(5), joined);
    QTest::mouseClick(w->pdf_button(), Qt::LeftButton);
    fs::create_directories(b.documents() / "Reportes_Excel");
    // The path must be queued before the spreadsheet button is clicked, as the file prompt takes
    // its answer from there. The folder is made first so the file has somewhere to go.
    b.boxes().file_answers.push_back(QString::fromStdString((b.documents() / "Reportes_Excel" / "ventas.xlsx").string()));
    QTest::mouseClick(w->excel_button(), Qt::LeftButton);
    b.shell->printer().wait_idle();
    const fs::path pdf = only_file_below(b.documents() / "Reportes_Exportados", ".pdf");
    QVERIFY2(!pdf.empty(), "no PDF report");
    const std::string text = vendara::test::pdf_text(pdf);
    QVERIFY2(text.find(joined.toStdString()) != std::string::npos, text.c_str());
    const fs::path xlsx = only_file_below(b.documents() / "Reportes_Excel", ".xlsx");
    QVERIFY2(!xlsx.empty(), "no spreadsheet");
    // An .xlsx is a zip that can keep its cell texts in this member. If it cannot be read the
    // helper returns an empty string and the search fails.
    const std::string strings = unzip_member(xlsx, "xl/sharedStrings.xml");
    QVERIFY2(strings.find(joined.toStdString()) != std::string::npos, strings.c_str());
    (void)code;
}

void BackOfficeHistoryTest::history_pages_a_long_list() {
    PosBench b;
    const int n = 1234;
    {
        // The rows are written straight to the table in one transaction, as over a thousand sales
        // at the terminal would take far too long. Sale i has code H-(10000 + i), total i and rate
        // 2, so any row can be checked by arithmetic. The inner block lets go of the connection
        // before the view opens.
        auto conn = b.db().get_connection();
        conn.execute("BEGIN TRANSACTION");
        for (int i = 1; i <= n; ++i)
            conn.execute("INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_pagado, "
                         "venta_cambio, venta_tipo, usuario_id, cliente_id, tasa_cambio) "
                         "VALUES (%s, '2026-01-01', '10:00:00', %s, %s, 0, 'Contado', 1, 1, 2)",
                         {"H-" + std::to_string(10000 + i), i * 1.0, i * 1.0});
        conn.commit();
    }
    auto* h = open_history(b);
    // The model reports the full number of rows at once, although it has read only the first
    // pages.
    QCOMPARE(h->model()->rowCount(), n);
    QCOMPARE(h->count_label()->text(), QString::number(n));
    QCOMPARE(h->total_usd_label()->text(), QString("$ 761,995.00"));  // n(n+1)/2
    QCOMPARE(h->total_bs_label()->text(), QString("Bs 1,523,990.00"));
    // Only the pages the view painted were read.
    const int painted = h->model()->pages_read();
    QVERIFY2(painted <= 2, qPrintable(QString::number(painted)));
    // Straight to the end: the oldest sale, one page more.
    h->table()->scrollToBottom();
    // repaint draws at once, without waiting for the event loop, so the last rows are requested
    // here.
    h->table()->viewport()->repaint();
    // Newest first, row r holds sale 1234 − r: row 1233 is sale 1, row 1133 is sale 101 and row
    // 617 is sale 617, worth $ 617.00. All share one date and time, so the order among equals must
    // be fixed as well.
    QCOMPARE(h->model()->index(n - 1, 0).data().toString(), QString("H-10001"));
    QCOMPARE(h->model()->index(n - 101, 0).data().toString(), QString("H-10101"));
    QCOMPARE(h->model()->index(0, 0).data().toString(), QString("H-11234"));
    QCOMPARE(h->model()->index(617, 3).data().toString(), QString("$ 617.00"));
    // Every row once through: the rows held stay bounded.
    for (int r = 0; r < n; ++r) (void)h->model()->index(r, 0).data();
    // The division drops the remainder, so the + 1 covers a last, partly filled page. The factor
    // of two leaves room for the pages read above and for some read again, while one read per row
    // would go far beyond it.
    QVERIFY(h->model()->pages_read() <= 2 * (n / SalesHistoryModel::PAGE_SIZE + 1));
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its generated
// .moc has to be included here, after the class, for the test to link.
VENDARA_UI_TEST_MAIN(BackOfficeHistoryTest)
#include "back_office_history_test.moc"
