// The till's hardware at the terminal, end to end: a sale prints its receipt on an ESC/POS
// printer listening on loopback and opens the drawer when cash was taken; a printer that refuses
// the connection leaves the sale stored and the cashier told; "Abrir gaveta"; label-scale codes.
#include <QtTest>

#include "core/printing/escpos_reader.h"
#include "core/printing/loopback_printer.h"
#include "modules/pos/payment_window.h"
#include "pos_fixture.h"
#include "printing/receipt_printer.h"
#include "printing/scale_barcode.h"
#include "records/audit.h"
#include "records/permission.h"
#include "support/permission_gate.h"
#include "theme/theme.h"
#include "util/clock.h"
#include "widgets/approval_dialog.h"
#include "util/strings.h"

using namespace vendara::ui;
using vendara::test::LoopbackPrinter;
using vendara::test::PosBench;
using vendara::test::settle;
namespace fs = std::filesystem;
namespace pr = vendara::printing;

namespace {

void use_printer(PosBench& b, const std::string& uri, bool drawer_on_cash = true) {
    pr::ReceiptPrinterSettings s;
    s.mode = pr::ReceiptMode::EscPos;
    s.uri = uri;
    s.paper_mm = 58;
    s.open_drawer_on_cash = drawer_on_cash;
    b.shell->context().save_setting("impresora_tickets", pr::receipt_printer_settings_to_json(s));
}

// Charges the cart in one tender of `metodo`, for exactly what is owed.
void charge(POSModule* pos, const QString& metodo) {
    QTest::mouseClick(pos->checkout_button(), Qt::LeftButton);
    settle();
    PaymentWindow* w = pos->payment_window();
    if (!w) qFatal("no payment window");
    w->method_selector()->setCurrentText(metodo);
    settle();
    if (w->reference_field()->isVisibleTo(w)) QTest::keyClicks(w->reference_field(), "77889900");
    QTest::keyClick(w->amount_field(), Qt::Key_Return);
    if (pos->payment_window()) QTest::keyClick(w->reference_field(), Qt::Key_Return);
    settle();
}

fs::path ticket_pdf(PosBench& b, const std::string& code) {
    return b.documents() / "Ventas" / vendara::now_local("%Y") / vendara::now_local("%m") / vendara::now_local("%d") /
           "Tickets" / ("Ticket_" + code + ".pdf");
}

}  // namespace

class PosTillPrinterTest : public QObject {
    Q_OBJECT
private slots:
    void a_cash_sale_prints_its_receipt_and_opens_the_drawer();
    void a_sale_without_cash_leaves_the_drawer_shut();
    void a_refusing_printer_leaves_the_sale_stored_and_says_so();
    void abrir_gaveta_pulses_the_drawer();
    void a_seller_opens_the_drawer_only_with_a_supervisors_approval();
    void scale_codes_add_their_product();
};

void PosTillPrinterTest::a_cash_sale_prints_its_receipt_and_opens_the_drawer() {
    LoopbackPrinter printer;
    PosBench b;
    b.db().update_tasa_dolar(36.5);
    use_printer(b, printer.uri());
    b.add_product("7591", "Harina de maíz precocida blanca PAN 1kg", 1.25, 10);
    b.open_cash(20);
    auto* pos = b.open_pos();
    QVERIFY(pos->drawer_button());
    PosBench::scan(pos, "7591");
    PosBench::scan(pos, "7591");
    charge(pos, "Efectivo Divisa");
    const QStringList done = b.box_texts("Éxito");
    QCOMPARE(done.size(), 1);
    const std::string code = done[0].section(": ", 1).toStdString();

    const auto jobs = printer.wait_jobs(1);
    QCOMPARE(int(jobs.size()), 1);
    const auto receipt = vendara::test::read_escpos(jobs[0]);
    const std::string text = receipt.text();
    QVERIFY2(text.find("TICKET: " + code) != std::string::npos, text.c_str());
    // 58 mm: 32 columns, the name wrapped whole.
    QVERIFY2(text.find("Harina de maíz precocida blanca\nPAN 1kg\n") != std::string::npos, text.c_str());
    QVERIFY(text.find("TOTAL USD:                 $2.50") != std::string::npos);
    QVERIFY(text.find("Efectivo Divisa") != std::string::npos);
    for (const std::string& l : receipt.lines) QVERIFY2(vendara::utf8_decode(l).size() <= 32, l.c_str());
    QCOMPARE(receipt.drawer_pulses, 1);
    QCOMPARE(receipt.cuts, 1);
    QTRY_VERIFY(!b.toasts().filter("Ticket impreso: ").isEmpty());
    // The printer took the ticket: no PDF is written beside it.
    b.shell->printer().wait_idle();
    QVERIFY(!fs::exists(ticket_pdf(b, code)));
    QCOMPARE(b.count("venta"), 1);
}

