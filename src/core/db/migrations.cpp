#include "db/migrations.h"

#include "db/catalogue_version.h"

#include <optional>
#include <set>

#include "db/schema.h"
#include "db/sqlite_source.h"
#include "db/retry.h"
#include "db/transaction.h"
#include "password_hash.h"
#include "repositories/sale_tax_rows.h"
#include "repositories/stock_ledger.h"
#include "repositories/permission_repository.h"

namespace vendara {

namespace {

bool table_exists(UniversalConnection& conn, const std::string& table) {
    if (conn.engine() == "sqlite")
        return conn.execute("SELECT name FROM sqlite_master WHERE type='table' AND name=?", {table}).fetchone().has_value();
    return conn.execute("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = %s",
                        {table})
        .fetchone()
        .has_value();
}

std::set<std::string> column_names(UniversalConnection& conn, const std::string& table) {
    std::set<std::string> out;
    if (conn.engine() == "sqlite") {
        for (auto& r : conn.execute("PRAGMA table_info(" + table + ")").fetchall()) out.insert(r["name"].as_text());
    } else {
        for (auto& r : conn.execute("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                    "AND TABLE_NAME = %s",
                                    {table})
                           .fetchall())
            out.insert(r[0].as_text());
    }
    return out;
}

// Terminals on several cluster nodes may build the same schema at the same moment, and no lock
// holds across nodes: a table, column, index or trigger that another terminal made between our
// look and our statement is what we wanted, not a failure.
bool duplicate_object(const DbError& e) {
    switch (e.code()) {
        case 1050:  // table already exists
        case 1060:  // duplicate column name
        case 1061:  // duplicate key name
        case 1359:  // trigger already exists
        case 1826:  // duplicate foreign key constraint name
            return true;
        default: return false;
    }
}

void execute_ddl(UniversalConnection& conn, const std::string& sql) {
    try {
        conn.execute(sql);
    } catch (const DbError& e) {
        if (conn.engine() != "mysql" || !duplicate_object(e)) throw;
    }
}

bool index_exists(UniversalConnection& conn, const IndexDef& ix) {
    if (conn.engine() == "sqlite")
        return conn.execute("SELECT name FROM sqlite_master WHERE type='index' AND name=?", {ix.name}).fetchone().has_value();
    return conn.execute("SELECT INDEX_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
                        "TABLE_NAME = %s AND INDEX_NAME = %s",
                        {ix.table, ix.name})
        .fetchone()
        .has_value();
}

void seed_rows(UniversalConnection& conn, const std::string& initial_admin_password) {
    const std::string ignore = conn.engine() == "sqlite" ? "INSERT OR IGNORE" : "INSERT IGNORE";
    conn.execute(ignore + " INTO rol (rol_id, rol_nombre) VALUES (1, 'admin')");
    conn.execute(ignore + " INTO rol (rol_id, rol_nombre) VALUES (2, 'vendedor')");
    conn.execute(ignore + " INTO usuario (usuario_id, usuario_usuario, usuario_clave, usuario_nombre, rol_id) VALUES "
                          "(1, 'admin', %s, 'Administrador', 1)",
                 {bcrypt_hash(initial_admin_password)});
    conn.execute(ignore + " INTO empresa_config (empresa_config_id, empresa_nombre, setup_completado) VALUES "
                          "(1, 'Mi Negocio', 0)");
    // The payment methods have no natural key: seed them only into an empty table, under fixed
    // keys, so that two terminals seeding a new database at once (on two cluster nodes, where
    // neither sees the other's rows yet) write the same rows instead of six.
    if (conn.execute("SELECT COUNT(*) FROM metodo_pago").fetchone()->operator[](0).as_int() == 0) {
        const std::string insert = ignore + " INTO metodo_pago (metodo_pago_id, metodo_pago_nombre, "
                                            "metodo_pago_referencia, metodo_pago_activo, metodo_pago_moneda) VALUES ";
        conn.execute(insert + "(1, 'Efectivo Divisa', 0, 1, 'USD')");
        conn.execute(insert + "(2, 'Efectivo Bolívares', 0, 1, 'VES')");
        conn.execute(insert + "(3, 'Pago Móvil', 1, 1, 'VES')");
    }
    conn.execute(ignore + " INTO config_impresora (id, tipo, ancho_papel) VALUES (1, 'Ticket', '80mm')");
    conn.execute(ignore + " INTO caja (caja_id, caja_nombre, caja_efectivo, caja_estado) VALUES "
                          "(1, 'Caja Principal', 0, 'abierta')");
}

void ensure_product_search_index(UniversalConnection& conn) {
    bool fresh = !table_exists(conn, PRODUCT_SEARCH_TABLE) || !table_exists(conn, PRODUCT_SEARCH_COPY);
    for (const std::string& sql : product_search_index_sql()) conn.execute(sql);
    if (fresh)
        for (const std::string& sql : product_search_fill_sql()) conn.execute(sql);
}

bool trigger_exists(UniversalConnection& conn, const std::string& name) {
    return conn.execute("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND "
                        "TRIGGER_NAME = %s",
                        {name})
        .fetchone()
        .has_value();
}

int64_t count_rows(UniversalConnection& conn, const std::string& table) {
    return conn.execute("SELECT COUNT(*) FROM " + table).fetchone()->operator[](0).as_int();
}

// The server may refuse triggers to an account without the right (binary logging on, no
// SUPER): the search then reads the catalogue itself, and no half-kept index is left behind.
// The server's triggers (the search index's and the catalogue counter's) are made by one
// terminal at a time. Two cluster nodes creating the same
// trigger at once leave one node's replication waiting for a metadata lock that the other
// statement holds while it waits its turn: the node stops answering. The terminal that writes
// the claim row (id 2 of the version table, with the time it was taken) builds them; the
// others go on without (the search reads the catalogue itself until all three exist) and find
// them made at their next start. A claim left by a terminal that died is taken over after
// five minutes.
bool claim_search_build(UniversalConnection& conn) {
    // A migration builds a server's schema without the start-up's version table around it.
    conn.execute("CREATE TABLE IF NOT EXISTS vendara_schema_version (id INT NOT NULL PRIMARY KEY, version INT NOT NULL)");
    try {
        conn.execute("INSERT INTO vendara_schema_version (id, version) VALUES (2, UNIX_TIMESTAMP())");
        return true;
    } catch (const DbError& e) {
        if (e.code() != 1062 && !retryable_conflict(e)) throw;
    }
    return conn.execute("UPDATE vendara_schema_version SET version = UNIX_TIMESTAMP() WHERE id = 2 AND "
                        "version < UNIX_TIMESTAMP() - 300")
               .rowcount() == 1;
}

void ensure_mysql_product_search_index(UniversalConnection& conn);

// Builds what hangs on the server's triggers, under the claim when a trigger is still missing;
// a terminal that finds the claim taken leaves them to the one that holds it.
void ensure_mysql_triggers(UniversalConnection& conn) {
    bool missing = false;
    for (const auto& t : mysql_product_search_triggers()) missing = missing || !trigger_exists(conn, t.name);
    for (const char* n : CATALOGUE_VERSION_TRIGGERS) missing = missing || !trigger_exists(conn, n);
    if (missing && !claim_search_build(conn)) return;
    struct Release {
        UniversalConnection& c;
        bool held;
        ~Release() {
            if (!held) return;
            try {
                c.execute("DELETE FROM vendara_schema_version WHERE id = 2");
            } catch (...) {
            }
        }
    } release{conn, missing};
    ensure_mysql_product_search_index(conn);
    ensure_catalogue_version(conn);
}

void ensure_mysql_product_search_index(UniversalConnection& conn) {
    bool fill = !table_exists(conn, PRODUCT_SEARCH_COPY) || !table_exists(conn, PRODUCT_TRIGRAM_TABLE);
    for (const std::string& sql : mysql_product_search_tables_sql()) execute_ddl(conn, sql);
    const auto triggers = mysql_product_search_triggers();
    try {
        for (const auto& t : triggers) {
            if (trigger_exists(conn, t.name)) continue;
            execute_ddl(conn, t.sql);
            fill = true;
        }
    } catch (const std::exception& e) {
        // A conflict is run again from the start; only a refusal of the triggers themselves
        // (an account without the right) takes the half-made index away.
        if (retryable_conflict(e)) throw;
        try {
            for (const auto& t : triggers) conn.execute("DROP TRIGGER IF EXISTS " + t.name);
            conn.execute(std::string("DROP TABLE IF EXISTS ") + PRODUCT_TRIGRAM_TABLE);
            conn.execute(std::string("DROP TABLE IF EXISTS ") + PRODUCT_SEARCH_COPY);
        } catch (const std::exception&) {
            // Whatever is left is not used: the search asks for all three triggers.
        }
        return;
    }
    // An upgrade cut short between the fill's statements is finished on the next start.
    if (!fill) {
        int64_t copies = count_rows(conn, PRODUCT_SEARCH_COPY);
        fill = copies != count_rows(conn, "producto") ||
               (copies > 0 && !conn.execute(std::string("SELECT 1 FROM ") + PRODUCT_TRIGRAM_TABLE + " LIMIT 1")
                                   .fetchone()
                                   .has_value());
    }
    if (!fill) return;
    for (const std::string& sql : mysql_product_search_fill_sql()) conn.execute(sql);
    conn.commit();
}

// Session times of earlier versions: SQLite's CURRENT_TIMESTAMP wrote them in UTC, while sales
// keep local time. They are brought to the local time of the machine that upgrades (the zone
// the shop's sales were written in), once per row, so a repeated or resumed upgrade never moves
// them twice. MySQL's CURRENT_TIMESTAMP already gave the server's local time: kept as written.
// Then every session closed before closures were stored gets its closure from the figures it
// kept, so old closures read back as they were closed.
void upgrade_cash_sessions(UniversalConnection& conn) {
    if (conn.engine() == "sqlite")
        conn.execute("UPDATE sesion_caja SET fecha_apertura = datetime(fecha_apertura, 'localtime'), "
                     "fecha_cierre = CASE WHEN fecha_cierre IS NULL THEN NULL ELSE datetime(fecha_cierre, 'localtime') "
                     "END, fechas_locales = 1 WHERE fechas_locales = 0");
    else
        conn.execute("UPDATE sesion_caja SET fechas_locales = 1 WHERE fechas_locales = 0");
    // A session that never held bolívares was counted in dollars only (monto_real); one that did
    // kept each currency's count in real_usd / real_bs.
    const std::string single = "(COALESCE(s.efectivo_bs, 0) = 0 AND COALESCE(s.real_bs, 0) = 0)";
    conn.execute(
        "INSERT INTO cierre_caja (sesion_id, fecha_cierre, tasa, por_moneda, monto_inicial, monto_inicial_bs, "
        "esperado_usd, esperado_bs, contado_usd, contado_bs, diferencia_usd, diferencia_bs, esperado, contado, "
        "diferencia, metodos_guardados) SELECT s.sesion_id, s.fecha_cierre, 0, CASE WHEN " + single +
        " THEN 0 ELSE 1 END, COALESCE(s.monto_inicial, 0), COALESCE(s.monto_inicial_bs, 0), "
        "COALESCE(s.efectivo_usd, 0), COALESCE(s.efectivo_bs, 0), CASE WHEN " + single +
        " THEN COALESCE(s.monto_real, 0) ELSE COALESCE(s.real_usd, 0) END, COALESCE(s.real_bs, 0), CASE WHEN " + single +
        " THEN COALESCE(s.diferencia, 0) ELSE ROUND(COALESCE(s.real_usd, 0) - COALESCE(s.efectivo_usd, 0), 2) END, "
        "ROUND(COALESCE(s.real_bs, 0) - COALESCE(s.efectivo_bs, 0), 2), COALESCE(s.monto_sistema, 0), "
        "COALESCE(s.monto_real, 0), COALESCE(s.diferencia, 0), 0 FROM sesion_caja s WHERE s.estado = 'cerrada' "
        "AND NOT EXISTS (SELECT 1 FROM cierre_caja c WHERE c.sesion_id = s.sesion_id)");
}

}  // namespace

int64_t ensure_walk_in_client(UniversalConnection& conn) {
    auto by_key = [&]() -> std::optional<int64_t> {
        auto r = conn.execute("SELECT cliente_id FROM cliente WHERE cliente_numero_documento = %s",
                              {WALK_IN_CLIENT_DOCUMENT})
                     .fetchone();
        if (r) return (*r)[0].as_int();
        return std::nullopt;
    };
    if (auto id = by_key()) return *id;
    // An older database may hold walk-in clients made one per terminal: the oldest becomes the one.
    auto oldest = conn.execute("SELECT MIN(cliente_id) FROM cliente WHERE LOWER(cliente_nombre) = 'publico'").fetchone();
    if (oldest && !(*oldest)[0].is_null()) {
        conn.execute("UPDATE cliente SET cliente_numero_documento = %s WHERE cliente_id = %s",
                     {WALK_IN_CLIENT_DOCUMENT, (*oldest)[0].as_int()});
    } else {
        const std::string ignore = conn.engine() == "sqlite" ? "INSERT OR IGNORE" : "INSERT IGNORE";
        conn.execute(ignore + " INTO cliente (cliente_nombre, cliente_numero_documento, cliente_telefono, "
                              "cliente_limite_credito, cliente_dias_credito, cliente_estado) "
                              "VALUES (%s, %s, '', 0, 0, 'Activo')",
                     {WALK_IN_CLIENT_NAME, WALK_IN_CLIENT_DOCUMENT});
    }
    if (auto id = by_key()) return *id;
    throw DbError("No se pudo crear el cliente Publico");
}

// Sales recorded before voids kept the sale were all completed ('Completada' by the old default,
// or empty): they become 'completada', the state every reader compares with. Earlier versions
// deleted a voided sale, so none of them can be a void. On MySQL the column's default follows;
// SQLite cannot change a default, so the store writes the state on every new sale.
static void upgrade_sale_states(UniversalConnection& conn) {
    // Compared byte for byte: MySQL's collation would take 'Completada' for 'completada'.
    const std::string state = conn.engine() == "mysql" ? "BINARY venta_estado" : "venta_estado";
    conn.execute("UPDATE venta SET venta_estado = 'completada' WHERE venta_estado IS NULL OR (" + state +
                 " <> 'completada' AND " + state + " <> 'anulada')");
    if (conn.engine() == "mysql") conn.execute("ALTER TABLE venta ALTER COLUMN venta_estado SET DEFAULT 'completada'");
}

void create_or_upgrade_schema(UniversalConnection& conn, bool seed, const std::string& initial_admin_password,
                              bool walk_in_client) {
    const std::string& engine = conn.engine();
    for (const auto& t : schema_tables()) {
        if (!table_exists(conn, t.name)) {
            execute_ddl(conn, create_table_sql(t, engine));
            continue;
        }
        const bool sales_table = t.name == "venta";
        auto have = column_names(conn, t.name);
        for (const auto& c : t.columns)
            if (!have.count(c.name)) {
                // SQLite cannot add a key column to a table; its rowid is that table's key.
                if (engine == "sqlite" && c.sqlite.find("PRIMARY KEY") != std::string::npos) continue;
                execute_ddl(conn, add_column_sql(t.name, c, engine));
                if (!c.backfill.empty()) conn.execute(c.backfill);
            }
        if (sales_table) upgrade_sale_states(conn);
    }
    for (const auto& ix : schema_indexes()) {
        if (index_exists(conn, ix)) continue;
        execute_ddl(conn, std::string(ix.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + ix.name + " ON " +
                              ix.table + " (" + ix.columns + ")");
    }
    upgrade_cash_sessions(conn);
    upgrade_sale_taxes(conn);
    // Stores kept before the ledger: each product's history starts from the stock it has.
    write_missing_opening_movements(conn);
    if (engine == "sqlite") {
        ensure_product_search_index(conn);
        ensure_catalogue_version(conn);
    } else {
        ensure_mysql_triggers(conn);
    }
    if (seed) seed_rows(conn, initial_admin_password);
    // New stores get each role's defaults; an upgrade adds the permissions a role lacks.
    PermissionRepository::seed(conn);
    if (walk_in_client) ensure_walk_in_client(conn);
}

void ensure_sqlite_db(const std::filesystem::path& db_path, const Logger& logger,
                      const std::string& initial_admin_password, SQLiteJournal journal) {
    std::error_code ec;
    if (db_path.has_parent_path()) std::filesystem::create_directories(db_path.parent_path(), ec);
    bool found = false;
    int version = 0;
    try {
        UniversalConnection probe(open_sqlite(db_path, journal), "sqlite");
        found = table_exists(probe, "usuario");
        version = static_cast<int>(probe.execute("PRAGMA user_version").fetchone()->operator[](0).as_int());
    } catch (const std::exception&) {
        found = false;
    }
    if (found && version >= SCHEMA_VERSION) return;
    try {
        UniversalConnection conn(open_sqlite(db_path, journal), "sqlite");
        if (!found) logger.info("Inicializando esquema completo en " + db_path.string() + "...");
        // Terminals starting at once take turns here: the write lock comes first, and what the
        // others did before is seen inside it.
        Transaction tx(conn);
        int now_version = static_cast<int>(conn.execute("PRAGMA user_version").fetchone()->operator[](0).as_int());
        bool now_found = table_exists(conn, "usuario");
        if (now_found && now_version >= SCHEMA_VERSION) return;  // another terminal did it meanwhile
        found = now_found;
        create_or_upgrade_schema(conn, !found, initial_admin_password);
        conn.execute("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION));
        tx.commit();
        if (!found) logger.info("Estructura de base de datos SQLite creada exitosamente.");
        else logger.info("Esquema de base de datos actualizado a la versión " + std::to_string(SCHEMA_VERSION) + ".");
    } catch (const std::exception& e) {
        logger.error(std::string("Error CRÍTICO al crear estructura de base de datos: ") + e.what());
    }
}

namespace {

// On a Galera node, makes this session's reads wait until the node has applied what the cluster
// committed before them, and puts the default back when it goes. A terminal starting on a node
// that is still applying another terminal's new schema would otherwise find it older than it is
// and build it again: DDL replicated while the first sales run, which stalls every node. A
// server without replication has no such setting, or ignores it.
struct ClusterReadsUpToDate {
    UniversalConnection& c;
    bool set = false;
    explicit ClusterReadsUpToDate(UniversalConnection& conn) : c(conn) {
        try {
            c.execute("SET SESSION wsrep_sync_wait = 1");
            set = true;
        } catch (const DbError&) {
        }
    }
    ~ClusterReadsUpToDate() {
        if (!set) return;
        try {
            c.execute("SET SESSION wsrep_sync_wait = DEFAULT");
        } catch (...) {
        }
    }
};

}  // namespace

void ensure_mysql_database(const MySQLParams& server, const std::string& database, const Logger& logger) {
    try {
        MySQLParams p = server;
        p.database.clear();
        p.autocommit = true;
        UniversalConnection conn(open_mysql(p), "mysql");
        ClusterReadsUpToDate up_to_date(conn);
        // No DDL when there is nothing to make: on a cluster every DDL holds all the nodes.
        if (conn.execute("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = %s", {database})
                .fetchone())
            return;
        conn.execute("CREATE DATABASE IF NOT EXISTS " + mysql_quote_name(database) +
                     " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
    } catch (const std::exception& e) {
        logger.error(std::string("Error al verificar/crear la base de datos: ") + e.what());
        throw DbError(e.what());
    }
}

void ensure_mysql_schema(ConnectionSource& source, const Logger& logger, const std::string& initial_admin_password) {
    UniversalConnection conn(source.connection(), "mysql");
    // Terminals starting at once take turns: DDL is not transactional on MySQL.
    struct NamedLock {
        UniversalConnection& c;
        NamedLock(UniversalConnection& conn) : c(conn) {
            c.execute("SELECT GET_LOCK(CONCAT('vendara_schema_', DATABASE()), 60)").fetchall();
        }
        ~NamedLock() {
            try {
                c.execute("SELECT RELEASE_LOCK(CONCAT('vendara_schema_', DATABASE()))").fetchall();
            } catch (...) {
            }
        }
    } lock(conn);
    // Each statement stands on its own: a read left open between statements would hold its
    // tables' metadata locks, and on a cluster node the replicated DDL of another terminal
    // (a trigger on the same table) would wait for them for ever.
    struct Autocommit {
        UniversalConnection& c;
        Autocommit(UniversalConnection& conn) : c(conn) { c.execute("SET autocommit = 1"); }
        ~Autocommit() {
            try {
                c.execute("SET autocommit = 0");
            } catch (...) {
            }
        }
    } autocommit(conn);
    ClusterReadsUpToDate up_to_date(conn);
    if (!table_exists(conn, "vendara_schema_version"))
        conn.execute("CREATE TABLE IF NOT EXISTS vendara_schema_version (id INT NOT NULL PRIMARY KEY, version INT NOT NULL)");
    auto row = conn.execute("SELECT version FROM vendara_schema_version WHERE id = 1").fetchone();
    int version = row ? static_cast<int>((*row)[0].as_int()) : 0;
    bool found = table_exists(conn, "usuario");
    if (found && version >= SCHEMA_VERSION) return;
    if (!found) logger.info("Creando las tablas en el servidor MySQL...");
    // DDL commits by itself on MySQL; each step is idempotent, so an interrupted run resumes, and
    // a run that lost a conflict to another cluster node's (the lock above is its node's only)
    // simply runs again.
    retry_conflicts([&] { create_or_upgrade_schema(conn, !found || version == 0, initial_admin_password); });
    conn.execute("REPLACE INTO vendara_schema_version (id, version) VALUES (1, %s)", {SCHEMA_VERSION});
    conn.commit();
}

}  // namespace vendara
