// The checkout of the terminal: its refusals, cash and credit sales recorded end to end, the ticket
// file, and the rate stored with the sale.
#include <QDate>
#include <QtTest>

#include "modules/clients/client_manager.h"
#include "modules/clients/credit_sale_modal.h"
#include "modules/pos/due_date_dialog.h"
#include "modules/pos/payment_window.h"
#include "pos_fixture.h"
#include "shell/rate_dialog.h"
#include "support/temp_dir.h"
#include "util/clock.h"
#include "widgets/segmented_button.h"

using namespace vendara::ui;
using vendara::test::PosBench;
using vendara::test::settle;
namespace fs = std::filesystem;

namespace {

// Clicks the segment as an operator would. On a tab without a client, "Crédito" opens the client
// picker during this call, so a test that wants a client chosen sets the picker's choice first.
void choose_pay_type(POSModule* pos, const QString& value) {
    QTest::mouseClick(pos->pay_type_selector()->segment(value), Qt::LeftButton);
    settle();
}

// For products sold by weight: scanning one opens the weighing window instead of adding a unit,
// and Return in its quantity field puts the typed quantity in the cart.
void weigh_in(POSModule* pos, const QString& code, const QString& qty) {
    PosBench::scan(pos, code);
    auto* dlg = pos->weighing_window();
    // Ends the process, as a QVERIFY would leave only this helper and the next line would use a
    // null pointer.
    if (!dlg) qFatal("no weighing window for %s", qPrintable(code));
    QTest::keyClicks(dlg->quantity_field(), qty);
    QTest::keyClick(dlg->quantity_field(), Qt::Key_Return);
    settle();
}

// Takes all that follows the first ": ", so "Venta Contado registrada: V-7" gives "V-7". The code
// is the key to the sale's rows and to its ticket file.
QString sale_code_from_box(const QString& text) { return text.section(": ", 1); }

}  // namespace

// Each slot starts from its own PosBench, with an empty store and a register that is closed until
// the test opens it. Tests reach the checkout either by clicking the button or by calling
// finalizar_venta(), which also works while the button is disabled.
class PosCheckoutTest : public QObject {
    Q_OBJECT
private slots:
    void refusals_record_nothing();
    void cash_sale_end_to_end();
    void credit_sale_end_to_end();
    void credit_checks_the_client_and_the_limit();
    void declined_confirmation_changes_nothing();
    void stock_taken_meanwhile_refuses_the_sale();
    void sale_stores_the_terminals_rate();
    void due_date_window_accepts_only_real_dates();
    void payment_methods_reload();
    void credit_sale_modal_hands_back_the_client();
    void failed_ticket_is_told_once_and_keeps_the_sale();
    void a_bolivar_tender_waits_for_the_days_rate();
};

void PosCheckoutTest::refusals_record_nothing() {
    PosBench b;
    b.add_product("A", "Leche", 2.0, 10);
    auto* pos = b.open_pos();
    // No open cash session: warning shown, checkout disabled, F5 refused.
    QVERIFY(pos->closed_register_warning());
    QCOMPARE(pos->closed_register_warning()->text(), QString::fromUtf8("⚠ CAJA CERRADA. Abra caja antes de vender."));
    QVERIFY(!pos->checkout_button()->isEnabled());
    PosBench::scan(pos, "A");
    // Called directly because the disabled button would not take a click; the checkout has to
    // refuse by itself too.
    pos->finalizar_venta();
    QCOMPARE(b.boxes().last()->title, QString("Error"));
    QCOMPARE(b.boxes().last()->text, QString("Debe abrir caja antes de realizar ventas."));
    QCOMPARE(b.count("venta"), 0);
    // The refusal leaves the scanned product in the cart, so the operator loses nothing.
    QCOMPARE(int(pos->current_tab()->carrito.size()), 1);
    b.close_pos();

    // A session opened meanwhile counts the next time the window opens; an empty cart is refused.
    b.open_cash();
    // The warning and the button's state are looked at on a window opened after the session, not
    // on the one that was open before it.
    pos = b.open_pos();
    QVERIFY(!pos->closed_register_warning());
    QVERIFY(pos->checkout_button()->isEnabled());
    // Emptied explicitly, so the check does not depend on whether the earlier cart came back with
    // the new window. The button stays enabled on an empty cart, and the refusal comes from the
    // click.
    pos->vaciar_carrito();
    QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
    QCOMPARE(b.boxes().last()->kind, QString("warning"));
    QCOMPARE(b.boxes().last()->title, QString("Carrito Vacío"));
    QCOMPARE(b.boxes().last()->text, QString("No hay productos para vender."));
    QCOMPARE(b.count("venta"), 0);
}