void PosTillPrinterTest::a_sale_without_cash_leaves_the_drawer_shut() {
    LoopbackPrinter printer;
    PosBench b;
    b.db().update_tasa_dolar(36.5);
    use_printer(b, printer.uri());
    b.add_product("A", "Leche", 2.0, 10);
    b.open_cash(0);
    auto* pos = b.open_pos();
    PosBench::scan(pos, "A");
    charge(pos, "Pago Móvil");
    QCOMPARE(b.count("venta"), 1);
    const auto jobs = printer.wait_jobs(1);
    QCOMPARE(int(jobs.size()), 1);
    const auto receipt = vendara::test::read_escpos(jobs[0]);
    QCOMPARE(receipt.drawer_pulses, 0);
    QVERIFY(receipt.text().find("Ref. 77889900") != std::string::npos);
}

void PosTillPrinterTest::a_refusing_printer_leaves_the_sale_stored_and_says_so() {
    PosBench b;
    const std::string uri = "tcp://127.0.0.1:" + std::to_string(LoopbackPrinter::refused_port());
    use_printer(b, uri);
    b.add_product("A", "Leche", 2.0, 10);
    b.open_cash(20);
    auto* pos = b.open_pos();
    PosBench::scan(pos, "A");
    charge(pos, "Efectivo Divisa");
    b.shell->printer().wait_idle();
    QCOMPARE(b.count("venta"), 1);
    QCOMPARE(b.box_texts("Éxito").size(), 1);
    const QString expected = QString::fromStdString("No se pudo generar Ticket: No se pudo imprimir en la impresora de tickets (" +
                                                    uri + "): la impresora rechazó la conexión. La venta quedó registrada.");
    QTRY_VERIFY2(b.toasts().contains(expected), qPrintable(b.toasts().join(" | ")));
    // The cart moved on: the next sale is not held up by the printer.
    QVERIFY(pos->current_tab()->carrito.empty());
}

void PosTillPrinterTest::abrir_gaveta_pulses_the_drawer() {
    LoopbackPrinter printer;
    PosBench b;
    use_printer(b, printer.uri());
    auto* pos = b.open_pos();
    QVERIFY(pos->drawer_button());
    QCOMPARE(pos->drawer_button()->text(), QString(" Abrir gaveta"));
    QTest::mouseClick(pos->drawer_button(), Qt::LeftButton);
    const auto jobs = printer.wait_jobs(1);
    QCOMPARE(int(jobs.size()), 1);
    QCOMPARE(jobs[0], (std::vector<std::uint8_t>{0x1B, 0x40, 0x1B, 0x70, 0, 25, 250}));
    QTRY_VERIFY(b.toasts().contains("Gaveta abierta."));
    QTRY_VERIFY(pos->drawer_button()->isEnabled());

    // Not answering is said, and the button comes back.
    use_printer(b, "tcp://127.0.0.1:" + std::to_string(LoopbackPrinter::refused_port()));
    QTest::mouseClick(pos->drawer_button(), Qt::LeftButton);
    QTRY_VERIFY(!b.toasts().filter("la impresora rechazó la conexión").isEmpty());
    QTRY_VERIFY(pos->drawer_button()->isEnabled());

    // A till without an ESC/POS printer has no drawer button.
    b.close_pos();
    b.shell->context().save_setting("impresora_tickets", nlohmann::json{{"modo", "pdf"}});
    b.restart();
    QVERIFY(!b.open_pos()->drawer_button());
}

namespace {

// Pictures for a person to look at, when VENDARA_SHOTS names a folder: the terminal's window at
// each common till screen size.
void shot(QWidget* w, const QString& name) {
    const QByteArray dir = qgetenv("VENDARA_SHOTS");
    if (dir.isEmpty() || !w) return;
    QDir().mkpath(QString::fromUtf8(dir));
    for (QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        w->resize(size);
        settle();
        w->grab().save(QString("%1/%2_%3x%4.png").arg(QString::fromUtf8(dir), name).arg(size.width()).arg(size.height()),
                       "PNG");
    }
}

// The colour the button is painted with, away from its text and rounded corners.
QColor fill_of(QPushButton* b) { return b->grab().toImage().pixelColor(6, b->height() / 2); }

vendara::Rows drawer_audit(PosBench& b) {
    return b.rows("SELECT usuario_nombre, aprobador_nombre, resultado, motivo FROM auditoria WHERE accion = %s "
                  "ORDER BY auditoria_id",
                  {std::string(vendara::perm::caja_abrir_gaveta)});
}

}  // namespace

