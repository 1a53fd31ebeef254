// Where the data lives and travels, through the real configuration: the data and backup folders,
// the remote server form and its password, compaction, the connection test, the CSV extraction,
// the migration to the server and the backup made on the way out.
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

// Drives the network and remote-database tabs through a real shell and checks what reaches
// settings.json, the configuration row, the disk and the message boxes. Each slot builds its own
// Fixture, scripts the folder and yes/no answers before the click that asks for them, then reads
// the recorded boxes. Work done off the GUI thread is awaited with the QTRY macros, which keep the
// event loop turning. The kept-password test needs a keyring and the migration test a MariaDB
// server; without them they skip, or fail when CI is set.
class ConfigNetworkTest : public QObject {
    Q_OBJECT
private slots:
    void backup_folder_and_data_folder_changes();
    void remote_form_defaults_and_port_checks();
    void remote_password_without_a_keyring_is_refused_plainly();
    void remote_password_with_a_keyring_is_kept();
    void compaction_runs_off_the_gui_thread_and_keeps_every_row();
    void connection_test_answers_off_the_gui_thread();
    void csv_extraction_reports_every_file();
    void migration_shows_each_table_and_runs_again_without_duplicates();
    void exit_promises_a_backup_only_when_one_is_made_and_tells_a_failed_one();
};

// The order matters: the backup folder moves first, so the exit that the data-folder change sets
// off must write its backup into Drive and not into the default Backups.
void ConfigNetworkTest::backup_folder_and_data_folder_changes() {
    Fixture f;
    auto* tab = f.view()->network_tab();
    QCOMPARE(tab->data_path_label()->text(), QString::fromStdString(f.db().db_path));
    QVERIFY(tab->backup_note()->text().contains(QString::fromStdString((f.env.data_dir() / "Backups").string())));
    fs::path drive = f.env.root() / "Drive";
    fs::create_directories(drive);
    f.boxes().folder_answers = {QString::fromStdString(drive.string())};
    tab->backup_button()->click();
    QCOMPARE(tab->backup_entry()->text(), QString::fromStdString(drive.string()));
    // settings_file() reads the disk again on each call, so this shows that choosing the folder
    // saves it at once.
    QCOMPARE(f.settings_file()["backup_dir"], drive.string());
    QVERIFY(tab->backup_note()->text().contains(QString::fromStdString(drive.string())));

    // Cancelling the data-folder dialog changes nothing.
    f.boxes().folder_answers = {std::nullopt};
    tab->data_dir_button()->click();
    // The fixture replaces the process exit with a recorder, so a shutdown would show here as an
    // exit code.
    QVERIFY(f.env.exits->empty());
    QVERIFY(!f.settings_file().contains("data_dir"));
    // A chosen folder: the notice, the setting, and the shutdown with its backup in the chosen folder.
    fs::path shared = f.env.root() / "Red";
    // Unlike Drive, this folder is not created beforehand; choosing it must work all the same.
    f.boxes().folder_answers = {QString::fromStdString(shared.string())};
    tab->data_dir_button()->click();
    QCOMPARE(f.boxes().count("info", "Importante"), 1);
    QCOMPARE(f.settings_file()["data_dir"], shared.string());
    // The shutdown ends some time after the click. Waiting for its exit code also makes sure the
    // backups are counted after it is over.
    QTRY_COMPARE(*f.env.exits, std::vector<int>({0}));
    int backups = 0;
    for (const auto& e : fs::directory_iterator(drive))
        backups += vendara::is_backup_file_name(e.path().filename().string(), ".db.gz") ? 1 : 0;
    QCOMPARE(backups, 1);
}

