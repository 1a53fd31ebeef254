/*
 * Checks the cash register view by typing into its fields and pressing its buttons, then comparing
 * the boxes shown, the stored session rows, the register's cash and the closure report. A Fixture
 * supplies a logged-in database, a private desktop folder and a print service, and the view is
 * built on top of it. Opening a session swaps the opening form for the counting form, sales raise
 * the expected amount, and closing stores the difference and starts a report that ends later with
 * a signal. Tests that read the report therefore set up a signal spy before pressing the close
 * button. Calls to settle() let the view catch up with the store, and some tests leave them out to
 * act on a view that is still behind.
 */
#include "documents/document_folder.h"
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <cstdio>

#include "documents/print_service.h"
#include "util/clock.h"
#include "support/pdf_text.h"
#include "support/scoped_env.h"
#include "widgets/amount_text.h"
#include "modules/cashier/cashier_module.h"
#include "modules/clients/clients_module.h"
#include "theme/theme.h"
#include "ui/support/shell_env.h"
#include "ui/support/ui_engine.h"
#include "util/money.h"
#include "widgets/toast.h"

using namespace vendara::ui;
using vendara::DatabaseManager;
using vendara::DocumentResult;
using vendara::test::ShellEnv;
using vendara::test::settle;
namespace fs = std::filesystem;

namespace {

// A started core with the administrator logged in, a desktop in the temporary folder, a print
// service and the boxes scripted.
struct Fixture {
    // Members are built from top to bottom and destroyed in reverse, so their order matters: env
    // needs the engine's settings, profile needs env's folder, and db and printer need ctx.
    vendara::test::BenchEngine engine;
    ShellEnv env{engine.settings};
    // Set before the context starts, so that documents meant for the user's desktop land in the
    // temporary folder.
    vendara::test::ScopedEnv profile{"USERPROFILE", (env.root() / "profile").string()};
    std::shared_ptr<vendara::AppContext> ctx = env.start_context();
    // A reference into the context, valid only as long as ctx keeps the same database object.
    DatabaseManager& db = *ctx->db;
    vendara::PrintService printer{ctx->logger};
    // The login comes before any test body because user_id(), user_name() and the views built on
    // ctx->auth need a current user.
    Fixture() {
        Theme::update_palette();
        ctx->auth->authenticate("admin", "admin");
    }
    // The destructor's body runs before the members are destroyed, so a report still being written
    // finishes while the database, the logger and the temporary folder exist.
    ~Fixture() { printer.wait_idle(); }

    int64_t user_id() const { return ctx->auth->current_user->id; }
    std::string user_name() const { return ctx->auth->current_user->nombre; }
    vendara::test::ScriptedDialogs& boxes() { return *env.dialogs; }
    // Spelled out by hand instead of asking document_root(), so the tests check where the files
    // really go and not just that the program agrees with itself.
    fs::path closures_folder() const { return env.root() / "profile" / "Desktop" / "Vodarav_UDE_Vari" / "Cierres_Caja"; }

    double caja_efectivo() {
        return db.get_efectivo_caja();
    }
    vendara::Rows sessions() { return db.get_raw_data("SELECT * FROM sesion_caja ORDER BY sesion_id"); }

    // A sale of one unit at `price` through the sale service.
    void sale(double price, std::optional<int64_t> sesion, const std::string& tipo = "Contado",
              std::optional<int64_t> cliente = std::nullopt) {
        // The counter is static, so it runs on across every Fixture of the process and no two
        // sales share a product code: C-1, C-2 and so on.
        static int n = 0;
        std::string code = "C-" + std::to_string(++n);
        // Failures here end the run with qFatal. A QVERIFY in a helper would return from the
        // helper only, and the test would go on without its sale.
        if (!db.add_product(code, "Producto " + code, price / 2, price, 10, "Unidad").ok) qFatal("add_product");
        auto rows = db.get_raw_data("SELECT producto_id FROM producto WHERE producto_codigo = %s", {code});
        vendara::SaleData s;
        s.usuario_id = user_id();
        // One unit of a product added with a stock of 10, so the total set below equals the unit
        // price.
        s.items.push_back({rows.front()["producto_id"].as_int(), "Producto " + code, price, 1, 10, "Unidad"});
        s.total = price;
        s.tipo_pago = tipo;
        s.sesion_caja_id = sesion;
        s.cliente_id = cliente;
        // Only a credit sale carries a due date, 30 days from today. It also needs a client, which
        // the caller passes in `cliente`.
        if (tipo == "Crédito") s.fecha_vencimiento = vendara::add_days_ymd(vendara::today_ymd(), 30);
        auto r = db.process_sale(s);
        if (!r.ok) qFatal("process_sale: %s", r.message.c_str());
    }