void PosTillPrinterTest::a_seller_opens_the_drawer_only_with_a_supervisors_approval() {
    LoopbackPrinter printer;
    PosBench b;
    use_printer(b, printer.uri());
    QVERIFY(b.db().add_user("vera", "clave-vera", "Vera", "López", "", "vendedor").ok);
    // The administrator's button, to tell the two looks apart.
    auto* pos = b.open_pos();
    QVERIFY(pos->drawer_button() && vendara::ui::gate_allows(pos->drawer_button()));
    const QColor admin_fill = fill_of(pos->drawer_button());
    QCOMPARE(admin_fill, QColor(Theme::PRIMARY));
    b.close_pos();
    b.shell->auth().logout();
    b.login_as("vera", "clave-vera");

    pos = b.open_pos();
    QPushButton* drawer = pos->drawer_button();
    QVERIFY(drawer);
    // Greyed, with the reason, yet pressable: a press is how a supervisor is asked.
    QVERIFY(!vendara::ui::gate_allows(drawer));
    QVERIFY(drawer->isEnabled());
    QCOMPARE(drawer->toolTip(), QString("No tiene permiso para abrir la gaveta sin venta. Un supervisor puede autorizarlo."));
    QCOMPARE(fill_of(drawer), QColor(Theme::DISABLED_BG));
    shot(b.shell->pos_window(), "gaveta_vendedor");

    // Pressed: the core refuses (and records it), the approval window asks; cancelled, nothing opens.
    QTest::mouseClick(drawer, Qt::LeftButton);
    QTRY_VERIFY(pos->findChild<ApprovalDialog*>() && pos->findChild<ApprovalDialog*>()->isVisible());
    QPointer<ApprovalDialog> approval = pos->findChild<ApprovalDialog*>();
    QCOMPARE(approval->windowTitle(), QString("Autorización de supervisor"));
    QTest::mouseClick(approval->cancel_button(), Qt::LeftButton);
    QTRY_VERIFY(!approval);
    QVERIFY(!b.db().approval_pending(vendara::perm::caja_abrir_gaveta));
    auto audit = drawer_audit(b);
    QCOMPARE(int(audit.size()), 1);
    QCOMPARE(audit[0]["usuario_nombre"].as_text(), std::string("Vera"));
    QCOMPARE(audit[0]["resultado"].as_text(), std::string(vendara::AUDIT_REFUSED));
    QVERIFY(audit[0]["aprobador_nombre"].is_null() || audit[0]["aprobador_nombre"].as_text().empty());

    // Pressed again; a seller cannot approve, the administrator can: the pulse goes out once.
    QTest::mouseClick(drawer, Qt::LeftButton);
    QTRY_VERIFY(pos->findChild<ApprovalDialog*>() && pos->findChild<ApprovalDialog*>()->isVisible());
    approval = pos->findChild<ApprovalDialog*>();
    QTest::keyClicks(approval->user_field(), "vera");
    QTest::keyClicks(approval->secret_field(), "clave-vera");
    QTest::mouseClick(approval->approve_button(), Qt::LeftButton);
    QCOMPARE(approval->error_label()->text(), QString("El usuario Vera no puede aprobar esta acción."));
    approval->user_field()->clear();
    QTest::keyClicks(approval->user_field(), "admin");
    QTest::keyClicks(approval->secret_field(), "admin");
    if (const QByteArray dir = qgetenv("VENDARA_SHOTS"); !dir.isEmpty())
        approval->grab().save(QString::fromUtf8(dir) + "/gaveta_aprobacion.png", "PNG");
    QTest::mouseClick(approval->approve_button(), Qt::LeftButton);
    const auto jobs = printer.wait_jobs(1);
    QCOMPARE(int(jobs.size()), 1);
    QCOMPARE(jobs[0], (std::vector<std::uint8_t>{0x1B, 0x40, 0x1B, 0x70, 0, 25, 250}));
    QTRY_VERIFY(b.toasts().contains("Gaveta abierta."));
    QTRY_VERIFY(drawer->isEnabled());
    audit = drawer_audit(b);
    QCOMPARE(int(audit.size()), 3);  // refused, refused, done under the approval
    QCOMPARE(audit[2]["usuario_nombre"].as_text(), std::string("Vera"));
    QCOMPARE(audit[2]["aprobador_nombre"].as_text(), std::string("Administrador"));
    QCOMPARE(audit[2]["resultado"].as_text(), std::string(vendara::AUDIT_DONE));

    // Once only: the next press is refused again and asks again; the printer got nothing more.
    QTest::mouseClick(drawer, Qt::LeftButton);
    QTRY_VERIFY(pos->findChild<ApprovalDialog*>() && pos->findChild<ApprovalDialog*>()->isVisible());
    pos->findChild<ApprovalDialog*>()->reject();
    QCOMPARE(int(printer.jobs().size()), 1);
    QCOMPARE(int(drawer_audit(b).size()), 4);

    // The administrator lets sellers open the drawer: the same button, shown as usual, opens it.
    const int64_t seller_role =
        b.rows("SELECT rol_id FROM usuario WHERE usuario_usuario = 'vera'").at(0)["rol_id"].as_int();
    b.db().set_session_user(1);
    QVERIFY(b.db().set_role_permission(seller_role, vendara::perm::caja_abrir_gaveta, true).ok);
    b.db().set_session_user(b.uid());
    QTest::mouseClick(drawer, Qt::LeftButton);
    QCOMPARE(int(printer.wait_jobs(2).size()), 2);
    QTRY_VERIFY(drawer->isEnabled() && vendara::ui::gate_allows(drawer));
    QCOMPARE(drawer->toolTip(), QString("Abre la gaveta de dinero sin registrar una venta"));
    QCOMPARE(fill_of(drawer), admin_fill);
    QVERIFY(!pos->findChild<ApprovalDialog*>());
}