// Reads the defaults before anything overwrites the fields, then tries a port that is not a number
// and one left empty. The password stays empty throughout, so the last save can succeed without a
// keyring.
void ConfigNetworkTest::remote_form_defaults_and_port_checks() {
    Fixture f;
    auto* tab = f.view()->remote_tab();
    QStringList texts;
    for (const char* k : {"db_host", "db_port", "db_user", "db_pass", "db_name"}) texts << tab->field(k)->text();
    QCOMPARE(texts, QStringList({"127.0.0.1", "3306", "root", "", "pos_hybrid"}));
    QCOMPARE(tab->field("db_pass")->echoMode(), QLineEdit::Password);

    // The third character is the letter o. A parser that stops at the first bad character would
    // take this as port 33, so the whole text has to be checked.
    tab->field("db_port")->setText("33o6");
    tab->save_button()->click();
    QCOMPARE(f.boxes().last()->title, QString("Error"));
    QVERIFY(!f.settings_file().contains("mysql"));
    // A refused port must reach neither store: not the mysql section of the file, nor the
    // configuration row, where null and empty text both count as unset.
    QVERIFY(f.db().get_config()["db_port"].is_null() || f.db().get_config()["db_port"].as_text().empty());
    tab->migrate_button()->click();
    // The bad port stops the migration before it asks for confirmation, which is why no yes/no
    // answer is scripted.
    QCOMPARE(f.boxes().count("question", "Confirmar Migración"), 0);

    // An empty port is 3306; no password: nothing to keep, the section is written.
    tab->field("db_port")->setText("");
    tab->field("db_host")->setText("  10.0.0.5 ");
    tab->sync_switch()->setChecked(true);
    tab->save_button()->click();
    QCOMPARE(f.boxes().last()->title, QString("Éxito"));
    auto section = f.settings_file()["mysql"];
    // Comparing the whole object also catches extra keys, such as a password, and a port kept as
    // text instead of the number 3306. The synchronisation switch goes to the configuration row,
    // checked below.
    QCOMPARE(section, (nlohmann::json{{"host", "10.0.0.5"}, {"port", 3306}, {"user", "root"},
                                      {"database", "pos_hybrid"}, {"engine", "mysql"}}));
    QCOMPARE(QString::fromStdString(f.db().get_config()["db_host"].as_text()), QString("10.0.0.5"));
    QCOMPARE(f.db().get_config()["db_sync_enabled"].as_int(), 1);
}

// Meets the same refusal by three ways in: the tab's save button, update_config on the database
// and save_mysql_config on the context. A password that cannot be kept fails the save; the rest of
// the section is not written without it.
void ConfigNetworkTest::remote_password_without_a_keyring_is_refused_plainly() {
    Fixture f(false);
    auto* tab = f.view()->remote_tab();
    tab->field("db_pass")->setText("Secreto-123");
    tab->save_button()->click();
    QCOMPARE(f.boxes().last()->title, QString("Error"));
    QVERIFY(f.boxes().last()->text.contains("No se pudo guardar la contraseña en el almacén seguro del sistema: "));
    QVERIFY(!f.boxes().last()->text.contains("Éxito"));
    // The next start stays on the current database; the password is nowhere.
    QVERIFY(!f.settings_file().contains("mysql"));
    // This call goes past the tab, so the database layer has to refuse by itself.
    auto r = f.db().update_config("db_pass", "Secreto-123");
    QVERIFY(!r.ok);
    // rfind with position 0 can match only at the start, so this is a starts-with check.
    QVERIFY(r.message.rfind("No se pudo guardar la contraseña en el almacén seguro del sistema: ", 0) == 0);
    QVERIFY(f.db().get_config()["db_pass"].as_text().empty());
    // The shell's own save says the same.
    auto shell_save = f.shell->context().save_mysql_config({{"host", "h"}, {"user", "u"}, {"password", "x"}});
    QVERIFY(!shell_save.ok);
    QVERIFY(!f.settings_file().contains("mysql"));
}

void ConfigNetworkTest::remote_password_with_a_keyring_is_kept() {
    if (!keyring_available()) {
        // Under CI a skip would pass unnoticed, so a missing keyring counts as a failure there.
        if (qEnvironmentVariableIsSet("CI")) QFAIL("no test keyring under CI");
        QSKIP("no test keyring; run scripts/test.sh");
    }
    Fixture f(true);
    auto* tab = f.view()->remote_tab();
    // The process id varies the password between runs, so a value left in the keyring by an
    // earlier run is unlikely to satisfy the checks.
    const QString secret = "Clave-Remota-" + QString::number(QCoreApplication::applicationPid());
    tab->field("db_host")->setText("10.9.9.9");
    tab->field("db_user")->setText("caja1");
    tab->field("db_pass")->setText(secret);
    tab->save_button()->click();
    QCOMPARE(f.boxes().last()->title, QString("Éxito"));
    auto section = f.settings_file()["mysql"];
    QCOMPARE(section["host"], "10.9.9.9");
    QVERIFY(!section.contains("password"));
    // Searches the whole file as text, so the password would be found under whatever key it was
    // written.
    QVERIFY(f.settings_file().dump().find(secret.toStdString()) == std::string::npos);
    // Both readers, get_config and engine_section, must still give the password back although
    // settings.json does not hold it.
    QCOMPARE(QString::fromStdString(f.db().get_config()["db_pass"].as_text()), secret);
    QCOMPARE(QString::fromStdString(f.shell->context().engine_section()["password"].get<std::string>()), secret);
    // The keyring outlives the temporary folder, so the entry is removed by hand, under the same
    // host and user that the form was saved with.
    vendara::SecretServiceStore().remove(vendara::db_password_key("10.9.9.9", "caja1"));
}

