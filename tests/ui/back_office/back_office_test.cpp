// The money back office through the real shell and widgets: receivables and payments on
// account, the dashboard and its report window.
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
#include "back_office_measure.h"
#include "back_office_screenshots.h"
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

// Runs the back office from end to end: each test builds its own PosBench, makes sales through the
// terminal helpers, closes the POS, and then opens the receivables view or the dashboard on the
// same database. Checks read both sides, the text the widgets show and the rows that payments
// leave behind, so a figure that is right on screen but wrong in storage still fails. Message
// boxes and toasts are read back from the bench. The clock and the theme live outside the bench,
// so a test that changes them has to put them back. The main function can also run a measuring or
// a screenshot pass in place of the tests.
class BackOfficeTest : public QObject {
    Q_OBJECT
private slots:
    void shell_opens_the_dashboard_after_login();
    void credit_sale_is_collected_in_cxc();
    // Qt Test pairs a slot with its table by the "_data" suffix and runs the slot once per row, so
    // both names must change together.
    void payment_amounts_are_checked_data();
    void payment_amounts_are_checked();
    void cxc_lists_filters_and_shows_history();
    void dashboard_shows_the_days_figures();
    void dashboard_on_an_empty_store();
    void greeting_follows_the_hour_data();
    void greeting_follows_the_hour();
    void report_window_previews_and_exports();
};


// Follows three ways into a view: the main shell's start, a route by name, and the receivables,
// which open in a window of their own rather than as the current view.
void BackOfficeTest::shell_opens_the_dashboard_after_login() {
    PosBench b;
    // Written before the main shell is shown, so the shell starts with the setup already marked as
    // done.
    b.db().update_config("setup_completado", 1);
    b.shell->show_main_shell();
    settle();
    // The cast checks the concrete class: a placeholder widget, or no view at all, gives null and
    // fails here.
    QVERIFY(dynamic_cast<DashboardModule*>(b.shell->current_view()));
    // The menu's entries open the real views in place of the placeholders.
    b.shell->route("reports");
    settle();
    QVERIFY(dynamic_cast<ReportsModule*>(b.shell->current_view()));
    b.shell->show_cxc();
    settle();
    QVERIFY(b.shell->cxc_window());
    QCOMPARE(b.shell->cxc_window()->windowTitle(), QString("Cuentas por Cobrar"));
    QVERIFY(dynamic_cast<AccountsReceivableModule*>(b.shell->cxc_window()->view()));
}