    // Opens the register through the view with the amount typed in.
    void open_with(CashierModule& view, const QString& amount) {
        // setText replaces the form's default amount, where typed keys would be added to it. The
        // settle() after the click lets the view finish switching forms before the test looks at
        // it.
        view.opening_entry()->setText(amount);
        QTest::mouseClick(view.open_button(), Qt::LeftButton);
        settle();
    }
};

// Waits for the view's closure report to end and returns how it ended.
DocumentResult wait_for_report(QSignalSpy& spy) {
    // The signal may have arrived before this call, during an earlier settle(), so the spy is
    // looked at before waiting. If 30 seconds pass without it, the loop ends and an empty result
    // is returned.
    while (spy.isEmpty())
        if (!spy.wait(30000)) break;
    if (spy.isEmpty()) return {};
    // Takes the entry out of the spy, so another call would wait for the next report and not
    // return this one again.
    return spy.takeFirst().at(0).value<DocumentResult>();
}

// Looks through all descendants of `window`, so it finds toasts however deep they sit. Pass the
// widget that holds them: the view itself when it stands alone, the shell when the view is inside
// it.
QStringList toast_texts(QWidget* window, const QString& type) {
    QStringList out;
    for (auto* t : window->findChildren<ToastNotification*>())
        if (t->type() == type) out << t->message();
    return out;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name, which then runs once per row. Tests that need a database build
// their own Fixture or ShellEnv, so sessions and cash don't carry over from one to the next.
class CashierTest : public QObject {
    Q_OBJECT
private slots:
    void amount_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");  // -1: refused
        QTest::newRow("whole") << "20" << 20.0;
        QTest::newRow("blanks around") << "  32.50 " << 32.5;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("the form's default") << "0.00" << 0.0;
        QTest::newRow("exponent") << "1e2" << -1.0;
        // Refused although it equals zero, while a plain 0 is accepted: the sign alone is enough.
        QTest::newRow("minus zero") << "-0" << -1.0;
        QTest::newRow("negative") << "-5" << -1.0;
        QTest::newRow("word") << "abc" << -1.0;
        QTest::newRow("empty") << "" << -1.0;
        // A lone comma followed by two digits is the decimal mark. In the next two rows, which
        // hold both marks, the last one is the decimal mark and the other only groups thousands,
        // so 1.234,56 gives 1234.56.
        QTest::newRow("decimal comma") << "12,50" << 12.5;
        QTest::newRow("thousands") << "1,000.00" << 1000.0;
        QTest::newRow("thousands with a decimal comma") << "1.234,56" << 1234.56;
        QTest::newRow("hexadecimal") << "0x10" << -1.0;
        QTest::newRow("infinity") << "inf" << -1.0;
        QTest::newRow("nan") << "nan" << -1.0;
        // Beyond the range of a double, and written with an exponent, which is refused even for
        // the small 1e2 above.
        QTest::newRow("too large") << "1e400" << -1.0;
        QTest::newRow("trailing text") << "20 $" << -1.0;
    }
    void amount_text() {
        QFETCH(QString, text);
        QFETCH(double, value);
        auto got = parse_amount_text(text);
        // A refusal comes back as an empty optional and is turned into -1, which no accepted row
        // of the table uses as its value.
        QCOMPARE(got ? *got : -1.0, value);
    }

    void opening_refuses_what_is_not_an_amount_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("word") << "abc";
        QTest::newRow("negative") << "-20";
        QTest::newRow("empty") << "";
        QTest::newRow("exponent") << "1e2";
    }
    void opening_refuses_what_is_not_an_amount() {
        QFETCH(QString, text);
        Fixture fx;
        // Taken before the attempt, so the last check can show that a refused opening leaves the
        // register's cash as it was.
        double cash = fx.caja_efectivo();
        CashierModule view(nullptr, fx.db, *fx.ctx->auth, fx.printer);
        fx.open_with(view, text);
        // Exactly one box: the error is shown and no success message follows it.
        QCOMPARE(fx.boxes().calls.size(), size_t(1));
        QCOMPARE(fx.boxes().last()->kind, QString("error"));
        QCOMPARE(fx.boxes().last()->title, QString("Error"));
        QCOMPARE(fx.boxes().last()->text, QString("Monto inicial inválido"));
        QVERIFY(view.opening_entry());  // still the opening form
        // The two accessors tell which form is up: with no session there is an opening entry, and
        // with a session opening_entry() is null.
        QVERIFY(!view.session());
        QCOMPARE(fx.sessions().size(), size_t(0));
        QCOMPARE(fx.caja_efectivo(), cash);
    }