void PosCheckoutTest::cash_sale_end_to_end() {
    PosBench b;
    // The bolívar figures follow from this rate: 8.97 x 36.5 = 327.405, which rounds to 327.41.
    b.db().update_tasa_dolar(36.5);
    int64_t leche = b.add_product("7590001", "Leche Completa 1L", 1.99, 10);
    int64_t queso = b.add_product("7590002", "Queso Llanero", 2.00, 3, "Kilogramo");
    int64_t sesion = b.open_cash(20.0);
    // Read after the session is opened with 20, so a later difference could only come from the
    // sale.
    double caja_before = b.db().get_efectivo_caja();
    auto* pos = b.open_pos();
    PosBench::scan(pos, "7590001");
    PosBench::scan(pos, "7590001");
    PosBench::scan(pos, "7590001");
    // Three units at 1.99 make 5.97 and 1.5 kilos at 2.00 make 3.00, together 8.97.
    weigh_in(pos, "7590002", "1.5");
    QCOMPARE(pos->total_label()->text(), QString("TOTAL: $ 8.97"));
    // The cart in progress is parked as one record, however many products it holds.
    QCOMPARE(b.count("carrito_temporal"), 1);
    pos->method_selector()->setCurrentText("Pago Móvil");
    // Qt emits activated() only for a choice made by the user, not for setCurrentText(), so the
    // signal is sent by hand to let the terminal react as it would to a click.
    emit pos->method_selector()->activated(pos->method_selector()->currentIndex());
    // F5 opens the payment window: the total in both currencies, Pago Móvil chosen, the amount
    // prefilled with what settles the sale in bolívares, and its reference asked for.
    QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
    settle();
    PaymentWindow* w = pos->payment_window();
    QVERIFY(w);
    QVERIFY(b.box_texts("Confirmar Finalización").isEmpty());
    QCOMPARE(w->total_label()->text(), QString("TOTAL: $ 8.97   ·   Bs 327.41"));
    QCOMPARE(w->method_selector()->currentText(), QString("Pago Móvil"));
    QCOMPARE(w->currency_label()->text(), QString("Bs"));
    QCOMPARE(w->amount_field()->text(), QString("327.41"));
    QVERIFY(w->reference_field()->isVisibleTo(w));
    // Return with no reference typed: the window says what is missing, stays open and records
    // nothing.
    QTest::keyClick(w->amount_field(), Qt::Key_Return);
    QCOMPARE(w->message_label()->text(), QString("Ingrese la referencia del pago por Pago Móvil (solo dígitos)."));
    QCOMPARE(b.count("venta"), 0);
    // The field drops all but digits: the "a", the dash and the space go, and the leading zeros
    // stay.
    QTest::keyClicks(w->reference_field(), "00a12-34 56");
    QCOMPARE(w->reference_field()->text(), QString("00123456"));
    QTest::keyClick(w->reference_field(), Qt::Key_Return);
    settle();
    QVERIFY(!pos->payment_window());
    QStringList done = b.box_texts("Éxito");
    QCOMPARE(done.size(), 1);
    QVERIFY2(done[0].startsWith("Venta Contado registrada: V-"), qPrintable(done[0]));
    const std::string code = sale_code_from_box(done[0]).toStdString();

    // The join brings the client's name along. No client was chosen in this sale, so it is
    // recorded under "Publico".
    auto venta = b.rows("SELECT v.*, c.cliente_nombre FROM venta v LEFT JOIN cliente c ON c.cliente_id = v.cliente_id "
                        "WHERE venta_codigo = %s",
                        {code});
    QCOMPARE(int(venta.size()), 1);
    QCOMPARE(venta[0]["venta_total"].as_double(), 8.97);
    QCOMPARE(venta[0]["venta_tipo"].as_text(), std::string("Contado"));
    QCOMPARE(venta[0]["tasa_cambio"].as_double(), 36.5);
    QCOMPARE(venta[0]["sesion_id"].as_int(), sesion);
    QCOMPARE(venta[0]["usuario_id"].as_int(), b.uid());
    QCOMPARE(venta[0]["cliente_nombre"].as_text(), std::string("Publico"));
    QVERIFY(venta[0]["fecha_vencimiento"].is_null());
    // Ordered by detalle_id, so the lines come back in the order they were written: milk first,
    // then cheese.
    auto lines = b.rows(
        "SELECT producto_id, venta_detalle_cantidad, venta_detalle_precio_venta, venta_detalle_total FROM "
        "venta_detalle WHERE venta_codigo = %s ORDER BY detalle_id",
        {code});
    QCOMPARE(int(lines.size()), 2);
    QCOMPARE(lines[0]["producto_id"].as_int(), leche);
    QCOMPARE(lines[0]["venta_detalle_cantidad"].as_double(), 3.0);
    QCOMPARE(lines[0]["venta_detalle_total"].as_double(), 5.97);
    QCOMPARE(lines[1]["producto_id"].as_int(), queso);
    QCOMPARE(lines[1]["venta_detalle_cantidad"].as_double(), 1.5);
    // The stock falls by what was sold, fractions included: 10 - 3 = 7 and 3 - 1.5 = 1.5.
    QCOMPARE(b.stock(leche), 7.0);
    QCOMPARE(b.stock(queso), 1.5);
    // A bank transfer is not banknotes: the drawer and the session's expected cash stay put,
    // and the tender is kept with its method and reference.
    QCOMPARE(b.db().get_efectivo_caja(),
             caja_before);
    QCOMPARE(b.rows("SELECT monto_sistema FROM sesion_caja WHERE sesion_id = %s", {sesion})
                 .front()["monto_sistema"]
                 .as_double(),
             20.0);
    // One tender makes one row. It holds the amount in the currency paid, 327.41 in VES, next to
    // its value in both currencies, and pago_efectivo 0 is in line with the drawer that did not
    // move.
    auto pagos = b.rows("SELECT * FROM venta_pago WHERE venta_codigo = %s", {code});
    QCOMPARE(int(pagos.size()), 1);
    QCOMPARE(pagos[0]["metodo_pago_nombre"].as_text(), std::string("Pago Móvil"));
    // Compared as text: stored as a number, the reference would lose its leading zeros.
    QCOMPARE(pagos[0]["pago_referencia"].as_text(), std::string("00123456"));
    QCOMPARE(pagos[0]["pago_moneda"].as_text(), std::string("VES"));
    QCOMPARE(pagos[0]["pago_monto"].as_double(), 327.41);
    QCOMPARE(pagos[0]["pago_monto_usd"].as_double(), 8.97);
    QCOMPARE(pagos[0]["pago_monto_bs"].as_double(), 327.41);
    QCOMPARE(pagos[0]["pago_efectivo"].as_int(), int64_t(0));
    QCOMPARE(b.count("cuenta_por_cobrar"), 0);

    // The tab is gone with its parked record; a fresh tab 1 and the new stock in the grid.
    QCOMPARE(b.count("carrito_temporal"), 0);
    QCOMPARE(int(pos->ventas_activas().size()), 1);
    // The closed tab's number is free again, so the fresh tab is number 1 and not 2.
    QCOMPARE(pos->current_tab()->id, int64_t(1));
    QVERIFY(pos->current_tab()->carrito.empty());
    QCOMPARE(pos->product_model()->index(0).data().toString(), QString("Leche Completa 1L"));
    QCOMPARE(pos->product_model()->index(0).data(ProductGridModel::StockTextRole).toString(), QString("Stock: 7.0"));

    // The ticket lands in today's folder and its outcome reaches the operator.
    b.shell->printer().wait_idle();
    const fs::path ticket = b.documents() / "Ventas" / vendara::now_local("%Y") / vendara::now_local("%m") /
                            vendara::now_local("%d") / "Tickets" / ("Ticket_" + code + ".pdf");
    QVERIFY2(fs::exists(ticket), ticket.string().c_str());
    const std::string text = vendara::test::pdf_text(ticket);
    QVERIFY2(text.find("TICKET: " + code) != std::string::npos, text.c_str());
    QVERIFY(text.find("CAJERO: " + b.shell->auth().current_user->nombre) != std::string::npos);
    // A cash sale has no due date, so its ticket must not print one.
    QVERIFY(text.find("VENCE") == std::string::npos);
    QVERIFY(text.find("8.97") != std::string::npos);
    QVERIFY2(text.find("Ref. 00123456") != std::string::npos, text.c_str());
    // Retried while events are processed, because the toast can appear a little after the print
    // queue is empty.
    QTRY_VERIFY(b.toasts().contains(QString::fromStdString("Ticket generado: Ticket_" + code + ".pdf")));
}

