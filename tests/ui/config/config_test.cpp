/*
 * Drives the configuration screen of the point-of-sale shell from end to end with Qt Test. Test
 * slots build a Fixture, click or type in the real widgets, and then compare three views of the
 * outcome: the last message box, the rows or settings stored, and what other parts such as the
 * sidebar, the terminal or a printed ticket show. Yes/no questions are answered from a queue that
 * has to be filled before the click that asks them. The Theme mode is static and outlives a
 * Fixture, so the slots that change it put it back to System. The last slot makes no behaviour
 * checks; it renders screenshots when an environment variable asks for them.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <fstream>
#include <map>
#include <unistd.h>

#include "config_fixture.h"
#include "db/backup_retention.h"
#include "documents/document_data.h"
#include "documents/ticket.h"
#include "modules/config/advanced_tab.h"
#include "modules/config/business_tab.h"
#include "modules/config/config_module.h"
#include "modules/config/migration_job.h"
#include "modules/config/migration_model.h"
#include "modules/config/modules_tab.h"
#include "modules/config/network_backup_tab.h"
#include "modules/config/payment_method_dialog.h"
#include "modules/config/payment_method_model.h"
#include "modules/config/payment_methods_tab.h"
#include "modules/config/remote_db_tab.h"
#include "modules/pos/pos_module.h"
#include "settings/credential_store.h"
#include "support/engine_fixture.h"
#include "support/facade_fixture.h"
#include "support/pdf_text.h"
#include "theme/theme.h"
#include "ui/support/shell_env.h"
#include "widgets/segmented_button.h"
#include "widgets/switch.h"

using namespace vendara::ui;
using namespace vendara::test::config_screen;
using vendara::test::settle;
namespace fs = std::filesystem;

// Qt Test runs each private slot as its own test. A failed QVERIFY or QCOMPARE returns from the
// slot at once, so later steps can rely on the earlier ones having held.
class ConfigTest : public QObject {
    Q_OBJECT
private slots:
    void tabs_in_order_for_an_administrator();
    void cash_methods_are_told_apart_by_name();
    void payment_method_created_renamed_deactivated_and_gone_from_the_terminal();
    void deleting_the_selection_asks_and_reports();
    void business_name_reaches_the_next_ticket_and_refused_writes_are_reported();
    void bakery_switch_shows_the_menu_entry_at_once_and_a_refused_write_is_reported();
    void rate_reference_and_colour_mode_are_stored();
    void igtf_switch_and_percentage_are_stored_and_bad_percentages_refused();
    void factory_reset_asks_twice_and_then_clears();
    void screenshots();
};

// The order matters beyond looks: screenshots() picks tabs by index and names its files after the
// first six of them.
void ConfigTest::tabs_in_order_for_an_administrator() {
    Fixture f;
    ConfigModule* v = f.view();
    QVERIFY(v);
    QStringList titles;
    // Collecting the titles into one list makes a single comparison catch a missing, an extra and
    // a moved tab.
    for (int i = 0; i < v->tabs()->count(); ++i) titles << v->tabs()->tabText(i);
    QCOMPARE(titles, QStringList({"Métodos de Pago", "Datos de Empresa", "Módulos", "Ajustes Avanzados",
                                  "Red y Respaldo", "Conexión Híbrida", "Impresora de Tickets", "Balanza",
                                  "Impresora Fiscal", "Impuestos"}));
    // A seller never gets the view.
    QVERIFY(f.db().add_user("vende", "pw", "Vendedor", "", "", "vendedor").ok);
    // Boxes are cleared after this login, so the count of one below belongs to the refused attempt
    // alone.
    vendara::test::login(*f.shell, "vende", "pw");
    f.boxes().clear();
    f.shell->show_config();
    settle();
    QVERIFY(!f.view());
    QCOMPARE(f.boxes().count("warning", "Acceso Denegado"), 1);
}

// Read the three expected lists by position: the first method is cash in dollars, the second cash
// in bolívares, and the third is not cash, is in bolívares and must have a reference.
void ConfigTest::cash_methods_are_told_apart_by_name() {
    Fixture f;
    auto* m = f.view()->payment_tab()->model();
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->headerData(PaymentMethodModel::Efectivo, Qt::Horizontal).toString(), QString("CUENTA COMO EFECTIVO"));
    QStringList cash, refs, currencies;
    for (int r = 0; r < m->rowCount(); ++r) {
        cash << m->data(m->index(r, PaymentMethodModel::Efectivo)).toString();
        refs << m->data(m->index(r, PaymentMethodModel::Referencia)).toString();
        currencies << m->data(m->index(r, PaymentMethodModel::Moneda)).toString();
    }
    QCOMPARE(cash, QStringList({"SÍ", "SÍ", "NO"}));
    QCOMPARE(currencies, QStringList({"DÓLARES", "BOLÍVARES", "BOLÍVARES"}));
    QCOMPARE(refs, QStringList({"OPCIONAL", "OPCIONAL", "OBLIGATORIO"}));
}

void ConfigTest::payment_method_created_renamed_deactivated_and_gone_from_the_terminal() {
    Fixture f;
    auto* tab = f.view()->payment_tab();
    // Nothing is selected yet, and the delete button follows the selection.
    QVERIFY(!tab->delete_button()->isEnabled());

    // An empty name is refused.
    auto* d = open_dialog(tab, false);
    // With false the dialog opens for a new method, which has nothing to delete, hence no delete
    // button.
    QCOMPARE(d->windowTitle(), QString("Configurar Pago"));
    QVERIFY(!d->delete_button());
    // The refused save has to leave the dialog open, because the same pointer is filled in and
    // saved again below.
    d->save_button()->click();
    QCOMPARE(f.boxes().last()->text, QString("El nombre es requerido"));

    // New, with reference; the state box does not apply to a new method.
    d->name_entry()->setText("Zelle");
    d->reference_check()->setChecked(true);
    // Inactivo is chosen on purpose: the row must still come out as Activo after the save.
    d->status_combo()->setCurrentText("Inactivo");
    d->save_button()->click();
    settle();
    QCOMPARE(f.boxes().last()->title, QString("Éxito"));
    // The row is looked up by name and not by position; a negative result means that the name is
    // not listed.
    int row = row_named(tab->model(), "Zelle");
    QVERIFY(row >= 0);
    QCOMPARE(tab->model()->data(tab->model()->index(row, PaymentMethodModel::Referencia)).toString(),
             QString("OBLIGATORIO"));
    QCOMPARE(tab->model()->data(tab->model()->index(row, PaymentMethodModel::Estado)).toString(), QString("Activo"));
    QVERIFY(method_names_in_terminal(*f.shell).contains("Zelle"));

    // Renamed, then deactivated: still listed here, gone from the terminal.
    tab = f.open_config()->payment_tab();
    // The tab was fetched anew because reading the terminal's methods happened in between. The row
    // must be selected before opening, since true edits the selected method.
    select_row(tab->table(), row_named(tab->model(), "Zelle"));
    QVERIFY(tab->delete_button()->isEnabled());
    d = open_dialog(tab, true);
    QCOMPARE(d->windowTitle(), QString("Editar: Zelle"));
    QVERIFY(d->reference_check()->isChecked());
    QCOMPARE(d->currency_combo()->currentText(), QString("Dólares ($)"));  // a new method is in dollars
    // The rename is proved by the next select_row and by the database lookup, both of which use
    // only the new name.
    d->name_entry()->setText("Zelle USA");
    d->save_button()->click();
    settle();
    // The currency a method is paid in: chosen here, read by the payment window.
    select_row(tab->table(), row_named(tab->model(), "Zelle USA"));
    d = open_dialog(tab, true);
    // Index 1 is the bolívar entry: the database must then hold VES, and the reopened dialog must
    // show "Bolívares (Bs)" and not the dollar default.
    d->currency_combo()->setCurrentIndex(1);
    d->save_button()->click();
    settle();
    {
        // Stays empty if no method has the new name, so the comparison also fails when the rename
        // was lost.
        std::string moneda;
        for (const auto& m : f.db().get_metodos_pago())
            if (m.metodo_pago_nombre == "Zelle USA") moneda = m.moneda;
        QCOMPARE(moneda, std::string("VES"));
    }
    select_row(tab->table(), row_named(tab->model(), "Zelle USA"));
    d = open_dialog(tab, true);
    QCOMPARE(d->currency_combo()->currentText(), QString("Bolívares (Bs)"));
    d->close();
    settle();
    select_row(tab->table(), row_named(tab->model(), "Zelle USA"));
    d = open_dialog(tab, true);
    d->status_combo()->setCurrentText("Inactivo");
    d->save_button()->click();
    settle();
    row = row_named(tab->model(), "Zelle USA");
    QVERIFY(row >= 0);
    QCOMPARE(tab->model()->data(tab->model()->index(row, PaymentMethodModel::Estado)).toString(), QString("Inactivo"));
    // The second check on this list matters: without "Efectivo Divisa" in it, an empty list would
    // pass as proof that the inactive method is gone.
    QStringList terminal = method_names_in_terminal(*f.shell);
    QVERIFY(!terminal.contains("Zelle USA"));
    QVERIFY(terminal.contains("Efectivo Divisa"));
}

void ConfigTest::deleting_the_selection_asks_and_reports() {
    Fixture f;
    // Both methods are written before the screen is opened, so the table loads with five rows: the
    // three of a new store plus these two.
    QVERIFY(f.db().add_metodo_pago("Zelle", 1).ok);
    QVERIFY(f.db().add_metodo_pago("Binance", 0).ok);
    auto* tab = f.open_config()->payment_tab();
    QCOMPARE(tab->model()->rowCount(), 5);
    auto* sel = tab->table()->selectionModel();
    // Select adds to the selection without clearing it. With ClearAndSelect the second pass would
    // drop Zelle and the question would speak of one method, not two.
    for (const char* n : {"Zelle", "Binance"})
        sel->select(tab->model()->index(row_named(tab->model(), n), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // After a "no" the question itself is still the last box, which is why its text can be read
    // after the click.
    f.boxes().yes_no_answers = {false};
    tab->delete_button()->click();
    QCOMPARE(f.boxes().last()->text, QString("¿Eliminar 2 método(s) de pago seleccionado(s)?"));
    QCOMPARE(tab->model()->rowCount(), 5);
    f.boxes().yes_no_answers = {true};
    tab->delete_button()->click();
    QCOMPARE(f.boxes().last()->title, QString("Éxito"));
    QCOMPARE(f.boxes().last()->text, QString("Métodos eliminados correctamente"));
    // Five rows less the two selected leaves three, and as the selection went with them the button
    // is disabled again.
    QCOMPARE(tab->model()->rowCount(), 3);
    QVERIFY(!tab->delete_button()->isEnabled());
}

void ConfigTest::business_name_reaches_the_next_ticket_and_refused_writes_are_reported() {
    Fixture f;
    auto* tab = f.view()->business_tab();
    // Entries are fetched by the same keys that the configuration row uses, such as empresa_email
    // further down.
    QCOMPARE(tab->entry("empresa_nombre")->text(), QString("Mi Negocio"));
    QCOMPARE(tab->entry("admin_password")->echoMode(), QLineEdit::Password);
    tab->entry("empresa_nombre")->setText("Bodega La Esquina");
    tab->entry("empresa_rif")->setText("J-12345678-9");
    tab->save_button()->click();
    QCOMPARE(f.boxes().last()->title, QString("Éxito"));
    QCOMPARE(f.boxes().last()->text, QString("Perfil de empresa actualizado correctamente"));
    // The next ticket prints the new name.
    vendara::TicketData t;
    t.venta_codigo = "V-1";
    t.items.push_back({vendara::Value(1), "Harina", 1.5});
    t.total = 1.5;
    // The configuration is read back from the database and not from the entries, so the ticket
    // shows that the save took effect.
    t.config = vendara::business_config_from_row(f.db().get_config());
    fs::path pdf = f.env.root() / "ticket.pdf";
    vendara::write_ticket_pdf(t, std::chrono::system_clock::now(), pdf);
    std::string text = vendara::test::pdf_text(pdf);
    // The name was typed as "Bodega La Esquina" but the ticket prints it in capitals. On failure
    // QVERIFY2 shows all the text taken from the PDF.
    QVERIFY2(text.find("BODEGA LA ESQUINA") != std::string::npos, text.c_str());
    QVERIFY(text.find("J-12345678-9") != std::string::npos);
    // An empty password keeps the administrator's; a typed one replaces it.
    QVERIFY(f.db().login("admin", "admin").has_value());
    // The first save went through with the password entry untouched, and the login just above
    // shows that the old password survived it.
    tab->entry("admin_password")->setText("Nueva-Clave-1");
    tab->save_button()->click();
    QVERIFY(f.db().login("admin", "Nueva-Clave-1").has_value());
    QCOMPARE(tab->entry("admin_password")->text(), QString("Nueva-Clave-1"));

    // An e-mail that another user has as login name is refused, and so is the save.
    QVERIFY(f.db().add_user("ana@tienda.com", "pw", "Ana", "", "", "vendedor").ok);
    // The typed password stays in the entry after a save, so it is cleared here to leave the
    // e-mail as the only thing this save can be refused for.
    tab->entry("admin_password")->clear();
    tab->entry("empresa_email")->setText("ana@tienda.com");
    tab->save_button()->click();
    QCOMPARE(f.boxes().last()->title, QString("Error"));
    QVERIFY(f.boxes().last()->text.contains("Correo Electrónico: "));
    // Checked in the database because the entry itself still holds the refused text.
    QCOMPARE(QString::fromStdString(f.db().get_config()["empresa_email"].as_text()), QString());
}

void ConfigTest::bakery_switch_shows_the_menu_entry_at_once_and_a_refused_write_is_reported() {
    Fixture f;
    QVERIFY(!f.shell->sidebar()->menu_labels().contains("Panadería"));
    auto* sw = f.view()->modules_tab()->module_switch("mod_panaderia");
    // The pointer is tested first, so an unknown module key fails the check instead of crashing.
    QVERIFY(sw && !sw->isChecked());
    sw->click();
    settle();
    QCOMPARE(f.boxes().last()->title, QString("Módulos Actualizados"));
    QVERIFY(f.shell->sidebar()->menu_labels().contains("Panadería"));
    // The menu is refreshed while the configuration is open, and its highlighted entry must
    // survive that.
    QCOMPARE(f.shell->sidebar()->active_text(), QString("Configuración"));
    QCOMPARE(f.db().get_config()["mod_panaderia"].as_int(), 1);

    // A write the database refuses: the switch shows what is stored and the failure is told.
    f.refuse_config_writes();
    // The click flips the switch before the write is tried, so finding it unchecked at the end
    // shows that it was turned back.
    auto* rest = f.open_config()->modules_tab()->module_switch("mod_restaurante");
    rest->click();
    settle();
    QCOMPARE(f.boxes().last()->title, QString("Error"));
    QVERIFY(f.boxes().last()->text.contains("configuración bloqueada"));
    QVERIFY(!rest->isChecked());
    QVERIFY(!f.shell->sidebar()->menu_labels().contains("Restaurante"));
    // Panadería was stored before writes were blocked, so the failed change must not take it out
    // of the menu.
    QVERIFY(f.shell->sidebar()->menu_labels().contains("Panadería"));
}

void ConfigTest::rate_reference_and_colour_mode_are_stored() {
    Fixture f;
    auto* tab = f.view()->advanced_tab();
    QCOMPARE(tab->rate_choice()->value(), QString("BCV"));
    QCOMPARE(tab->mode_choice()->value(), QString("Sistema"));
    // There is no save button for these two choices: the click on a segment stores the value.
    tab->rate_choice()->segment("USDT")->click();
    QCOMPARE(f.boxes().last()->text, QString("El sistema ahora usará la tasa USDT como referencia de venta."));
    QCOMPARE(QString::fromStdString(f.db().get_config()["preferencia_tasa"].as_text()), QString("USDT"));
    tab->mode_choice()->segment("Claro")->click();
    QCOMPARE(f.boxes().last()->text, QString("Se ha cambiado el modo de color a: Claro"));
    // The colour mode goes to the settings file and not to the configuration row, and under its
    // English name: "Claro" is stored as "Light".
    QCOMPARE(f.settings_file()["appearance_mode"], "Light");
    QCOMPARE(Theme::appearance_mode(), QString("Light"));
    // Theme is shared by the whole process, so the mode is put back for the tests that follow.
    Theme::set_appearance_mode("System");
    Theme::update_palette();
}

void ConfigTest::igtf_switch_and_percentage_are_stored_and_bad_percentages_refused() {
    Fixture f;
    auto* tab = f.view()->advanced_tab();
    QVERIFY(!tab->igtf_switch()->isChecked());  // off on a new store
    QCOMPARE(tab->igtf_percent()->text(), QString("3"));
    // Reads the row afresh on each call, and returns switch and percentage together so that one
    // comparison covers both.
    auto stored = [&f] {
        auto c = f.db().get_config();
        return std::make_pair(c["igtf_activo"].as_int(), c["igtf_porcentaje"].as_double());
    };
    // 0 and 100 show that both limits are excluded. "1e1" would be 10 and in range as a number, so
    // it is the notation that is refused.
    for (const char* bad : {"abc", "0", "100", "-3", "1e1", ""}) {
        // Turned on in each pass so that the stored 0 means something: a bad percentage must hold
        // back the switch as well, not only the number.
        tab->igtf_switch()->setChecked(true);
        tab->igtf_percent()->setText(bad);
        tab->igtf_save_button()->click();
        QCOMPARE(f.boxes().last()->title, QString("Error"));
        QCOMPARE(stored(), std::make_pair(int64_t(0), 3.0));
    }
    // A decimal comma is accepted: "3,5" is stored as 3.5 and reported with a point. The switch is
    // still on from the last pass, hence the stored 1.
    tab->igtf_percent()->setText("3,5");
    tab->igtf_save_button()->click();
    QCOMPARE(f.boxes().last()->text, QString("El IGTF del 3.5% se cobrará sobre los pagos en divisas."));
    QCOMPARE(stored(), std::make_pair(int64_t(1), 3.5));
    tab->igtf_switch()->setChecked(false);
    tab->igtf_save_button()->click();
    QCOMPARE(f.boxes().last()->text, QString("El IGTF no se cobrará."));
    QCOMPARE(stored().first, int64_t(0));
}

void ConfigTest::factory_reset_asks_twice_and_then_clears() {
    Fixture f;
    // One product serves as the witness: it must outlive each refused reset and be gone after the
    // confirmed one.
    QVERIFY(f.db().add_product("A1", "Arroz", 1, 2, 10, "Unidad").ok);
    auto* tab = f.view()->network_tab();
    // The first case stops at the first question; the second agrees to it and stops at the last
    // one.
    for (std::deque<bool> answers : {std::deque<bool>{false}, std::deque<bool>{true, false}}) {
        f.boxes().yes_no_answers = answers;
        tab->reset_button()->click();
        QCOMPARE(count(f.db(), "producto"), 1);
        QVERIFY(f.env.exits->empty());
    }
    // The first question came up in both cases and the second only in {true, false}, so 2 and 1.
    // These are counted before the confirmed reset, which asks both again.
    QCOMPARE(f.boxes().count("question", "⚠️ ADVERTENCIA CRÍTICA"), 2);
    QCOMPARE(f.boxes().count("question", "Última Confirmación"), 1);
    // The terminal is opened so that there is a window for the reset to close.
    f.shell->show_pos();
    settle();
    QVERIFY(f.shell->pos_window());
    f.boxes().yes_no_answers = {true, true};
    f.open_config()->network_tab()->reset_button()->click();
    settle();
    QVERIFY(!f.shell->pos_window());
    QCOMPARE(count(f.db(), "producto"), 0);
    QCOMPARE(f.boxes().last()->title, QString("Sistema Reiniciado"));
    QCOMPARE(f.boxes().last()->text, QString("Sistema reiniciado correctamente\nLa aplicación se cerrará ahora para "
                                             "prevenir corrupción de memoria."));
    // The exit is recorded in the test environment instead of ending the process; exactly one,
    // with code 0, is expected.
    QCOMPARE(*f.env.exits, std::vector<int>({0}));
}

void ConfigTest::screenshots() {
    QString dir = qEnvironmentVariable("VENDARA_SCREENSHOT_DIR");
    // QSKIP leaves the slot, so a normal run touches neither the theme nor the disk here.
    if (dir.isEmpty()) QSKIP("VENDARA_SCREENSHOT_DIR not set");
    QString mode = qEnvironmentVariable("VENDARA_SCREENSHOT_MODE", "Light");
    QDir().mkpath(dir);
    // Set before the Fixture so that the shell is built in the wanted mode; the Fixture gets the
    // same mode in its settings.
    Theme::set_appearance_mode(mode);
    Theme::update_palette();
    Fixture f(false, {{"appearance_mode", mode.toStdString()}});
    f.db().add_metodo_pago("Zelle", 1);
    f.db().add_metodo_pago("Punto de Venta", 1);
    f.db().update_config("empresa_nombre", "Bodega La Esquina");
    f.db().update_config("empresa_rif", "J-12345678-9");
    f.db().update_config("mod_panaderia", 1);
    // The module was turned on directly in the database, past the switch that would have updated
    // the menu, so the refresh is done by hand.
    f.shell->sidebar()->refresh_menu("Configuración");
    // VENDARA_SCREENSHOT_SIZE=1920x1080 for the larger screen; the names then carry the size.
    QStringList size = qEnvironmentVariable("VENDARA_SCREENSHOT_SIZE", "1366x768").split('x');
    // Clears a maximised or full-screen state, which would otherwise get in the way of the resize.
    f.shell->setWindowState(Qt::WindowNoState);
    f.shell->resize(size.value(0).toInt(), size.value(1).toInt());
    auto* v = f.open_config();
    // With mode Light, 1366x768 gives "light" and 1920x1080 gives "light_1920x1080". The width
    // alone decides whether the size is added.
    const QString m = mode.toLower() + (size.value(0) == "1366" ? QString() : "_" + size.join('x'));
    // Same order as the first six tabs, and as long as the loop below: index 0 is saved as
    // config_1_pagos_light.png.
    const char* names[] = {"pagos", "empresa", "modulos", "avanzado", "red", "hibrida"};
    for (int i = 0; i < 6; ++i) {
        v->tabs()->setCurrentIndex(i);
        settle();
        QVERIFY(f.shell->grab().save(dir + "/config_" + QString::number(i + 1) + "_" + names[i] + "_" + m + ".png"));
    }
    v->tabs()->setCurrentIndex(4);
    settle();
    // Scrolled to the end to bring the lower part of the tab into the picture; the tab is settled
    // first so that the maximum reflects its layout.
    if (auto* red = v->network_tab()->findChild<QScrollArea*>()) red->verticalScrollBar()->setValue(red->verticalScrollBar()->maximum());
    settle();
    QVERIFY(f.shell->grab().save(dir + "/config_5b_red_zona_peligro_" + m + ".png"));
    v->tabs()->setCurrentIndex(5);
    settle();
    // The migration as it goes and when it is done, from a report of this store's tables.
    auto* tab = v->remote_tab();
    std::vector<vendara::MigrationTable> tables;
    const char* names2[] = {"categoria", "producto", "cliente", "venta", "venta_detalle", "venta_pago", "usuario",
                            "metodo_pago", "caja", "sesion_caja", "cuenta_por_cobrar", "tasa_dia"};
    // Paired by index with names2, so both arrays and the loop bound of 12 have to change
    // together.
    const int64_t rows[] = {12, 100000, 850, 1000000, 3000000, 1100000, 3, 4, 1, 420, 1300, 90};
    for (int i = 0; i < 12; ++i) {
        vendara::MigrationTable t;
        t.table = names2[i];
        t.local_rows = rows[i];
        // Gives the picture three states: tables 0 to 2 finished, venta under way with 420000 of
        // 1000000 rows (42%), and the rest not started.
        if (i < 3) {
            t.copied = t.inserted = rows[i];
            t.remote_rows = rows[i];
        } else if (i == 3) {
            t.copied = t.inserted = 420000;
        }
        tables.push_back(t);
    }
    tab->migration_panel()->show();
    tab->migration_model()->set_tables(tables);
    // No job is running, so the button is put by hand into the state it should have in the
    // picture.
    tab->migrate_button()->setEnabled(false);
    tab->migrate_button()->setText("MIGRANDO...");
    tab->show_migration_progress();
    settle();
    auto* scroll = tab->findChild<QScrollArea*>();
    if (scroll) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    QVERIFY(f.shell->grab().save(dir + "/config_7_migracion_en_curso_" + m + ".png"));
    // Taken by reference: the same list is completed in place and then handed to the report.
    for (auto& t : tables) {
        t.copied = t.local_rows;
        t.inserted = t.local_rows;
        t.remote_rows = t.local_rows;
    }
    vendara::MigrationReport report;
    report.result = vendara::Result::success("Migración completada exitosamente");
    report.tables = tables;
    tab->migrate_button()->setEnabled(false);
    // The job is never started here; finishing it with a ready-made report is enough to draw the
    // result.
    tab->migration_job()->finish(report, vendara::MySQLTarget{"127.0.0.1", 1, "root", "", "pos_hybrid"});
    settle();
    QVERIFY(f.shell->grab().save(dir + "/config_8_migracion_resultado_" + m + ".png"));
    Theme::set_appearance_mode("System");
    Theme::update_palette();
}

// The class with Q_OBJECT is defined in a .cpp, so moc's output has to be included after it, at
// the end.
VENDARA_UI_TEST_MAIN(ConfigTest)
#include "config_test.moc"
