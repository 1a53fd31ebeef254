#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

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
int64_t count(DatabaseManager& db, const std::string& table) {
    return db.get_raw_data("SELECT COUNT(*) FROM " + table)[0][0].as_int();
}
}  // namespace

class MaintenanceTest : public EngineTest {
protected:
    void TearDown() override {
        set_clock(nullptr);
        EngineTest::TearDown();
    }
};

TEST_P(MaintenanceTest, ParkedSalesUpsertPerUserAndTab) {
    auto db = make_facade(config, data_dir->path());
    auto t0 = std::chrono::system_clock::now();
    set_clock(std::make_shared<FixedClock>(t0));
    EXPECT_TRUE(db->get_temp_carts(1).empty());
    EXPECT_TRUE(db->save_temp_cart(1, "tab-1", R"({"items": []})"));
    set_clock(std::make_shared<FixedClock>(t0 + std::chrono::seconds(3)));
    EXPECT_TRUE(db->save_temp_cart(1, "tab-1", R"({"items": [1]})"));
    EXPECT_TRUE(db->save_temp_cart(1, "tab-2", "{}"));
    EXPECT_TRUE(db->save_temp_cart(2, "tab-1", "{\"otro\": true}"));
    auto rows = db->get_raw_data("SELECT carrito_data, fecha_actualizacion FROM carrito_temporal WHERE usuario_id = 1 "
                                 "AND tab_id = 'tab-1'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].as_text(), R"({"items": [1]})");
    EXPECT_EQ(rows[0][1].as_text(), format_local(t0 + std::chrono::seconds(3), "%Y-%m-%d %H:%M:%S"));
    auto mine = db->get_temp_carts(1);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_TRUE(db->delete_temp_cart(1, "tab-2"));
    EXPECT_EQ(db->get_temp_carts(1).size(), 1u);
    EXPECT_TRUE(db->clear_temp_carts(1));
    EXPECT_TRUE(db->get_temp_carts(1).empty());
    EXPECT_EQ(db->get_temp_carts(2).size(), 1u);  // another user's tabs are untouched
}

TEST_P(MaintenanceTest, FactoryResetClearsBusinessDataRestartsKeysAndKeepsAccounts) {
    auto db = make_facade(config, data_dir->path());
    {
        auto conn = db->get_connection();
        conn.execute("INSERT INTO categoria (categoria_nombre) VALUES ('Víveres')");
        conn.execute("INSERT INTO producto (producto_codigo, producto_nombre) VALUES ('A', 'Arroz')");
        conn.execute("INSERT INTO producto (producto_codigo, producto_nombre) VALUES ('B', 'Bolsa')");
        conn.execute("INSERT INTO cuenta_por_cobrar (venta_codigo, cliente_id, cuenta_monto_total, cuenta_saldo) "
                     "VALUES ('V-1', 1, 10, 10)");
        conn.execute("INSERT INTO cuenta_por_cobrar_pago (cuenta_id, pago_monto) VALUES (1, 5)");
        conn.execute("INSERT INTO sesion_caja (usuario_id, monto_inicial) VALUES (1, 20)");
        conn.execute("INSERT INTO receta (producto_id, receta_nombre) VALUES (1, 'Pan')");
        conn.execute("INSERT INTO licoreria_despacho (deposito_id, despacho_cantidad) VALUES (1, 2)");
        conn.execute("UPDATE caja SET caja_efectivo = 99 WHERE caja_id = 1");
        conn.commit();
    }
    db->update_tasa_dolar(36.5);
    ASSERT_TRUE(db->add_user("ana", "pw", "Ana", "", "", "vendedor").ok);
    auto r = db->factory_reset();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Sistema reiniciado correctamente");
    for (const char* t : {"producto", "categoria", "cuenta_por_cobrar", "cuenta_por_cobrar_pago", "sesion_caja",
                          "receta", "licoreria_despacho", "tasa_dia", "venta", "cliente"})
        EXPECT_EQ(count(*db, t), 0) << t;
    EXPECT_DOUBLE_EQ(db->get_tasa_dolar(), 1.0);
    auto caja = db->get_raw_data("SELECT caja_id, caja_nombre, caja_efectivo FROM caja");
    ASSERT_EQ(caja.size(), 1u);
    EXPECT_EQ(caja[0]["caja_nombre"].as_text(), "Caja Principal");
    EXPECT_DOUBLE_EQ(caja[0]["caja_efectivo"].as_double(), 0.0);
    auto conn = db->get_connection();
    auto c = conn.execute("INSERT INTO producto (producto_codigo, producto_nombre) VALUES ('C', 'Café')");
    EXPECT_EQ(c.lastrowid(), 1);
    conn.commit();
    EXPECT_TRUE(db->login("ana", "pw").has_value());
    EXPECT_EQ(db->get_metodos_pago().size(), 3u);
    EXPECT_EQ(db->get_config()["empresa_nombre"].as_text(), "Mi Negocio");
}

TEST_P(MaintenanceTest, CsvExportQuotesAndEndsLinesWithCrLf) {
    auto db = make_facade(config, data_dir->path());
    auto conn = db->get_connection();
    conn.execute("INSERT INTO cliente (cliente_nombre, cliente_direccion, cliente_limite_credito) VALUES "
                 "(%s, %s, %s)",
                 {"Pérez, Ana", "Calle \"8\"", 150.5});
    conn.commit();
    auto file = data_dir->path() / "clientes.csv";
    auto r = db->export_query_to_csv("SELECT cliente_nombre, cliente_direccion, cliente_limite_credito FROM cliente", file);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Exportado con éxito");
    EXPECT_EQ(read_text(file),
              "cliente_nombre,cliente_direccion,cliente_limite_credito\r\n\"Pérez, Ana\",\"Calle \"\"8\"\"\",150.5\r\n");
    auto empty = data_dir->path() / "vacio.csv";
    ASSERT_TRUE(db->export_query_to_csv("SELECT producto_codigo, producto_nombre FROM producto", empty).ok);
    EXPECT_EQ(read_text(empty), "producto_codigo,producto_nombre\r\n");
    auto bad = db->export_query_to_csv("SELECT * FROM no_such_table", data_dir->path() / "x.csv");
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(fs::exists(data_dir->path() / "x.csv"));
}

TEST_P(MaintenanceTest, BackupWritesARestorableCopy) {
    auto db = make_facade(config, data_dir->path());
    db->update_tasa_dolar(41.25);
    auto dest = data_dir->path() / "respaldos";
    auto r = db->backup_database(dest);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.message.rfind("Backup en: ", 0), 0u);
    fs::path file = r.message.substr(11);
    EXPECT_EQ(file.parent_path(), dest);
    EXPECT_EQ(file.filename().string().rfind("backup_", 0), 0u);
    if (is_mysql()) {
        EXPECT_EQ(file.extension(), ".sql");
        std::string dump = read_text(file);
        EXPECT_NE(dump.find("CREATE TABLE `tasa_dia`"), std::string::npos);
        EXPECT_NE(dump.find("41.25"), std::string::npos);
        if (!config.password.empty()) EXPECT_EQ(dump.find(config.password), std::string::npos);
    } else {
        EXPECT_EQ(file.extension(), ".db");
        UniversalConnection copy(open_sqlite(file), "sqlite");
        EXPECT_DOUBLE_EQ(copy.execute("SELECT tasa FROM tasa_dia").fetchone()->operator[](0).as_double(), 41.25);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 1);  // no leftovers
}