// Takes one debt of $26.50 down to zero in two payments, $10.25 by Pago Móvil and $16.25 in cash
// dollars. After each one it compares the stored balance, the view and the cash drawer. The steps
// build on each other, so the order matters: the refusal without a session comes before the second
// session is opened, and the history needs both payments.
void BackOfficeTest::credit_sale_is_collected_in_cxc() {
    PosBench b;
    // Every bolívar amount below hangs on this rate: 26.50 × 36.50 = 967.25 for the balance, and
    // 10.25 × 36.50 = 374.125, rounded to 374.13, for the first payment.
    b.db().update_tasa_dolar(36.5);
    int64_t ana = b.add_client("Ana Pérez", "V-12345678", 200.0);
    b.add_product("CF", "Café Molido", 12.5, 10);
    b.add_product("AZ", "Azúcar 1 kg", 1.5, 10);
    int64_t first_session = b.open_cash(0);
    // Two coffees at 12.50 and one sugar at 1.50. The returned sale code is the key used later to
    // find the receivable in the database.
    const std::string code = terminal_credit_sale(b, ana, {"CF", "CF", "AZ"});  // 26.50
    b.close_pos();
    // The sale needed an open session, the refusal tested further down needs none, so this one is
    // closed in between.
    QVERIFY(b.db().cerrar_caja(first_session, 0).ok);

    auto* cxc = open_cxc(b);
    QCOMPARE(cxc->total_label()->text(), QString("$ 26.50"));
    QCOMPARE(cxc->overdue_label()->text(), QString("$ 0.00"));
    QCOMPARE(cxc->client_model()->rowCount(), 1);
    QCOMPARE(cxc->client_model()->index(0).data().toString(), QString("Ana Pérez"));
    QCOMPARE(cxc->client_model()->index(0).data(ClientDebtModel::DebtRole).toDouble(), 26.5);

    // A click on the card shows the client's receivables.
    QRect card = cxc->client_list()->visualRect(cxc->client_model()->index(0));
    // visualRect gives viewport coordinates, so the click is sent to the viewport and not to the
    // list itself.
    QTest::mouseClick(cxc->client_list()->viewport(), Qt::LeftButton, {}, card.center());
    settle();
    QCOMPARE(cxc->selected_client_id(), std::optional<int64_t>(ana));
    QCOMPARE(cxc->client_title()->text(), QString("Ana Pérez"));
    QCOMPARE(cxc->client_info()->text(), QString("RIF/Doc: V-12345678 | Cartera Pendiente: $ 26.50"));
    auto* rm = cxc->receivables_model();
    QCOMPARE(rm->rowCount(), 1);
    const QStringList row = table_texts(rm, 0);
    // Due after the client's own credit days.
    const int dias = static_cast<int>(
        b.rows("SELECT cliente_dias_credito FROM cliente WHERE cliente_id = %s", {ana}).front()[0].as_int());
    // mid(1) leaves the first column out of the comparison. The two amounts are equal because
    // nothing has been paid yet.
    QCOMPARE(row.mid(1), (QStringList{QString::fromStdString(code), QString::fromStdString(vendara::today_ymd()),
                                      QString::fromStdString(vendara::add_days_ymd(vendara::today_ymd(), dias)),
                                      "$ 26.50", "$ 26.50"}));

    // No open cash session: no payment window at all.
    QVERIFY(!cxc->on_registrar_abono());
    QCOMPARE(b.box_texts("Caja Cerrada"), QStringList{"Debe abrir caja antes de recibir dinero."});
    // The drawer's starting figure is read after the session opens, so the checks below measure
    // what the payments add, whatever the opening amount was.
    int64_t sesion = b.open_cash(10);
    const double caja0 = caja_efectivo(b);

    // A part by "Pago Móvil", typed with a decimal comma: the debt goes down, the drawer does not move.
    AbonoDialog* dlg = cxc->on_registrar_abono();
    // A failed QVERIFY returns from the test, which keeps the lines below from using a null
    // dialog.
    QVERIFY(dlg);
    QVERIFY(dlg->method_combo()->currentText().contains("Efectivo"));  // a cash method comes first
    QStringList methods;
    for (int i = 0; i < dlg->method_combo()->count(); ++i) methods << dlg->method_combo()->itemText(i);
    QVERIFY(methods.contains("Pago Móvil"));
    // A combo that can't be edited ignores a text it doesn't hold, so the check just above makes a
    // missing method fail clearly instead of leaving the cash method selected.
    dlg->method_combo()->setCurrentText("Pago Móvil");
    // Pago Móvil is paid in bolívares: $10.25 at 36.50 is Bs 374.13, typed with a decimal comma.
    QCOMPARE(dlg->amount_label()->text(), QString("Monto a Abonar (Bs):"));
    QCOMPARE(dlg->process_button()->text(), QString("PROCESAR (Bs)"));
    QCOMPARE(dlg->currency_note()->text(), QString("Saldo en bolívares: Bs 967.25 a 36.50 Bs/$"));
    // isVisibleTo asks whether the field is hidden within the dialog, whether or not the dialog
    // itself is on screen.
    QVERIFY(dlg->reference_entry()->isVisibleTo(dlg));
    QTest::keyClicks(dlg->amount_entry(), "374,13");
    // The method asks for its bank reference: without it nothing is taken.
    QTest::mouseClick(dlg->process_button(), Qt::LeftButton);
    settle();
    QCOMPARE(b.box_texts("Error").last(), QString("Falta la referencia del pago por Pago Móvil"));
    // The refusal must come before anything is written: an error box with a payment row behind it
    // would still be a failure.
    QCOMPARE(b.count("cuenta_por_cobrar_pago"), 0);
    // The same dialog is used again with the amount still typed in, so the missing reference is
    // the one thing that changes between the two attempts.
    QTest::keyClicks(dlg->reference_entry(), "0412");
    QTest::mouseClick(dlg->process_button(), Qt::LeftButton);
    settle();
    QCOMPARE(b.box_texts("Éxito").last(), QString("Pago registrado"));
    auto cuenta = b.rows("SELECT cuenta_saldo, estado FROM cuenta_por_cobrar WHERE venta_codigo = %s", {code});
    // 374.13 / 36.50 is 10.25 to the cent, and 26.50 - 10.25 leaves 16.25. The debt is kept in
    // dollars although the payment was made in bolívares.
    QCOMPARE(cuenta[0]["cuenta_saldo"].as_double(), 16.25);
    QCOMPARE(cuenta[0]["estado"].as_text(), std::string("Pendiente"));
    QCOMPARE(caja_efectivo(b), caja0);
    // The view read itself again and kept the client selected.
    QCOMPARE(cxc->selected_client_id(), std::optional<int64_t>(ana));
    QCOMPARE(cxc->total_label()->text(), QString("$ 16.25"));
    // rm was fetched before the payment, so this also checks that the refresh updates the existing
    // model instead of leaving the test with an outdated one.
    QCOMPARE(rm->index(0, ReceivablesModel::Saldo).data().toString(), QString("$ 16.25"));

    // The rest in "Efectivo Divisa": settled, and only this one reaches the drawer.
    dlg = cxc->on_registrar_abono();
    QVERIFY(dlg);
    dlg->method_combo()->setCurrentText("Efectivo Divisa");
    QCOMPARE(dlg->amount_label()->text(), QString("Monto a Abonar ($):"));
    QVERIFY(!dlg->reference_entry()->isVisibleTo(dlg));
    // Typed with a point this time; together with the comma above, both decimal separators are
    // covered.
    QTest::keyClicks(dlg->amount_entry(), "16.25");
    QTest::mouseClick(dlg->process_button(), Qt::LeftButton);
    settle();
    cuenta = b.rows("SELECT cuenta_saldo, estado FROM cuenta_por_cobrar WHERE venta_codigo = %s", {code});
    // QCOMPARE allows doubles a relative difference, which amounts to nothing against zero: a
    // leftover fraction of a cent would fail here.
    QCOMPARE(cuenta[0]["cuenta_saldo"].as_double(), 0.0);
    QCOMPARE(cuenta[0]["estado"].as_text(), std::string("Pagada"));
    // The drawer rises by 16.25 and not by the full 26.50, since the Pago Móvil part was never
    // cash.
    QCOMPARE(caja_efectivo(b), caja0 + 16.25);
    QCOMPARE(b.count("cuenta_por_cobrar_pago"), 2);
    QCOMPARE(cxc->client_model()->rowCount(), 0);  // the client owes nothing any more
    QCOMPARE(cxc->total_label()->text(), QString("$ 0.00"));
    QCOMPARE(rm->rowCount(), 0);
    (void)sesion;

    // The history says how each payment came: method, currency, the amount in it, the reference.
    QDialog* hist = cxc->on_historial_pagos();
    QVERIFY(hist);
    auto* view = hist->findChild<QTableView*>();
    QCOMPARE(view->model()->rowCount(), 2);
    // The latest payment comes first, so row 0 is the cash one. mid(2) skips the two leading
    // columns.
    QCOMPARE(table_texts(view->model(), 0).mid(2), (QStringList{"$ 16.25", "Abono", "Efectivo Divisa", "USD", "$ 16.25", ""}));
    QCOMPARE(table_texts(view->model(), 1).mid(2),
             (QStringList{"$ 10.25", "Abono", "Pago Móvil", "VES", "Bs 374.13", "0412"}));
    hist->close();

    // The dashboard counts today's payments.
    auto* dash = open_dashboard(b);
    // 10.25 + 16.25: the card counts both payments, whichever method they came by, unlike the
    // drawer.
    QCOMPARE(dash->card_value("ABONOS HOY (USD)")->text(), QString("$ 26.50"));
}