void PosCheckoutTest::credit_sale_end_to_end() {
    PosBench b;
    // The limit of 100 is well above the sale of 2 x 12.50 = 25, so the credit check does not get
    // in the way here.
    int64_t ana = b.add_client("Ana Pérez", "V-12345678", 100.0);
    int64_t cafe = b.add_product("CF", "Café Molido", 12.5, 8);
    b.open_cash(0);
    double caja_before = b.db().get_efectivo_caja();
    auto* pos = b.open_pos();
    PosBench::scan(pos, "CF");
    PosBench::scan(pos, "CF");
    // Set before the pay type is chosen, because the picker opens during that click and returns
    // this client.
    b.picker.choice = b.client_row(ana);
    choose_pay_type(pos, "Crédito");
    QCOMPARE(b.picker.opened, 1);  // a credit tab without a client asks for one
    // On credit the due date row takes the place of the payment method row, since nothing is paid
    // now.
    QVERIFY(pos->due_row()->isVisibleTo(pos));
    QVERIFY(!pos->method_row()->isVisibleTo(pos));
    // The button shows the id and the name, while the tab shows the name alone.
    QCOMPARE(pos->client_button()->text(), QString("%1 - Ana Pérez").arg(ana));
    QCOMPARE(pos->tab_buttons().at(0)->text(), QString("Ana Pérez"));
    // The due date the client's own credit days give.
    const int64_t dias = b.rows("SELECT cliente_dias_credito FROM cliente WHERE cliente_id = %s", {ana})
                             .front()["cliente_dias_credito"]
                             .as_int();
    QVERIFY(dias != 15);
    // Worked out from the client's row in the database, so the test follows whatever credit days a
    // new client gets.
    const QString due = QString::fromStdString(vendara::add_days_ymd(vendara::today_ymd(), static_cast<int>(dias)));
    QCOMPARE(pos->due_date_field()->text(), due);
    // A date other than the proposed one, to show that the sale takes the field's text and does
    // not work the date out again.
    const std::string typed = vendara::add_days_ymd(vendara::today_ymd(), 200);
    pos->due_date_field()->setText(QString::fromStdString(typed));  // typed by hand: recorded as typed

    // Queued before the checkout, which asks its question before finalizar_venta() returns; a
    // question with no queued answer counts as "no".
    b.boxes().yes_no_answers.push_back(true);
    pos->finalizar_venta();
    settle();
    const QString question = b.box_texts("Confirmar Finalización").at(0);
    QVERIFY(question.contains("TIPO: VENTA A CRÉDITO\n"));
    // The question names the client, the amount and the due date.
    const QString typed_shown = QDate::fromString(QString::fromStdString(typed), "yyyy-MM-dd").toString("dd/MM/yyyy");
    QVERIFY2(question.endsWith("\n¿Registrar la venta a crédito de Ana Pérez por $ 25.00, con vencimiento el " +
                               typed_shown + "?"),
             qPrintable(question));
    QVERIFY(!question.contains("¿Proceder con el registro del pago?"));
    QStringList done = b.box_texts("Éxito");
    QCOMPARE(done.size(), 1);
    QVERIFY2(done[0].startsWith("Venta Crédito registrada: V-"), qPrintable(done[0]));
    const std::string code = sale_code_from_box(done[0]).toStdString();

    auto venta = b.rows("SELECT * FROM venta WHERE venta_codigo = %s", {code});
    QCOMPARE(venta[0]["venta_tipo"].as_text(), std::string("Crédito"));
    QCOMPARE(venta[0]["cliente_id"].as_int(), ana);
    QCOMPARE(venta[0]["venta_total"].as_double(), 25.0);
    QCOMPARE(venta[0]["fecha_vencimiento"].as_text(), typed);
    QCOMPARE(venta[0]["venta_pagado"].as_double(), 0.0);  // paid later, on account
    // The debt is a row of its own that points to the sale. Nothing has been paid yet, so the
    // balance equals the total of 25, and the due date is the same as the sale's.
    auto cxc = b.rows("SELECT * FROM cuenta_por_cobrar WHERE venta_codigo = %s", {code});
    QCOMPARE(int(cxc.size()), 1);
    QCOMPARE(cxc[0]["cliente_id"].as_int(), ana);
    QCOMPARE(cxc[0]["cuenta_monto_total"].as_double(), 25.0);
    QCOMPARE(cxc[0]["cuenta_saldo"].as_double(), 25.0);
    QCOMPARE(cxc[0]["cuenta_fecha_vencimiento"].as_text(), typed);
    // The goods leave at once although the money comes later: 8 - 2 = 6.
    QCOMPARE(b.stock(cafe), 6.0);
    // No cash moved.
    QCOMPARE(b.db().get_efectivo_caja(),
             caja_before);
    // No WHERE is needed, as this store has had only one session.
    QCOMPARE(b.rows("SELECT monto_sistema FROM sesion_caja").front()["monto_sistema"].as_double(), 0.0);

    b.shell->printer().wait_idle();
    const fs::path ticket = b.documents() / "Ventas" / vendara::now_local("%Y") / vendara::now_local("%m") /
                            vendara::now_local("%d") / "Tickets" / ("Ticket_" + code + ".pdf");
    QVERIFY(fs::exists(ticket));
    const std::string text = vendara::test::pdf_text(ticket);
    // The ticket prints the due date in its stored form, not in the day/month/year form of the
    // question.
    QVERIFY(text.find("VENCE: " + typed) != std::string::npos);
    // The credit sale's ticket names the client and says it is on credit.
    QVERIFY2(text.find("CLIENTE: Ana Pérez") != std::string::npos, text.c_str());
    QVERIFY(text.find("VENTA A CRÉDITO") != std::string::npos);
    // A sale on credit leaves no tender row behind.
    QCOMPARE(b.count("venta_pago"), 0);

    // A cash sale with a chosen client records that client.
    pos->set_client_from_modal(b.client_row(ana));
    choose_pay_type(pos, "Contado");
    PosBench::scan(pos, "CF");
    // On a cash sale this opens the payment window and returns; pay_exact() then settles the sale
    // in it.
    pos->finalizar_venta();
    QVERIFY(PosBench::pay_exact(pos));
    QCOMPARE(b.box_texts("Éxito").size(), 2);
    // The boxes are kept in order, so index 1 is the message of this second sale.
    const std::string code2 = sale_code_from_box(b.box_texts("Éxito").at(1)).toStdString();
    QCOMPARE(b.rows("SELECT cliente_id FROM venta WHERE venta_codigo = %s", {code2}).front()["cliente_id"].as_int(),
             ana);
}