VENDARA_ENGINES(MaintenanceTest);

TEST(Backup, MySqlDumpThatIsMissingOrFailsIsReportedAndLeavesNoFile) {
    VENDARA_REQUIRE_MYSQL(server);
    TempDir dir;
    EngineConfig c = *server;
    c.database = unique_mysql_database("nodump");
    auto db = make_facade(c, dir.path());
    // A dump tool that writes half a file and then fails, as a full disk or a lost server would.
    fs::create_directories(dir / "broken-bin");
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
        ScopedEnv path("PATH", k.bin.string());
        auto r = db->backup_database(dir / "b");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message.rfind(k.message_start, 0), 0u) << r.message;
        EXPECT_TRUE(fs::is_empty(dir / "b")) << k.bin;
    }
    drop_mysql_database(c, c.database);
}

TEST(Migration, CopiesTheSqliteFileOntoTheServerOnceAndCreatesMissingTables) {
    VENDARA_REQUIRE_MYSQL(server);
    TempDir dir;
    auto local = make_facade(EngineConfig{}, dir.path());
    ASSERT_TRUE(local->add_user("ana", "pw", "Ana", "Ñáñez", "", "vendedor").ok);
    local->update_tasa_dolar(36.5);
    MySQLTarget target{server->host, server->port, server->user, server->password, unique_mysql_database("migr")};
    auto r = local->migrate_to_remote(target);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Migración completada exitosamente");
    auto again = local->migrate_to_remote(target);
    EXPECT_TRUE(again.ok) << again.message;
    EngineConfig c = *server;
    c.database = target.database;
    auto remote = make_facade(c, dir.path());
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
    db->update_config("db_port", 1);
    db->update_config("db_user", "root");
    auto r = db->test_mysql_connection();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.empty());
    auto server = mysql_server_from_env();
    if (!server) return;
    db->update_config("db_host", server->host);
    db->update_config("db_port", server->port);
    db->update_config("db_user", server->user);
    db->update_config("db_name", "");
    // Without a credential store the password cannot be kept, so the test server refuses us.
    auto refused = db->test_mysql_connection();
    EXPECT_EQ(refused.ok, server->password.empty());
}