// The debt in the test is $20.00, which makes "20,01" the smallest amount above it. The rows fall
// into two groups: text that reads as a number but lies outside the range, and text that is
// refused as a number.
void BackOfficeTest::payment_amounts_are_checked_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString invalid = "Monto inválido (no puede ser mayor al saldo).";
    const QString not_number = "Ingrese un número válido";
    QTest::newRow("zero") << "0" << invalid;
    QTest::newRow("negative") << "-5" << invalid;
    QTest::newRow("a cent above") << "20,01" << invalid;
    QTest::newRow("word") << "abc" << not_number;
    // Common number parsers accept "nan", "inf" and "1e1", and the last would even be a valid 10
    // within the balance. The field must refuse all three as text.
    QTest::newRow("nan") << "nan" << not_number;
    QTest::newRow("infinity") << "inf" << not_number;
    QTest::newRow("exponent") << "1e1" << not_number;
    QTest::newRow("empty") << "" << not_number;
}

// Each row tries one bad amount, then pays the exact balance in the same dialog, which shows that
// a refusal leaves the window usable and that the upper limit is inclusive. The second amount goes
// in through setText because typing would add to the refused text, turning "abc" into "abc20".
void BackOfficeTest::payment_amounts_are_checked() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    PosBench b;
    int64_t ana = b.add_client("Ana Pérez", "V-1", 100.0);
    b.add_product("P1", "Producto", 20.0, 10);
    b.open_cash(0);
    terminal_credit_sale(b, ana, {"P1"});
    b.close_pos();
    auto* cxc = open_cxc(b);
    cxc->select_client(ana);
    AbonoDialog* dlg = cxc->on_registrar_abono();
    QVERIFY(dlg);
    // Drops the boxes shown so far, so the comparison below sees just the messages of this
    // attempt.
    b.boxes().clear();
    QTest::keyClicks(dlg->amount_entry(), typed);
    QTest::mouseClick(dlg->process_button(), Qt::LeftButton);
    settle();
    QCOMPARE(b.box_texts("Error"), QStringList{message});
    QVERIFY(dlg->isVisible());  // the window stays open
    QCOMPARE(b.count("cuenta_por_cobrar_pago"), 0);
    // The whole balance is accepted.
    dlg->amount_entry()->setText("20");
    QTest::mouseClick(dlg->process_button(), Qt::LeftButton);
    settle();
    QCOMPARE(b.count("cuenta_por_cobrar_pago"), 1);
}

