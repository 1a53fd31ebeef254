// The money back office through the real shell and widgets: receivables and payments on
// account, the dashboard and its report window, the sales history with detail, reprint and void.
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
using vendara::test::PosBench;
using vendara::test::settle;
namespace fs = std::filesystem;

namespace {

double caja_efectivo(PosBench& b) {
    return b.rows("SELECT caja_efectivo FROM caja WHERE caja_id = 1").front()["caja_efectivo"].as_double();
}

// A sale of the products scanned, made at the terminal: on credit for the client, or in cash.
std::string terminal_sale(PosBench& b, const QStringList& codes, std::optional<int64_t> credit_client) {
    auto* pos = b.open_pos();
    for (const QString& c : codes) PosBench::scan(pos, c);
    if (credit_client) b.picker.choice = b.client_row(*credit_client);
    QTest::mouseClick(pos->pay_type_selector()->segment(credit_client ? "Crédito" : "Contado"), Qt::LeftButton);
    settle();
    // A credit sale is confirmed in a box; a cash sale is paid in the payment window.
    if (credit_client) b.boxes().yes_no_answers.push_back(true);
    const int before = b.box_texts("Éxito").size();
    pos->finalizar_venta();
    settle();
    if (!credit_client && !PosBench::pay_exact(pos)) qFatal("no payment window for a cash sale");
    const QStringList done = b.box_texts("Éxito");
    if (done.size() == before)
        qFatal("the sale was not recorded: %s", qPrintable(b.boxes().last() ? b.boxes().last()->text : ""));
    return done.last().section(": ", 1).toStdString();
}

std::string terminal_credit_sale(PosBench& b, int64_t cliente, const QStringList& codes) {
    return terminal_sale(b, codes, cliente);
}

std::string terminal_cash_sale(PosBench& b, const QStringList& codes) { return terminal_sale(b, codes, std::nullopt); }

AccountsReceivableModule* open_cxc(PosBench& b) {
    b.shell->show_cxc();
    settle();
    if (!b.shell->cxc_window()) qFatal("no CxC window");
    auto* v = dynamic_cast<AccountsReceivableModule*>(b.shell->cxc_window()->view());
    if (!v) qFatal("the CxC window holds no receivables view");
    return v;
}

// The main shell (menu and content area) as after a login with the setup completed.
void ensure_main_shell(PosBench& b) {
    if (b.shell->current_view()) return;
    b.db().update_config("setup_completado", 1);
    b.shell->show_main_shell();
    b.shell->show();
    settle();
}

DashboardModule* open_dashboard(PosBench& b) {
    ensure_main_shell(b);
    b.shell->show_dashboard();
    settle();
    auto* v = dynamic_cast<DashboardModule*>(b.shell->current_view());
    if (!v) qFatal("the shell shows no dashboard");
    return v;
}

ReportsModule* open_history(PosBench& b) {
    ensure_main_shell(b);
    b.shell->route("reports");
    settle();
    auto* v = dynamic_cast<ReportsModule*>(b.shell->current_view());
    if (!v) qFatal("the shell shows no sales history");
    QSignalSpy spy(v, &ReportsModule::totals_ready);
    if (v->totals_pending() && !spy.wait(10000)) qFatal("the totals never arrived");
    return v;
}

QStringList table_texts(const QAbstractItemModel* m, int row) {
    QStringList out;
    for (int c = 0; c < m->columnCount(); ++c) out << m->index(row, c).data().toString();
    return out;
}

std::string unzip_member(const fs::path& zip, const std::string& member) {
    auto r = vendara::run_process({"unzip", "-p", zip.string(), member}, std::chrono::seconds(30));
    return r.ok() ? r.out : std::string();
}

fs::path only_file_below(const fs::path& dir, const std::string& ext) {
    fs::path found;
    if (!fs::exists(dir)) return found;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ext) found = e.path();
    return found;
}

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A reprint's text less its one "COPIA — reimpreso el …" line.
std::string without_copy_line(const std::string& text) {
    std::string out;
    int marks = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(pos, end - pos);
        if (line.find("COPIA — reimpreso el ") != std::string::npos) ++marks;
        else out += line;
        pos = end;
    }
    return marks == 1 ? out : "<" + std::to_string(marks) + " copy lines>" + text;
}

}  // namespace

