/*
 * Opens databases in different states (new, zero-byte, older, corrupt) through make_facade and
 * checks the schema and rows that come out. The suites built on EngineTest take their engine from
 * the fixture's config, while the SqliteSchema tests work on files in a TempDir. An upgrade test
 * first makes an older database in an inner block, either by hand or by cutting down a new one,
 * and commits it. The block's end closes it, and a second opening does the upgrade that the checks
 * look at. New and upgraded stores are held to the same list, kTables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "db/schema.h"
#include "db/sqlite_source.h"
#include "support/engine_fixture.h"
#include "support/facade_fixture.h"
#include "util/clock.h"

using namespace vendara;
using namespace vendara::test;

namespace {
// Kept in ascending order, because table_names sorts its result and the vectors are compared
// element by element. A table added to the schema has to be added here in its sorted place. There
// are 39 names, the number the start-up tests count.
const std::vector<std::string> kTables = {
    "auditoria", "caja", "caja_movimiento", "carrito_temporal", "catalogo_version", "categoria", "cierre_caja", "cierre_caja_metodo",
    "cliente", "compra", "compra_detalle", "config_impresora", "cuenta_por_cobrar", "cuenta_por_cobrar_pago",
    "documento_fiscal", "empresa_config", "informe_dia", "informe_dia_huella", "inventario_movimiento", "iva_alicuota", "licoreria_deposito",
    "licoreria_despacho", "metodo_pago", "producto", "proveedor", "receta", "receta_detalle", "restaurante_mesa",
    "restaurante_orden", "restaurante_orden_detalle", "rol", "rol_permiso", "sesion_caja", "tasa_dia", "usuario",
    "venta", "venta_detalle", "venta_impuesto", "venta_pago"};

// Leaves out the version table and the search tables, which differ between the engines, so that
// one expected list serves both.
std::vector<std::string> table_names(DatabaseManager& db) {
    // An underscore in LIKE matches any character, so '!_' with ESCAPE '!' makes it literal.
    // producto_fts and the names that begin with it drop out, while producto itself stays in the
    // list.
    Rows rows = db.engine == "sqlite"
                    ? db.get_raw_data("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
                                      "AND name NOT LIKE 'producto!_fts%' ESCAPE '!' AND name <> 'producto_busqueda' ORDER BY name")
                    : db.get_raw_data("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                      "AND TABLE_NAME NOT IN ('vendara_schema_version', 'producto_busqueda', "
                                      "'producto_trigrama') ORDER BY TABLE_NAME");
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r[0].as_text());
    return out;
}
}  // namespace

// Adds nothing to EngineTest, which supplies config and data_dir; a type of its own gives the
// suite the name passed to VENDARA_ENGINES.
class SchemaTest : public EngineTest {};

TEST_P(SchemaTest, NewDatabaseHasEveryTableAndTheSeedRows) {
    auto db = make_facade(config, data_dir->path());
    EXPECT_EQ(table_names(*db), kTables);
    // One walk-in client, under its key.
    auto walk_in = db->get_raw_data("SELECT cliente_nombre, cliente_numero_documento FROM cliente");
    // ASSERT rather than EXPECT, here and at the other row counts: it ends the test before the
    // lines below index a row that is not there.
    ASSERT_EQ(walk_in.size(), 1u);
    EXPECT_EQ(walk_in[0][0].as_text(), "Publico");
    EXPECT_EQ(walk_in[0][1].as_text(), WALK_IN_CLIENT_DOCUMENT);
    auto roles = db->get_raw_data("SELECT rol_id, rol_nombre FROM rol ORDER BY rol_id");
    ASSERT_EQ(roles.size(), 2u);
    EXPECT_EQ(roles[0]["rol_nombre"].as_text(), "admin");
    EXPECT_EQ(roles[1]["rol_nombre"].as_text(), "vendedor");
    auto admin = db->get_raw_data("SELECT * FROM usuario");
    ASSERT_EQ(admin.size(), 1u);
    EXPECT_EQ(admin[0]["usuario_usuario"].as_text(), "admin");
    EXPECT_EQ(admin[0]["usuario_nombre"].as_text(), "Administrador");
    EXPECT_EQ(admin[0]["rol_id"].as_int(), 1);
    // bcrypt from the first start: no unsalted digest waits for the first login.
    EXPECT_EQ(admin[0]["usuario_clave"].as_text().size(), 60u);
    // rfind with position 0 is a starts-with test. The 60 characters are 7 of prefix (variant and
    // cost 12), 22 of salt and 31 of digest.
    EXPECT_EQ(admin[0]["usuario_clave"].as_text().rfind("$2b$12$", 0), 0u);
    auto cfg = db->get_config();
    EXPECT_EQ(cfg["empresa_nombre"].as_text(), "Mi Negocio");
    EXPECT_EQ(cfg["setup_completado"].as_int(), 0);
    EXPECT_EQ(cfg["preferencia_tasa"].as_text(), "BCV");
    auto methods = db->get_metodos_pago(true);
    ASSERT_EQ(methods.size(), 3u);
    EXPECT_EQ(methods[0].metodo_pago_nombre, "Efectivo Divisa");
    EXPECT_EQ(methods[1].metodo_pago_nombre, "Efectivo Bolívares");
    EXPECT_EQ(methods[2].metodo_pago_nombre, "Pago Móvil");
    EXPECT_EQ(methods[2].metodo_pago_referencia, 1);
    auto printer = db->get_raw_data("SELECT * FROM config_impresora");
    ASSERT_EQ(printer.size(), 1u);
    EXPECT_EQ(printer[0]["ancho_papel"].as_text(), "80mm");
    EXPECT_EQ(printer[0]["baudrate"].as_int(), 9600);
    auto caja = db->get_raw_data("SELECT * FROM caja");
    ASSERT_EQ(caja.size(), 1u);
    EXPECT_EQ(caja[0]["caja_nombre"].as_text(), "Caja Principal");
    // A new store has no rate row, and get_tasa_dolar must then answer 1.0 instead of failing or
    // giving 0.
    EXPECT_EQ(db->get_raw_data("SELECT * FROM tasa_dia").size(), 0u);
    EXPECT_DOUBLE_EQ(db->get_tasa_dolar(), 1.0);
}

TEST_P(SchemaTest, OpeningTwiceSeedsOnce) {
    // The returned facade is a temporary that is destroyed at the end of this statement, so the
    // first opening is over before the second begins.
    make_facade(config, data_dir->path());
    auto db = make_facade(config, data_dir->path());
    EXPECT_EQ(db->get_raw_data("SELECT * FROM metodo_pago").size(), 3u);
    EXPECT_EQ(db->get_raw_data("SELECT * FROM usuario").size(), 1u);
}

TEST_P(SchemaTest, DefaultsOfTheDeclaredColumns) {
    auto db = make_facade(config, data_dir->path());
    auto conn = db->get_connection();
    // These inserts name only the columns they must, so what is read back for the others comes
    // from the defaults declared in the schema.
    conn.execute("INSERT INTO producto (producto_codigo, producto_nombre) VALUES ('X1', 'Harina')");
    conn.execute("INSERT INTO cliente (cliente_nombre) VALUES ('Ana')");
    conn.execute("INSERT INTO venta (venta_codigo) VALUES ('V-1')");
    // The reads below do not go through conn, so its rows have to be committed before they can be
    // relied on there.
    conn.commit();
    auto p = db->get_raw_data("SELECT * FROM producto")[0];
    EXPECT_EQ(p["producto_tipo_unidad"].as_text(), "Unidad");
    EXPECT_DOUBLE_EQ(p["producto_stock_total"].as_double(), 0.0);
    // Filtered by name because the seeded walk-in client is in the same table.
    EXPECT_EQ(db->get_raw_data("SELECT cliente_estado FROM cliente WHERE cliente_nombre = 'Ana'")[0][0].as_text(),
              "activo");
    auto v = db->get_raw_data("SELECT * FROM venta")[0];
    EXPECT_EQ(v["venta_tipo"].as_text(), "Contado");
    EXPECT_EQ(v["venta_estado"].as_text(), "completada");
    EXPECT_DOUBLE_EQ(v["tasa_cambio"].as_double(), 1.0);
    // UNIQUE columns refuse duplicates on both engines.
    EXPECT_THROW(conn.execute("INSERT INTO producto (producto_codigo, producto_nombre) VALUES ('X1', 'Otra')"), DbError);
}

VENDARA_ENGINES(SchemaTest);

TEST(SqliteSchema, ZeroByteFileIsTreatedAsNew) {
    TempDir dir;
    // Opening and closing the stream leaves a file of length 0. SQLite takes that for an empty
    // database, so the file's existence must not be read as a store that already has its tables
    // and users.
    std::ofstream(dir / "punto_venta.db").close();
    auto db = make_facade(EngineConfig{}, dir.path());
    EXPECT_EQ(table_names(*db), kTables);
    EXPECT_EQ(db->get_raw_data("SELECT * FROM usuario").size(), 1u);
}

// Both names must lead to pos_hybrid.db and never to pos_hybrid.db.db. The folder is shared, so
// the second pass also opens the file that the first one made.
TEST(SqliteSchema, DatabaseNameGainsTheDbSuffixOnce) {
    TempDir dir;
    for (const char* name : {"pos_hybrid", "pos_hybrid.db"}) {
        EngineConfig c;
        c.database = name;
        auto db = make_facade(c, dir.path());
        EXPECT_EQ(db->db_path, (dir / "pos_hybrid.db").string());
    }
}

// The file starts with 3 of the 39 tables, and venta has only 4 columns. Opening it has to create
// the other 36 tables, add the columns that venta lacks and build its indexes, all around rows
// that must survive.
TEST(SqliteSchema, OlderFileGainsMissingTablesColumnsAndIndexesWithoutLosingRows) {
    TempDir dir;
    auto path = dir / "punto_venta.db";
    {
        // An early database: usuario and venta without fecha_vencimiento, no recipe tables.
        UniversalConnection conn(open_sqlite(path), "sqlite");
        conn.execute("CREATE TABLE rol (rol_id INTEGER PRIMARY KEY AUTOINCREMENT, rol_nombre TEXT NOT NULL UNIQUE, "
                     "rol_descripcion TEXT)");
        conn.execute("INSERT INTO rol (rol_id, rol_nombre) VALUES (1, 'admin')");
        conn.execute("CREATE TABLE usuario (usuario_id INTEGER PRIMARY KEY AUTOINCREMENT, usuario_usuario TEXT UNIQUE "
                     "NOT NULL, usuario_clave TEXT NOT NULL, usuario_nombre TEXT NOT NULL, usuario_apellido TEXT, "
                     "usuario_email TEXT, rol_id INTEGER NOT NULL, caja_id INTEGER DEFAULT 1)");
        conn.execute("INSERT INTO usuario (usuario_usuario, usuario_clave, usuario_nombre, rol_id) VALUES "
                     "('maria', 'x', 'María', 1)");
        conn.execute("CREATE TABLE venta (venta_id INTEGER PRIMARY KEY AUTOINCREMENT, venta_codigo TEXT UNIQUE, "
                     "venta_fecha TEXT, venta_total REAL)");
        conn.execute("INSERT INTO venta (venta_codigo, venta_fecha, venta_total) VALUES ('V-1', '2026-01-01', 5.5)");
        // Committed here and closed by the end of the block, so make_facade finds the rows in a
        // file that nobody else holds open.
        conn.commit();
    }
    auto db = make_facade(EngineConfig{}, dir.path());
    EXPECT_EQ(table_names(*db), kTables);
    auto v = db->get_raw_data("SELECT venta_codigo, venta_total, fecha_vencimiento, venta_estado FROM venta");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_DOUBLE_EQ(v[0]["venta_total"].as_double(), 5.5);
    // The old sale gets no invented due date, but its state may not stay empty: it must read as
    // completed.
    EXPECT_TRUE(v[0]["fecha_vencimiento"].is_null());
    EXPECT_EQ(v[0]["venta_estado"].as_text(), "completada");
    // Seed rows are not forced into a database that already had users.
    EXPECT_EQ(db->get_raw_data("SELECT usuario_usuario FROM usuario")[0][0].as_text(), "maria");
    // venta_fecha was already in the old table, so this index shows that indexes are added to
    // existing tables and not only to the ones the upgrade creates.
    EXPECT_EQ(db->get_raw_data("SELECT name FROM sqlite_master WHERE type='index' AND name='idx_venta_fecha'").size(), 1u);
    // user_version is an integer that SQLite keeps inside the database file. Nothing set it above,
    // so it began at 0 and the upgrade has moved it to SCHEMA_VERSION.
    EXPECT_EQ(db->get_raw_data("PRAGMA user_version")[0][0].as_int(), SCHEMA_VERSION);
}

TEST(SqliteSchema, AnOlderRateHistoryGainsSourceAndDate) {
    TempDir dir;
    auto path = dir / "punto_venta.db";
    {
        UniversalConnection conn(open_sqlite(path), "sqlite");
        conn.execute("CREATE TABLE tasa_dia (id INTEGER PRIMARY KEY AUTOINCREMENT, tasa REAL NOT NULL, "
                     "fecha TIMESTAMP DEFAULT CURRENT_TIMESTAMP)");
        conn.execute("INSERT INTO tasa_dia (tasa, fecha) VALUES (36.5, '2026-01-02 10:00:00')");
        // Marks the file as an older store, so that opening it has an upgrade to do. The previous
        // test covers a file that carries no version at all.
        conn.execute("PRAGMA user_version = 4");
        conn.commit();
    }
    auto db = make_facade(EngineConfig{}, dir.path());
    EXPECT_EQ(db->get_raw_data("PRAGMA user_version")[0][0].as_int(), SCHEMA_VERSION);
    TasaInfo old = db->get_tasa_info();
    EXPECT_DOUBLE_EQ(old.tasa, 36.5);
    // The old row never had a source, so it is reported as an empty string and not as some assumed
    // provider.
    EXPECT_EQ(old.fuente, "");
    EXPECT_EQ(old.fecha, "2026-01-02 10:00:00");  // the row's own time stands in for the source's
    // Once upgraded, the table takes a rate with its source and the source's own time, and
    // get_tasa_info then answers with that time instead of the old row's.
    ASSERT_TRUE(db->update_tasa_dolar(301.37, "BCV (Oficial)", "2026-12-19 17:02:47").ok);
    EXPECT_EQ(db->get_tasa_info().fecha, "2026-12-19 17:02:47");
}

// Starts from a complete new store and takes away what an older one lacked. Of the clients Luis,
// Publico, PUBLICO and Publico, the upgrade must give the walk-in key to the second row and leave
// the other three without it.
TEST(SqliteSchema, OlderFileKeepsItsOldestPublicoAsTheWalkInClientAndIndexesItsProducts) {
    TempDir dir;
    int64_t oldest = 0;
    {
        auto db = make_facade(EngineConfig{}, dir.path());
        auto conn = db->get_connection();
        // What a version-4 file looks like: no search index, walk-in clients made by several
        // terminals, without a key.
        for (const char* t : {"producto_fts_insert", "producto_fts_delete", "producto_fts_update"})
            conn.execute(std::string("DROP TRIGGER ") + t);
        conn.execute("DROP TABLE producto_fts");
        conn.execute("DROP TABLE producto_busqueda");
        // Removes the seeded walk-in client as well, so no row holds WALK_IN_CLIENT_DOCUMENT when
        // the upgrade runs.
        conn.execute("DELETE FROM cliente");
        for (const char* n : {"Luis", "Publico", "PUBLICO", "Publico"}) {
            int64_t id = conn.execute("INSERT INTO cliente (cliente_nombre) VALUES (%s)", {std::string(n)}).lastrowid();
            // oldest is 0 until the first name other than Luis, so it keeps the id of the second
            // row; the later PUBLICO and Publico do not replace it.
            if (!oldest && std::string(n) != "Luis") oldest = id;
        }
        // Inserted while the triggers and the index are gone, so only the upgrade can make it
        // findable. The search at the end uses 'maiz', without the capital or the accent.
        conn.execute("INSERT INTO producto (producto_codigo, producto_nombre) VALUES ('M-1', 'Harina de Maíz')");
        conn.execute("PRAGMA user_version = 4");
        conn.commit();
    }
    auto db = make_facade(EngineConfig{}, dir.path());
    auto walk_in = db->get_raw_data("SELECT cliente_id, cliente_nombre FROM cliente WHERE cliente_numero_documento = %s",
                                    {WALK_IN_CLIENT_DOCUMENT});
    ASSERT_EQ(walk_in.size(), 1u);
    EXPECT_EQ(walk_in[0]["cliente_id"].as_int(), oldest);
    EXPECT_EQ(db->get_raw_data("SELECT cliente_id FROM cliente").size(), 4u);  // nothing deleted
    int64_t pid = db->get_raw_data("SELECT producto_id FROM producto").at(0)[0].as_int();
    // The product was inserted without a stock, which defaults to 0, so it gets 5 units before one
    // is sold.
    ASSERT_TRUE(db->update_product_stock_only(pid, 5).ok);
    // No client is set on the sale. process_sale has to pick the walk-in client itself, and the
    // check below expects the row that received the key.
    SaleData s;
    s.usuario_id = 1;
    s.items.push_back({pid, "Harina de Maíz", 1.0, 1.0, 5, "Unidad"});
    s.total = 1.0;
    ASSERT_TRUE(db->process_sale(s).ok);
    EXPECT_EQ(db->get_raw_data("SELECT cliente_id FROM venta").at(0)[0].as_int(), oldest);
    // The products already there are found through the new index.
    EXPECT_EQ(db->get_products("maiz").size(), 1u);
}

TEST(SqliteSchema, FileThatIsNotADatabaseFailsInTheStoresNotTheStartUp) {
    TempDir dir;
    // 4096 bytes are too many for the zero-byte case, and they lack the header SQLite requires, so
    // the file can be neither read as a database nor treated as new.
    write_text(dir / "punto_venta.db", std::string(4096, 'x'));
    std::unique_ptr<DatabaseManager> db;
    ASSERT_NO_THROW(db = make_facade(EngineConfig{}, dir.path()));
    // The failure shows in each call's own way: a raw query gives no rows, the rate throws, and
    // add_user returns a result that is not ok.
    EXPECT_TRUE(db->get_raw_data("SELECT * FROM usuario").empty());
    // This must not fall back to the 1.0 of an empty rate table, or an unreadable store would look
    // like one without a rate.
    EXPECT_THROW(db->get_tasa_dolar(), DbError);
    EXPECT_FALSE(db->add_user("a", "b", "c", "d", "e", "admin").ok);
}

// A store of the previous version: sales recorded 'Completada' by the old default (or left
// empty), no void columns, version 6. It opens, upgrades, and shows its old sales as they were.
class SaleStateUpgradeTest : public EngineTest {};

TEST_P(SaleStateUpgradeTest, AnOlderStoreUpgradesAndKeepsItsSales) {
    {
        auto db = make_facade(config, data_dir->path());
        auto conn = db->get_connection();
        for (const char* c : {"venta_anulacion_motivo", "venta_anulacion_fecha", "venta_anulacion_usuario_id",
                              "venta_anulacion_sesion_id"})
            conn.execute(std::string("ALTER TABLE venta DROP COLUMN ") + c);
        conn.execute("ALTER TABLE licoreria_deposito DROP COLUMN deposito_estado");
        conn.execute("ALTER TABLE cuenta_por_cobrar_pago DROP COLUMN pago_anulado_sesion_id");
        // The version is a row of vendara_schema_version on MySQL and the file's user_version on
        // SQLite.
        if (db->engine == "mysql") {
            // Done for MySQL alone, since SQLite's ALTER TABLE cannot change a column's default.
            // The sales below name their state explicitly, so both engines still hold the same old
            // rows.
            conn.execute("ALTER TABLE venta ALTER COLUMN venta_estado SET DEFAULT 'Completada'");
            conn.execute("UPDATE vendara_schema_version SET version = 6 WHERE id = 1");
        } else {
            conn.execute("PRAGMA user_version = 6");
        }
        conn.execute("INSERT INTO producto (producto_codigo, producto_nombre, producto_stock_total) VALUES ('P', 'Pan', 10)");
        // The sales are dated today because get_daily_stats is expected to include them further
        // down.
        const std::string today = today_ymd();
        conn.execute("INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_tipo, usuario_id, "
                     "cliente_id, tasa_cambio, venta_estado) VALUES ('V-1', %s, '09:00:00', 12.5, 'Contado', 1, 1, 40, "
                     "'Completada')",
                     {today});
        // An explicit NULL overrides the column's default, so V-2 really has an empty state. The
        // upgrade must bring it to 'completada' just like the capitalised V-1.
        conn.execute("INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_tipo, usuario_id, "
                     "cliente_id, tasa_cambio, venta_estado) VALUES ('V-2', %s, '10:00:00', 7.25, 'Contado', 1, 1, 40, NULL)",
                     {today});
        // 5 x 2.5 = 12.5, the total of V-1. Product 1 is the 'Pan' inserted above, the first
        // product of a new store.
        conn.execute("INSERT INTO venta_detalle (venta_detalle_cantidad, venta_detalle_precio_venta, venta_detalle_total, "
                     "venta_detalle_descripcion, venta_codigo, producto_id) VALUES (5, 2.5, 12.5, 'Pan', 'V-1', 1)");
        conn.commit();
    }
    auto db = make_facade(config, data_dir->path());
    if (db->engine == "mysql")
        EXPECT_EQ(db->get_raw_data("SELECT version FROM vendara_schema_version WHERE id = 1")[0][0].as_int(), SCHEMA_VERSION);
    else EXPECT_EQ(db->get_raw_data("PRAGMA user_version")[0][0].as_int(), SCHEMA_VERSION);
    Rows sales = db->get_raw_data("SELECT venta_codigo, venta_estado, venta_anulacion_motivo, venta_total FROM venta "
                                  "ORDER BY venta_id");
    ASSERT_EQ(sales.size(), 2u);
    for (const Row& s : sales) {
        EXPECT_EQ(s["venta_estado"].as_text(), "completada") << s[0].as_text();
        EXPECT_TRUE(s["venta_anulacion_motivo"].is_null());
    }
    EXPECT_DOUBLE_EQ(sales[0]["venta_total"].as_double(), 12.5);
    SalesSummary totals = db->get_sales_summary();
    EXPECT_EQ(totals.count, 2);
    // 12.5 + 7.25 = 19.75, and at the rate of 40 stored on both sales that makes 790 in bolívares.
    EXPECT_DOUBLE_EQ(totals.total_usd, 19.75);
    EXPECT_DOUBLE_EQ(totals.total_bs, 790);
    EXPECT_DOUBLE_EQ(db->get_daily_stats()["total_usd"].as_double(), 19.75);
    EXPECT_EQ(db->get_sales().size(), 2u);
    EXPECT_EQ(db->get_raw_data("SELECT deposito_estado FROM licoreria_deposito").size(), 0u);  // the column is there
    // A new sale is completed whatever default the old table kept; an old sale voids and stays.
    SaleData s;
    s.usuario_id = 1;
    s.items = {SaleLine{1, "Pan", 2.5, 1, 1e9, "Unidad"}};
    s.total = 2.5;
    auto r = db->process_sale(s);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(db->get_sale_by_code(r.value.codigo)->operator[]("venta_estado").as_text(), "completada");
    // anular_venta takes only the sale and the reason, so the acting user is set on the facade
    // before the call.
    db->set_session_user(1);
    int64_t v1 = db->get_sale_by_code("V-1")->operator[]("venta_id").as_int();
    ASSERT_TRUE(db->anular_venta(v1, "Error de cobro").ok);
    EXPECT_EQ(db->get_sale_by_code("V-1")->operator[]("venta_estado").as_text(), "anulada");
    // Two old sales and a new one, less the voided V-1, leave 2. Their total is 7.25 + 2.5 = 9.75,
    // so a voided row stays in the table but out of the sums.
    EXPECT_EQ(db->get_sales_summary().count, 2);
    EXPECT_DOUBLE_EQ(db->get_sales_summary().total_usd, 9.75);
}

VENDARA_ENGINES(SaleStateUpgradeTest);