// Four debts of $10.00 with chosen due dates drive the totals, the search, the due-today filter
// and the row colours. One payment then checks that the row picked by hand is the one that gets
// paid.
void BackOfficeTest::cxc_lists_filters_and_shows_history() {
    PosBench b;
    auto& db = b.db();
    int64_t ana = b.add_client("Ana Pérez", "V-111", 500.0);
    int64_t luis = b.add_client("Luis Gómez", "J-222", 500.0);
    int64_t carla = b.add_client("Carla Díaz", "V-333", 500.0);
    b.add_product("P1", "Producto", 10.0, 100);
    b.open_cash(0);
    // The order of this loop fixes the meaning of ids below: entries 0 and 1 are Ana's, 2 is
    // Luis's and 3 is Carla's. Ana owes 20.00, the others 10.00 each, 40.00 in all.
    for (int64_t c : {ana, ana, luis, carla}) terminal_credit_sale(b, c, {"P1"});
    b.close_pos();
    const std::string today = vendara::today_ymd();
    // Ana: one overdue, one due today; Luis due today; Carla in the future.
    auto ids = b.rows("SELECT cuenta_id, cliente_id FROM cuenta_por_cobrar ORDER BY cuenta_id");
    db.get_raw_data("SELECT 1");
    // Sales made at the terminal take their due date from the client's credit days, so other dates
    // are written straight into the table. The commit makes them visible to the connections the
    // view uses, and all four are set before the view opens.
    auto set_due = [&](int64_t cuenta, const std::string& due) {
        auto conn = db.get_connection();
        conn.execute("UPDATE cuenta_por_cobrar SET cuenta_fecha_vencimiento = %s WHERE cuenta_id = %s", {due, cuenta});
        conn.commit();
    };
    set_due(ids[0]["cuenta_id"].as_int(), vendara::add_days_ymd(today, -3));
    set_due(ids[1]["cuenta_id"].as_int(), today);
    set_due(ids[2]["cuenta_id"].as_int(), today);
    set_due(ids[3]["cuenta_id"].as_int(), vendara::add_days_ymd(today, 9));

    auto* cxc = open_cxc(b);
    QCOMPARE(cxc->total_label()->text(), QString("$ 40.00"));
    // Just the debt from three days ago counts. A limit that included today would give $ 30.00.
    QCOMPARE(cxc->overdue_label()->text(), QString("$ 10.00"));  // today's are not overdue
    QCOMPARE(cxc->client_model()->index(0).data().toString(), QString("Ana Pérez"));  // largest debt first

    // Search by name without accents, by document, and clearing it.
    QTest::keyClicks(cxc->search_entry(), "diaz");
    QCOMPARE(cxc->client_model()->rowCount(), 1);
    QCOMPARE(cxc->client_model()->index(0).data().toString(), QString("Carla Díaz"));
    // setText emits textChanged but not textEdited, so the filter has to follow any change of the
    // text and not just typing.
    cxc->search_entry()->setText("J-2");
    QCOMPARE(cxc->client_model()->index(0).data().toString(), QString("Luis Gómez"));
    cxc->search_entry()->clear();
    QCOMPARE(cxc->client_model()->rowCount(), 3);

    // "Vencen Hoy": Ana and Luis, then every client again at the next key.
    QTest::mouseClick(cxc->due_today_button(), Qt::LeftButton);
    settle();
    QCOMPARE(cxc->client_model()->rowCount(), 2);
    QVERIFY(b.toasts().contains("Se encontraron 2 clientes con vencimientos hoy."));
    // A key and its removal leave the search empty again, so the return to three clients comes
    // from the due-today filter being dropped and not from a search match.
    QTest::keyClick(cxc->search_entry(), 'x');
    QTest::keyClick(cxc->search_entry(), Qt::Key_Backspace);
    QCOMPARE(cxc->client_model()->rowCount(), 3);

    // Overdue rows in red, today's not; the earliest due first.
    cxc->select_client(ana);
    auto* rm = cxc->receivables_model();
    QCOMPARE(rm->rowCount(), 2);
    QCOMPARE(rm->index(0, ReceivablesModel::Vence).data().toString(),
             QString::fromStdString(vendara::add_days_ymd(today, -3)));
    QCOMPARE(rm->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Theme::DANGER));
    // An invalid value means the model names no colour and the table paints the row in its default
    // one.
    QVERIFY(!rm->index(1, 0).data(Qt::ForegroundRole).isValid());

    // No payments yet, then one.
    QVERIFY(!cxc->on_historial_pagos());
    QCOMPARE(b.box_texts("Información"), QStringList{"No se encontraron pagos registrados para este cliente."});
    cxc->receivables_table()->selectRow(1);  // the one due today, chosen by hand
    AbonoDialog* dlg = cxc->on_registrar_abono();
    QVERIFY(dlg);
    dlg->amount_entry()->setText("4");
    dlg->process_button()->click();
    settle();
    // Read by the id of the second debt: 10.00 - 4.00 = 6.00. Had the payment gone to the oldest
    // debt instead, this balance would still be 10.00.
    QCOMPARE(b.rows("SELECT cuenta_saldo FROM cuenta_por_cobrar WHERE cuenta_id = %s", {ids[1]["cuenta_id"]})
                 .front()["cuenta_saldo"]
                 .as_double(),
             6.0);
    QDialog* hist = cxc->on_historial_pagos();
    QVERIFY(hist);
    QCOMPARE(hist->windowTitle(), QString("Historial de Pagos - Ana Pérez"));
    auto* view = hist->findChild<QTableView*>();
    QCOMPARE(view->model()->rowCount(), 1);
    // Only the amount and the type are compared, because the dialog was left on its default
    // method.
    QCOMPARE(table_texts(view->model(), 0).mid(2, 2), (QStringList{"$ 4.00", "Abono"}));
    hist->close();

    // Without a client selected.
    auto* fresh = new AccountsReceivableModule(nullptr, db, b.shell->auth());
    // The module used above has Ana selected, so a new one is needed to reach the state with no
    // client.
    QVERIFY(!fresh->on_historial_pagos());
    QCOMPARE(b.box_texts("Atención"), QStringList{"Seleccione un cliente primero."});
    // Created without a parent, so no other object deletes it.
    delete fresh;
}