class BackOfficeTest : public QObject {
    Q_OBJECT
private slots:
    void shell_opens_the_dashboard_after_login();
    void credit_sale_is_collected_in_cxc();
    void payment_amounts_are_checked_data();
    void payment_amounts_are_checked();
    void cxc_lists_filters_and_shows_history();
    void dashboard_shows_the_days_figures();
    void dashboard_on_an_empty_store();
    void greeting_follows_the_hour_data();
    void greeting_follows_the_hour();
    void report_window_previews_and_exports();
    void history_lists_every_sale_with_totals();
    void history_reprints_and_voids();
    void history_pages_a_long_list();
    void split_tender_sale_shows_every_method();
};

void BackOfficeTest::shell_opens_the_dashboard_after_login() {
    PosBench b;
    b.db().update_config("setup_completado", 1);
    b.shell->show_main_shell();
    settle();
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

void BackOfficeTest::credit_sale_is_collected_in_cxc() {
    PosBench b;
    b.db().update_tasa_dolar(36.5);
    int64_t ana = b.add_client("Ana Pérez", "V-12345678", 200.0);
    b.add_product("CF", "Café Molido", 12.5, 10);
    b.add_product("AZ", "Azúcar 1 kg", 1.5, 10);
    int64_t first_session = b.open_cash(0);
    const std::string code = terminal_credit_sale(b, ana, {"CF", "CF", "AZ"});  // 26.50
    b.close_pos();
    QVERIFY(b.db().cerrar_caja(first_session, 0).ok);

    auto* cxc = open_cxc(b);
    QCOMPARE(cxc->total_label()->text(), QString("$ 26.50"));
    QCOMPARE(cxc->overdue_label()->text(), QString("$ 0.00"));
    QCOMPARE(cxc->client_model()->rowCount(), 1);
    QCOMPARE(cxc->client_model()->index(0).data().toString(), QString("Ana Pérez"));
    QCOMPARE(cxc->client_model()->index(0).data(ClientDebtModel::DebtRole).toDouble(), 26.5);

    // A click on the card shows the client's receivables.
    QRect card = cxc->client_list()->visualRect(cxc->client_model()->index(0));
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
    QCOMPARE(row.mid(1), (QStringList{QString::fromStdString(code), QString::fromStdString(vendara::today_ymd()),
                                      QString::fromStdString(vendara::add_days_ymd(vendara::today_ymd(), dias)),
                                      "$ 26.50", "$ 26.50"}));

    // No open cash session: no payment window at all.
    QVERIFY(!cxc->on_registrar_abono());
    QCOMPARE(b.box_texts("Caja Cerrada"), QStringList{"Debe abrir caja antes de recibir dinero."});
    int64_t sesion = b.open_cash(10);
    const double caja0 = caja_efectivo(b);

    // A part by "Pago Móvil", typed with a decimal comma: the debt goes down, the drawer does not move.
    AbonoDialog* dlg = cxc->on_registrar_abono();
    QVERIFY(dlg);
    QVERIFY(dlg->method_combo()->currentText().contains("Efectivo"));  // a cash method comes first
    QStringList methods;
    for (int i = 0; i < dlg->method_combo()->count(); ++i) methods << dlg->method_combo()->itemText(i);
    QVERIFY(methods.contains("Pago Móvil"));
    dlg->method_combo()->setCurrentText("Pago Móvil");
    // Pago Móvil is paid in bolívares: $10.25 at 36.50 is Bs 374.13, typed with a decimal comma.
    QCOMPARE(dlg->amount_label()->text(), QString("Monto a Abonar (Bs):"));
    QCOMPARE(dlg->process_button()->text(), QString("PROCESAR (Bs)"));
    QCOMPARE(dlg->currency_note()->text(), QString("Saldo en bolívares: Bs 967.25 a 36.50 Bs/$"));
    QVERIFY(dlg->reference_entry()->isVisibleTo(dlg));
    QTest::keyClicks(dlg->amount_entry(), "374,13");
    // The method asks for its bank reference: without it nothing is taken.
    QTest::mouseClick(dlg->process_button(), Qt::LeftButton);
    settle();
    QCOMPARE(b.box_texts("Error").last(), QString("Falta la referencia del pago por Pago Móvil"));
    QCOMPARE(b.count("cuenta_por_cobrar_pago"), 0);
    QTest::keyClicks(dlg->reference_entry(), "0412");
    QTest::mouseClick(dlg->process_button(), Qt::LeftButton);
    settle();
    QCOMPARE(b.box_texts("Éxito").last(), QString("Pago registrado"));
    auto cuenta = b.rows("SELECT cuenta_saldo, estado FROM cuenta_por_cobrar WHERE venta_codigo = %s", {code});
    QCOMPARE(cuenta[0]["cuenta_saldo"].as_double(), 16.25);
    QCOMPARE(cuenta[0]["estado"].as_text(), std::string("Pendiente"));
    QCOMPARE(caja_efectivo(b), caja0);
    // The view read itself again and kept the client selected.
    QCOMPARE(cxc->selected_client_id(), std::optional<int64_t>(ana));
    QCOMPARE(cxc->total_label()->text(), QString("$ 16.25"));
    QCOMPARE(rm->index(0, ReceivablesModel::Saldo).data().toString(), QString("$ 16.25"));

    // The rest in "Efectivo Divisa": settled, and only this one reaches the drawer.
    dlg = cxc->on_registrar_abono();
    QVERIFY(dlg);
    dlg->method_combo()->setCurrentText("Efectivo Divisa");
    QCOMPARE(dlg->amount_label()->text(), QString("Monto a Abonar ($):"));
    QVERIFY(!dlg->reference_entry()->isVisibleTo(dlg));
    QTest::keyClicks(dlg->amount_entry(), "16.25");
    QTest::mouseClick(dlg->process_button(), Qt::LeftButton);
    settle();
    cuenta = b.rows("SELECT cuenta_saldo, estado FROM cuenta_por_cobrar WHERE venta_codigo = %s", {code});
    QCOMPARE(cuenta[0]["cuenta_saldo"].as_double(), 0.0);
    QCOMPARE(cuenta[0]["estado"].as_text(), std::string("Pagada"));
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
    QCOMPARE(table_texts(view->model(), 0).mid(2), (QStringList{"$ 16.25", "Abono", "Efectivo Divisa", "USD", "$ 16.25", ""}));
    QCOMPARE(table_texts(view->model(), 1).mid(2),
             (QStringList{"$ 10.25", "Abono", "Pago Móvil", "VES", "Bs 374.13", "0412"}));
    hist->close();

    // The dashboard counts today's payments.
    auto* dash = open_dashboard(b);
    QCOMPARE(dash->card_value("ABONOS HOY (USD)")->text(), QString("$ 26.50"));
}

void BackOfficeTest::payment_amounts_are_checked_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString invalid = "Monto inválido (no puede ser mayor al saldo).";
    const QString not_number = "Ingrese un número válido";
    QTest::newRow("zero") << "0" << invalid;
    QTest::newRow("negative") << "-5" << invalid;
    QTest::newRow("a cent above") << "20,01" << invalid;
    QTest::newRow("word") << "abc" << not_number;
    QTest::newRow("nan") << "nan" << not_number;
    QTest::newRow("infinity") << "inf" << not_number;
    QTest::newRow("exponent") << "1e1" << not_number;
    QTest::newRow("empty") << "" << not_number;
}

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