    void opening_takes_zero_and_rounds_to_cents_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("stored");
        QTest::newRow("the default 0.00") << "0.00" << 0.0;
        QTest::newRow("zero") << "0" << 0.0;
        // 18.125 is an exact binary fraction, so this is a true half and not a rounding accident.
        // Rounding half to even would give 18.12 and fail the row.
        QTest::newRow("rounded half away from zero") << "18.125" << 18.13;
    }
    void opening_takes_zero_and_rounds_to_cents() {
        QFETCH(QString, text);
        QFETCH(double, stored);
        Fixture fx;
        double cash = fx.caja_efectivo();
        CashierModule view(nullptr, fx.db, *fx.ctx->auth, fx.printer);
        // Checked before open_with() overwrites it, since the first row relies on this being what
        // the form proposes.
        QCOMPARE(view.opening_entry()->text(), QString("0.00"));
        fx.open_with(view, text);
        QCOMPARE(fx.boxes().last()->title, QString("Éxito"));
        QCOMPARE(fx.boxes().last()->text, QString("Caja abierta correctamente"));
        auto rows = fx.sessions();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0]["monto_inicial"].as_double(), stored);
        QCOMPARE(rows[0]["estado"].as_text(), std::string("abierta"));
        // The opening amount is added to the register's cash in its rounded form: 18.125 typed
        // adds 18.13.
        QCOMPARE(fx.caja_efectivo(), vendara::round_to(cash + stored, 2));
        QVERIFY(view.live_amount_label());
        QCOMPARE(view.live_amount_label()->text(), QString::fromStdString(vendara::format_currency(stored)));
    }

    void the_live_amount_follows_the_cash_sales_of_the_session() {
        Fixture fx;
        CashierModule view(nullptr, fx.db, *fx.ctx->auth, fx.printer);
        // There is no live amount without a session, so callers must open one before using the
        // label.
        QVERIFY(!view.live_amount_label());
        fx.open_with(view, "20");
        QVERIFY(view.session());
        QVERIFY(!view.opening_entry());
        QCOMPARE(view.live_amount_label()->text(), QString("$ 20.00"));
        // The count is the cashier's own: nothing is proposed.
        QCOMPARE(view.counted_entry()->text(), QString());
        QCOMPARE(view.counted_bs_entry()->text(), QString());

        int64_t sesion = view.session()->sesion_id;
        auto client = fx.db.add_client("Ana Pérez", "V-1", "", 100);
        QVERIFY(client.ok);
        // The credit sale below needs the client's id, so the client is looked up again by the
        // document number just stored.
        int64_t ana = fx.db.get_clients("V-1").front().cliente_id;
        fx.sale(5.00, sesion);
        fx.sale(9.99, sesion, "Crédito", ana);  // a credit sale moves no cash
        // Typed between two sales on purpose: the second one makes the view refresh, and that
        // refresh must not wipe the count.
        view.counted_entry()->setText("1");
        fx.sale(7.50, sesion);
        // The store's notice reaches the view once the event loop turns: nothing is pressed.
        settle();
        // 20.00 at opening plus 5.00 and 7.50 in cash. Had the credit sale been counted, it would
        // read 42.49.
        QCOMPARE(view.live_amount_label()->text(), QString("$ 32.50"));
        QCOMPARE(view.counted_entry()->text(), QString("1"));  // what the cashier typed stays
        // The button is pressed on a view that is already up to date, so neither the amount nor
        // the typed count may change.
        QTest::mouseClick(view.refresh_button(), Qt::LeftButton);
        QCOMPARE(view.live_amount_label()->text(), QString("$ 32.50"));
        QCOMPARE(view.counted_entry()->text(), QString("1"));

        // A view built now shows the same session and amount, and the operator's data.
        CashierModule again(nullptr, fx.db, *fx.ctx->auth, fx.printer);
        QCOMPARE(again.session()->sesion_id, sesion);
        QCOMPARE(again.live_amount_label()->text(), QString("$ 32.50"));
        QStringList texts;
        for (auto* l : again.content()->findChildren<QLabel*>()) texts << l->text();
        QVERIFY(texts.contains(QString::fromStdString(fx.user_name())));
        QVERIFY(texts.contains(QString::fromStdString(again.session()->fecha_apertura)));
        // This can't be the live amount, which reads $ 32.50 by now, so a label of its own must
        // show the opening amount.
        QVERIFY(texts.contains("$ 20.00"));  // Monto Inicial
        QVERIFY(fx.boxes().count("error", "Error") == 0);
    }

    void a_second_window_cannot_open_a_second_session() {
        Fixture fx;
        CashierModule first(nullptr, fx.db, *fx.ctx->auth, fx.printer);
        CashierModule second(nullptr, fx.db, *fx.ctx->auth, fx.printer);
        // Both forms filled in; the second is pressed before it has heard of the first.
        first.opening_entry()->setText("10");
        // The fields are filled and the buttons pressed directly, not through open_with(), because
        // its settle() would let the second view learn of the first session and drop its opening
        // form.
        second.opening_entry()->setText("15");
        QTest::mouseClick(first.open_button(), Qt::LeftButton);
        QTest::mouseClick(second.open_button(), Qt::LeftButton);
        QCOMPARE(fx.boxes().last()->title, QString("Error"));
        QCOMPARE(fx.boxes().last()->text, QString("Ya tienes una sesión de caja abierta"));
        QCOMPARE(fx.sessions().size(), size_t(1));
        // Then it follows the store: both windows show the one session.
        settle();
        QVERIFY(second.session());
        QCOMPARE(second.session()->sesion_id, first.session()->sesion_id);
        // The amount typed in the first window counts. The 15 typed in the second was never
        // stored.
        QCOMPARE(second.live_amount_label()->text(), QString("$ 10.00"));
    }

    void closing_refuses_what_is_not_an_amount_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("word") << "abc";
        QTest::newRow("negative") << "-1";
        QTest::newRow("empty") << " ";
    }
    void closing_refuses_what_is_not_an_amount() {
        QFETCH(QString, text);
        Fixture fx;
        CashierModule view(nullptr, fx.db, *fx.ctx->auth, fx.printer);
        fx.open_with(view, "20");
        // Forgets the box that reported the opening, so the count below covers the closing attempt
        // alone.
        fx.boxes().clear();
        view.counted_entry()->setText(text);
        // A yes stands ready in case the confirmation is asked. The single error box and the
        // session still open show that the amount is checked before that question.
        fx.boxes().yes_no_answers = {true};
        QTest::mouseClick(view.close_button(), Qt::LeftButton);
        QCOMPARE(fx.boxes().calls.size(), size_t(1));
        QCOMPARE(fx.boxes().last()->title, QString("Error"));
        QCOMPARE(fx.boxes().last()->text, QString("Monto real inválido"));
        QCOMPARE(fx.sessions().front()["estado"].as_text(), std::string("abierta"));
        QVERIFY(view.close_button());
    }

    void declining_the_confirmation_keeps_the_session_open() {
        Fixture fx;
        CashierModule view(nullptr, fx.db, *fx.ctx->auth, fx.printer);
        fx.open_with(view, "20");
        view.counted_entry()->setText("20");
        fx.boxes().yes_no_answers = {false};
        QTest::mouseClick(view.close_button(), Qt::LeftButton);
        QCOMPARE(fx.boxes().last()->title, QString("Confirmar Cierre"));
        QCOMPARE(fx.sessions().front()["estado"].as_text(), std::string("abierta"));
        QVERIFY(view.close_button());
        // No report was ever started, so even the folder for closures has not been created.
        QVERIFY(!fs::exists(fx.closures_folder()));
    }

    void closing_short_stores_the_difference_and_writes_the_report() {
        Fixture fx;
        CashierModule view(nullptr, fx.db, *fx.ctx->auth, fx.printer);
        // The spy has to exist before the close button is pressed, or the signal could be missed
        // and wait_for_report() would run into its time limit.
        QSignalSpy spy(&view, &CashierModule::closure_report_finished);
        fx.open_with(view, "20");
        int64_t sesion = view.session()->sesion_id;
        fx.sale(5.00, sesion);
        fx.sale(7.50, sesion);
        // Read after the sales and before closing, to isolate what the closing itself takes out of
        // the register.
        double cash = fx.caja_efectivo();

        view.counted_entry()->setText("30");
        fx.boxes().yes_no_answers = {true};
        QTest::mouseClick(view.close_button(), Qt::LeftButton);
        settle();
        auto calls = fx.boxes().calls;
        QCOMPARE(calls.size(), size_t(3));  // opened, confirm, closed
        QCOMPARE(calls[1].title, QString("Confirmar Cierre"));
        // Expected is 20.00 + 5.00 + 7.50 = 32.50, and the difference is counted minus expected,
        // 30.00 - 32.50 = -2.50. A negative difference means that money is short.
        QCOMPARE(calls[1].text,
                 QString("¿Cerrar caja ahora?\n\nEsperado: $ 32.50\nReal: $ 30.00\n\nDiferencia: %1")
                     .arg(QString::fromStdString(vendara::format_currency(-2.5))));
        QCOMPARE(calls[2].kind, QString("info"));
        QCOMPARE(calls[2].title, QString("Caja Cerrada"));
        QCOMPARE(calls[2].text,
                 QString("Caja cerrada. Diferencia: $-2.50\n\nReporte de cierre guardado en la carpeta ") + QString::fromStdString((vendara::document_root() / "Cierres_Caja").string()) + ".");

        auto row = fx.sessions().front();
        QCOMPARE(row["estado"].as_text(), std::string("cerrada"));
        QCOMPARE(row["monto_real"].as_double(), 30.0);
        QCOMPARE(row["diferencia"].as_double(), -2.5);
        // Closing removes what was counted, 30, and not the 32.50 expected.
        QCOMPARE(fx.caja_efectivo(), vendara::round_to(cash - 30, 2));
        // The view is back to the opening form.
        QVERIFY(view.opening_entry());
        QVERIFY(!view.session());

        DocumentResult report = wait_for_report(spy);
        QVERIFY2(report.ok, report.error.c_str());
        QCOMPARE(report.kind, vendara::DocumentKind::CierreCaja);
        QVERIFY(fs::exists(report.path));
        // Under the month's folder, named after the operator.
        QCOMPARE(report.path.parent_path().parent_path().parent_path(), fx.closures_folder());
        QString name = QString::fromStdString(report.path.filename().string());
        // The user's name is escaped because it goes into a pattern, where a dot or a bracket
        // would otherwise have a special meaning. Six digits must follow it.
        QVERIFY2(QRegularExpression("^Cierre_" + QRegularExpression::escape(QString::fromStdString(fx.user_name())) +
                                    "_\\d{6}\\.pdf$")
                     .match(name)
                     .hasMatch(),
                 qPrintable(name));
        std::string text = vendara::test::pdf_text(report.path);
        QVERIFY2(text.find("CORTE DE CAJA") != std::string::npos, text.c_str());
        QVERIFY(text.find("SESI") != std::string::npos && text.find(std::to_string(sesion)) != std::string::npos);
        QVERIFY(text.find("$20.00") != std::string::npos);   // opening
        // Sales stand apart from the opening amount here: 5.00 + 7.50, which with the 20.00 makes
        // the 32.50 expected.
        QVERIFY(text.find("$12.50") != std::string::npos);   // sales of the shift
        QVERIFY(text.find("$32.50") != std::string::npos);   // expected
        QVERIFY(text.find("$30.00") != std::string::npos);   // counted
        QVERIFY(text.find("$-2.50") != std::string::npos);   // difference
        QVERIFY(text.find("RIF: N/A") != std::string::npos);
        // The view has no parent in this test, so the toast is found under the view itself. The
        // list must match whole, which also rules out a second success toast.
        QCOMPARE(toast_texts(&view, "success"), QStringList{"Reporte de cierre generado: " + name});
    }

    void counting_exactly_leaves_out_the_difference_line() {
        Fixture fx;
        CashierModule view(nullptr, fx.db, *fx.ctx->auth, fx.printer);
        QSignalSpy spy(&view, &CashierModule::closure_report_finished);
        fx.open_with(view, "10.10");
        // In binary floating point 10.10 + 0.20 comes out slightly below 10.30, so these amounts
        // only match the count if the sum is rounded to cents.
        fx.sale(0.20, view.session()->sesion_id);
        settle();
        QCOMPARE(view.counted_entry()->text(), QString());
        QTest::keyClicks(view.counted_entry(), "10.30");
        fx.boxes().yes_no_answers = {true};
        QTest::mouseClick(view.close_button(), Qt::LeftButton);
        // Index 1 is the confirmation, since index 0 reported the opening. With nothing over or
        // short the text ends after the counted amount.
        QCOMPARE(fx.boxes().calls[1].text, QString("¿Cerrar caja ahora?\n\nEsperado: $ 10.30\nReal: $ 10.30"));
        QCOMPARE(fx.boxes().last()->text,
                 QString("Caja cerrada. Diferencia: $0.00\n\nReporte de cierre guardado en la carpeta ") + QString::fromStdString((vendara::document_root() / "Cierres_Caja").string()) + ".");
        // QCOMPARE allows a relative error for doubles, which shrinks to nothing against 0.0, so
        // even a tiny leftover would fail here.
        QCOMPARE(fx.sessions().front()["diferencia"].as_double(), 0.0);
        DocumentResult report = wait_for_report(spy);
        QVERIFY(report.ok);
    }

    void a_report_that_cannot_be_written_is_told_in_a_toast() {
        Fixture fx;
        // The desktop is a file, so no document folder can be made under it.
        fs::create_directories(fx.env.root() / "profile");
        // A plain file stands where the desktop folder should be, so creating any folder beneath
        // it fails on every platform. It must be in place before the closing starts the report.
        vendara::test::write_text(fx.env.root() / "profile" / "Desktop", "not a folder");
        CashierModule view(nullptr, fx.db, *fx.ctx->auth, fx.printer);
        QSignalSpy spy(&view, &CashierModule::closure_report_finished);
        fx.open_with(view, "20");
        view.counted_entry()->setText("20");
        fx.boxes().yes_no_answers = {true};
        QTest::mouseClick(view.close_button(), Qt::LeftButton);
        // The session is closed all the same.
        QCOMPARE(fx.sessions().front()["estado"].as_text(), std::string("cerrada"));
        // A failed report still ends with the signal, carrying ok as false and an error text, so
        // waiting works as it does for a good one.
        DocumentResult report = wait_for_report(spy);
        QVERIFY(!report.ok);
        QVERIFY(!report.error.empty());
        QStringList danger = toast_texts(&view, "danger");
        QCOMPARE(danger.size(), 1);
        // Only the start is compared, because the rest is the error text and depends on the
        // system.
        QVERIFY(danger.front().startsWith("No se pudo generar el reporte de cierre: "));
        QVERIFY(toast_texts(&view, "success").isEmpty());
    }

    void a_session_closed_elsewhere_is_not_closed_twice() {
        Fixture fx;
        CashierModule view(nullptr, fx.db, *fx.ctx->auth, fx.printer);
        fx.open_with(view, "20");
        view.counted_entry()->setText("20");
        // Closed elsewhere, and the button pressed before the view has heard of it.
        QVERIFY(fx.db.cerrar_caja(view.session()->sesion_id, 20).ok);
        // Read after the first closing has taken its 20 out. A second closing would take out
        // another 20 and change this amount.
        double cash = fx.caja_efectivo();
        fx.boxes().yes_no_answers = {true};
        QTest::mouseClick(view.close_button(), Qt::LeftButton);
        QCOMPARE(fx.boxes().last()->title, QString("Error"));
        QCOMPARE(fx.boxes().last()->text, QString("La sesión de caja ya está cerrada"));
        QCOMPARE(fx.caja_efectivo(), cash);
        // After the refusal the view gives up its outdated session and returns to the opening
        // form, without waiting for the event loop.
        QVERIFY(view.opening_entry());
    }

    void a_report_ending_after_the_view_is_gone_is_dropped() {
        Fixture fx;
        // Created with new and no parent, because the test must destroy it midway, while its
        // report may still be under way.
        auto* view = new CashierModule(nullptr, fx.db, *fx.ctx->auth, fx.printer);
        fx.open_with(*view, "20");
        view->counted_entry()->setText("20");
        fx.boxes().yes_no_answers = {true};
        QTest::mouseClick(view->close_button(), Qt::LeftButton);
        delete view;
        // The wait lets the report finish, and settle() then delivers whatever was queued
        // meanwhile. Without both, the test could end before a late delivery had its chance to
        // reach the deleted view.
        fx.printer.wait_idle();
        settle();
        // The report is still written; nothing reaches the deleted view.
        QVERIFY(fs::exists(fx.closures_folder()));
    }

    void the_menu_opens_both_views_in_the_shell() {
        // Uses the real shell in place of a Fixture, so the desktop folder is redirected again
        // here, before the shell is made.
        ShellEnv env;
        vendara::test::ScopedEnv profile("USERPROFILE", (env.root() / "profile").string());
        auto shell = env.make_shell();
        vendara::test::login(*shell, "admin", "admin");
        shell->route("caja");
        settle();
        // The cast gives null if the route led to another kind of view, which the next check
        // catches.
        auto* cashier = qobject_cast<CashierModule*>(shell->current_view());
        QVERIFY(cashier);
        // Made while the cashier view is current and used up before the shell moves on to the
        // clients, as that route may replace the view.
        QSignalSpy spy(cashier, &CashierModule::closure_report_finished);
        cashier->opening_entry()->setText("20");
        QTest::mouseClick(cashier->open_button(), Qt::LeftButton);
        QVERIFY(cashier->session());
        cashier->counted_entry()->setText("20");
        env.dialogs->yes_no_answers = {true};
        QTest::mouseClick(cashier->close_button(), Qt::LeftButton);
        DocumentResult report = wait_for_report(spy);
        QVERIFY2(report.ok, report.error.c_str());
        // The toast sits on the main window.
        QCOMPARE(toast_texts(shell.get(), "success").size(), 1);
        shell->route("clients");
        settle();
        QVERIFY(qobject_cast<ClientsModule*>(shell->current_view()));
        // Waits for the shell's own print service before the shell and its temporary folder are
        // destroyed at the end of the test.
        shell->printer().wait_idle();
    }

    // Pictures for a person to look at; written only when VENDARA_SCREENSHOT_DIR names a folder.
    void screenshots() {
        QString dir = qEnvironmentVariable("VENDARA_SCREENSHOT_DIR");
        // Skipped before anything is built, so an ordinary run pays nothing for it.
        if (dir.isEmpty()) QSKIP("VENDARA_SCREENSHOT_DIR not set");
        QDir().mkpath(dir);
        Fixture fx;
        // "Light" or "Dark"; the desktop's mode otherwise.
        Theme::set_appearance_mode(qEnvironmentVariable("VENDARA_SCREENSHOT_MODE", "System"));
        // The Fixture loaded the palette for the earlier mode, so it is loaded again, and before
        // the view is built from it.
        Theme::update_palette();
        // The mode goes into the file names, so a light run and a dark run can share one folder
        // without overwriting each other.
        const QString mode = Theme::resolved_mode().toLower();
        CashierModule view(nullptr, fx.db, *fx.ctx->auth, fx.printer);
        view.resize(1000, 650);
        view.show();
        settle();
        QVERIFY(view.grab().save(dir + "/cashier_closed_" + mode + ".png"));
        fx.open_with(view, "20");
        fx.sale(12.5, view.session()->sesion_id);
        // Brings the amount up to date before the picture: 20 + 12.50 = 32.50.
        view.update_live_amount();
        settle();
        QVERIFY(view.grab().save(dir + "/cashier_open_" + mode + ".png"));
    }
};

// The test class is declared in a .cpp file, so the code that moc generates for it has to be
// included after the class, as the next line does.
VENDARA_UI_TEST_MAIN(CashierTest)
#include "cashier_test.moc"