// Measures the compaction by SQLite's count of free pages, which must be above zero before it and
// zero after it, and checks that the one category not deleted is still there.
void ConfigNetworkTest::compaction_runs_off_the_gui_thread_and_keeps_every_row() {
    Fixture f;
    auto* tab = f.view()->network_tab();
    // Rows written and deleted leave free pages behind for the compaction to give back.
    for (int i = 0; i < 300; ++i)
        QVERIFY(f.db().add_category(("Categoría " + std::to_string(i)).c_str(), std::string(400, 'x')).ok);
    // The only row to survive the deletion. The 300 others carry 400 characters each, about
    // 120,000 bytes, which is more than the largest SQLite page holds, so deleting them empties
    // whole pages.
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
    // The button comes back when the job is over, so the outcome box and the database are read
    // only after that.
    QTRY_VERIFY_WITH_TIMEOUT(tab->compact_button()->isEnabled(), 60000);
    QCOMPARE(f.boxes().last()->title, QString("Éxito"));
    auto rows = f.db().get_raw_data("SELECT categoria_nombre FROM categoria WHERE categoria_nombre = 'Víveres'");
    QCOMPARE(rows.size(), size_t(1));
    if (f.db().engine == "sqlite")
        QCOMPARE(f.db().get_raw_data("PRAGMA freelist_count")[0][0].as_int(), int64_t(0));
}

