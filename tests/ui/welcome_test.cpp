/*
 * Drives the first-run setup wizard through the real shell, from the administrator's login to the
 * dashboard. Each test builds its own environment and shell, logs in, takes the wizard from the
 * shell's current view and works it through its fields and buttons. Results are read from three
 * places: the wizard's own state, the scripted dialogs that record the message boxes, and the
 * `empresa_config` row in the database. The steps hold their input in the widgets, and the row is
 * written at the finish.
 */
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "modules/dashboard/dashboard_module.h"
#include "modules/welcome/welcome_module.h"
#include "ui/support/shell_env.h"
#include "widgets/segmented_button.h"
#include "widgets/switch.h"

using namespace vendara::ui;
using vendara::test::ShellEnv;
using vendara::test::login;
using vendara::test::settle;

namespace {

// Gives null when the current view is something else, so it also tells whether the wizard is still
// in place. The pointer is borrowed from the shell and must not be deleted.
WelcomeModule* wizard_of(AppPOS& shell) { return qobject_cast<WelcomeModule*>(shell.current_view()); }

// Only the name, e-mail and password vary between tests. The other three fields get fixed values,
// so a warning can be traced to one of the arguments.
void fill_step_one(WelcomeModule* w, const QString& nombre, const QString& email, const QString& clave) {
    w->entry("empresa_nombre")->setText(nombre);
    w->entry("empresa_rif")->setText("J-12345678-9");
    w->entry("empresa_telefono")->setText("0414-5550000");
    w->entry("empresa_email")->setText(email);
    w->entry("empresa_direccion")->setText("Av. Bolívar, Valencia");
    w->entry("admin_password")->setText(clave);
}

// The row is read afresh on each call and returned as a copy, so it shows what is stored now. The
// empty check matters because front() on an empty result is undefined.
vendara::Row config_row(AppPOS& shell) {
    auto rows = shell.db().get_raw_data("SELECT * FROM empresa_config WHERE empresa_config_id = 1");
    return rows.empty() ? vendara::Row() : rows.front();
}

}  // namespace

class WelcomeTest : public QObject {
    Q_OBJECT
private slots:
    void opens_on_step_one_with_the_current_data() {
        // The environment is declared before the shell, so the shell is destroyed first, while its
        // temporary folder still exists. The other tests keep this order too.
        ShellEnv env;
        auto shell = env.make_shell();
        login(*shell, "admin", "admin");
        WelcomeModule* w = wizard_of(*shell);
        // Ends the test here if another view is showing, before the pointer is used below.
        QVERIFY(w);
        QCOMPARE(w->current_step(), QString("1. Datos de Empresa"));
        QCOMPARE(w->step_header()->values(), WelcomeModule::steps);
        // A new database already holds a placeholder business name, which the wizard offers for
        // editing; the remaining fields start blank.
        QCOMPARE(w->entry("empresa_nombre")->text(), QString("Mi Negocio"));
        for (const char* k : {"empresa_rif", "empresa_telefono", "empresa_email", "empresa_direccion", "admin_password"})
            QCOMPARE(w->entry(k)->text(), QString());
        QCOMPARE(w->entry("admin_password")->echoMode(), QLineEdit::Password);
        QVERIFY(!w->prev_button()->isEnabled());
        QCOMPARE(w->next_button()->text(), QString("Siguiente Paso"));
        for (const auto& k : WelcomeModule::mod_keys()) QVERIFY(!w->mod_switch(k)->isChecked());
    }