void PosCheckoutTest::credit_checks_the_client_and_the_limit() {
    PosBench b;
    int64_t luis = b.add_client("Luis Mora", "V-5555", 30.0);
    int64_t bloqueado = b.add_client("Pedro Bloqueado", "V-6666", 500.0);
    // The blocked client keeps a limit of 500, far above the 15 of his case, so only his state can
    // be the cause of the refusal.
    QVERIFY(b.db().update_client(bloqueado, "Pedro Bloqueado", "V-6666", "", 500.0, 30, "Bloqueado").ok);
    b.add_product("P", "Perfume", 15.0, 10);
    b.open_cash();
    auto* pos = b.open_pos();
    PosBench::scan(pos, "P");

    // The picker closed without a choice: "Venta General" stays and the checkout refuses.
    choose_pay_type(pos, "Crédito");
    QCOMPARE(b.picker.opened, 1);
    QCOMPARE(pos->client_text(), QString("Venta General"));
    pos->finalizar_venta();
    QCOMPARE(b.boxes().last()->title, QString("Error"));
    QCOMPARE(b.boxes().last()->text, QString("Debe seleccionar un cliente para ventas a crédito"));

    // One attempt to buy on credit: who buys, how many units are in the cart, and the title of the
    // last box that must come up.
    struct Case {
        int64_t client;
        int units;  // of 15.00
        QString title;
    };
    // The three cases use one cart, and units are only ever added to it, so the unit counts must
    // not go down from one case to the next.
    const Case cases[] = {
        {bloqueado, 1, "Crédito Denegado"},   // a blocked client never buys on credit
        {luis, 2, "Confirmar Finalización"},  // 30 equal to the limit passes the check
        {luis, 3, "Crédito Denegado"},        // 45 above the limit of 30
    };
    // With a limit of 30, two units come to 30 and reach the question, while three come to 45 and
    // are denied before it.
    for (const auto& c : cases) {
        while (pos->current_tab()->carrito.at(0).quantity() < c.units) PosBench::scan(pos, "P");
        // Cleared so that last() can only be a box of this case.
        b.boxes().clear();
        pos->set_client_from_modal(b.client_row(c.client));
        pos->finalizar_venta();  // a question is answered "no"
        QCOMPARE(b.boxes().last()->title, c.title);
        QVERIFY(!b.boxes().last()->text.isEmpty());
    }
    // This holds for the middle case too: its question was reached but answered "no".
    QCOMPARE(b.count("venta"), 0);
    QCOMPARE(b.count("cuenta_por_cobrar"), 0);
    b.close_pos();

    // A restored credit tab whose client text names no id.
    QVERIFY(b.db().save_temp_cart(
        b.uid(), "4",
        "{\"id\": 4, \"carrito\": [{\"id\": 1, \"nombre\": \"Perfume\", \"precio\": 15.0, \"cantidad\": 1, "
        "\"max_stock\": 10.0, \"unidad\": \"Unidad\"}], \"tipo_pago\": \"Cr\\u00e9dito\", \"metodo_pago\": "
        "\"Efectivo\", \"cliente\": \"Cliente sin n\\u00famero\", \"mesa_id\": null, \"orden_id\": null}"));
    // Opening the window restores the parked carts, among them the one just written by hand with
    // id 4.
    pos = b.open_pos();
    QCOMPARE(int(pos->ventas_activas().size()), 2);  // tab 1 kept its client, so it was parked too
    // The argument is the tab's position, not its id: position 1 holds the restored tab 4.
    pos->cambiar_venta(1);
    QCOMPARE(pos->current_tab()->id, int64_t(4));
    QCOMPARE(pos->client_text(), QString("Cliente sin número"));
    // Client texts elsewhere in these tests read "id - name". This one does not start with a
    // number, so no client can be found from it, and the checkout stops before any question.
    pos->finalizar_venta();
    QCOMPARE(b.boxes().last()->title, QString("Error"));
    QCOMPARE(b.boxes().last()->text, QString("Selección de cliente inválida"));
}