void BackOfficeTest::cxc_lists_filters_and_shows_history() {
    PosBench b;
    auto& db = b.db();
    int64_t ana = b.add_client("Ana Pérez", "V-111", 500.0);
    int64_t luis = b.add_client("Luis Gómez", "J-222", 500.0);
    int64_t carla = b.add_client("Carla Díaz", "V-333", 500.0);
    b.add_product("P1", "Producto", 10.0, 100);
    b.open_cash(0);
    for (int64_t c : {ana, ana, luis, carla}) terminal_credit_sale(b, c, {"P1"});
    b.close_pos();
    const std::string today = vendara::today_ymd();
    // Ana: one overdue, one due today; Luis due today; Carla in the future.
    auto ids = b.rows("SELECT cuenta_id, cliente_id FROM cuenta_por_cobrar ORDER BY cuenta_id");
    db.get_raw_data("SELECT 1");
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
    QCOMPARE(cxc->overdue_label()->text(), QString("$ 10.00"));  // today's are not overdue
    QCOMPARE(cxc->client_model()->index(0).data().toString(), QString("Ana Pérez"));  // largest debt first

    // Search by name without accents, by document, and clearing it.
    QTest::keyClicks(cxc->search_entry(), "diaz");
    QCOMPARE(cxc->client_model()->rowCount(), 1);
    QCOMPARE(cxc->client_model()->index(0).data().toString(), QString("Carla Díaz"));
    cxc->search_entry()->setText("J-2");
    QCOMPARE(cxc->client_model()->index(0).data().toString(), QString("Luis Gómez"));
    cxc->search_entry()->clear();
    QCOMPARE(cxc->client_model()->rowCount(), 3);

    // "Vencen Hoy": Ana and Luis, then every client again at the next key.
    QTest::mouseClick(cxc->due_today_button(), Qt::LeftButton);
    settle();
    QCOMPARE(cxc->client_model()->rowCount(), 2);
    QVERIFY(b.toasts().contains("Se encontraron 2 clientes con vencimientos hoy."));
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
    QCOMPARE(b.rows("SELECT cuenta_saldo FROM cuenta_por_cobrar WHERE cuenta_id = %s", {ids[1]["cuenta_id"]})
                 .front()["cuenta_saldo"]
                 .as_double(),
             6.0);
    QDialog* hist = cxc->on_historial_pagos();
    QVERIFY(hist);
    QCOMPARE(hist->windowTitle(), QString("Historial de Pagos - Ana Pérez"));
    auto* view = hist->findChild<QTableView*>();
    QCOMPARE(view->model()->rowCount(), 1);
    QCOMPARE(table_texts(view->model(), 0).mid(2, 2), (QStringList{"$ 4.00", "Abono"}));
    hist->close();

    // Without a client selected.
    auto* fresh = new AccountsReceivableModule(nullptr, db, b.shell->auth());
    QVERIFY(!fresh->on_historial_pagos());
    QCOMPARE(b.box_texts("Atención"), QStringList{"Seleccione un cliente primero."});
    delete fresh;
}