    void step_one_checks_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("warning");
        // The first three rows each break one rule and the last breaks all three, which fixes the
        // order of the checks: "x" has no @ and "1" is too short, yet the name is what gets
        // reported.
        QTest::newRow("no name") << "" << "a@b.com" << "1234" << "Ingrese nombre de empresa.";
        QTest::newRow("no @ in the e-mail") << "Bodega" << "bodega.com" << "1234" << "Ingrese email válido.";
        QTest::newRow("three-character password") << "Bodega" << "a@b.com" << "123" << "Contraseña muy corta.";
        QTest::newRow("name checked first") << "" << "x" << "1" << "Ingrese nombre de empresa.";
    }
    void step_one_checks() {
        QFETCH(QString, nombre);
        QFETCH(QString, email);
        QFETCH(QString, clave);
        QFETCH(QString, warning);
        ShellEnv env;
        auto shell = env.make_shell();
        login(*shell, "admin", "admin");
        WelcomeModule* w = wizard_of(*shell);
        fill_step_one(w, nombre, email, clave);
        w->next_button()->click();
        // The count must be exactly one: checking stops at the first fault and does not raise a
        // box for each.
        QCOMPARE(env.dialogs->count("warning", "Atención"), 1);
        QCOMPARE(env.dialogs->last()->text, warning);
        // A refused step leaves both the page and the footer as they were, so the user can correct
        // the field and try again.
        QCOMPARE(w->current_step(), QString("1. Datos de Empresa"));
        QVERIFY(!w->prev_button()->isEnabled());
    }

    void forward_and_back_change_the_footer() {
        ShellEnv env;
        auto shell = env.make_shell();
        login(*shell, "admin", "admin");
        WelcomeModule* w = wizard_of(*shell);
        fill_step_one(w, "Bodega La Esquina", "dueno@esquina.com", "secreta1");
        w->next_button()->click();
        QCOMPARE(w->current_step(), QString("2. Activar Módulos"));
        QVERIFY(w->prev_button()->isEnabled());
        // The caption changes on the last step, not here, because another step still follows.
        QCOMPARE(w->next_button()->text(), QString("Siguiente Paso"));
        QCOMPARE(w->step_header()->value(), QString("2. Activar Módulos"));
        w->next_button()->click();
        QCOMPARE(w->current_step(), QString("3. Finalizar"));
        QCOMPARE(w->next_button()->text(), QString("Finalizar"));
        // The `btn` property is what the style sheet selects the button's colour by, so the
        // caption and the role have to change together, here and on the way back.
        QCOMPARE(w->next_button()->property("btn").toString(), QString("success"));
        w->prev_button()->click();
        QCOMPARE(w->current_step(), QString("2. Activar Módulos"));
        QCOMPARE(w->next_button()->text(), QString("Siguiente Paso"));
        QCOMPARE(w->next_button()->property("btn").toString(), QString("primary"));
        QVERIFY(w->prev_button()->isEnabled());
        w->prev_button()->click();
        QCOMPARE(w->current_step(), QString("1. Datos de Empresa"));
        QVERIFY(!w->prev_button()->isEnabled());

        // A step header click shows the step but leaves the footer alone, and skips the checks.
        w->entry("empresa_email")->setText("sin-arroba");
        // The address just typed has no @, so the Next button would have refused it; the header
        // click gets past because it does not run the step's checks.
        w->step_header()->segment("3. Finalizar")->click();
        QCOMPARE(w->current_step(), QString("3. Finalizar"));
        // The footer is still that of step one although step three is showing: Next has its
        // ordinary caption and Back stays disabled.
        QCOMPARE(w->next_button()->text(), QString("Siguiente Paso"));
        QVERIFY(!w->prev_button()->isEnabled());
        // The log covers the whole run, so the login and the earlier valid steps raised no box
        // either.
        QVERIFY(env.dialogs->calls.empty());
        QCOMPARE(config_row(*shell)["setup_completado"].as_int(), 0);  // nothing written on the way
    }

    void finishing_writes_everything_and_shows_the_dashboard() {
        ShellEnv env;
        auto shell = env.make_shell();
        login(*shell, "admin", "admin");
        WelcomeModule* w = wizard_of(*shell);
        fill_step_one(w, "Bodega La Esquina", "dueno@esquina.com", "secreta1");
        w->next_button()->click();
        // Modules are switched on in step two, so the first Next click must come before this one.
        // Clicking the switch takes the same path as a user's click.
        w->mod_switch("mod_restaurante")->click();
        QVERIFY(w->mod_switch("mod_restaurante")->isChecked());
        w->next_button()->click();
        w->next_button()->click();  // "Finalizar"
        // Lets queued work run out before the boxes, the database and the new view are examined.
        settle();
        QCOMPARE(env.dialogs->count("info", "Éxito"), 1);
        QCOMPARE(env.dialogs->last()->text, QString("¡Configuración completada!"));

        auto row = config_row(*shell);
        QCOMPARE(row["empresa_nombre"].as_text(), std::string("Bodega La Esquina"));
        QCOMPARE(row["empresa_rif"].as_text(), std::string("J-12345678-9"));
        QCOMPARE(row["empresa_telefono"].as_text(), std::string("0414-5550000"));
        QCOMPARE(row["empresa_email"].as_text(), std::string("dueno@esquina.com"));
        QCOMPARE(row["empresa_direccion"].as_text(), std::string("Av. Bolívar, Valencia"));
        // One module was switched on and two were left alone, so a mix-up between the columns
        // would show here.
        QCOMPARE(row["mod_restaurante"].as_int(), 1);
        QCOMPARE(row["mod_licoreria"].as_int(), 0);
        QCOMPARE(row["mod_panaderia"].as_int(), 0);
        QCOMPARE(row["setup_completado"].as_int(), 1);

        // The shell is back with its menu, "Inicio" active and the dashboard in place.
        QVERIFY(shell->sidebar()->isVisible());
        // The menu must already list the chosen module, without a new login.
        QVERIFY(shell->sidebar()->menu_labels().contains("Restaurante"));
        QCOMPARE(shell->sidebar()->active_text(), QString("Inicio"));
        QVERIFY(qobject_cast<DashboardModule*>(shell->current_view()));
        QCOMPARE(shell->content_frame()->parentWidget()->layout()->contentsMargins(), QMargins(15, 15, 15, 15));

        // The administrator now logs in with the business e-mail and the new password only.
        login(*shell, "admin", "admin");
        // The old login name has to fail once the setup has stored the business e-mail. One error
        // box shows that the attempt was refused.
        QCOMPARE(env.dialogs->count("error", "Error de Acceso"), 1);
        login(*shell, "dueno@esquina.com", "secreta1");
        // The login screen is gone after a successful login, and the stored `setup_completado`
        // flag now leads straight to the dashboard.
        QVERIFY(shell->login_screen() == nullptr);
        QVERIFY(qobject_cast<DashboardModule*>(shell->current_view()) != nullptr);  // no wizard again
    }

    void a_two_character_name_is_refused_at_the_finish() {
        ShellEnv env;
        auto shell = env.make_shell();
        login(*shell, "admin", "admin");
        WelcomeModule* w = wizard_of(*shell);
        // Two characters are enough for step one, which refuses an empty name, but not for the
        // stricter check at the finish. The test therefore has to go through all three steps to
        // reach it.
        fill_step_one(w, "BL", "dueno@esquina.com", "secreta1");
        w->next_button()->click();
        QCOMPARE(w->current_step(), QString("2. Activar Módulos"));
        w->next_button()->click();
        w->next_button()->click();
        settle();
        QCOMPARE(env.dialogs->count("warning", "Atención"), 1);
        QCOMPARE(env.dialogs->last()->text, QString("Verifique el nombre de la empresa."));
        auto row = config_row(*shell);
        QCOMPARE(row["empresa_nombre"].as_text(), std::string("Mi Negocio"));
        // The tax number was valid and is still not stored, so the refusal comes before the write
        // and no part of the form is saved.
        QCOMPARE(row["empresa_rif"].as_text(), std::string());
        QCOMPARE(row["setup_completado"].as_int(), 0);
        // It must be the same object, not a new wizard, so the user's entries are still there to
        // be corrected.
        QCOMPARE(wizard_of(*shell), w);
    }

    void a_failed_write_leaves_setup_incomplete() {
        ShellEnv env;
        auto shell = env.make_shell();
        login(*shell, "admin", "admin");
        WelcomeModule* w = wizard_of(*shell);
        fill_step_one(w, "Bodega La Esquina", "dueno@esquina.com", "secreta1");
        w->next_button()->click();
        w->next_button()->click();
        // The configuration table goes away under the wizard: every write of it fails.
        {
            // The inner block releases this connection before the wizard tries to save, so the
            // test does not hold it during that write.
            auto conn = shell->db().get_connection();
            // The table is renamed and not dropped, so its row survives and can be read at the end
            // under the new name.
            conn.execute("ALTER TABLE empresa_config RENAME TO empresa_config_fuera");
            conn.commit();
        }
        w->next_button()->click();
        settle();
        QCOMPARE(env.dialogs->count("error", "Error"), 1);
        // Only the start of the message is compared, because the database's own error text follows
        // it and depends on the engine.
        QVERIFY(env.dialogs->last()->text.startsWith("No se pudo guardar la configuración:\n"));
        QCOMPARE(env.dialogs->count("info", "Éxito"), 0);
        // After the failure the shell stays in setup: the same wizard is showing, the menu is
        // still hidden and no success box has appeared.
        QCOMPARE(wizard_of(*shell), w);
        QVERIFY(!shell->sidebar()->isVisible());
        auto rows = shell->db().get_raw_data("SELECT setup_completado FROM empresa_config_fuera");
        // The query selects a single column, so it is read by position. A value of 0 means the
        // setup is still marked as unfinished.
        QCOMPARE(rows.at(0)[0].as_int(), 0);
    }
};

VENDARA_UI_TEST_MAIN(WelcomeTest)
#include "welcome_test.moc"