// Builds a day with one cash and one credit sale, then checks the cards, the share of each method,
// the refresh and the change of theme against figures worked out by hand.
void BackOfficeTest::dashboard_shows_the_days_figures() {
    PosBench b;
    b.db().update_tasa_dolar(40.0);
    int64_t ana = b.add_client("Ana Pérez", "V-1", 500.0);
    b.add_product("P1", "Harina", 2.5, 100);
    // Three in stock, and two after the sale below. P1 stays near a hundred, so the low-stock card
    // must show one.
    b.add_product("P2", "Aceite", 4.0, 3);  // low stock
    b.open_cash(0);
    terminal_cash_sale(b, {"P1", "P1"});     // 5.00
    terminal_credit_sale(b, ana, {"P2"});    // 4.00, on credit
    b.close_pos();
    {
        auto conn = b.db().get_connection();
        // No WHERE is needed, as the single credit sale made the only receivable. The block ends
        // the connection's life before the dashboard starts reading.
        conn.execute("UPDATE cuenta_por_cobrar SET cuenta_fecha_vencimiento = %s", {vendara::today_ymd()});
        conn.commit();
    }
    auto* dash = open_dashboard(b);
    // 5.00 in cash plus 4.00 on credit: a credit sale counts towards the volume at once, while the
    // payments card below stays at zero until money comes in.
    QCOMPARE(dash->card_value("VOLUMEN VENTAS (USD)")->text(), QString("$ 9.00"));
    QCOMPARE(dash->card_value("OPERACIONES")->text(), QString("2"));
    QCOMPARE(dash->card_value("STOCK BAJO")->text(), QString("1"));
    QCOMPARE(dash->card_value("CXC POR VENCER")->text(), QString("1"));
    QCOMPARE(dash->card_value("ABONOS HOY (USD)")->text(), QString("$ 0.00"));
    QCOMPARE(dash->card_value("TASA REFERENCIAL")->text(), QString("40.00 Bs/$"));
    auto* trend = qobject_cast<QChartView*>(dash->trend_chart());
    QVERIFY(trend);
    QCOMPARE(trend->maximumSize(), QSize(500, 300));
    // Full height where the screen has room; a short window shrinks the charts instead of scrolling.
    b.shell->resize(1920, 1080);
    settle();
    QCOMPARE(trend->height(), 300);
    auto* pie_view = qobject_cast<QChartView*>(dash->distribution_chart());
    QVERIFY(pie_view);
    auto* pie = qobject_cast<QPieSeries*>(pie_view->chart()->series().at(0));
    QVERIFY(pie);
    QStringList labels;
    for (auto* s : pie->slices()) labels << s->label();
    // By the dollars each tender method settled: 5.00 in cash, 4.00 on credit.
    QCOMPARE(labels, (QStringList{"Efectivo Divisa 55.6%", "Crédito 44.4%"}));
    // Slices have no fixed identity here, so the colour is checked by position: index 0 is the
    // cash slice, the larger share.
    QCOMPARE(pie->slices().at(0)->color(), QColor(Theme::ACCENT));

    // A new sale shows after the refresh, with its toast.
    terminal_cash_sale(b, {"P1"});
    b.close_pos();
    // The view is fetched again after the trip to the terminal, because the earlier pointer need
    // not be the view now on screen.
    dash = open_dashboard(b);
    QTest::mouseClick(dash->refresh_button(), Qt::LeftButton);
    settle();
    QCOMPARE(dash->card_value("OPERACIONES")->text(), QString("3"));
    QVERIFY(b.toasts().contains("Dashboard actualizado correctamente"));

    // The charts follow the theme mode.
    const QString before = Theme::BG_PRIMARY;
    // Switches to the opposite of the current mode, so the palette really changes on a light and
    // on a dark desktop alike.
    Theme::set_appearance_mode(Theme::is_dark() ? "Light" : "Dark");
    Theme::update_palette();
    settle();
    // Asked for again after the palette update instead of reusing the old pointer, which a rebuilt
    // chart would leave dangling.
    trend = qobject_cast<QChartView*>(dash->trend_chart());
    QVERIFY(trend);
    QCOMPARE(trend->chart()->backgroundBrush().color(), QColor(Theme::BG_PRIMARY));
    QVERIFY(Theme::BG_PRIMARY != before);
    // The theme is shared by the whole process, so later tests would otherwise start in the
    // switched mode.
    Theme::set_appearance_mode("System");
    Theme::update_palette();
}

