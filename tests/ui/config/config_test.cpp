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
using vendara::test::settle;
namespace fs = std::filesystem;

namespace {

bool keyring_available() { return qEnvironmentVariableIsSet("VENDARA_TEST_KEYRING"); }

// The program on a temporary folder, the administrator logged in and the configuration open.
// With `keyring` the real Secret Service of the test run keeps the passwords; without it none does.
struct Fixture {
    vendara::test::ShellEnv env;
    std::unique_ptr<AppPOS> shell;
    explicit Fixture(bool keyring = false, const nlohmann::json& settings = nlohmann::json::object())
        : env(settings) {
        Theme::update_palette();
        start(keyring);
    }
    void start(bool keyring) {
        auto o = env.start_options();
        if (keyring) o.secrets = std::make_shared<vendara::SecretServiceStore>();
        auto ctx = vendara::AppContext::start(o);
        ctx->db->update_config("setup_completado", 1);
        ShellOptions so;
        so.maximize = false;
        so.show_login_on_start = false;
        so.start_background_tasks = false;
        so.scheduler = env.scheduler;
        auto exits = env.exits;
        so.exit_process = [exits](int code) { exits->push_back(code); };
        shell = std::make_unique<AppPOS>(std::shared_ptr<vendara::AppContext>(std::move(ctx)), so);
        shell->resize(1366, 768);
        shell->show();
        vendara::test::login(*shell, "admin", "admin");
        open_config();
    }
    ConfigModule* open_config() {
        shell->show_config();
        settle();
        return view();
    }
    ConfigModule* view() const { return qobject_cast<ConfigModule*>(shell->current_view()); }
    vendara::DatabaseManager& db() { return shell->db(); }
    vendara::test::ScriptedDialogs& boxes() { return *env.dialogs; }
    nlohmann::json settings_file() const {
        std::ifstream in(env.program_dir() / "settings.json");
        return nlohmann::json::parse(in);
    }
    // A trigger that refuses every change of the configuration row, as a locked or read-only
    // database would.
    void refuse_config_writes() {
        auto conn = db().get_connection();
        if (db().engine == "sqlite")
            conn.execute("CREATE TRIGGER no_config BEFORE UPDATE ON empresa_config BEGIN SELECT RAISE(ABORT, "
                         "'configuración bloqueada'); END");
        conn.commit();
    }
};

PaymentMethodDialog* open_dialog(PaymentMethodsTab* tab, bool edit) {
    PaymentMethodDialog* d = tab->open_method_window(edit);
    settle();
    return d;
}

int row_named(PaymentMethodModel* m, const QString& name) {
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->data(m->index(r, PaymentMethodModel::Metodo)).toString() == name) return r;
    return -1;
}