// Tries a connection that should fail first, which needs no server, and then a good one if the
// environment offers a server.
void ConfigNetworkTest::connection_test_answers_off_the_gui_thread() {
    Fixture f;
    auto* tab = f.view()->remote_tab();
    tab->field("db_port")->setText("1");
    tab->test_button()->click();
    // Read straight after the click, before the event loop runs again. A connection attempt made
    // inside the click would already have put the normal caption back.
    QCOMPARE(tab->test_button()->text(), QString("CONECTANDO..."));
    QVERIFY(!tab->test_button()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(tab->test_button()->isEnabled(), 30000);
    QCOMPARE(tab->test_button()->text(), QString("PROBAR CONEXIÓN"));
    QCOMPARE(f.boxes().last()->title, QString("Error"));
    // The test button stores the form as well: the port is in the configuration row even though
    // the connection failed.
    QCOMPARE(QString::fromStdString(f.db().get_config()["db_port"].as_text()), QString("1"));
    auto server = vendara::test::mysql_server_from_env();
    if (!server) return;
    tab->field("db_host")->setText(QString::fromStdString(server->host));
    tab->field("db_port")->setText(QString::number(server->port));
    tab->field("db_user")->setText(QString::fromStdString(server->user));
    tab->field("db_pass")->setText(QString::fromStdString(server->password));
    // A database meant not to exist yet: the test must succeed on reaching the server, without
    // requiring the database to be there.
    tab->field("db_name")->setText("no_existe_aun");
    tab->test_button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(tab->test_button()->isEnabled(), 30000);
    QCOMPARE(f.boxes().last()->title, QString("Prueba de Conexión"));
    QVERIFY(f.boxes().last()->text.startsWith("Conexión exitosa"));
}

// The extraction is over when the click returns, so its box and files are checked without waiting.
void ConfigNetworkTest::csv_extraction_reports_every_file() {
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
    // The first check shows that the users' columns are there, so the two after it mean something:
    // neither the password column nor a bcrypt hash, which starts with "$2b$", may leave the
    // program.
    QVERIFY(users.find("usuario_usuario") != std::string::npos);
    QVERIFY(users.find("usuario_clave") == std::string::npos);
    QVERIFY(users.find("$2b$") == std::string::npos);
    // The comma in the name forces the quotes; without them "Arroz" and " tipo 1" would be read as
    // two columns.
    QVERIFY(vendara::test::read_text(out / "export_productos.csv").find("\"Arroz, tipo 1\"") != std::string::npos);

    // A folder that cannot be written.
    fs::path locked = f.env.root() / "locked";
    fs::create_directories(locked);
    // Read and enter but no write, so no file can be created inside.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    f.boxes().folder_answers = {QString::fromStdString(locked.string())};
    tab->export_button()->click();
    // Restored before the checks, since a failing check returns at once and would leave the folder
    // locked.
    fs::permissions(locked, fs::perms::owner_all);
    if (::geteuid() == 0) return;  // root writes anywhere
    QCOMPARE(f.boxes().last()->title, QString("Error"));
    QCOMPARE(f.boxes().last()->text, QString("No se pudieron exportar los datos. Verifique la conexión."));
}

// Migrates the same store twice into one database: the first run must insert rows, the second
// nothing but the audit row of the first. With a keyring it then starts the program on the server
// and sells there, to show that the copied data can be worked with.
void ConfigNetworkTest::migration_shows_each_table_and_runs_again_without_duplicates() {
    auto server = vendara::test::mysql_server_from_env();
    if (!server) {
        if (qEnvironmentVariableIsSet("CI")) QFAIL("no MariaDB test server under CI");
        QSKIP("no MariaDB test server; run scripts/test.sh");
    }
    // Decides the outcome expected below: the data is copied either way, but the switch to the
    // server also needs a place to keep the password.
    const bool keyring = keyring_available();
    Fixture f(keyring);
    // A store with a sale.
    QVERIFY(f.db().add_product("P1", "Harina PAN", 1, 1.5, 50, "Unidad").ok);
    auto pid = f.db().get_raw_data("SELECT producto_id FROM producto")[0][0].as_int();
    // Takes the database as an argument so that the same sale, 2 units at 1.5 for a total of 3.0,
    // can be made here and later on the server.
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
            // The view was left and opened again, so the tab is fetched anew instead of using the
            // old pointer. The panel must show there too, so the progress cannot depend on the
            // view that started it.
            tab = f.open_config()->remote_tab();
            QVERIFY(!tab->migration_panel()->isHidden());
            fill(tab);  // the migration does not store the form
        }
        QTRY_VERIFY_WITH_TIMEOUT(tab->migrate_button()->isEnabled(), 120000);
        QCOMPARE(tab->migrate_button()->text(), QString("MIGRAR A REMOTO"));
        const auto& tables = tab->migration_model()->tables();
        // Keeps the loop below from passing on an empty list. If the migration failed, the text of
        // its last box becomes the test's message.
        QVERIFY2(tables.size() > 10, qPrintable(f.boxes().last()->title + ": " + f.boxes().last()->text));
        std::map<std::string, int64_t> remote;
        int64_t inserted = 0;
        for (const auto& t : tables) {
            QVERIFY2(t.remote_rows >= t.local_rows, t.table.c_str());
            remote[t.table] = t.remote_rows;
            inserted += t.inserted;
            // The distance from the first element gives the row number. This needs the loop to go
            // by reference over contiguous storage; a copied element would have an unrelated
            // address.
            auto idx = tab->migration_model()->index(&t - &tables[0], MigrationModel::Progreso);
            QCOMPARE(idx.data(MigrationModel::FractionRole).toDouble(), 1.0);
        }
        QCOMPARE(remote["venta"], 1);
        QCOMPARE(remote["venta_detalle"], 1);
        // Only a lower bound; that the recipe lines do not grow is shown by comparing the second
        // run with the first.
        QVERIFY(remote["receta_detalle"] >= 1);
        if (run == 0) {
            first = remote;
            QVERIFY(inserted > 0);
        } else {
            // The first migration is on the audit trail it copies the second time; the rest is
            // as it was: nothing doubled.
            QCOMPARE(remote["auditoria"], first["auditoria"] + 1);
            // With the one table that may grow taken out of both maps, all the others can be
            // compared at once.
            remote.erase("auditoria");
            first.erase("auditoria");
            QCOMPARE(remote, first);
            QCOMPARE(inserted, 1);  // that audit row alone
        }
        QVERIFY(tab->migration_summary()->text().startsWith("Migración terminada"));
        // With the keyring the program is set up for the server. Without it the rows are copied
        // all the same, but the box is a notice about the password and not a success.
        if (keyring) {
            QCOMPARE(f.boxes().last()->title, QString("Éxito"));
            QVERIFY(f.boxes().last()->text.startsWith("Migración completada exitosamente\n\nSe ha configurado"));
        } else {
            QCOMPARE(f.boxes().last()->title, QString("Aviso"));
            QVERIFY(f.boxes().last()->text.contains("No se pudo guardar la contraseña en el almacén seguro"));
        }
    }
    // A copy of the server's settings that names this test's database, used to drop it at the end.
    vendara::EngineConfig remote_cfg = *server;
    remote_cfg.database = database;
    if (keyring) {
        // The next start runs on the server, and sells there.
        QCOMPARE(f.settings_file()["mysql"]["database"], database);
        // Lets go of the shell, and of its hold on the local context, before a second context
        // starts on the same folder.
        f.shell.reset();
        settle();
        auto o = f.env.start_options();
        o.secrets = std::make_shared<vendara::SecretServiceStore>();
        // Started without a shell or any form: the engine has to come from what the migration left
        // in the settings and the keyring.
        auto ctx = vendara::AppContext::start(o);
        QCOMPARE(QString::fromStdString(ctx->db->engine), QString("mysql"));
        QCOMPARE(count(*ctx->db, "venta"), 1);
        // Uses the product id of the local database, so the sale also depends on the migration
        // keeping the ids.
        auto again = sell(*ctx->db, pid);
        QVERIFY2(again.ok, again.message.c_str());
        QCOMPARE(count(*ctx->db, "venta"), 2);
        auto stock = ctx->db->get_raw_data("SELECT producto_stock_total FROM producto WHERE producto_id = %s", {pid});
        QCOMPARE(stock.size(), size_t(1));
        // 50 at the start, less 2 sold before the migration and 2 sold on the server, leaves 46.
        QCOMPARE(stock[0][0].as_double(), 46.0);
        vendara::SecretServiceStore().remove(vendara::db_password_key(server->host, server->user));
    }
    // The context opened on the server went out of scope with the block above, so it no longer
    // uses the database being dropped.
    vendara::test::drop_mysql_database(remote_cfg, database);
}