// With no sales the money cards must show a formatted zero and the counts a plain one, not blanks,
// while the rate still appears because it doesn't depend on sales.
void BackOfficeTest::dashboard_on_an_empty_store() {
    PosBench b;
    b.db().update_tasa_dolar(36.5);
    auto* dash = open_dashboard(b);
    for (const char* money : {"VOLUMEN VENTAS (USD)", "ABONOS HOY (USD)"})
        QCOMPARE(dash->card_value(money)->text(), QString("$ 0.00"));
    for (const char* count : {"OPERACIONES", "STOCK BAJO", "CXC POR VENCER"})
        QCOMPARE(dash->card_value(count)->text(), QString("0"));
    QCOMPARE(dash->card_value("TASA REFERENCIAL")->text(), QString("36.50 Bs/$"));
    // The same accessors return a chart view when there is data and a text label when there is
    // none, so the cast tells the two states apart.
    auto* trend = qobject_cast<QLabel*>(dash->trend_chart());
    auto* dist = qobject_cast<QLabel*>(dash->distribution_chart());
    QVERIFY(trend && dist);
    QCOMPARE(trend->text(), QString("Sin datos históricos"));
    QCOMPARE(dist->text(), QString("Sin datos de transacciones"));
}

// The hours sit on both sides of each change, 11/12 and 17/18, plus the first and last hour of the
// day.
void BackOfficeTest::greeting_follows_the_hour_data() {
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("word");
    QTest::newRow("00") << 0 << "Buenos días";
    QTest::newRow("11") << 11 << "Buenos días";
    QTest::newRow("12") << 12 << "Buenas tardes";
    QTest::newRow("17") << 17 << "Buenas tardes";
    QTest::newRow("18") << 18 << "Buenas noches";
    QTest::newRow("23") << 23 << "Buenas noches";
}