void select_row(QTableView* t, int row) {
    t->selectionModel()->select(t->model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QStringList method_names_in_terminal(AppPOS& shell) {
    shell.show_pos();
    settle();
    QStringList out;
    auto* pos = qobject_cast<vendara::ui::POSModule*>(shell.pos_instance());
    if (!pos) return out;
    for (const auto& m : pos->metodos_data()) out << QString::fromStdString(m.metodo_pago_nombre);
    shell.on_pos_window_close();
    settle();
    return out;
}

int64_t count(vendara::DatabaseManager& db, const std::string& table) {
    return db.get_raw_data("SELECT COUNT(*) FROM " + table)[0][0].as_int();
}

}  // namespace

class ConfigTest : public QObject {
    Q_OBJECT
private slots:
    void six_tabs_in_order_for_an_administrator();
    void cash_methods_are_told_apart_by_name();
    void payment_method_created_renamed_deactivated_and_gone_from_the_terminal();
    void deleting_the_selection_asks_and_reports();
    void business_name_reaches_the_next_ticket_and_refused_writes_are_reported();
    void bakery_switch_shows_the_menu_entry_at_once_and_a_refused_write_is_reported();
    void rate_reference_and_colour_mode_are_stored();
    void igtf_switch_and_percentage_are_stored_and_bad_percentages_refused();
    void backup_folder_and_data_folder_changes();
    void factory_reset_asks_twice_and_then_clears();
    void remote_form_defaults_and_port_checks();
    void remote_password_without_a_keyring_is_refused_plainly();
    void remote_password_with_a_keyring_is_kept();
    void compaction_runs_off_the_gui_thread_and_keeps_every_row();
    void connection_test_answers_off_the_gui_thread();
    void csv_extraction_reports_every_file();
    void migration_shows_each_table_and_runs_again_without_duplicates();
    void exit_promises_a_backup_only_when_one_is_made_and_tells_a_failed_one();
    void screenshots();
};

void ConfigTest::six_tabs_in_order_for_an_administrator() {
    Fixture f;
    ConfigModule* v = f.view();
    QVERIFY(v);
    QStringList titles;
    for (int i = 0; i < v->tabs()->count(); ++i) titles << v->tabs()->tabText(i);
    QCOMPARE(titles, QStringList({"Métodos de Pago", "Datos de Empresa", "Módulos", "Ajustes Avanzados",
                                  "Red y Respaldo", "Conexión Híbrida"}));
    // A seller never gets the view.
    QVERIFY(f.db().add_user("vende", "pw", "Vendedor", "", "", "vendedor").ok);
    vendara::test::login(*f.shell, "vende", "pw");
    f.boxes().clear();
    f.shell->show_config();
    settle();
    QVERIFY(!f.view());
    QCOMPARE(f.boxes().count("warning", "Acceso Denegado"), 1);
}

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
    QVERIFY(!tab->delete_button()->isEnabled());

    // An empty name is refused.
    auto* d = open_dialog(tab, false);
    QCOMPARE(d->windowTitle(), QString("Configurar Pago"));
    QVERIFY(!d->delete_button());
    d->save_button()->click();
    QCOMPARE(f.boxes().last()->text, QString("El nombre es requerido"));

    // New, with reference; the state box does not apply to a new method.
    d->name_entry()->setText("Zelle");
    d->reference_check()->setChecked(true);
    d->status_combo()->setCurrentText("Inactivo");
    d->save_button()->click();
    settle();
    QCOMPARE(f.boxes().last()->title, QString("Éxito"));
    int row = row_named(tab->model(), "Zelle");
    QVERIFY(row >= 0);
    QCOMPARE(tab->model()->data(tab->model()->index(row, PaymentMethodModel::Referencia)).toString(),
             QString("OBLIGATORIO"));
    QCOMPARE(tab->model()->data(tab->model()->index(row, PaymentMethodModel::Estado)).toString(), QString("Activo"));
    QVERIFY(method_names_in_terminal(*f.shell).contains("Zelle"));

    // Renamed, then deactivated: still listed here, gone from the terminal.
    tab = f.open_config()->payment_tab();
    select_row(tab->table(), row_named(tab->model(), "Zelle"));
    QVERIFY(tab->delete_button()->isEnabled());
    d = open_dialog(tab, true);
    QCOMPARE(d->windowTitle(), QString("Editar: Zelle"));
    QVERIFY(d->reference_check()->isChecked());
    QCOMPARE(d->currency_combo()->currentText(), QString("Dólares ($)"));  // a new method is in dollars
    d->name_entry()->setText("Zelle USA");
    d->save_button()->click();
    settle();
    // The currency a method is paid in: chosen here, read by the payment window.
    select_row(tab->table(), row_named(tab->model(), "Zelle USA"));
    d = open_dialog(tab, true);
    d->currency_combo()->setCurrentIndex(1);
    d->save_button()->click();
    settle();
    {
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
    QStringList terminal = method_names_in_terminal(*f.shell);
    QVERIFY(!terminal.contains("Zelle USA"));
    QVERIFY(terminal.contains("Efectivo Divisa"));
}

void ConfigTest::deleting_the_selection_asks_and_reports() {
    Fixture f;
    QVERIFY(f.db().add_metodo_pago("Zelle", 1).ok);
    QVERIFY(f.db().add_metodo_pago("Binance", 0).ok);
    auto* tab = f.open_config()->payment_tab();
    QCOMPARE(tab->model()->rowCount(), 5);
    auto* sel = tab->table()->selectionModel();
    for (const char* n : {"Zelle", "Binance"})
        sel->select(tab->model()->index(row_named(tab->model(), n), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.boxes().yes_no_answers = {false};
    tab->delete_button()->click();
    QCOMPARE(f.boxes().last()->text, QString("¿Eliminar 2 método(s) de pago seleccionado(s)?"));
    QCOMPARE(tab->model()->rowCount(), 5);
    f.boxes().yes_no_answers = {true};
    tab->delete_button()->click();
    QCOMPARE(f.boxes().last()->title, QString("Éxito"));
    QCOMPARE(f.boxes().last()->text, QString("Métodos eliminados correctamente"));
    QCOMPARE(tab->model()->rowCount(), 3);
    QVERIFY(!tab->delete_button()->isEnabled());
}

void ConfigTest::business_name_reaches_the_next_ticket_and_refused_writes_are_reported() {
    Fixture f;
    auto* tab = f.view()->business_tab();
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
    t.config = vendara::business_config_from_row(f.db().get_config());
    fs::path pdf = f.env.root() / "ticket.pdf";
    vendara::write_ticket_pdf(t, std::chrono::system_clock::now(), pdf);
    std::string text = vendara::test::pdf_text(pdf);
    QVERIFY2(text.find("BODEGA LA ESQUINA") != std::string::npos, text.c_str());
    QVERIFY(text.find("J-12345678-9") != std::string::npos);
    // An empty password keeps the administrator's; a typed one replaces it.
    QVERIFY(f.db().login("admin", "admin").has_value());
    tab->entry("admin_password")->setText("Nueva-Clave-1");
    tab->save_button()->click();
    QVERIFY(f.db().login("admin", "Nueva-Clave-1").has_value());
    QCOMPARE(tab->entry("admin_password")->text(), QString("Nueva-Clave-1"));

    // An e-mail that another user has as login name is refused, and so is the save.
    QVERIFY(f.db().add_user("ana@tienda.com", "pw", "Ana", "", "", "vendedor").ok);
    tab->entry("admin_password")->clear();
    tab->entry("empresa_email")->setText("ana@tienda.com");
    tab->save_button()->click();
    QCOMPARE(f.boxes().last()->title, QString("Error"));
    QVERIFY(f.boxes().last()->text.contains("Correo Electrónico: "));
    QCOMPARE(QString::fromStdString(f.db().get_config()["empresa_email"].as_text()), QString());
}

void ConfigTest::bakery_switch_shows_the_menu_entry_at_once_and_a_refused_write_is_reported() {
    Fixture f;
    QVERIFY(!f.shell->sidebar()->menu_labels().contains("Panadería"));
    auto* sw = f.view()->modules_tab()->module_switch("mod_panaderia");
    QVERIFY(sw && !sw->isChecked());
    sw->click();
    settle();
    QCOMPARE(f.boxes().last()->title, QString("Módulos Actualizados"));
    QVERIFY(f.shell->sidebar()->menu_labels().contains("Panadería"));
    QCOMPARE(f.shell->sidebar()->active_text(), QString("Configuración"));
    QCOMPARE(f.db().get_config()["mod_panaderia"].as_int(), 1);

    // A write the database refuses: the switch shows what is stored and the failure is told.
    f.refuse_config_writes();
    auto* rest = f.open_config()->modules_tab()->module_switch("mod_restaurante");
    rest->click();
    settle();
    QCOMPARE(f.boxes().last()->title, QString("Error"));
    QVERIFY(f.boxes().last()->text.contains("configuración bloqueada"));
    QVERIFY(!rest->isChecked());
    QVERIFY(!f.shell->sidebar()->menu_labels().contains("Restaurante"));
    QVERIFY(f.shell->sidebar()->menu_labels().contains("Panadería"));
}

void ConfigTest::rate_reference_and_colour_mode_are_stored() {
    Fixture f;
    auto* tab = f.view()->advanced_tab();
    QCOMPARE(tab->rate_choice()->value(), QString("BCV"));
    QCOMPARE(tab->mode_choice()->value(), QString("System"));
    tab->rate_choice()->segment("USDT")->click();
    QCOMPARE(f.boxes().last()->text, QString("El sistema ahora usará la tasa USDT como referencia de venta."));
    QCOMPARE(QString::fromStdString(f.db().get_config()["preferencia_tasa"].as_text()), QString("USDT"));
    tab->mode_choice()->segment("Light")->click();
    QCOMPARE(f.boxes().last()->text, QString("Se ha cambiado el modo a: Light"));
    QCOMPARE(f.settings_file()["appearance_mode"], "Light");
    QCOMPARE(Theme::appearance_mode(), QString("Light"));
    Theme::set_appearance_mode("System");
    Theme::update_palette();
}

void ConfigTest::igtf_switch_and_percentage_are_stored_and_bad_percentages_refused() {
    Fixture f;
    auto* tab = f.view()->advanced_tab();
    QVERIFY(!tab->igtf_switch()->isChecked());  // off on a new store
    QCOMPARE(tab->igtf_percent()->text(), QString("3"));
    auto stored = [&f] {
        auto c = f.db().get_config();
        return std::make_pair(c["igtf_activo"].as_int(), c["igtf_porcentaje"].as_double());
    };
    for (const char* bad : {"abc", "0", "100", "-3", "1e1", ""}) {
        tab->igtf_switch()->setChecked(true);
        tab->igtf_percent()->setText(bad);
        tab->igtf_save_button()->click();
        QCOMPARE(f.boxes().last()->title, QString("Error"));
        QCOMPARE(stored(), std::make_pair(int64_t(0), 3.0));
    }
    tab->igtf_percent()->setText("3,5");
    tab->igtf_save_button()->click();
    QCOMPARE(f.boxes().last()->text, QString("El IGTF del 3.5% se cobrará sobre los pagos en divisas."));
    QCOMPARE(stored(), std::make_pair(int64_t(1), 3.5));
    tab->igtf_switch()->setChecked(false);
    tab->igtf_save_button()->click();
    QCOMPARE(f.boxes().last()->text, QString("El IGTF no se cobrará."));
    QCOMPARE(stored().first, int64_t(0));
}

void ConfigTest::backup_folder_and_data_folder_changes() {
    Fixture f;
    auto* tab = f.view()->network_tab();
    QCOMPARE(tab->data_path_label()->text(), QString::fromStdString(f.db().db_path));
    QVERIFY(tab->backup_note()->text().contains(QString::fromStdString((f.env.data_dir() / "Backups").string())));
    fs::path drive = f.env.root() / "Drive";
    fs::create_directories(drive);
    f.boxes().folder_answers = {QString::fromStdString(drive.string())};
    tab->backup_button()->click();
    QCOMPARE(tab->backup_entry()->text(), QString::fromStdString(drive.string()));
    QCOMPARE(f.settings_file()["backup_dir"], drive.string());
    QVERIFY(tab->backup_note()->text().contains(QString::fromStdString(drive.string())));

    // Cancelling the data-folder dialog changes nothing.
    f.boxes().folder_answers = {std::nullopt};
    tab->data_dir_button()->click();
    QVERIFY(f.env.exits->empty());
    QVERIFY(!f.settings_file().contains("data_dir"));
    // A chosen folder: the notice, the setting, and the shutdown with its backup in the chosen folder.
    fs::path shared = f.env.root() / "Red";
    f.boxes().folder_answers = {QString::fromStdString(shared.string())};
    tab->data_dir_button()->click();
    QCOMPARE(f.boxes().count("info", "Importante"), 1);
    QCOMPARE(f.settings_file()["data_dir"], shared.string());
    QCOMPARE(*f.env.exits, std::vector<int>({0}));
    int backups = 0;
    for (const auto& e : fs::directory_iterator(drive))
        backups += vendara::is_backup_file_name(e.path().filename().string(), ".db") ? 1 : 0;
    QCOMPARE(backups, 1);
}

void ConfigTest::factory_reset_asks_twice_and_then_clears() {
    Fixture f;
    QVERIFY(f.db().add_product("A1", "Arroz", 1, 2, 10, "Unidad").ok);
    auto* tab = f.view()->network_tab();
    for (std::deque<bool> answers : {std::deque<bool>{false}, std::deque<bool>{true, false}}) {
        f.boxes().yes_no_answers = answers;
        tab->reset_button()->click();
        QCOMPARE(count(f.db(), "producto"), 1);
        QVERIFY(f.env.exits->empty());
    }
    QCOMPARE(f.boxes().count("question", "⚠️ ADVERTENCIA CRÍTICA"), 2);
    QCOMPARE(f.boxes().count("question", "Última Confirmación"), 1);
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
    QCOMPARE(*f.env.exits, std::vector<int>({0}));
}

void ConfigTest::remote_form_defaults_and_port_checks() {
    Fixture f;
    auto* tab = f.view()->remote_tab();
    QStringList texts;
    for (const char* k : {"db_host", "db_port", "db_user", "db_pass", "db_name"}) texts << tab->field(k)->text();
    QCOMPARE(texts, QStringList({"127.0.0.1", "3306", "root", "", "pos_hybrid"}));
    QCOMPARE(tab->field("db_pass")->echoMode(), QLineEdit::Password);

    tab->field("db_port")->setText("33o6");
    tab->save_button()->click();
    QCOMPARE(f.boxes().last()->title, QString("Error"));
    QVERIFY(!f.settings_file().contains("mysql"));
    QVERIFY(f.db().get_config()["db_port"].is_null() || f.db().get_config()["db_port"].as_text().empty());
    tab->migrate_button()->click();
    QCOMPARE(f.boxes().count("question", "Confirmar Migración"), 0);

    // An empty port is 3306; no password: nothing to keep, the section is written.
    tab->field("db_port")->setText("");
    tab->field("db_host")->setText("  10.0.0.5 ");
    tab->sync_switch()->setChecked(true);
    tab->save_button()->click();
    QCOMPARE(f.boxes().last()->title, QString("Éxito"));
    auto section = f.settings_file()["mysql"];
    QCOMPARE(section, (nlohmann::json{{"host", "10.0.0.5"}, {"port", 3306}, {"user", "root"},
                                      {"database", "pos_hybrid"}, {"engine", "mysql"}}));
    QCOMPARE(QString::fromStdString(f.db().get_config()["db_host"].as_text()), QString("10.0.0.5"));
    QCOMPARE(f.db().get_config()["db_sync_enabled"].as_int(), 1);
}

void ConfigTest::remote_password_without_a_keyring_is_refused_plainly() {
    Fixture f(false);
    auto* tab = f.view()->remote_tab();
    tab->field("db_pass")->setText("Secreto-123");
    tab->save_button()->click();
    QCOMPARE(f.boxes().last()->title, QString("Error"));
    QVERIFY(f.boxes().last()->text.contains("No se pudo guardar la contraseña en el almacén seguro del sistema: "));
    QVERIFY(!f.boxes().last()->text.contains("Éxito"));
    // The next start stays on the current database; the password is nowhere.
    QVERIFY(!f.settings_file().contains("mysql"));
    auto r = f.db().update_config("db_pass", "Secreto-123");
    QVERIFY(!r.ok);
    QVERIFY(r.message.rfind("No se pudo guardar la contraseña en el almacén seguro del sistema: ", 0) == 0);
    QVERIFY(f.db().get_config()["db_pass"].as_text().empty());
    // The shell's own save says the same.
    auto shell_save = f.shell->context().save_mysql_config({{"host", "h"}, {"user", "u"}, {"password", "x"}});
    QVERIFY(!shell_save.ok);
    QVERIFY(!f.settings_file().contains("mysql"));
}

void ConfigTest::remote_password_with_a_keyring_is_kept() {
    if (!keyring_available()) {
        if (qEnvironmentVariableIsSet("CI")) QFAIL("no test keyring under CI");
        QSKIP("no test keyring; run scripts/test.sh");
    }
    Fixture f(true);
    auto* tab = f.view()->remote_tab();
    const QString secret = "Clave-Remota-" + QString::number(QCoreApplication::applicationPid());
    tab->field("db_host")->setText("10.9.9.9");
    tab->field("db_user")->setText("caja1");
    tab->field("db_pass")->setText(secret);
    tab->save_button()->click();
    QCOMPARE(f.boxes().last()->title, QString("Éxito"));
    auto section = f.settings_file()["mysql"];
    QCOMPARE(section["host"], "10.9.9.9");
    QVERIFY(!section.contains("password"));
    QVERIFY(f.settings_file().dump().find(secret.toStdString()) == std::string::npos);
    QCOMPARE(QString::fromStdString(f.db().get_config()["db_pass"].as_text()), secret);
    QCOMPARE(QString::fromStdString(f.shell->context().engine_section()["password"].get<std::string>()), secret);
    vendara::SecretServiceStore().remove(vendara::db_password_key("10.9.9.9", "caja1"));
}

void ConfigTest::compaction_runs_off_the_gui_thread_and_keeps_every_row() {
    Fixture f;
    auto* tab = f.view()->network_tab();
    // Rows written and deleted leave free pages behind for the compaction to give back.
    for (int i = 0; i < 300; ++i)
        QVERIFY(f.db().add_category(("Categoría " + std::to_string(i)).c_str(), std::string(400, 'x')).ok);
    QVERIFY(f.db().add_category("Víveres", "").ok);
    for (const auto& row : f.db().get_categories())
        if (row.nombre != "Víveres")
            QVERIFY(f.db().delete_category(row.id).ok);
    if (f.db().engine == "sqlite") QVERIFY(f.db().get_raw_data("PRAGMA freelist_count")[0][0].as_int() > 0);
    f.boxes().yes_no_answers = {false};
    tab->compact_button()->click();
    QCOMPARE(f.boxes().count("question", "Confirmar"), 1);
    QVERIFY(tab->compact_button()->isEnabled());  // declined: nothing started
    f.boxes().yes_no_answers = {true};
    tab->compact_button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(tab->compact_button()->isEnabled(), 60000);
    QCOMPARE(f.boxes().last()->title, QString("Éxito"));
    auto rows = f.db().get_raw_data("SELECT categoria_nombre FROM categoria WHERE categoria_nombre = 'Víveres'");
    QCOMPARE(rows.size(), size_t(1));
    if (f.db().engine == "sqlite")
        QCOMPARE(f.db().get_raw_data("PRAGMA freelist_count")[0][0].as_int(), int64_t(0));
}

void ConfigTest::connection_test_answers_off_the_gui_thread() {
    Fixture f;
    auto* tab = f.view()->remote_tab();
    tab->field("db_port")->setText("1");
    tab->test_button()->click();
    QCOMPARE(tab->test_button()->text(), QString("CONECTANDO..."));
    QVERIFY(!tab->test_button()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(tab->test_button()->isEnabled(), 30000);
    QCOMPARE(tab->test_button()->text(), QString("PROBAR CONEXIÓN"));
    QCOMPARE(f.boxes().last()->title, QString("Error"));
    QCOMPARE(QString::fromStdString(f.db().get_config()["db_port"].as_text()), QString("1"));
    auto server = vendara::test::mysql_server_from_env();
    if (!server) return;
    tab->field("db_host")->setText(QString::fromStdString(server->host));
    tab->field("db_port")->setText(QString::number(server->port));
    tab->field("db_user")->setText(QString::fromStdString(server->user));
    tab->field("db_pass")->setText(QString::fromStdString(server->password));
    tab->field("db_name")->setText("no_existe_aun");
    tab->test_button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(tab->test_button()->isEnabled(), 30000);
    QCOMPARE(f.boxes().last()->title, QString("Prueba de Conexión"));
    QVERIFY(f.boxes().last()->text.startsWith("Conexión exitosa"));
}

void ConfigTest::csv_extraction_reports_every_file() {
    Fixture f;
    QVERIFY(f.db().add_product("A1", "Arroz, tipo 1", 1, 2, 10, "Unidad").ok);
    auto* tab = f.view()->remote_tab();
    fs::path out = f.env.root() / "csv";
    fs::create_directories(out);
    f.boxes().folder_answers = {QString::fromStdString(out.string())};
    tab->export_button()->click();
    QCOMPARE(f.boxes().last()->title, QString("Éxito"));
    const QString text = f.boxes().last()->text;
    QVERIFY(text.startsWith("Se han exportado las siguientes tablas:\nproductos, ventas, clientes, usuarios, categorias"
                            "\n\nUbicación: " + QString::fromStdString(out.string())));
    for (const char* n : {"productos", "ventas", "clientes", "usuarios", "categorias"}) {
        fs::path file = out / (std::string("export_") + n + ".csv");
        QVERIFY2(fs::exists(file), file.c_str());
        QVERIFY(text.contains(QString::fromStdString(file.string())));
    }
    std::string users = vendara::test::read_text(out / "export_usuarios.csv");
    QVERIFY(users.find("usuario_usuario") != std::string::npos);
    QVERIFY(users.find("usuario_clave") == std::string::npos);
    QVERIFY(users.find("$2b$") == std::string::npos);
    QVERIFY(vendara::test::read_text(out / "export_productos.csv").find("\"Arroz, tipo 1\"") != std::string::npos);

    // A folder that cannot be written.
    fs::path locked = f.env.root() / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    f.boxes().folder_answers = {QString::fromStdString(locked.string())};
    tab->export_button()->click();
    fs::permissions(locked, fs::perms::owner_all);
    if (::geteuid() == 0) return;  // root writes anywhere
    QCOMPARE(f.boxes().last()->title, QString("Error"));
    QCOMPARE(f.boxes().last()->text, QString("No se pudieron exportar los datos. Verifique la conexión."));
}

void ConfigTest::migration_shows_each_table_and_runs_again_without_duplicates() {
    auto server = vendara::test::mysql_server_from_env();
    if (!server) {
        if (qEnvironmentVariableIsSet("CI")) QFAIL("no MariaDB test server under CI");
        QSKIP("no MariaDB test server; run scripts/test.sh");
    }
    const bool keyring = keyring_available();
    Fixture f(keyring);
    // A store with a sale.
    QVERIFY(f.db().add_product("P1", "Harina PAN", 1, 1.5, 50, "Unidad").ok);
    auto pid = f.db().get_raw_data("SELECT producto_id FROM producto")[0][0].as_int();
    auto sell = [&](vendara::DatabaseManager& db, int64_t product) {
        vendara::SaleData sale;
        sale.usuario_id = 1;
        sale.items.push_back({product, "Harina PAN", 1.5, 2, 50, "Unidad"});
        sale.total = 3.0;
        sale.tipo_pago = "Contado";
        return db.process_sale(sale);
    };
    auto sold = sell(f.db(), pid);
    QVERIFY2(sold.ok, sold.message.c_str());
    // Recipe lines have no key of their own: a second run must still not double them.
    QVERIFY(f.db().add_product("P2", "Pan Canilla", 0.2, 0.5, 10, "Unidad").ok);
    auto pan = f.db().get_raw_data("SELECT producto_id FROM producto WHERE producto_codigo = 'P2'")[0][0].as_int();
    QVERIFY(f.db().save_receta(pan, "Canilla", {{pid, 0.25}, {pid, 0.25}}).ok);
    const std::string database = vendara::test::unique_mysql_database("cfgmig");
    auto fill = [&](RemoteDbTab* t) {
        t->field("db_host")->setText(QString::fromStdString(server->host));
        t->field("db_port")->setText(QString::number(server->port));
        t->field("db_user")->setText(QString::fromStdString(server->user));
        t->field("db_pass")->setText(QString::fromStdString(server->password));
        t->field("db_name")->setText(QString::fromStdString(database));
    };
    auto* tab = f.view()->remote_tab();
    fill(tab);

    f.boxes().yes_no_answers = {false};
    tab->migrate_button()->click();
    QVERIFY(tab->migration_panel()->isHidden());

    std::map<std::string, int64_t> first;
    for (int run = 0; run < 2; ++run) {
        f.boxes().yes_no_answers = {true};
        tab->migrate_button()->click();
        QCOMPARE(tab->migrate_button()->text(), QString("MIGRANDO..."));
        QVERIFY(!tab->migration_panel()->isHidden());
        if (run == 0) {
            // The operator leaves the view and comes back: the migration goes on and shows there.
            f.shell->show_dashboard();
            settle();
            tab = f.open_config()->remote_tab();
            QVERIFY(!tab->migration_panel()->isHidden());
            fill(tab);  // the migration does not store the form
        }
        QTRY_VERIFY_WITH_TIMEOUT(tab->migrate_button()->isEnabled(), 120000);
        QCOMPARE(tab->migrate_button()->text(), QString("MIGRAR A REMOTO"));
        const auto& tables = tab->migration_model()->tables();
        QVERIFY2(tables.size() > 10, qPrintable(f.boxes().last()->title + ": " + f.boxes().last()->text));
        std::map<std::string, int64_t> remote;
        int64_t inserted = 0;
        for (const auto& t : tables) {
            QVERIFY2(t.remote_rows >= t.local_rows, t.table.c_str());
            remote[t.table] = t.remote_rows;
            inserted += t.inserted;
            auto idx = tab->migration_model()->index(&t - &tables[0], MigrationModel::Progreso);
            QCOMPARE(idx.data(MigrationModel::FractionRole).toDouble(), 1.0);
        }
        QCOMPARE(remote["venta"], 1);
        QCOMPARE(remote["venta_detalle"], 1);
        QVERIFY(remote["receta_detalle"] >= 1);
        if (run == 0) {
            first = remote;
            QVERIFY(inserted > 0);
        } else {
            QCOMPARE(remote, first);  // nothing doubled
            QCOMPARE(inserted, 0);
        }
        QVERIFY(tab->migration_summary()->text().startsWith("Migración terminada"));
        if (keyring) {
            QCOMPARE(f.boxes().last()->title, QString("Éxito"));
            QVERIFY(f.boxes().last()->text.startsWith("Migración completada exitosamente\n\nSe ha configurado"));
        } else {
            QCOMPARE(f.boxes().last()->title, QString("Aviso"));
            QVERIFY(f.boxes().last()->text.contains("No se pudo guardar la contraseña en el almacén seguro"));
        }
    }
    vendara::EngineConfig remote_cfg = *server;
    remote_cfg.database = database;
    if (keyring) {
        // The next start runs on the server, and sells there.
        QCOMPARE(f.settings_file()["mysql"]["database"], database);
        f.shell.reset();
        settle();
        auto o = f.env.start_options();
        o.secrets = std::make_shared<vendara::SecretServiceStore>();
        auto ctx = vendara::AppContext::start(o);
        QCOMPARE(QString::fromStdString(ctx->db->engine), QString("mysql"));
        QCOMPARE(count(*ctx->db, "venta"), 1);
        auto again = sell(*ctx->db, pid);
        QVERIFY2(again.ok, again.message.c_str());
        QCOMPARE(count(*ctx->db, "venta"), 2);
        auto stock = ctx->db->get_raw_data("SELECT producto_stock_total FROM producto WHERE producto_id = %s", {pid});
        QCOMPARE(stock.size(), size_t(1));
        QCOMPARE(stock[0][0].as_double(), 46.0);
        vendara::SecretServiceStore().remove(vendara::db_password_key(server->host, server->user));
    }
    vendara::test::drop_mysql_database(remote_cfg, database);
}

void ConfigTest::exit_promises_a_backup_only_when_one_is_made_and_tells_a_failed_one() {
    fs::path backups;
    {
        Fixture f;
        backups = f.env.data_dir() / "Backups";
        f.boxes().yes_no_answers = {true};
        f.shell->close();  // no tray offscreen: closing asks
        settle();
        QVERIFY(f.boxes().calls.at(f.boxes().calls.size() - 1).text.endsWith(
            "Se hará una copia de seguridad antes de salir."));
        QCOMPARE(*f.env.exits, std::vector<int>({0}));
        QCOMPARE(f.boxes().count("error", "Error"), 0);
        int n = 0;
        for (const auto& e : fs::directory_iterator(backups)) n += vendara::is_backup_file_name(e.path().filename().string(), ".db");
        QCOMPARE(n, 1);

        // The same data again: the question says so, and no second file appears.
        f.env.exits->clear();
        f.start(false);
        f.boxes().clear();
        f.boxes().yes_no_answers = {true};
        f.shell->close();
        settle();
        QCOMPARE(f.boxes().count("question", "Salir"), 1);
        QVERIFY(f.boxes().calls.front().text.endsWith("No hay cambios desde la última copia de seguridad."));
        n = 0;
        for (const auto& e : fs::directory_iterator(backups)) n += vendara::is_backup_file_name(e.path().filename().string(), ".db");
        QCOMPARE(n, 1);
    }
    // A backup folder that cannot be made: the exit goes on and the failure is told.
    vendara::test::TempDir spare;
    vendara::test::write_text(spare / "ocupado", "un archivo, no una carpeta");
    Fixture f(false, {{"backup_dir", (spare / "ocupado" / "respaldos").string()}});
    f.shell->quit_app();
    settle();
    QCOMPARE(*f.env.exits, std::vector<int>({0}));
    QCOMPARE(f.boxes().count("error", "Error"), 1);
    QVERIFY(f.boxes().last()->text.startsWith("No se pudo hacer la copia de seguridad de los datos:\n"));
}

void ConfigTest::screenshots() {
    QString dir = qEnvironmentVariable("VENDARA_SCREENSHOT_DIR");
    if (dir.isEmpty()) QSKIP("VENDARA_SCREENSHOT_DIR not set");
    QString mode = qEnvironmentVariable("VENDARA_SCREENSHOT_MODE", "Light");
    QDir().mkpath(dir);
    Theme::set_appearance_mode(mode);
    Theme::update_palette();
    Fixture f(false, {{"appearance_mode", mode.toStdString()}});
    f.db().add_metodo_pago("Zelle", 1);
    f.db().add_metodo_pago("Punto de Venta", 1);
    f.db().update_config("empresa_nombre", "Bodega La Esquina");
    f.db().update_config("empresa_rif", "J-12345678-9");
    f.db().update_config("mod_panaderia", 1);
    f.shell->sidebar()->refresh_menu("Configuración");
    // VENDARA_SCREENSHOT_SIZE=1920x1080 for the larger screen; the names then carry the size.
    QStringList size = qEnvironmentVariable("VENDARA_SCREENSHOT_SIZE", "1366x768").split('x');
    f.shell->setWindowState(Qt::WindowNoState);
    f.shell->resize(size.value(0).toInt(), size.value(1).toInt());
    auto* v = f.open_config();
    const QString m = mode.toLower() + (size.value(0) == "1366" ? QString() : "_" + size.join('x'));
    const char* names[] = {"pagos", "empresa", "modulos", "avanzado", "red", "hibrida"};
    for (int i = 0; i < 6; ++i) {
        v->tabs()->setCurrentIndex(i);
        settle();
        QVERIFY(f.shell->grab().save(dir + "/config_" + QString::number(i + 1) + "_" + names[i] + "_" + m + ".png"));
    }
    v->tabs()->setCurrentIndex(4);
    settle();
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
    const int64_t rows[] = {12, 100000, 850, 1000000, 3000000, 1100000, 3, 4, 1, 420, 1300, 90};
    for (int i = 0; i < 12; ++i) {
        vendara::MigrationTable t;
        t.table = names2[i];
        t.local_rows = rows[i];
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
    tab->migrate_button()->setEnabled(false);
    tab->migrate_button()->setText("MIGRANDO...");
    tab->show_migration_progress();
    settle();
    auto* scroll = tab->findChild<QScrollArea*>();
    if (scroll) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    QVERIFY(f.shell->grab().save(dir + "/config_7_migracion_en_curso_" + m + ".png"));
    for (auto& t : tables) {
        t.copied = t.local_rows;
        t.inserted = t.local_rows;
        t.remote_rows = t.local_rows;
    }
    vendara::MigrationReport report;
    report.result = vendara::Result::success("Migración completada exitosamente");
    report.tables = tables;
    tab->migrate_button()->setEnabled(false);
    tab->migration_job()->finish(report, vendara::MySQLTarget{"127.0.0.1", 1, "root", "", "pos_hybrid"});
    settle();
    QVERIFY(f.shell->grab().save(dir + "/config_8_migracion_resultado_" + m + ".png"));
    Theme::set_appearance_mode("System");
    Theme::update_palette();
}

VENDARA_UI_TEST_MAIN(ConfigTest)
#include "config_test.moc"