void PosCheckoutTest::declined_confirmation_changes_nothing() {
    PosBench b;
    int64_t pid = b.add_product("A", "Leche", 2.0, 10);
    b.open_cash();
    auto* pos = b.open_pos();
    PosBench::scan(pos, "A");
    // Read before the checkout, to compare with the record after the payment window has been
    // closed.
    auto parked = b.rows("SELECT carrito_data FROM carrito_temporal");
    QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
    settle();
    QVERIFY(pos->payment_window());
    QTest::keyClick(pos->payment_window(), Qt::Key_Escape);  // the operator closes the payment window
    settle();
    QVERIFY(!pos->payment_window());
    QCOMPARE(b.count("venta"), 0);
    QCOMPARE(b.stock(pid), 10.0);
    QCOMPARE(int(pos->current_tab()->carrito.size()), 1);
    // Compared as whole text, so a change to any part of the parked cart would show up, not just a
    // missing product.
    QCOMPARE(b.rows("SELECT carrito_data FROM carrito_temporal").front()["carrito_data"].as_text(),
             parked.front()["carrito_data"].as_text());
}

void PosCheckoutTest::stock_taken_meanwhile_refuses_the_sale() {
    PosBench b;
    // Exactly two in stock, so both scans are accepted and the cart is valid until the stock
    // changes behind it.
    int64_t pid = b.add_product("A", "Aceite", 4.0, 2);
    b.open_cash();
    auto* pos = b.open_pos();
    PosBench::scan(pos, "A");
    PosBench::scan(pos, "A");
    QVERIFY(b.db().update_product_stock_only(pid, 1).ok);  // another terminal sold one meanwhile
    pos->finalizar_venta();
    // The terminal still lets the operator pay; the shortage is found when the sale is written,
    // which is why the message comes after the payment.
    QVERIFY(PosBench::pay_exact(pos));
    QCOMPARE(b.boxes().last()->title, QString("Error"));
    QCOMPARE(b.boxes().last()->text, QString("No se pudo completar la venta: Stock insuficiente para Aceite: Disponible 1.0"));
    QCOMPARE(b.count("venta"), 0);
    // The refused sale takes nothing: the stock stays at the 1 set above, and the cart line and
    // its parked record remain so the operator can lower the quantity.
    QCOMPARE(b.stock(pid), 1.0);
    QCOMPARE(int(pos->current_tab()->carrito.size()), 1);
    QCOMPARE(b.count("carrito_temporal"), 1);
}