// Checks the rule alone first, then that the dashboard applies it to the clock's hour and adds the
// user's name. A wrong word fails at the first comparison, a wrong connection at the second.
void BackOfficeTest::greeting_follows_the_hour() {
    QFETCH(int, hour);
    QFETCH(QString, word);
    QCOMPARE(DashboardModule::greeting_for(hour), word);
    PosBench b;
    // Set before the dashboard opens, so the greeting is built from this time. The half hour shows
    // that minutes don't count: 11:30 is still "Buenos días".
    vendara::set_clock(std::make_shared<vendara::test::FixedClock>(vendara::test::local_time(2026, 3, 1, hour, 30)));
    auto* dash = open_dashboard(b);
    QCOMPARE(dash->greeting_label()->text(), "¡" + word + ", Administrador!");
    // The clock is set for the whole process, not for the bench, and would outlast this test.
    vendara::set_clock(nullptr);
}

// Two sales, one from today and one moved to 2020, separate the window's default week from the
// full history. Both exports are then opened and searched for the sales and totals, since a
// success message alone doesn't prove what was written.
void BackOfficeTest::report_window_previews_and_exports() {
    PosBench b;
    b.db().update_tasa_dolar(36.5);
    b.db().update_config("empresa_nombre", "Bodega La Esquina");
    b.add_product("P1", "Harina", 10.0, 100);
    b.open_cash(0);
    const std::string code = terminal_cash_sale(b, {"P1"});
    const std::string code2 = terminal_cash_sale(b, {"P1", "P1"});
    b.close_pos();
    {
        // An old sale, outside the week the window starts with.
        auto conn = b.db().get_connection();
        // Just the date changes; the sale keeps its total of 20.00 and its rate, which the totals
        // below count on.
        conn.execute("UPDATE venta SET venta_fecha = '2020-01-15' WHERE venta_codigo = %s", {code2});
        conn.commit();
    }
    auto* dash = open_dashboard(b);
    QTest::mouseClick(dash->report_button(), Qt::LeftButton);
    settle();
    SalesReportWindow* w = dash->report_window();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("Reporte Consolidado de Ventas - Vista Previa"));
    // The window starts with the seven days before today and today itself, which leaves the 2020
    // sale out.
    QCOMPARE(w->from_entry()->text(), QString::fromStdString(vendara::add_days_ymd(vendara::today_ymd(), -7)));
    QCOMPARE(w->to_entry()->text(), QString::fromStdString(vendara::today_ymd()));
    QCOMPARE(w->table()->model()->rowCount(), 1);
    QStringList row = table_texts(w->table()->model(), 0);
    QCOMPARE(row[0], QString::fromStdString(code));
    // 10.00 at the rate of 36.50 gives 365.00 bolívares.
    QCOMPARE(row.mid(3), (QStringList{"10.00", "365.00", "Efectivo Divisa"}));
    QCOMPARE(w->total_label()->text(), QString("Total USD: $10.00"));
    // Emptying "Desde:" lists every sale.
    w->from_entry()->clear();
    QTest::mouseClick(w->filter_button(), Qt::LeftButton);
    QCOMPARE(w->table()->model()->rowCount(), 2);
    QCOMPARE(w->total_label()->text(), QString("Total USD: $30.00"));

    // A range without sales exports nothing.
    w->from_entry()->setText("2019-01-01");
    w->to_entry()->setText("2019-12-31");
    // The filter button isn't pressed after the dates change, so the exports must go by the dates
    // as they stand and not by the two rows last listed.
    QTest::mouseClick(w->pdf_button(), Qt::LeftButton);
    QTest::mouseClick(w->excel_button(), Qt::LeftButton);
    QCOMPARE(b.box_texts("Sin Datos"), (QStringList{"No hay datos para exportar", "No hay datos para exportar"}));

    // Both documents for the whole history, read back.
    w->from_entry()->setText("2020-01-01");
    w->to_entry()->setText(QString::fromStdString(vendara::today_ymd()));
    QTest::mouseClick(w->pdf_button(), Qt::LeftButton);
    // The spreadsheet goes where the user says; the message names it once it is written.
    const fs::path chosen = b.documents() / "Reportes_Excel" / "ventas_elegidas.xlsx";
    fs::create_directories(chosen.parent_path());
    // The answer to the file dialog is queued before the click that asks for it.
    b.boxes().file_answers.push_back(QString::fromStdString(chosen.string()));
    QTest::mouseClick(w->excel_button(), Qt::LeftButton);
    // The newest "Éxito" is still the PDF's even though the spreadsheet was asked for later,
    // because that one reports under a different title.
    QCOMPARE(b.box_texts("Éxito").last(), QString("Reporte PDF generado en 'Reportes_Exportados'"));
    b.shell->printer().wait_idle();
    // Retries while the event loop runs, as the message comes after the file has been written and
    // not during the click.
    QTRY_COMPARE(b.box_texts("Exportación completada").size(), 1);
    QCOMPARE(b.box_texts("Exportación completada").last(), "Archivo guardado en:\n" + QString::fromStdString(chosen.string()));
    const fs::path pdf = only_file_below(b.documents() / "Reportes_Exportados", ".pdf");
    QVERIFY2(!pdf.empty(), "no PDF report");
    const std::string text = vendara::test::pdf_text(pdf);
    // QVERIFY2 prints the extracted text on failure, which shows whether the PDF was empty or
    // merely worded differently.
    QVERIFY2(text.find("REPORTE CONSOLIDADO DE VENTAS") != std::string::npos, text.c_str());
    QVERIFY(text.find("BODEGA LA ESQUINA") != std::string::npos);
    QVERIFY(text.find(code) != std::string::npos);
    QVERIFY(text.find(code2) != std::string::npos);
    QVERIFY(text.find("$30.00") != std::string::npos);
    // 30.00 × 36.50 = 1095.00, the total of both sales. The company name above is expected in
    // capitals though it was stored in mixed case.
    QVERIFY(text.find("Bs 1095.00") != std::string::npos);
    const fs::path xlsx = only_file_below(b.documents() / "Reportes_Excel", ".xlsx");
    QCOMPARE(xlsx, chosen);
    // An xlsx file is a zip archive that keeps shared text apart from the cells, so codes and
    // headings are looked up here and amounts in the sheet itself.
    const std::string strings = unzip_member(xlsx, "xl/sharedStrings.xml");
    QVERIFY2(strings.find(code) != std::string::npos, strings.c_str());
    QVERIFY(strings.find(code2) != std::string::npos);
    QVERIFY(strings.find("MÉTODO PAGO") != std::string::npos);
    const std::string sheet = unzip_member(xlsx, "xl/worksheets/sheet1.xml");
    // A numeric cell holds the bare value, 365 and not "365.00", so the user's spreadsheet can add
    // it up.
    QVERIFY2(sheet.find("<v>365</v>") != std::string::npos, sheet.c_str());  // the Bs total as a number
    QVERIFY(sheet.find("<v>36.5</v>") != std::string::npos);                 // and the sale's rate
}

// The environment is prepared before QApplication exists because Qt picks its platform settings
// while constructing it. The two special modes are handled before qExec, which would otherwise
// read their arguments as its own.
int main(int argc, char** argv) {
    vendara::test::prepare_ui_test_environment();
    QApplication app(argc, argv);
    vendara::test::prepare_ui_application();
    if (argc >= 3 && QString(argv[1]) == "--measure") return vendara::test::measure_back_office(argv[2]);
    // The size is the fourth argument, so the third must be given with it, even if empty.
    // "1920x1080" is split at the x into 1920 and 1080; without it the size is 1366 by 768.
    if (argc >= 3 && QString(argv[1]) == "--screenshots")
        return vendara::test::back_office_screenshots(
            argv[2], argc >= 4 ? QString(argv[3]) : QString(),
            argc >= 5 ? QSize(QString(argv[4]).section('x', 0, 0).toInt(), QString(argv[4]).section('x', 1, 1).toInt())
                      : QSize(1366, 768));
    BackOfficeTest tc;
    // qExec returns the number of failed tests, so the process ends with zero when all pass.
    return QTest::qExec(&tc, argc, argv);
}

#include "back_office_test.moc"
