// The cash fields show a value to edit ("0.00", the system's amount): taking the focus selects
// it, so what the cashier types replaces it, decimal comma included.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "documents/print_service.h"
#include "modules/cashier/cashier_module.h"
#include "support/scoped_env.h"
#include "theme/theme.h"
#include "ui/support/shell_env.h"

using namespace vendara::ui;
using vendara::test::ShellEnv;
using vendara::test::settle;

class CashFieldsFocusTest : public QObject {
    Q_OBJECT
private slots:
    void typing_replaces_the_value_shown() {
        ShellEnv env;
        // Set before the context starts, so code that looks up the user profile from then on is
        // sent to a folder under the test's own root.
        vendara::test::ScopedEnv profile("USERPROFILE", (env.root() / "profile").string());
        auto ctx = env.start_context();
        // The login comes before the view is built; the session check below also needs
        // current_user.
        ctx->auth->authenticate("admin", "admin");
        vendara::PrintService printer(ctx->logger);
        QWidget window;
        window.resize(1366, 768);
        auto* view = new CashierModule(&window, *ctx->db, *ctx->auth, printer);
        view->resize(1366, 768);
        window.show();
        // Qt gives keyboard focus only inside the active window, so the selection on focus could
        // not be tested without this.
        window.activateWindow();
        settle();

        QLineEdit* opening = view->opening_entry();
        QCOMPARE(opening->text(), QString("0.00"));
        // Focus is parked on the button first. Setting it on a field that already has it sends no
        // focus event, and nothing would be selected.
        view->open_button()->setFocus();
        opening->setFocus(Qt::TabFocusReason);
        settle();
        QCOMPARE(opening->selectedText(), QString("0.00"));
        QTest::keyClicks(opening, "52,35");
        QCOMPARE(opening->text(), QString("52,35"));
        QTest::mouseClick(view->open_button(), Qt::LeftButton);
        settle();
        auto sesion = ctx->db->get_caja_abierta(ctx->auth->current_user->id);
        QVERIFY(sesion.has_value());
        // The comma was read as the decimal mark: "52,35" is stored as 52.35.
        QCOMPARE(ctx->db->get_raw_data("SELECT monto_inicial FROM sesion_caja").front()[0].as_double(), 52.35);

        // The closing card: the counted amount starts empty; what was typed is selected on focus.
        QLineEdit* counted = view->counted_entry();
        QTRY_VERIFY(counted != nullptr);
        QCOMPARE(counted->text(), QString());
        counted->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(counted, "52,35");
        // Leaving and returning is what selects the text; while typing, the field had focus but no
        // selection.
        view->close_button()->setFocus();
        counted->setFocus(Qt::TabFocusReason);
        settle();
        QCOMPARE(counted->selectedText(), QString("52,35"));
        // Lets pending print work finish before the printer and the context it logs to are
        // destroyed.
        printer.wait_idle();
    }
};

VENDARA_UI_TEST_MAIN(CashFieldsFocusTest)
#include "cash_fields_focus_test.moc"