void PosCheckoutTest::sale_stores_the_terminals_rate() {
    PosBench b;
    b.db().update_tasa_dolar(36.5);
    // Set before the terminal opens. It makes the sale use the USDT rate in place of the 36.5
    // stored above.
    QVERIFY(b.db().update_config("preferencia_tasa", "USDT").ok);
    b.add_product("A", "Leche", 2.0, 10);
    b.open_cash();
    auto* pos = b.open_pos();
    // The USDT rate announced to the terminal and the rate that the sale must then keep.
    struct Case {
        double usdt;
        double stored;
    };
    // With USDT at 40 the sale stores 40; with USDT at 0 there is no usable rate, and the sale
    // falls back to 36.5 instead of storing 0.
    for (const Case c : {Case{40.0, 40.0}, Case{0.0, 36.5}}) {
        b.shell->notify_tasa_change(36.5, c.usdt, 0.0);
        PosBench::scan(pos, "A");
        pos->finalizar_venta();
        QVERIFY(PosBench::pay_exact(pos));
        // The newest sale only, because the second round adds its row after the first one's.
        auto rows = b.rows("SELECT tasa_cambio FROM venta ORDER BY venta_id DESC LIMIT 1");
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0]["tasa_cambio"].as_double(), c.stored);
    }
}

void PosCheckoutTest::due_date_window_accepts_only_real_dates() {
    PosBench b;
    auto* pos = b.open_pos();
    QTest::mouseClick(pos->date_button(), Qt::LeftButton);
    settle();
    DueDateDialog* dlg = pos->date_window();
    QVERIFY(dlg);
    QCOMPARE(dlg->windowTitle(), QString("Seleccionar Fecha"));
    // The window starts from the date already in the terminal's field.
    QCOMPARE(dlg->date_field()->text(), pos->due_date_field()->text());
    // The first has the right shape but names a day that February lacks. The others have the wrong
    // order, a month and day without their zeros, no text at all, and a word.
    for (const QString bad : {"2031-02-30", "31/12/2031", "2031-1-5", "", "mañana"}) {
        b.boxes().clear();
        dlg->date_field()->setText(bad);
        QTest::keyClick(dlg->date_field(), Qt::Key_Return);
        settle();
        // The window stays open after a refusal, so the date can be corrected in place.
        QVERIFY(pos->date_window());
        QCOMPARE(b.boxes().last()->text, QString("Formato inválido. Use YYYY-MM-DD"));
    }
    // Spaces around a valid date are trimmed, as the field's text shows afterwards. This one is
    // accepted with the button, the bad ones were tried with Return.
    dlg->date_field()->setText(" 2032-01-15 ");
    QTest::mouseClick(dlg->accept_button(), Qt::LeftButton);
    settle();
    QVERIFY(!pos->date_window());
    QCOMPARE(pos->due_date_field()->text(), QString("2032-01-15"));
}

