/*
 * Tests the upkeep of a shop's data: parked sales, the factory reset, CSV exports, backups with
 * their retention, and the move from SQLite to a MySQL server. Most tests fill a fresh database
 * through the facade, run one operation and then look at its traces in tables, files or messages.
 * Backup names and due dates depend on the time, so tests set a fixed clock through set_clock; it
 * is shared by the whole process and has to be removed again. The last tests start a whole
 * AppContext, to cover the settings and the backup taken at exit.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <algorithm>
#include <thread>
#include <time.h>

#include "app_context.h"
#include "db/backup_archive.h"
#include "db/backup_retention.h"
#include "db/sqlite_source.h"
#include "support/engine_fixture.h"
#include "support/facade_fixture.h"
#include "support/fixed_clock.h"
#include "support/scoped_env.h"
#include "util/clock.h"

using namespace vendara;
using namespace vendara::test;
namespace fs = std::filesystem;

namespace {
// The table name is joined into the SQL because a name cannot be bound as a parameter. The table
// must exist: a failed query answers with no rows, and there would be no first row to index.
int64_t count(DatabaseManager& db, const std::string& table) {
    return db.get_raw_data("SELECT COUNT(*) FROM " + table)[0][0].as_int();
}
}  // namespace

class MaintenanceTest : public EngineTest {
protected:
    // Runs even when an ASSERT ends a test early, so a fixed clock does not leak into the next
    // test.
    void TearDown() override {
        set_clock(nullptr);
        EngineTest::TearDown();
    }
};

TEST_P(MaintenanceTest, ParkedSalesUpsertPerUserAndTab) {
    auto db = make_facade(config, data_dir->path());
    auto t0 = std::chrono::system_clock::now();
    // With the time fixed, the stored update time can be compared exactly.
    set_clock(std::make_shared<FixedClock>(t0));
    EXPECT_TRUE(db->get_temp_carts(1).empty());
    EXPECT_TRUE(db->save_temp_cart(1, "tab-1", R"({"items": []})"));
    // Three seconds on, so the second save of the same tab must show a different time; the stored
    // format has whole seconds.
    set_clock(std::make_shared<FixedClock>(t0 + std::chrono::seconds(3)));
    EXPECT_TRUE(db->save_temp_cart(1, "tab-1", R"({"items": [1]})"));
    EXPECT_TRUE(db->save_temp_cart(1, "tab-2", "{}"));
    EXPECT_TRUE(db->save_temp_cart(2, "tab-1", "{\"otro\": true}"));
    auto rows = db->get_raw_data("SELECT carrito_data, fecha_actualizacion FROM carrito_temporal WHERE usuario_id = 1 "
                                 "AND tab_id = 'tab-1'");
    // Saving the same user and tab twice replaced the row: still one, with the later cart and the
    // later time.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].as_text(), R"({"items": [1]})");
    EXPECT_EQ(rows[0][1].as_text(), format_local(t0 + std::chrono::seconds(3), "%Y-%m-%d %H:%M:%S"));
    auto mine = db->get_temp_carts(1);
    ASSERT_EQ(mine.size(), 2u);
    // Deletes one tab of user 1, whereas clear_temp_carts below drops all the tabs that user has
    // left.
    EXPECT_TRUE(db->delete_temp_cart(1, "tab-2"));
    EXPECT_EQ(db->get_temp_carts(1).size(), 1u);
    EXPECT_TRUE(db->clear_temp_carts(1));
    EXPECT_TRUE(db->get_temp_carts(1).empty());
    EXPECT_EQ(db->get_temp_carts(2).size(), 1u);  // another user's tabs are untouched
}

TEST_P(MaintenanceTest, FactoryResetClearsBusinessDataRestartsKeysAndKeepsAccounts) {
    auto db = make_facade(config, data_dir->path());
    {
        // The scope closes this connection before the facade writes again. The rows below refer to
        // each other by key 1, which holds because a fresh table starts counting at 1.
        auto conn = db->get_connection();
        conn.execute("INSERT INTO categoria (categoria_nombre) VALUES ('Víveres')");
        conn.execute("INSERT INTO producto (producto_codigo, producto_nombre) VALUES ('A', 'Arroz')");
        conn.execute("INSERT INTO producto (producto_codigo, producto_nombre) VALUES ('B', 'Bolsa')");
        conn.execute("INSERT INTO cuenta_por_cobrar (venta_codigo, cliente_id, cuenta_monto_total, cuenta_saldo) "
                     "VALUES ('V-1', 1, 10, 10)");
        conn.execute("INSERT INTO cuenta_por_cobrar_pago (cuenta_id, pago_monto) VALUES (1, 5)");
        conn.execute("INSERT INTO sesion_caja (usuario_id, monto_inicial) VALUES (1, 20)");
        conn.execute("INSERT INTO venta_pago (venta_codigo, pago_monto, pago_monto_usd, pago_monto_bs, pago_tasa) "
                     "VALUES ('V-1', 5, 5, 180, 36)");
        conn.execute("INSERT INTO receta (producto_id, receta_nombre) VALUES (1, 'Pan')");
        conn.execute("INSERT INTO licoreria_despacho (deposito_id, despacho_cantidad) VALUES (1, 2)");
        // The cash register is a seeded row, so after the reset it must still exist, with its
        // amount back at zero.
        conn.execute("UPDATE caja SET caja_efectivo = 99 WHERE caja_id = 1");
        conn.commit();
    }
    db->update_tasa_dolar(36.5);
    // A second account besides the seeded administrator, to show that the reset keeps users who
    // were added later.
    ASSERT_TRUE(db->add_user("ana", "pw", "Ana", "", "", "vendedor").ok);
    auto r = db->factory_reset();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Sistema reiniciado correctamente");
    for (const char* t : {"producto", "categoria", "cuenta_por_cobrar", "cuenta_por_cobrar_pago", "sesion_caja",
                          "receta", "licoreria_despacho", "tasa_dia", "venta", "venta_pago"})
        EXPECT_EQ(count(*db, t), 0) << t;
    // Sales without a client keep their walk-in client.
    auto clients = db->get_raw_data("SELECT cliente_nombre FROM cliente");
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0][0].as_text(), "Publico");
    // The rate table is empty, and the 36.5 set before must not come back from the cache either.
    EXPECT_DOUBLE_EQ(db->get_tasa_dolar(), 1.0);
    auto caja = db->get_raw_data("SELECT caja_id, caja_nombre, caja_efectivo FROM caja");
    ASSERT_EQ(caja.size(), 1u);
    EXPECT_EQ(caja[0]["caja_nombre"].as_text(), "Caja Principal");
    EXPECT_DOUBLE_EQ(caja[0]["caja_efectivo"].as_double(), 0.0);
    auto conn = db->get_connection();
    auto c = conn.execute("INSERT INTO producto (producto_codigo, producto_nombre) VALUES ('C', 'Café')");
    // Two products had keys 1 and 2, so without a restart of the counter this one would get 3.
    EXPECT_EQ(c.lastrowid(), 1);
    conn.commit();
    // The password still works after the reset, so the account was kept whole and not just its
    // name.
    EXPECT_TRUE(db->login("ana", "pw").has_value());
    EXPECT_EQ(db->get_metodos_pago().size(), 3u);
    EXPECT_EQ(db->get_config()["empresa_nombre"].as_text(), "Mi Negocio");
}

TEST_P(MaintenanceTest, DataExportsQuoteAndEndLinesWithCrLf) {
    auto db = make_facade(config, data_dir->path());
    auto conn = db->get_connection();
    // The values are chosen for the format: a comma and a pair of quotes both need quoting in CSV,
    // and 150.5 must keep its decimal point.
    conn.execute("INSERT INTO cliente (cliente_nombre, cliente_direccion, cliente_limite_credito) VALUES "
                 "(%s, %s, %s)",
                 {"Pérez, Ana", "Calle \"8\"", 150.5});
    conn.commit();
    auto file = data_dir->path() / "clientes.csv";
    auto r = db->export_clients_csv(file);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Exportado con éxito");
    const std::string text = read_text(file);
    // Position 0 means that the heading is the very start of the file, with no byte order mark
    // before it.
    EXPECT_EQ(text.rfind("cliente_id,", 0), 0u) << text;
    EXPECT_NE(text.find("\"Pérez, Ana\""), std::string::npos) << text;
    // Inside a quoted field each quote is doubled: Calle "8" is written as "Calle ""8""".
    EXPECT_NE(text.find("\"Calle \"\"8\"\"\""), std::string::npos) << text;
    EXPECT_NE(text.find("150.5"), std::string::npos) << text;
    // The first line feed must sit one place after the start of the first CRLF. A bare line feed
    // earlier in the file, or a file without any CRLF, breaks the equality.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);  // lines end with CRLF
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // A table with no rows still has its heading.
    auto empty = data_dir->path() / "vacio.csv";
    ASSERT_TRUE(db->export_products_csv(empty).ok);
    const std::string heading_only = read_text(empty);
    EXPECT_EQ(heading_only.rfind("producto_id,producto_codigo,", 0), 0u) << heading_only;
    // A single line feed in the whole file means the heading line and nothing after it.
    EXPECT_EQ(std::count(heading_only.begin(), heading_only.end(), '\n'), 1);
}

TEST_P(MaintenanceTest, EachDataExportWritesItsTableAndTheUsersFileHasNoSecrets) {
    auto db = make_facade(config, data_dir->path());
    ASSERT_TRUE(db->add_user("vera", "clave-vera", "Vera", "", "", "vendedor").ok);
    // set_own_pin takes no user, it acts on the session's user, so vera has to be that user while
    // the PIN is set.
    db->set_session_user(
        db->get_raw_data("SELECT usuario_id FROM usuario WHERE usuario_usuario = 'vera'").at(0)[0].as_int());
    ASSERT_TRUE(db->set_own_pin("4821").ok);
    // The session is cleared again, so the exports below run with no user set.
    db->set_session_user(std::nullopt);
    auto users = data_dir->path() / "usuarios.csv";
    ASSERT_TRUE(db->export_users_csv(users).ok);
    std::string text = read_text(users);
    // Besides the column names, the start of a bcrypt hash is searched for, which would reveal a
    // password hash exported under another heading.
    for (const char* secret : {"usuario_clave", "usuario_pin", "$2b$", "usuario_fallos"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_EQ(text.rfind("usuario_id,usuario_usuario,", 0), 0u) << text;
    EXPECT_NE(text.find("admin"), std::string::npos);
    EXPECT_NE(text.find("vera"), std::string::npos);

    db->add_product("P1", "Arroz, tipo 1", 1, 2, 3, "Unidad");
    db->add_category("Granos", "Pasillo 2");
    struct Case {
        const char* file;
        Result (DatabaseManager::*write)(const fs::path&);
        const char* heading;
        // Text that must appear in the file. Sales and clients leave it empty; find on an empty
        // string succeeds at once, so for those two only the heading is tested.
        const char* holds;
    } cases[] = {{"productos.csv", &DatabaseManager::export_products_csv, "producto_id,", "\"Arroz, tipo 1\""},
                 {"ventas.csv", &DatabaseManager::export_sales_csv, "venta_id,", ""},
                 {"clientes.csv", &DatabaseManager::export_clients_csv, "cliente_id,", ""},
                 {"categorias.csv", &DatabaseManager::export_categories_csv, "categoria_id,", "Granos"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto file = data_dir->path() / c.file;
        // The parentheses are needed because a call binds tighter than ->*. The raw pointer is
        // taken because the smart pointer has no ->* of its own.
        ASSERT_TRUE((db.get()->*c.write)(file).ok);
        const std::string t = read_text(file);
        EXPECT_EQ(t.rfind(c.heading, 0), 0u) << t;
        EXPECT_NE(t.find(c.holds), std::string::npos) << t;
    }
    // A folder that does not exist: refused, nothing left behind.
    auto nowhere = data_dir->path() / "no" / "such" / "p.csv";
    EXPECT_FALSE(db->export_products_csv(nowhere).ok);
    // The missing folders are not created for the caller, and no partial file appears.
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST_P(MaintenanceTest, BackupWritesARestorableCopy) {
    auto db = make_facade(config, data_dir->path());
    db->update_tasa_dolar(41.25);
    auto dest = data_dir->path() / "respaldos";
    auto r = db->backup_database(dest);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.message.rfind("Backup en: ", 0), 0u);
    // The message carries the path: "Backup en: " is 11 characters long, and the rest is the file.
    fs::path file = r.message.substr(11);
    EXPECT_EQ(file.parent_path(), dest);
    EXPECT_EQ(file.filename().string().rfind("backup_", 0), 0u);
    // Compressed; what it holds is read back unpacked.
    EXPECT_EQ(file.extension(), ".gz");
    // Looks at the file itself, so a plain copy that was merely named .gz would not pass.
    EXPECT_TRUE(is_gzip_file(file));
    TempDir work;
    unpack_backup_file(file, work / "plain");
    if (is_mysql()) {
        // stem drops the .gz, so its own extension is the kind of backup: a name ending in .sql.gz
        // gives .sql.
        EXPECT_EQ(file.stem().extension(), ".sql");
        std::string dump = read_text(work / "plain");
        EXPECT_NE(dump.find("CREATE TABLE `tasa_dia`"), std::string::npos);
        EXPECT_NE(dump.find("41.25"), std::string::npos);
        // The guard is needed because searching for an empty password finds a match at position 0
        // in whatever text is searched.
        if (!config.password.empty()) EXPECT_EQ(dump.find(config.password), std::string::npos);
    } else {
        EXPECT_EQ(file.stem().extension(), ".db");
        // Opening the unpacked file and querying it proves that it is a whole database, not just
        // that some bytes were copied.
        UniversalConnection copy(open_sqlite(work / "plain"), "sqlite");
        EXPECT_DOUBLE_EQ(copy.execute("SELECT tasa FROM tasa_dia").fetchone()->operator[](0).as_double(), 41.25);
    }
    // No leftovers: the copy and the program's record of what it last backed up.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dest))
        if (e.path().filename() != "vendara_backups.json") names.push_back(e.path().filename().string());
    // Comparing the whole list also catches partial or uncompressed files left in the folder.
    EXPECT_EQ(names, (std::vector<std::string>{file.filename().string()}));
}


TEST(Backup, MySqlDumpThatIsMissingOrFailsIsReportedAndLeavesNoFile) {
    VENDARA_REQUIRE_MYSQL(server);
    TempDir dir;
    EngineConfig c = *server;
    // A database name of its own keeps this test apart from others on the same server; it is
    // dropped at the end.
    c.database = unique_mysql_database("nodump");
    auto db = make_facade(c, dir.path());
    // A dump tool that writes half a file and then fails, as a full disk or a lost server would.
    fs::create_directories(dir / "broken-bin");
    // The script looks for --result-file= among its arguments, strips that prefix and writes
    // "partial" to the path that remains. It then prints an error and exits with 2, so the caller
    // has a leftover file to remove and a text to pass on.
    write_text(dir / "broken-bin" / "mysqldump",
               "#!/bin/sh\nfor a; do case $a in --result-file=*) echo partial > \"${a#--result-file=}\";; esac; done\n"
               "echo 'mysqldump: Got error: 2013: Lost connection' >&2\nexit 2\n");
    fs::permissions(dir / "broken-bin" / "mysqldump", fs::perms::owner_all);
    struct Case {
        fs::path bin;
        std::string message_start;
    } cases[] = {{dir / "empty-bin", "mysqldump no encontrado"},
                 {dir / "broken-bin", "mysqldump falló: mysqldump: Got error: 2013"}};
    for (const auto& k : cases) {
        // For this turn PATH holds a single folder. empty-bin was not created, so no mysqldump is
        // found; broken-bin offers just the script above. The old PATH returns at the end of the
        // turn.
        ScopedEnv path("PATH", k.bin.string());
        auto r = db->backup_database(dir / "b");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message.rfind(k.message_start, 0), 0u) << r.message;
        // The destination folder exists after the failure but holds nothing, not even the
        // half-written dump.
        EXPECT_TRUE(fs::is_empty(dir / "b")) << k.bin;
    }
    drop_mysql_database(c, c.database);
}

TEST(Migration, CopiesTheSqliteFileOntoTheServerOnceAndCreatesMissingTables) {
    VENDARA_REQUIRE_MYSQL(server);
    TempDir dir;
    // A default EngineConfig means SQLite, so this is the local side of the move.
    auto local = make_facade(EngineConfig{}, dir.path());
    // The surname has letters outside ASCII, so a wrong character set during the copy would show
    // when it is read back.
    ASSERT_TRUE(local->add_user("ana", "pw", "Ana", "Ñáñez", "", "vendedor").ok);
    local->update_tasa_dolar(36.5);
    MySQLTarget target{server->host, server->port, server->user, server->password, unique_mysql_database("migr")};
    auto r = local->migrate_to_remote(target);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Migración completada exitosamente");
    // Running it again must succeed without doubling the rows; the counts below are taken after
    // both runs.
    auto again = local->migrate_to_remote(target);
    EXPECT_TRUE(again.ok) << again.message;
    EngineConfig c = *server;
    c.database = target.database;
    auto remote = make_facade(c, dir.path());
    // The seeded administrator and ana make two users. The server's copy must not add a second
    // administrator from its own seed data.
    EXPECT_EQ(count(*remote, "usuario"), 2);
    EXPECT_EQ(count(*remote, "metodo_pago"), 3);
    EXPECT_EQ(count(*remote, "tasa_dia"), 1);
    EXPECT_EQ(remote->get_users("Ana")[0].usuario_apellido, "Ñáñez");
    EXPECT_TRUE(remote->login("ana", "pw").has_value());
    drop_mysql_database(c, c.database);
    // An unreachable server is a failure with the client's text.
    MySQLTarget nowhere{"127.0.0.1", 1, "root", "", "x"};
    auto bad = local->migrate_to_remote(nowhere);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.message.rfind("Error en migración: ", 0), 0u);
}

TEST(ConnectionTest, UsesTheConfiguredRemoteFields) {
    TempDir dir;
    auto db = make_facade(EngineConfig{}, dir.path());
    db->update_config("db_host", "127.0.0.1");
    // The stored port is what the test call must use; with port 1 on this machine the connection
    // is expected to fail and to say why.
    db->update_config("db_port", 1);
    db->update_config("db_user", "root");
    auto r = db->test_mysql_connection();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.empty());
    auto server = mysql_server_from_env();
    // Without a server in the environment the test ends here, with the failing case already
    // checked.
    if (!server) return;
    db->update_config("db_host", server->host);
    db->update_config("db_port", server->port);
    db->update_config("db_user", server->user);
    db->update_config("db_name", "");
    // Without a credential store the password cannot be kept, so the test server refuses us.
    auto refused = db->test_mysql_connection();
    // With an empty server password the connection succeeds; with a real one it is refused, since
    // the facade has no password to send.
    EXPECT_EQ(refused.ok, server->password.empty());
}

namespace {
// Lists the program's own backups with the given ending. Sorting is needed because a folder is
// read in no fixed order; the names carry date and time at fixed width, so sorted order is oldest
// first.
std::vector<std::string> backup_names(const fs::path& dir, const std::string& ext) {
    std::vector<std::string> out;
    // A folder that does not exist yet counts as having no backups; the iterator would throw on
    // it.
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir))
        if (is_backup_file_name(e.path().filename().string(), ext)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

TEST_P(MaintenanceTest, ShutdownBackupGoesToTheDataFolderAndIsSkippedWhenNothingChanged) {
    auto db = make_facade(config, data_dir->path());
    // The full ending is needed, as the helper matches names up to their very end.
    const std::string ext = is_mysql() ? ".sql.gz" : ".db.gz";
    const fs::path backups = data_dir->path() / "Backups";
    BackupPlan plan;  // no folder chosen
    if (is_mysql()) std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // server times are whole seconds
    // No backup exists yet, so one is due even on a fresh database.
    EXPECT_TRUE(db->backup_due(plan));
    auto first = db->backup_database(plan);
    ASSERT_TRUE(first.ok) << first.message;
    // With no folder in the plan the file lands in Backups under the data folder; at(0) throws if
    // no file was written.
    EXPECT_EQ(first.message, "Backup en: " + (backups / backup_names(backups, ext).at(0)).string());
    if (is_mysql()) std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // server times are whole seconds
    // Nothing changed: no new file, and the message names the backup that still stands.
    EXPECT_FALSE(db->backup_due(plan));
    // Asking for a backup that is not due still succeeds, so callers must not take ok to mean that
    // a new file exists.
    auto second = db->backup_database(plan);
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_EQ(backup_names(backups, ext).size(), 1u);
    EXPECT_EQ(second.message.rfind("Sin cambios desde el último respaldo: ", 0), 0u) << second.message;
    // A change, later: a new file.
    set_clock(std::make_shared<FixedClock>(std::chrono::system_clock::now() + std::chrono::hours(1)));
    // The fixed clock is an hour ahead, which also gives the second file a different name. It does
    // not move the MySQL server's own clock, so that engine still needs the real pause that
    // follows.
    db->update_tasa_dolar(40.0);
    if (is_mysql()) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_TRUE(db->backup_due(plan));
    ASSERT_TRUE(db->backup_database(plan).ok);
    EXPECT_EQ(backup_names(backups, ext).size(), 2u);
    // A backup that was deleted by hand is taken again.
    for (const auto& n : backup_names(backups, ext)) fs::remove(backups / n);
    // The data has not changed since the last backup, so the program has to notice that the file
    // itself is gone and not trust its record alone.
    EXPECT_TRUE(db->backup_due(plan));
    ASSERT_TRUE(db->backup_database(plan).ok);
    EXPECT_EQ(backup_names(backups, ext).size(), 1u);
}

VENDARA_ENGINES(MaintenanceTest);

TEST(BackupRetention, KeepsTheNewestAndOnePerMonthAndRemovesOnlyItsOwnFiles) {
    TempDir dir;
    auto db = make_facade(EngineConfig{}, dir.path());
    // A folder chosen by the user, where files of other origin may lie beside the backups.
    const fs::path dest = dir / "Drive";
    fs::create_directories(dest);
    // Files the program did not name stay, whatever they look like.
    for (const char* other : {"backup_notas.txt", "backup_2026.db", "mi_copia.db", "backup_20250101_000000.db.bak",
                              "backup_20250101_000000.sql"})
        write_text(dest / other, "x");
    // A plain backup an older version left counts in the same line as the compressed ones.
    write_text(dest / "backup_20260301_090000.db", "x");
    // Fifteen exits with a change before each: two in January, one in February, twelve in March.
    std::vector<std::string> days = {"2026-01-05", "2026-01-20", "2026-02-03"};
    // Days below 10 get a leading zero, so that strptime reads the same fixed format for all of
    // them.
    for (int d = 1; d <= 12; ++d) days.push_back("2026-03-" + std::string(d < 10 ? "0" : "") + std::to_string(d));
    BackupPlan plan;
    plan.folder = dest;
    for (size_t i = 0; i < days.size(); ++i) {
        std::tm tm{};
        strptime((days[i] + " 18:30:00").c_str(), "%Y-%m-%d %H:%M:%S", &tm);
        // A value of -1 makes mktime work out daylight saving itself; with 0, a summer time would
        // come out an hour off and change the file name.
        tm.tm_isdst = -1;
        set_clock(std::make_shared<FixedClock>(std::chrono::system_clock::from_time_t(std::mktime(&tm))));
        // The rate differs in each turn, so no backup is skipped as unchanged.
        db->update_tasa_dolar(36.0 + static_cast<double>(i));
        auto r = db->backup_database(plan);
        ASSERT_TRUE(r.ok) << r.message;
        ASSERT_EQ(r.message.rfind("Backup en: ", 0), 0u) << days[i];
    }
    set_clock(nullptr);
    // With the default keep of 10, the newest ten are 3 to 12 March. Each earlier month then keeps
    // its newest one: 20 January, which beats 5 January, and 3 February. March is already covered,
    // so its 1st and 2nd go.
    std::vector<std::string> expected = {"backup_20260120_183000.db.gz", "backup_20260203_183000.db.gz"};
    for (int d = 3; d <= 12; ++d)
        expected.push_back("backup_202603" + std::string(d < 10 ? "0" : "") + std::to_string(d) + "_183000.db.gz");
    EXPECT_EQ(backup_names(dest, ".db.gz"), expected);
    // The uncompressed backup of 1 March is older than the newest ten and not the newest of its
    // month, so it is removed like a compressed one.
    EXPECT_FALSE(fs::exists(dest / "backup_20260301_090000.db"));
    for (const char* other : {"backup_notas.txt", "backup_2026.db", "mi_copia.db", "backup_20250101_000000.db.bak",
                              "backup_20250101_000000.sql"})
        EXPECT_TRUE(fs::exists(dest / other)) << other;
    // A smaller keep takes effect at the next exit, even one without changes.
    plan.keep = 3;
    ASSERT_TRUE(db->backup_database(plan).ok);
    EXPECT_EQ(backup_names(dest, ".db.gz"),
              (std::vector<std::string>{"backup_20260120_183000.db.gz", "backup_20260203_183000.db.gz",
                                        "backup_20260310_183000.db.gz", "backup_20260311_183000.db.gz",
                                        "backup_20260312_183000.db.gz"}));
}

// A name counts when it is backup_, eight digits, an underscore, six digits and then exactly the
// given ending. The false cases are near misses: five digits, a letter among the digits, a capital
// B, a dash, something after the ending or before the start.
TEST(BackupRetention, NamesTheProgramGivesItsBackups) {
    struct Case {
        const char* name;
        const char* ext;
        bool own;
    } cases[] = {{"backup_20260301_183005.db", ".db", true},   {"backup_20260301_183005.sql", ".sql", true},
                 {"backup_20260301_183005.sql", ".db", false}, {"backup_20260301_18300.db", ".db", false},
                 {"backup_2026030a_183005.db", ".db", false},  {"Backup_20260301_183005.db", ".db", false},
                 {"backup_20260301-183005.db", ".db", false},  {"backup_20260301_183005.db.part", ".db", false},
                 {"xbackup_20260301_183005.db", ".db", false}};
    for (const auto& c : cases) EXPECT_EQ(is_backup_file_name(c.name, c.ext), c.own) << c.name << " " << c.ext;
}

TEST(BackupRetention, TheSettingsChooseTheFolderAndHowManyStay) {
    TempDir appdata, program;
    ScopedEnv local("LOCALAPPDATA", appdata.path().string());
    StartOptions o;
    o.program_dir = program.path();
    o.optimize_database = false;
    o.secrets = std::make_shared<NullCredentialStore>();
    // Written before the start, because AppContext reads its settings while starting.
    write_text(program / "settings.json", R"({"backup_keep": 3})");
    auto ctx = AppContext::start(o);
    EXPECT_EQ(ctx->backup_plan().keep, 3);
    EXPECT_FALSE(ctx->backup_plan().folder.has_value());
    EXPECT_TRUE(ctx->shutdown_backup_due());
    auto r = ctx->shutdown_backup();
    ASSERT_TRUE(r.ok) << r.message;
    // Skips the 11 characters of "Backup en: " to get at the path, as in the backup test above.
    EXPECT_EQ(fs::path(r.message.substr(11)).parent_path(), ctx->data_dir / "Backups");
    EXPECT_FALSE(ctx->shutdown_backup_due());
    // Zero, a number written as text and a missing key all give the default of 10, so a bad
    // setting cannot make the program keep no backups.
    for (const char* bad : {R"({"backup_keep": 0})", R"({"backup_keep": "5"})", R"({})"}) {
        write_text(program / "settings.json", bad);
        // The context works from the settings it holds in memory, so the changed file has to be
        // loaded into it by hand.
        ctx->settings = ctx->settings_file().load();
        EXPECT_EQ(ctx->backup_plan().keep, 10) << bad;
    }
}

// The whole exit as the program runs it, closing maintenance included, then a second start with
// nothing sold: the second exit must not copy the store again; a change makes it copy.
TEST(BackupRetention, AnExitAfterAStartWithNoChangeWritesNoCopy) {
    TempDir appdata, program;
    ScopedEnv local("LOCALAPPDATA", appdata.path().string());
    StartOptions o;
    o.program_dir = program.path();
    // optimize_database keeps its default here, unlike in the test above, so that the closing
    // maintenance is part of what is tested.
    o.secrets = std::make_shared<NullCredentialStore>();
    auto count_backups = [](const fs::path& folder) {
        size_t n = 0;
        // The check gives a bool, which adds 1 for the program's own backups and 0 for other
        // files.
        for (auto& e : fs::directory_iterator(folder)) n += is_backup_file_name(e.path().filename().string(), ".db.gz");
        return n;
    };
    fs::path folder;
    {
        // The context is destroyed at the end of this scope; that is the program's exit, and each
        // later scope is a new run on the same data.
        auto ctx = AppContext::start(o);
        ASSERT_TRUE(ctx->db->add_category("Víveres", "").ok);
        auto r = ctx->shutdown_backup();
        ASSERT_TRUE(r.ok) << r.message;
        // Kept outside the scope, since the context it comes from is gone when the files are
        // counted.
        folder = ctx->data_dir / "Backups";
    }
    ASSERT_EQ(count_backups(folder), 1u);
    // Reads give the closing PRAGMA optimize a reason to write statistics, which is no change of data.
    for (int start = 0; start < 2; ++start) {
        auto ctx = AppContext::start(o);
        // Checked right after the start, so opening the database must not count as a change
        // either.
        EXPECT_FALSE(ctx->shutdown_backup_due()) << "start " << start;
        ctx->db->get_products("viveres");
        ctx->db->get_clients("pub");
        ctx->db->get_daily_stats();
        ctx->db->get_sales_last_7_days();
        // Called although nothing is due; it must answer ok and leave the number of files alone.
        ASSERT_TRUE(ctx->shutdown_backup().ok);
    }
    EXPECT_EQ(count_backups(folder), 1u);
    {
        // A change the same day: the exit's backup is daily, so this exit writes nothing either.
        auto ctx = AppContext::start(o);
        ASSERT_TRUE(ctx->db->add_category("Bebidas", "").ok);
        // The new category is a change, yet nothing is due on the same day. backup_due in the test
        // further up has no such daily limit: there a change one hour later was enough.
        EXPECT_FALSE(ctx->shutdown_backup_due());
        ASSERT_TRUE(ctx->shutdown_backup().ok);
    }
    EXPECT_EQ(count_backups(folder), 1u);
    {
        // A day later the change is copied.
        set_clock(std::make_shared<FixedClock>(std::chrono::system_clock::now() + std::chrono::hours(25)));
        // Started after the clock was moved: 25 hours is a full day and one hour to spare, so the
        // category added in the run before is now due.
        auto ctx = AppContext::start(o);
        EXPECT_TRUE(ctx->shutdown_backup_due());
        ASSERT_TRUE(ctx->shutdown_backup().ok);
        // This test has no fixture to remove the clock, so it does so itself before the next test
        // runs.
        set_clock(nullptr);
    }
    // The first backup and the one from the day after; both are well within the default keep of
    // 10.
    EXPECT_EQ(count_backups(folder), 2u);
}