void PosTillPrinterTest::scale_codes_add_their_product() {
    PosBench b;
    std::vector<pr::ScaleRule> rules(2);
    rules[0].prefix = "20";  // weight: 5 item digits, 5 value digits, 3 decimals
    rules[1].prefix = "21";  // price in dollars, 2 decimals
    rules[1].kind = pr::ScaleValue::Price;
    rules[1].decimals = 2;
    b.shell->context().save_setting("balanza_reglas", pr::scale_rules_to_json(rules));
    b.add_product("00123", "Queso llanero", 9.18, 10, "Kilogramo");
    b.add_product("45", "Pan campesino", 1.00, 10);
    b.open_cash(0);
    auto* pos = b.open_pos();
    struct Case {
        const char* code;
        const char* what;
        int lines;        // cart lines afterwards
        double last_qty;  // quantity of the last line
    } cases[] = {
        {"2000123007502", "0.750 kg of item 00123", 1, 0.75},
        // The same product again joins its line: 0.75 + 0.5 kg.
        {"2100123004591", "$4.59 of cheese at $9.18/kg: 0.5 kg more", 1, 1.25},
        {"2100045003009", "$3.00 of bread at $1.00: 3 units (item 00045 found as 45)", 2, 3},
        {"2000123007503", "a bad check digit adds nothing", 2, 3},
    };
    for (const Case& c : cases) {
        PosBench::scan(pos, c.code);
        QVERIFY2(int(pos->current_tab()->carrito.size()) == c.lines, c.what);
        QCOMPARE(pos->current_tab()->carrito.back().cantidad.as_double(), c.last_qty);
    }
    QCOMPARE(b.box_texts("Código de balanza").size(), 1);
    QVERIFY(b.box_texts("Código de balanza")[0].contains("dígito de control errado"));
    // A prefix without a rule is an ordinary code, looked up as it is.
    PosBench::scan(pos, "2500123007507");
    QCOMPARE(int(pos->current_tab()->carrito.size()), 2);
    QTRY_VERIFY(!b.toasts().filter("Código '2500123007507' no encontrado").isEmpty());
    // A scale item that is not in the inventory is named.
    PosBench::scan(pos, "2099999007501");
    QCOMPARE(b.box_texts("Código de balanza").size(), 2);
    QVERIFY(b.box_texts("Código de balanza")[1].contains("99999"));
}

VENDARA_UI_TEST_MAIN(PosTillPrinterTest)

#include "pos_till_printer_test.moc"