void BackOfficeTest::dashboard_shows_the_days_figures() {
    PosBench b;
    b.db().update_tasa_dolar(40.0);
    int64_t ana = b.add_client("Ana Pérez", "V-1", 500.0);
    b.add_product("P1", "Harina", 2.5, 100);
    b.add_product("P2", "Aceite", 4.0, 3);  // low stock
    b.open_cash(0);
    terminal_cash_sale(b, {"P1", "P1"});     // 5.00
    terminal_credit_sale(b, ana, {"P2"});    // 4.00, on credit
    b.close_pos();
    {
        auto conn = b.db().get_connection();
        conn.execute("UPDATE cuenta_por_cobrar SET cuenta_fecha_vencimiento = %s", {vendara::today_ymd()});
        conn.commit();
    }
    auto* dash = open_dashboard(b);
    QCOMPARE(dash->card_value("VOLUMEN VENTAS (USD)")->text(), QString("$ 9.00"));
    QCOMPARE(dash->card_value("OPERACIONES")->text(), QString("2"));
    QCOMPARE(dash->card_value("STOCK BAJO")->text(), QString("1"));
    QCOMPARE(dash->card_value("CXC POR VENCER")->text(), QString("1"));
    QCOMPARE(dash->card_value("ABONOS HOY (USD)")->text(), QString("$ 0.00"));
    QCOMPARE(dash->card_value("TASA REFERENCIAL")->text(), QString("40.00 Bs/$"));
    auto* trend = qobject_cast<QChartView*>(dash->trend_chart());
    QVERIFY(trend);
    QCOMPARE(trend->maximumSize(), QSize(500, 300));
    QCOMPARE(trend->height(), 300);
    auto* pie_view = qobject_cast<QChartView*>(dash->distribution_chart());
    QVERIFY(pie_view);
    auto* pie = qobject_cast<QPieSeries*>(pie_view->chart()->series().at(0));
    QVERIFY(pie);
    QStringList labels;
    for (auto* s : pie->slices()) labels << s->label();
    // By the dollars each tender method settled: 5.00 in cash, 4.00 on credit.
    QCOMPARE(labels, (QStringList{"Efectivo Divisa 55.6%", "Crédito 44.4%"}));
    QCOMPARE(pie->slices().at(0)->color(), QColor(Theme::ACCENT));

    // A new sale shows after the refresh, with its toast.
    terminal_cash_sale(b, {"P1"});
    b.close_pos();
    dash = open_dashboard(b);
    QTest::mouseClick(dash->refresh_button(), Qt::LeftButton);
    settle();
    QCOMPARE(dash->card_value("OPERACIONES")->text(), QString("3"));
    QVERIFY(b.toasts().contains("Dashboard actualizado correctamente"));

    // The charts follow the theme mode.
    const QString before = Theme::BG_PRIMARY;
    Theme::set_appearance_mode(Theme::is_dark() ? "Light" : "Dark");
    Theme::update_palette();
    settle();
    trend = qobject_cast<QChartView*>(dash->trend_chart());
    QVERIFY(trend);
    QCOMPARE(trend->chart()->backgroundBrush().color(), QColor(Theme::BG_PRIMARY));
    QVERIFY(Theme::BG_PRIMARY != before);
    Theme::set_appearance_mode("System");
    Theme::update_palette();
}