// Leaves the program three times: with data not yet backed up, with nothing new since the last
// backup, and with a backup folder that cannot be created. The question, the files and the error
// box must agree with what really happened each time.
void ConfigNetworkTest::exit_promises_a_backup_only_when_one_is_made_and_tells_a_failed_one() {
    fs::path backups;
    {
        Fixture f;
        backups = f.env.data_dir() / "Backups";
        f.boxes().yes_no_answers = {true};
        f.shell->close();  // no tray offscreen: closing asks
        settle();
        QVERIFY(f.boxes().calls.at(f.boxes().calls.size() - 1).text.endsWith(
            "Se hará una copia de seguridad antes de salir."));
        QTRY_COMPARE(*f.env.exits, std::vector<int>({0}));
        QCOMPARE(f.boxes().count("error", "Error"), 0);
        int n = 0;
        for (const auto& e : fs::directory_iterator(backups)) n += vendara::is_backup_file_name(e.path().filename().string(), ".db.gz");
        QCOMPARE(n, 1);

        // The same data again: the question says so, and no second file appears.
        f.env.exits->clear();
        // Starts again on the same folder, where the first backup is found. The new start and its
        // login must not count as changes to the data.
        f.start(false);
        // Cleared after the start, so that the count and the first call below belong to the second
        // exit alone.
        f.boxes().clear();
        f.boxes().yes_no_answers = {true};
        f.shell->close();
        settle();
        QCOMPARE(f.boxes().count("question", "Salir"), 1);
        QVERIFY(f.boxes().calls.front().text.endsWith("No hay cambios desde la última copia de seguridad."));
        n = 0;
        for (const auto& e : fs::directory_iterator(backups)) n += vendara::is_backup_file_name(e.path().filename().string(), ".db.gz");
        QCOMPARE(n, 1);
    }
    // A backup folder that cannot be made: the exit goes on and the failure is told.
    vendara::test::TempDir spare;
    // A plain file where a parent folder is needed: "ocupado/respaldos" cannot be created even by
    // root, which a folder closed by permissions would not ensure.
    vendara::test::write_text(spare / "ocupado", "un archivo, no una carpeta");
    Fixture f(false, {{"backup_dir", (spare / "ocupado" / "respaldos").string()}});
    // Called directly instead of closing the window, so no question is expected and no answer is
    // scripted.
    f.shell->quit_app();
    settle();
    // The exit code stays 0 although the backup failed; the error box alone tells of it.
    QTRY_COMPARE(*f.env.exits, std::vector<int>({0}));
    QCOMPARE(f.boxes().count("error", "Error"), 1);
    QVERIFY(f.boxes().last()->text.startsWith("No se pudo hacer la copia de seguridad de los datos:\n"));
}

VENDARA_UI_TEST_MAIN(ConfigNetworkTest)
#include "config_network_test.moc"