void PosCheckoutTest::payment_methods_reload() {
    PosBench b;
    auto* pos = b.open_pos();
    QStringList seeded;
    // The list is read in order, because the position matters: the first method is the one chosen
    // when the current one disappears.
    for (int i = 0; i < pos->method_selector()->count(); ++i) seeded << pos->method_selector()->itemText(i);
    QCOMPARE(seeded, (QStringList{"Efectivo Divisa", "Efectivo Bolívares", "Pago Móvil"}));
    // Chosen on purpose, as this is the method that is about to be made inactive.
    pos->method_selector()->setCurrentText("Pago Móvil");
    QVERIFY(b.db().add_metodo_pago("Zelle", 1).ok);
    auto pm = b.rows("SELECT metodo_pago_id FROM metodo_pago WHERE metodo_pago_nombre = 'Pago Móvil'");
    QVERIFY(b.db().update_metodo_pago(pm.front()["metodo_pago_id"].as_int(), "Pago Móvil", 1, "Inactivo").ok);
    // The changes were made straight in the database, and this button makes the terminal read the
    // methods again.
    QTest::mouseClick(pos->method_refresh_button(), Qt::LeftButton);
    settle();
    QStringList now;
    for (int i = 0; i < pos->method_selector()->count(); ++i) now << pos->method_selector()->itemText(i);
    QCOMPARE(now, (QStringList{"Efectivo Divisa", "Efectivo Bolívares", "Zelle"}));
    // The chosen method went away: the first one is chosen.
    QCOMPARE(pos->method_selector()->currentText(), QString("Efectivo Divisa"));
}

void PosCheckoutTest::credit_sale_modal_hands_back_the_client() {
    PosBench b;
    int64_t ana = b.add_client("Ana Pérez", "V-12345678", 100.0);
    auto* pos = b.open_pos();
    // Puts the real client window in place of the bench's picker, which only hands back a prepared
    // choice.
    pos->set_client_picker(default_client_picker());
    QTest::mouseClick(pos->client_search_button(), Qt::LeftButton);
    settle();
    CreditSaleModal* modal = nullptr;
    // The picker opens the window itself and the test gets no pointer to it, so it is looked up
    // among the visible top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CreditSaleModal*>(w); d && d->isVisible()) modal = d;
    QVERIFY(modal);
    QCOMPARE(modal->windowTitle(), QString("Selección de Cliente - Vendara POS"));
    // Becomes null if the window is deleted on closing, so the check further down can tell deleted
    // and hidden apart from still open without touching freed memory.
    QPointer<CreditSaleModal> guard(modal);
    QVERIFY(modal->manager()->select_client(ana));
    modal->manager()->confirm_selection();
    settle();
    QVERIFY(!guard || !guard->isVisible());
    QCOMPARE(pos->client_text(), QString("%1 - Ana Pérez").arg(ana));
    // The tab's own data must hold the client as well as the screen, since the tab is what gets
    // parked and restored.
    QCOMPARE(pos->current_tab()->cliente, QString("%1 - Ana Pérez").arg(ana).toStdString());
}

void PosCheckoutTest::failed_ticket_is_told_once_and_keeps_the_sale() {
    PosBench b;
    b.add_product("A", "Leche", 2.0, 10);
    b.open_cash();
    // The desktop is a file: no document folder can be made under it.
    fs::create_directories(b.env.root() / "profile");
    vendara::test::write_text(b.env.root() / "profile" / "Desktop", "not a folder");
    auto* pos = b.open_pos();
    PosBench::scan(pos, "A");
    pos->finalizar_venta();
    // The sale itself goes through; only the ticket, made afterwards, can fail.
    QVERIFY(PosBench::pay_exact(pos));
    b.shell->printer().wait_idle();
    QTRY_VERIFY(!b.toasts().filter("No se pudo generar").isEmpty());
    // Gives a second toast the chance to appear before they are counted; without this a repeated
    // message could be missed.
    settle();
    // The shell's print service reports it; the terminal does not repeat it.
    QCOMPARE(b.toasts().filter("No se pudo generar").size(), 1);
    QVERIFY(b.toasts().filter("No se pudo generar")[0].startsWith("No se pudo generar Ticket: "));
    QCOMPARE(b.count("venta"), 1);
    QCOMPARE(b.box_texts("Éxito").size(), 1);

    // A terminal with a print service of its own reports the failure itself.
    QWidget host;
    vendara::PrintService own(b.shell->logger());
    // Uses the same database and signed-in user as the bench, so the open session counts here and
    // the sale adds to the same table. The host widget is its parent and deletes it.
    auto* lone = new POSModule(&host, b.db(), b.shell->auth(), &own);
    PosBench::scan(lone, "A");
    lone->finalizar_venta();
    QVERIFY(PosBench::pay_exact(lone));
    own.wait_idle();
    // Reads the toasts afresh on each call, as QTRY_VERIFY needs while it waits for the message to
    // appear.
    auto lone_toasts = [&] {
        QStringList out;
        for (auto* t : host.findChildren<ToastNotification*>()) out << t->message();
        return out;
    };
    // The wording tells the two reporters apart: the shell's service says "No se pudo generar
    // Ticket: ", the terminal says "No se pudo generar el ticket: ".
    QTRY_VERIFY(!lone_toasts().filter("No se pudo generar el ticket: ").isEmpty());
    QCOMPARE(b.count("venta"), 2);
}