void BackOfficeTest::dashboard_on_an_empty_store() {
    PosBench b;
    b.db().update_tasa_dolar(36.5);
    auto* dash = open_dashboard(b);
    for (const char* money : {"VOLUMEN VENTAS (USD)", "ABONOS HOY (USD)"})
        QCOMPARE(dash->card_value(money)->text(), QString("$ 0.00"));
    for (const char* count : {"OPERACIONES", "STOCK BAJO", "CXC POR VENCER"})
        QCOMPARE(dash->card_value(count)->text(), QString("0"));
    QCOMPARE(dash->card_value("TASA REFERENCIAL")->text(), QString("36.50 Bs/$"));
    auto* trend = qobject_cast<QLabel*>(dash->trend_chart());
    auto* dist = qobject_cast<QLabel*>(dash->distribution_chart());
    QVERIFY(trend && dist);
    QCOMPARE(trend->text(), QString("Sin datos históricos"));
    QCOMPARE(dist->text(), QString("Sin datos de transacciones"));
}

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

void BackOfficeTest::greeting_follows_the_hour() {
    QFETCH(int, hour);
    QFETCH(QString, word);
    QCOMPARE(DashboardModule::greeting_for(hour), word);
    PosBench b;
    vendara::set_clock(std::make_shared<vendara::test::FixedClock>(vendara::test::local_time(2026, 3, 1, hour, 30)));
    auto* dash = open_dashboard(b);
    QCOMPARE(dash->greeting_label()->text(), "¡" + word + ", Administrador!");
    vendara::set_clock(nullptr);
}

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
        conn.execute("UPDATE venta SET venta_fecha = '2020-01-15' WHERE venta_codigo = %s", {code2});
        conn.commit();
    }
    auto* dash = open_dashboard(b);
    QTest::mouseClick(dash->report_button(), Qt::LeftButton);
    settle();
    SalesReportWindow* w = dash->report_window();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("Reporte Consolidado de Ventas - Vista Previa"));
    QCOMPARE(w->from_entry()->text(), QString::fromStdString(vendara::add_days_ymd(vendara::today_ymd(), -7)));
    QCOMPARE(w->to_entry()->text(), QString::fromStdString(vendara::today_ymd()));
    QCOMPARE(w->table()->model()->rowCount(), 1);
    QStringList row = table_texts(w->table()->model(), 0);
    QCOMPARE(row[0], QString::fromStdString(code));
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
    QTest::mouseClick(w->pdf_button(), Qt::LeftButton);
    QTest::mouseClick(w->excel_button(), Qt::LeftButton);
    QCOMPARE(b.box_texts("Sin Datos"), (QStringList{"No hay datos para exportar", "No hay datos para exportar"}));

    // Both documents for the whole history, read back.
    w->from_entry()->setText("2020-01-01");
    w->to_entry()->setText(QString::fromStdString(vendara::today_ymd()));
    QTest::mouseClick(w->pdf_button(), Qt::LeftButton);
    QTest::mouseClick(w->excel_button(), Qt::LeftButton);
    QCOMPARE(b.box_texts("Éxito").mid(b.box_texts("Éxito").size() - 2),
             (QStringList{"Reporte PDF generado en 'Reportes_Exportados'", "Reporte Excel generado en 'Reportes_Excel'"}));
    b.shell->printer().wait_idle();
    const fs::path pdf = only_file_below(b.documents() / "Reportes_Exportados", ".pdf");
    QVERIFY2(!pdf.empty(), "no PDF report");
    const std::string text = vendara::test::pdf_text(pdf);
    QVERIFY2(text.find("REPORTE CONSOLIDADO DE VENTAS") != std::string::npos, text.c_str());
    QVERIFY(text.find("BODEGA LA ESQUINA") != std::string::npos);
    QVERIFY(text.find(code) != std::string::npos);
    QVERIFY(text.find(code2) != std::string::npos);
    QVERIFY(text.find("$30.00") != std::string::npos);
    QVERIFY(text.find("Bs 1095.00") != std::string::npos);
    const fs::path xlsx = only_file_below(b.documents() / "Reportes_Excel", ".xlsx");
    QVERIFY2(!xlsx.empty(), "no spreadsheet");
    const std::string strings = unzip_member(xlsx, "xl/sharedStrings.xml");
    QVERIFY2(strings.find(code) != std::string::npos, strings.c_str());
    QVERIFY(strings.find(code2) != std::string::npos);
    QVERIFY(strings.find("MÉTODO PAGO") != std::string::npos);
    const std::string sheet = unzip_member(xlsx, "xl/worksheets/sheet1.xml");
    QVERIFY2(sheet.find("<v>365</v>") != std::string::npos, sheet.c_str());  // the Bs total as a number
    QVERIFY(sheet.find("<v>36.5</v>") != std::string::npos);                 // and the sale's rate
}

void BackOfficeTest::history_lists_every_sale_with_totals() {
    PosBench b;
    auto* h = open_history(b);
    QVERIFY(h->empty_state()->isVisibleTo(h));
    QCOMPARE(h->empty_state()->title_label()->text(), QString("No hay ventas registradas"));
    QCOMPARE(h->total_usd_label()->text(), QString("$ 0.00"));
    QCOMPARE(h->total_bs_label()->text(), QString("Bs 0.00"));
    QCOMPARE(h->count_label()->text(), QString("0"));
    QTest::mouseClick(h->export_button(), Qt::LeftButton);
    QTRY_COMPARE(b.box_texts("Sin Datos"), QStringList{"No hay ventas para exportar."});
    QCOMPARE(SalesHistoryModel::headings(),
             (QStringList{"CÓDIGO VENTA", "FECHA Y HORA", "CAJERO", "TOTAL USD", "TOTAL BS", "MÉTODO"}));

    b.db().update_tasa_dolar(36.5);
    int64_t ana = b.add_client("Ana Pérez", "V-1", 5000.0);
    b.add_product("P1", "Harina", 1234.5, 100);
    b.open_cash(0);
    const std::string cash = terminal_cash_sale(b, {"P1"});
    b.db().update_tasa_dolar(40.0);
    const std::string credit = terminal_credit_sale(b, ana, {"P1"});
    b.close_pos();
    QTest::mouseClick(h->refresh_button(), Qt::LeftButton);
    QSignalSpy spy(h, &ReportsModule::totals_ready);
    if (h->totals_pending()) QVERIFY(spy.wait(10000));
    QVERIFY(!h->empty_state()->isVisibleTo(h));
    QCOMPARE(h->model()->rowCount(), 2);
    QStringList first = table_texts(h->model(), 0);
    QCOMPARE(first[0], QString::fromStdString(credit));  // newest first
    QCOMPARE(first[2], QString::fromStdString(b.shell->auth().current_user->nombre));
    QCOMPARE(first.mid(3), (QStringList{"$ 1,234.50", "49,380.00", "Crédito"}));
    QCOMPARE(table_texts(h->model(), 1).mid(3), (QStringList{"$ 1,234.50", "45,059.25", "Efectivo Divisa"}));
    QCOMPARE(h->total_usd_label()->text(), QString("$ 2,469.00"));
    QCOMPARE(h->total_bs_label()->text(), QString("Bs 94,439.25"));
    QCOMPARE(h->count_label()->text(), QString("2"));

    // " Exportar PDF": the whole history.
    QSignalSpy handed(h, &ReportsModule::export_handed_over);
    QTest::mouseClick(h->export_button(), Qt::LeftButton);
    QVERIFY(handed.wait(10000));
    QVERIFY(h->export_button()->isEnabled());
    QCOMPARE(b.box_texts("Éxito").last(), QString("El reporte consolidado se ha generado en la carpeta 'Tickets'."));
    b.shell->printer().wait_idle();
    const fs::path pdf = only_file_below(b.documents() / "Reportes_Exportados", ".pdf");
    QVERIFY(!pdf.empty());
    const std::string text = vendara::test::pdf_text(pdf);
    QVERIFY2(text.find(cash) != std::string::npos && text.find(credit) != std::string::npos, text.c_str());
}