// The last slot is defined after this and the moc include; its declaration in the class is all
// that they need.
VENDARA_UI_TEST_MAIN(PosCheckoutTest)

#include "pos_checkout_test.moc"

// A new store sells at 1.00 Bs/$ until someone types the day's rate: a bolívar tender would be
// taken as that many dollars. The window asks for the rate first; dollars are taken meanwhile.
void PosCheckoutTest::a_bolivar_tender_waits_for_the_days_rate() {
    // No rate is set on this bench, which is the state under test.
    PosBench b;
    b.add_product("A", "Harina", 1.50, 10);
    b.open_cash(0);
    auto* pos = b.open_pos();
    PosBench::scan(pos, "A");
    QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
    settle();
    PaymentWindow* w = pos->payment_window();
    QVERIFY(w);
    w->method_selector()->setCurrentText("Efectivo Bolívares");
    QCOMPARE(w->currency_label()->text(), QString("Bs"));
    // At 1.00 these 500 bolívares would pass for 500 dollars against a sale of 1.50.
    w->amount_field()->setText("500");
    // Called directly for its result: false means that the tender was not taken, and the empty
    // tender list confirms it.
    QVERIFY(!w->add_tender());
    QCOMPARE(w->message_label()->text(), QString("Falta la tasa del día: ingrésela antes de cobrar en bolívares."));
    QCOMPARE(w->tender_model()->rowCount(), 0);
    QCOMPARE(b.count("venta"), 0);
    // The refusal also brings up the rate window, so the operator can type the rate without
    // leaving the payment.
    RateDialog* rate = b.shell->rate_dialog();
    QVERIFY(rate && rate->isVisible());

    // The day's rate typed: the window follows it and takes the bolívares.
    rate->entry()->setText("301,37");
    rate->save_button()->click();
    settle();
    QCOMPARE(b.db().get_tasa_dolar(), 301.37);
    // The open payment window picks up the new rate without being reopened: 1.50 x 301.37 =
    // 452.055, shown as 452.06.
    QCOMPARE(w->total_label()->text(), QString("TOTAL: $ 1.50   ·   Bs 452.06"));
    w->method_selector()->setCurrentText("Efectivo Bolívares");
    w->amount_field()->setText("452,06");
    // A single tender for the exact amount, so Return records the sale and the window closes
    // without F5.
    QTest::keyClick(w->amount_field(), Qt::Key_Return);
    settle();
    QVERIFY(!pos->payment_window());
    auto venta = b.rows("SELECT tasa_cambio FROM venta");
    QCOMPARE(int(venta.size()), 1);
    QCOMPARE(venta[0]["tasa_cambio"].as_double(), 301.37);
    QCOMPARE(b.rows("SELECT pago_monto FROM venta_pago WHERE pago_moneda = 'VES'").front()["pago_monto"].as_double(),
             452.06);

    // Dollars never needed the rate: a new store still sells for dollars without being asked.
    PosBench fresh;
    fresh.add_product("B", "Arroz", 2.0, 10);
    fresh.open_cash(0);
    auto* pos2 = fresh.open_pos();
    PosBench::scan(pos2, "B");
    QTest::mouseClick(pos2->checkout_button(), Qt::LeftButton);
    settle();
    PaymentWindow* w2 = pos2->payment_window();
    QVERIFY(w2);
    w2->method_selector()->setCurrentText("Efectivo Divisa");
    w2->amount_field()->setText("2");
    QTest::keyClick(w2->amount_field(), Qt::Key_Return);
    settle();
    QVERIFY(!pos2->payment_window());
    QCOMPARE(fresh.count("venta"), 1);
    // Null because nothing on the dollar path ever asked for the rate window.
    QVERIFY(!fresh.shell->rate_dialog());
}