void BackOfficeTest::history_reprints_and_voids() {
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
    QCOMPARE(table_texts(d->items_view()->model(), 0), (QStringList{"Harina PAN", "3.0", "$ 2.00", "$ 6.00"}));

    // The reprint keeps the sale's own rate, and is the original with a copy mark: same time,
    // tenders and change, written under a name of its own; the original is left as it was.
    b.shell->printer().wait_idle();
    const fs::path original = only_file_below(b.documents() / "Ventas", ".pdf");
    QVERIFY(!original.empty());
    const std::string original_bytes = read_bytes(original);
    const std::string original_text = vendara::test::pdf_text(original);
    // Reprinted later: the copy still carries the sale's own time.
    vendara::set_clock(std::make_shared<vendara::test::FixedClock>(vendara::clock().now() + std::chrono::minutes(3)));
    QTest::mouseClick(d->reprint_button(), Qt::LeftButton);
    QCOMPARE(b.box_texts("Éxito").last(), QString("Ticket enviado a generación (carpeta Tickets_PDF)."));
    b.shell->printer().wait_idle();
    vendara::set_clock(nullptr);
    fs::path ticket;
    int pdfs = 0;
    for (auto& e : fs::recursive_directory_iterator(b.documents() / "Ventas"))
        if (e.path().extension() == ".pdf" && ++pdfs && e.path() != original) ticket = e.path();
    QCOMPARE(pdfs, 2);
    QVERIFY2(ticket.filename().string().rfind("Ticket_" + code + "_copia_", 0) == 0, ticket.string().c_str());
    QCOMPARE(read_bytes(original), original_bytes);
    const std::string text = vendara::test::pdf_text(ticket);
    QVERIFY2(text.find("219.00") != std::string::npos, text.c_str());
    QVERIFY2(text.find("300.00") == std::string::npos, text.c_str());
    QVERIFY2(text.find("FORMA DE PAGO") != std::string::npos, text.c_str());
    QCOMPARE(QString::fromStdString(without_copy_line(text)), QString::fromStdString(original_text));

    // A seller is refused, and nothing is voided.
    b.db().add_user("vende", "clave123", "Vera", "", "vende@x.com", "vendedor");
    b.login_as("vende", "clave123");
    b.boxes().yes_no_answers.push_back(true);
    QTest::mouseClick(d->void_button(), Qt::LeftButton);
    QCOMPARE(b.box_texts("Acceso Denegado"), QStringList{"Solo administradores pueden acceder."});
    QCOMPARE(b.count("venta"), 1);
    QVERIFY(d->isVisible());
    // Even past the view, the core refuses the seller logged in on the facade.
    const int64_t vid = d->sale().venta_id;
    QCOMPARE(QString::fromStdString(b.db().anular_venta(vid, "Error de cobro").message),
             QString("Solo administradores pueden acceder."));
    QVERIFY(!d->reason_dialog());

    // The administrator is asked the reason first; cancelling it voids nothing.
    b.login_as("admin", "admin");
    b.boxes().yes_no_answers.clear();
    auto state = [&] {
        return QString::fromStdString(
            b.rows("SELECT venta_estado FROM venta WHERE venta_id = " + std::to_string(vid)).front()[0].as_text());
    };
    QTest::mouseClick(d->void_button(), Qt::LeftButton);
    settle();
    QPointer<VoidReasonDialog> reason = d->reason_dialog();
    QVERIFY(reason && reason->isVisible());
    QCOMPARE(reason->reason_box()->count(), 4);
    QCOMPARE(reason->reason_box()->itemText(0), QString("Error de cobro"));
    QCOMPARE(reason->reason_box()->itemText(1), QString("Devolución del cliente"));
    QCOMPARE(reason->reason_box()->itemText(2), QString("Producto dañado"));
    QCOMPARE(reason->reason_box()->itemText(3), QString("Otro"));
    QTest::mouseClick(reason->cancel_button(), Qt::LeftButton);
    settle();
    QVERIFY(!reason || !reason->isVisible());
    QCOMPARE(state(), QString("completada"));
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
    QCOMPARE(b.stock(pid), 7.0);

    // A reason from the list with a detail: the sale is voided and stays, marked.
    QTest::mouseClick(d->void_button(), Qt::LeftButton);
    settle();
    reason = d->reason_dialog();
    QVERIFY(reason && reason->isVisible());
    reason->reason_box()->setCurrentIndex(0);
    QTest::keyClicks(reason->detail_field(), "cobro doble");
    b.boxes().yes_no_answers.push_back(true);
    QSignalSpy spy(h, &ReportsModule::totals_ready);
    QTest::mouseClick(reason->confirm_button(), Qt::LeftButton);
    if (h->totals_pending()) QVERIFY(spy.wait(10000));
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
void BackOfficeTest::split_tender_sale_shows_every_method() {
    PosBench b;
    b.db().update_tasa_dolar(40.0);
    const int64_t pid = b.add_product("P1", "Queso llanero", 9.18, 100, "Kg");
    const int64_t sid = b.open_cash(10);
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
    QCOMPARE(table_texts(h->model(), 0).mid(3), (QStringList{"$ 6.89", "275.60", joined}));
    SaleDetailDialog* d = h->open_detail(0);
    QVERIFY(d);
    QStringList labels;
    for (auto* l : d->findChildren<QLabel*>()) labels << l->text();
    QVERIFY2(labels.contains("Método Pago: " + joined), qPrintable(labels.join(" | ")));
    QVERIFY2(labels.contains("Efectivo Divisa: $ 5.00"), qPrintable(labels.join(" | ")));
    QVERIFY2(labels.contains("Pago Móvil: Bs 75.60  Ref. 4455"), qPrintable(labels.join(" | ")));
    QVERIFY(labels.contains("TOTAL USD: $ 6.89"));
    QCOMPARE(table_texts(d->items_view()->model(), 0), (QStringList{"Queso llanero", "0.75", "$ 9.18", "$ 6.89"}));
    d->close();

    auto* dash = open_dashboard(b);
    auto* pie_view = qobject_cast<QChartView*>(dash->distribution_chart());
    QVERIFY(pie_view);
    auto* pie = qobject_cast<QPieSeries*>(pie_view->chart()->series().at(0));
    QVERIFY(pie);
    QStringList wedges;
    for (auto* w : pie->slices()) wedges << w->label();
    QCOMPARE(wedges, (QStringList{"Efectivo Divisa 72.6%", "Pago Móvil 27.4%"}));  // 5.00 and 1.89 of 6.89

    QTest::mouseClick(dash->report_button(), Qt::LeftButton);
    settle();
    SalesReportWindow* w = dash->report_window();
    QVERIFY(w);
    QCOMPARE(table_texts(w->table()->model(), 0).at(5), joined);
    QTest::mouseClick(w->pdf_button(), Qt::LeftButton);
    QTest::mouseClick(w->excel_button(), Qt::LeftButton);
    b.shell->printer().wait_idle();
    const fs::path pdf = only_file_below(b.documents() / "Reportes_Exportados", ".pdf");
    QVERIFY2(!pdf.empty(), "no PDF report");
    const std::string text = vendara::test::pdf_text(pdf);
    QVERIFY2(text.find(joined.toStdString()) != std::string::npos, text.c_str());
    const fs::path xlsx = only_file_below(b.documents() / "Reportes_Excel", ".xlsx");
    QVERIFY2(!xlsx.empty(), "no spreadsheet");
    const std::string strings = unzip_member(xlsx, "xl/sharedStrings.xml");
    QVERIFY2(strings.find(joined.toStdString()) != std::string::npos, strings.c_str());
    (void)code;
}

void BackOfficeTest::history_pages_a_long_list() {
    PosBench b;
    const int n = 1234;
    {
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
    QCOMPARE(h->model()->rowCount(), n);
    QCOMPARE(h->count_label()->text(), QString::number(n));
    QCOMPARE(h->total_usd_label()->text(), QString("$ 761,995.00"));  // n(n+1)/2
    QCOMPARE(h->total_bs_label()->text(), QString("Bs 1,523,990.00"));
    // Only the pages the view painted were read.
    const int painted = h->model()->pages_read();
    QVERIFY2(painted <= 2, qPrintable(QString::number(painted)));
    // Straight to the end: the oldest sale, one page more.
    h->table()->scrollToBottom();
    h->table()->viewport()->repaint();
    QCOMPARE(h->model()->index(n - 1, 0).data().toString(), QString("H-10001"));
    QCOMPARE(h->model()->index(n - 101, 0).data().toString(), QString("H-10101"));
    QCOMPARE(h->model()->index(0, 0).data().toString(), QString("H-11234"));
    QCOMPARE(h->model()->index(617, 3).data().toString(), QString("$ 617.00"));
    // Every row once through: the rows held stay bounded.
    for (int r = 0; r < n; ++r) (void)h->model()->index(r, 0).data();
    QVERIFY(h->model()->pages_read() <= 2 * (n / SalesHistoryModel::PAGE_SIZE + 1));
}

int main(int argc, char** argv) {
    vendara::test::prepare_ui_test_environment();
    QApplication app(argc, argv);
    vendara::test::prepare_ui_application();
    if (argc >= 3 && QString(argv[1]) == "--measure") return vendara::test::measure_back_office(argv[2]);
    if (argc >= 3 && QString(argv[1]) == "--screenshots")
        return vendara::test::back_office_screenshots(
            argv[2], argc >= 4 ? QString(argv[3]) : QString(),
            argc >= 5 ? QSize(QString(argv[4]).section('x', 0, 0).toInt(), QString(argv[4]).section('x', 1, 1).toInt())
                      : QSize(1366, 768));
    BackOfficeTest tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "back_office_test.moc"
