/*
 * Builds the store the program works on, a SQLite file or a MySQL database, and puts every
 * repository and service over one connection pool, cache and logger. Calls from the views pass
 * through here: text and amounts are checked first, guarded operations ask for a permission, then
 * a repository or a direct statement does the work and the outcome comes back as a Result. Backups
 * rest on a fingerprint of the store kept beside the files, which the closing maintenance has to
 * keep in step. The migration copies the SQLite file to a server in steps that can be run again.
 */
#include "database_manager.h"
#include "db/migration_ranges.h"
#include "services/catalogue_csv.h"

#include <algorithm>
#include <cmath>

#include "auth.h"
#include "db/backup.h"
#include "db/fault.h"
#include "db/backup_retention.h"
#include "db/migrations.h"
#include "db/mysql_source.h"
#include "db/schema.h"
#include "db/sqlite_source.h"
#include "db/transaction.h"
#include "settings/settings_file.h"
#include "util/clock.h"
#include "util/strings.h"
#include "util/terminal_id.h"

#include <limits>

namespace vendara {

namespace fs = std::filesystem;

namespace {

// Connection settings for the configured server. The first connection of a start leaves the
// database name out, because the database may not exist yet and naming it would make the
// connection fail; the pool, opened after its creation, includes it.
MySQLParams server_params(const EngineConfig& c, bool with_database) {
    MySQLParams p;
    p.host = c.host;
    p.port = c.port;
    p.user = c.user;
    p.password = c.password;
    if (with_database) p.database = c.database;
    for (const ServerAddress& a : c.hosts) p.servers.emplace_back(a.host, a.port);
    return p;
}

// An empty name becomes punto_venta.db, "tienda" becomes tienda.db and "tienda.db" stays as it is.
// The size test comes first because substr would throw on a name shorter than three characters.
std::string sqlite_file_name(const std::string& database) {
    std::string name = database.empty() ? "punto_venta.db" : database;
    if (name.size() < 3 || name.substr(name.size() - 3) != ".db") name += ".db";
    return name;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside. Pan, 1 kg is written as "Pan, 1 kg", while a plain 12.5 goes out bare.
std::string csv_field(const Value& v) {
    std::string s = v.as_text();
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    return "\"" + replace_all(s, "\"", "\"\"") + "\"";
}

}  // namespace

// The second set of repositories used by move_stores_to, with the source they are bound to.
// Between calls it holds the set that is not in use, so source must name the source of these
// objects and not of the active ones.
struct DatabaseManager::SpareStores {
    std::shared_ptr<ConnectionSource> source;
    std::unique_ptr<ProductRepository> products;
    std::unique_ptr<ClientRepository> clients;
    std::unique_ptr<SaleRepository> sales;
    std::unique_ptr<CajaRepository> caja;
    std::unique_ptr<StatsRepository> stats;
    std::unique_ptr<BakeryRepository> bakery;
    std::unique_ptr<RestaurantRepository> restaurant;
    std::unique_ptr<LiquorRepository> liquor;
};

// The order matters. The engine and data folder are settled first, then the store is created or
// upgraded, then the repositories are built on the pool, and last the services, which receive the
// facade itself. An exception on the way leaves no facade, and since the constructor did not
// finish, the destructor and its maintenance do not run.
DatabaseManager::DatabaseManager(const nlohmann::json& engine_section, Logger logger_in,
                                 std::optional<fs::path> data_dir_in, FacadeOptions options)
    : logger(std::move(logger_in)), options_(std::move(options)) {
    db_config = normalize_engine_config(engine_section);
    engine = db_config.engine;
    data_dir = data_dir_in ? *data_dir_in : fs::current_path();
    cache = std::make_shared<SimpleCache>(600);
    // With no store given, a NullCredentialStore stands in, so ConfigRepository gets an object in
    // either case and not a null pointer.
    secrets = options_.secrets ? options_.secrets : std::make_shared<NullCredentialStore>();
    if (engine == "sqlite") {
        // An absolute database name replaces data_dir, as the path operator / defines it. The
        // normalised text matters beyond opening the file: backup_source_id uses it to recognise
        // the records of this store's backups.
        db_path = (data_dir / sqlite_file_name(db_config.database)).lexically_normal().string();
        ensure_sqlite_db();
        auto source = std::make_shared<SQLiteSource>(db_path, options_.sqlite_journal);
        pool = source;
        logger.info("Usando SQLite en: " + db_path + " (diario " + journal_name(source->journal()) + ")");
    } else {
        db_path = db_config.host + "/" + db_config.database;
        // Two steps around the pool: the database is created over a connection that names none,
        // then the pool connects to it and the tables are created through the pool.
        ensure_mysql_database(server_params(db_config, false), db_config.database, logger);
        pool = std::make_shared<MySQLPool>(server_params(db_config, true), 10, 2, 5);
        ensure_mysql_schema(*pool, logger, options_.initial_admin_password);
    }
    users = std::make_unique<UserRepository>(pool, logger, cache, engine);
    products = std::make_unique<ProductRepository>(pool, logger, cache, engine);
    clients = std::make_unique<ClientRepository>(pool, logger, cache, engine);
    sales = std::make_unique<SaleRepository>(pool, logger, cache, engine);
    sales->set_terminal_tag(terminal_code_mark(options_.terminal_id));
    caja = std::make_unique<CajaRepository>(pool, logger, cache, engine);
    config = std::make_unique<ConfigRepository>(pool, logger, cache, engine, secrets);
    liquor = std::make_unique<LiquorRepository>(pool, logger, cache, engine);
    restaurant = std::make_unique<RestaurantRepository>(pool, logger, cache, engine);
    bakery = std::make_unique<BakeryRepository>(pool, logger, cache, engine);
    stats = std::make_unique<StatsRepository>(pool, logger, cache, engine);
    permissions = std::make_unique<PermissionRepository>(pool, logger, cache, engine);
    audit = std::make_unique<AuditRepository>(pool, logger, cache, engine);
    terminal_ = options_.terminal.empty() ? this_machine_name() : options_.terminal;
    sale_service = std::make_unique<SaleService>(*this, logger);
    inventory_service = std::make_unique<InventoryService>(*this, logger);
    // No VACUUM and no OPTIMIZE TABLE here: on a large file they made the window wait seconds.
    if (options_.optimize_at_start && engine == "sqlite") {
        try {
            double ratio = stats->free_page_ratio();
            // Adding 0.5 before the cut rounds to the nearest whole percent: a ratio of 0.276
            // gives 28.1, shown as 28.
            int percent = static_cast<int>(ratio * 100 + 0.5);
            if (ratio > StatsRepository::VACUUM_FREE_RATIO)
                logger.info("Base de datos con " + std::to_string(percent) +
                            "% de páginas libres: un administrador puede compactarla desde el mantenimiento.");
        } catch (const std::exception& e) {
            // The free space is only a hint for the log, so failing to read it must not stop the
            // program from starting.
            logger.warning(std::string("No se pudo leer el espacio libre de la base de datos: ") + e.what());
        }
    }
}

DatabaseManager::~DatabaseManager() {
    // The repositories are still alive here, since members are destroyed after this body has run.
    // close_maintenance does nothing if an earlier call already did the work.
    if (options_.maintenance_at_close) close_maintenance();
}

// Switches the eight selling and stock repositories to another source and returns the one they
// used before, which the caller can pass back to undo the move. Users, config, permissions and
// audit stay on the pool, and so do get_connection and get_raw_data.
std::shared_ptr<ConnectionSource> DatabaseManager::move_stores_to(std::shared_ptr<ConnectionSource> source) {
    if (!spare_stores_) spare_stores_ = std::make_unique<SpareStores>();
    SpareStores& spare = *spare_stores_;
    // Builds repositories only when the spare set belongs to another source. Moving from A to B
    // builds a set for B and leaves A's set spare; moving back to A finds that set ready and only
    // swaps.
    if (spare.source != source) {
        spare.source = source;
        spare.products = std::make_unique<ProductRepository>(source, logger, cache, engine);
        spare.clients = std::make_unique<ClientRepository>(source, logger, cache, engine);
        spare.sales = std::make_unique<SaleRepository>(source, logger, cache, engine);
        spare.caja = std::make_unique<CajaRepository>(source, logger, cache, engine);
        spare.stats = std::make_unique<StatsRepository>(source, logger, cache, engine);
        spare.bakery = std::make_unique<BakeryRepository>(source, logger, cache, engine);
        spare.restaurant = std::make_unique<RestaurantRepository>(source, logger, cache, engine);
        spare.liquor = std::make_unique<LiquorRepository>(source, logger, cache, engine);
    }
    std::swap(products, spare.products);
    std::swap(clients, spare.clients);
    std::swap(sales, spare.sales);
    std::swap(caja, spare.caja);
    std::swap(stats, spare.stats);
    std::swap(bakery, spare.bakery);
    std::swap(restaurant, spare.restaurant);
    std::swap(liquor, spare.liquor);
    // The spare set now holds the stores just moved away from; remember which source they use.
    std::shared_ptr<ConnectionSource> previous = stores_source_ ? stores_source_ : pool;
    // previous was read before this assignment. After a first move from the pool to B,
    // stores_source_ is B and spare.source is the pool, matching the objects just swapped out;
    // setting them the other way round would make the next call reuse repositories of the wrong
    // source.
    stores_source_ = source;
    spare.source = previous;
    return previous;
}

void DatabaseManager::close_maintenance() {
    // The flag is set before the work starts, so a maintenance run that throws is not tried again
    // by the destructor.
    if (maintenance_done_ || !stats) return;
    maintenance_done_ = true;
    stats->close_maintenance();
}

// Runs the closing maintenance without making the next start think that the data changed.
// Maintenance can alter the fingerprint, so when the last backup matched the store just before it,
// the record is moved on to the fingerprint found afterwards.
void DatabaseManager::close_maintenance_after_backup(const BackupPlan& plan) {
    const fs::path dest = backup_folder(plan);
    const std::string source = backup_source_id();
    std::string before;
    try {
        // A failure here leaves before empty. The maintenance below still runs; only the update of
        // the record is skipped.
        before = backup_fingerprint();
    } catch (const std::exception&) {
    }
    close_maintenance();
    try {
        auto state = read_backup_state(dest, source);
        // The record moves on only if the backup covered the exact state before the maintenance.
        // With F1 recorded and F1 found, a later F2 replaces it and keeps the same file name. With
        // F0 recorded, unsaved changes exist, and writing F2 would hide them from the next backup.
        if (before.empty() || !state || state->fingerprint != before) return;
        std::string after = backup_fingerprint();
        if (!after.empty() && after != before) write_backup_state(dest, source, {after, state->file});
    } catch (const std::exception& e) {
        logger.warning(std::string("No se pudo actualizar el registro del respaldo: ") + e.what());
    }
}

void DatabaseManager::ensure_sqlite_db() {
    vendara::ensure_sqlite_db(db_path, logger, options_.initial_admin_password, options_.sqlite_journal);
}

UniversalConnection DatabaseManager::get_connection() {
    try {
        // Callers that have their own try turn this exception into a failed Result. It is logged
        // here with the engine's name and then thrown on, so the cause is recorded even where a
        // caller drops the text.
        return UniversalConnection(pool->connection(), engine);
    } catch (const std::exception& e) {
        logger.error("Error al obtener conexión de la base de datos (" + engine + "): " + e.what());
        throw;
    }
}

Rows DatabaseManager::get_raw_data(const std::string& query, const Params& params) {
    // Uses the users repository because move_stores_to leaves that one in place, so these queries
    // reach the pool's store even while the selling repositories work elsewhere.
    return users->get_raw_data(query, params);
}

// ---------------------------------------------------------------- checks of what views send

std::optional<std::string> DatabaseManager::user_text_refusal(const std::string& usuario, const std::string& nombre,
                                                              const std::string& apellido, const std::string& email) {
    // Each entry is empty when its field passes and holds the sentence for the user when it does
    // not. The table and column names tell check_text which column the text is meant for.
    return first_refusal({check_text("usuario", "usuario_usuario", usuario, "El usuario"),
                          check_text("usuario", "usuario_nombre", nombre, "El nombre"),
                          check_text("usuario", "usuario_apellido", apellido, "El apellido"),
                          check_text("usuario", "usuario_email", email, "El correo")});
}

std::optional<std::string> DatabaseManager::product_refusal(const std::string& code, const std::string& name,
                                                            double compra, double venta, double stock,
                                                            const std::string& unidad, double margin) {
    // isfinite is asked before the size of the margin, so infinity and NaN are both refused. fabs
    // lets a negative margin through, as long as its size stays within MAX_MONEY.
    return first_refusal({check_text("producto", "producto_codigo", code, "El código del producto"),
                          check_text("producto", "producto_nombre", name, "El nombre del producto"),
                          check_text("producto", "producto_tipo_unidad", unidad, "La unidad"),
                          check_money(compra, "El precio de compra"), check_money(venta, "El precio de venta"),
                          // A stock below zero is a state the books can reach (and be corrected
                          // from); only what no count can be is refused.
                          check_adjustment(stock, "El stock"),
                          std::isfinite(margin) && std::fabs(margin) <= MAX_MONEY
                              ? std::nullopt
                              : std::optional<std::string>("El margen de utilidad no es válido.")});
}

// Checks the sale's own content first and reads the payment methods only if that passes and the
// sale names at least one.
std::optional<std::string> DatabaseManager::sale_refusal(const SaleData& sale) {
    if (auto refusal = check_sale(sale)) return refusal;
    std::vector<int64_t> ids;
    // A sale can name its method directly, through split tenders, or both. The ids go into one
    // list so that each meets the same test; a tender without an id is not looked up.
    if (sale.metodo_pago_id) ids.push_back(*sale.metodo_pago_id);
    for (const SaleTender& p : sale.pagos)
        if (p.metodo_pago_id) ids.push_back(*p.metodo_pago_id);
    if (ids.empty()) return std::nullopt;
    // Read as the methods stand now (not cached): one switched off meanwhile takes no money.
    const std::vector<MetodoPago> metodos = config->get_metodos_pago(false);
    for (int64_t id : ids) {
        auto m = std::find_if(metodos.begin(), metodos.end(), [id](const MetodoPago& x) { return x.metodo_pago_id == id; });
        // The not-found test must come before m is read, since end() points at no method. The
        // state is compared exactly: whatever is not "Activo" is refused.
        if (m == metodos.end()) return "El método de pago " + std::to_string(id) + " no existe.";
        if (m->estado != "Activo") return "El método de pago «" + m->metodo_pago_nombre + "» no está activo.";
    }
    return std::nullopt;
}

std::optional<std::string> DatabaseManager::payment_method_refusal(const std::string& nombre, int referencia,
                                                                   const std::string& estado) {
    return first_refusal({check_text("metodo_pago", "metodo_pago_nombre", nombre, "El nombre del método de pago"),
                          referencia == 0 || referencia == 1
                              ? std::nullopt
                              : std::optional<std::string>("La referencia del método de pago debe ser 0 o 1."),
                          estado == "Activo" || estado == "Inactivo"
                              ? std::nullopt
                              : std::optional<std::string>("El estado del método de pago debe ser Activo o Inactivo.")});
}

std::optional<std::string> DatabaseManager::category_text_refusal(const std::string& nombre,
                                                                  const std::string& ubicacion) {
    // Covers the two texts only; nothing here looks for another category with the same name.
    return first_refusal({check_text("categoria", "categoria_nombre", nombre, "El nombre de la categoría"),
                          check_text("categoria", "categoria_ubicacion", ubicacion, "La ubicación")});
}

std::optional<std::string> DatabaseManager::client_refusal(const std::string& nombre, const std::string& documento,
                                                           const std::string& telefono, double limite, int64_t dias,
                                                           const std::string& estado) {
    // Both ends of the credit range are accepted: 0 days passes, and so does 3650, ten years of
    // 365 days, while 3651 and -1 are refused.
    return first_refusal({check_text("cliente", "cliente_nombre", nombre, "El nombre del cliente"),
                          check_text("cliente", "cliente_numero_documento", documento, "El documento"),
                          check_text("cliente", "cliente_telefono", telefono, "El teléfono"),
                          check_text("cliente", "cliente_estado", estado, "El estado"),
                          check_money(limite, "El límite de crédito"),
                          dias >= 0 && dias <= 3650 ? std::nullopt
                                                    : std::optional<std::string>(
                                                          "Los días de crédito deben estar entre 0 y 3650.")});
}

// ---------------------------------------------------------------- backup

fs::path DatabaseManager::backup_folder(const BackupPlan& plan) const {
    // Never the working folder: a desktop launcher starts the program anywhere.
    return plan.folder && !plan.folder->empty() ? *plan.folder : data_dir / "Backups";
}

std::string DatabaseManager::current_server() const {
    // The cast gives null when the pool is a SQLiteSource, so a file store answers with an empty
    // text.
    auto* servers = dynamic_cast<const MySQLPool*>(pool.get());
    return servers ? servers->current_server() : "";
}

std::string DatabaseManager::backup_source_id() const {
    // Names the store inside a backup folder's record, so that stores sharing one folder do not
    // take each other's backup for their own. User caja on host servidor, port 3306, database
    // tienda gives mysql:caja@servidor:3306/tienda; the password is left out.
    if (engine == "sqlite") return "sqlite:" + db_path;
    return "mysql:" + db_config.user + "@" + db_config.host + ":" + std::to_string(db_config.port) + "/" +
           db_config.database;
}

// A short text that changes when the store does. An empty answer means "not known", and callers
// must treat that as changed, never as equal to another empty one.
std::string DatabaseManager::backup_fingerprint() {
    if (engine == "sqlite") return sqlite_fingerprint(db_path);
    // InnoDB keeps each table's last change time until the server restarts; with no time known
    // there is no fingerprint and the backup is always taken.
    // Times are whole seconds: a change within the current second could still be followed by
    // another one with the same time, so such a state gets no fingerprint either.
    auto rows = get_raw_data(
        "SELECT COUNT(*) AS n, MAX(UPDATE_TIME) AS t, MAX(UPDATE_TIME) < NOW() AS settled "
        "FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()");
    // rows.empty() is tested first because the other tests read row 0. With no change time at all,
    // t and settled are both null, and a null settled must not be read as a number.
    if (rows.empty() || rows[0]["t"].is_null() || rows[0]["settled"].is_null() || rows[0]["settled"].as_int() == 0)
        return "";
    // The table count is included so that adding or dropping a table shows even if the latest
    // change time stays the same.
    return rows[0]["n"].as_text() + "@" + rows[0]["t"].as_text();
}

bool DatabaseManager::backup_is_recent(const BackupPlan& plan, const std::string& last_file) const {
    // A plan without an interval has no "recent", so only the fingerprint decides. With an
    // interval of 24 hours, a file taken 8 hours ago is recent and one taken exactly 24 hours ago
    // is not.
    if (!plan.every) return false;
    auto taken = backup_time(last_file);
    // A clock set back (taken "in the future") does not hold backups off for good.
    return taken && *taken <= clock().now() && clock().now() - *taken < *plan.every;
}

// Answers without writing anything. The cheap tests come first: no record or a deleted file means
// due, a recent file means not due, and only then is the fingerprint worked out. An unknown
// fingerprint counts as due.
bool DatabaseManager::backup_due(const BackupPlan& plan) {
    fs::path dest = backup_folder(plan);
    auto state = read_backup_state(dest, backup_source_id());
    if (!state) return true;
    std::error_code ec;
    if (!fs::is_regular_file(dest / state->file, ec)) return true;
    if (backup_is_recent(plan, state->file)) return false;
    std::string now = backup_fingerprint();
    return now.empty() || now != state->fingerprint;
}

Result DatabaseManager::backup_database(const std::optional<fs::path>& destination_folder) {
    BackupPlan plan;
    plan.folder = destination_folder;
    return backup_database(plan);
}

// Decides again for itself whether a copy is needed, so it can be called without asking
// backup_due. The outcome is a success both when a file is written and when one is skipped, and
// the message tells which. Exceptions end as a logged failure.
Result DatabaseManager::backup_database(const BackupPlan& plan, const BackupProgressFn& progress) {
    const std::string ext = compressed_backup_extension(engine);
    try {
        fs::path dest = backup_folder(plan);
        fs::create_directories(dest);
        std::string source = backup_source_id();
        std::string fingerprint = backup_fingerprint();
        Result result;
        auto state = read_backup_state(dest, source);
        std::error_code ec;
        // The recorded file must still exist in both skipping branches; otherwise a backup deleted
        // by hand would go on counting as taken. The unchanged case is tested before the recent
        // one, so its message wins when both apply.
        if (!fingerprint.empty() && state && state->fingerprint == fingerprint &&
            fs::is_regular_file(dest / state->file, ec)) {
            result = Result::success("Sin cambios desde el último respaldo: " + (dest / state->file).string());
        } else if (state && fs::is_regular_file(dest / state->file, ec) && backup_is_recent(plan, state->file)) {
            result = Result::success("Respaldo reciente: " + (dest / state->file).string());
        } else {
            // The name carries the local time to the second, and backup_is_recent later reads the
            // time from the file name. A change to this pattern has to keep backup_time able to
            // read it.
            fs::path file = write_compressed_backup(dest, "backup_" + now_local("%Y%m%d_%H%M%S"), progress);
            // The fingerprint was taken before the copy, so a change made meanwhile shows next time.
            if (!fingerprint.empty()) write_backup_state(dest, source, {fingerprint, file.filename().string()});
            logger.info("Respaldo creado: " + file.string());
            result = Result::success("Backup en: " + file.string());
        }
        // Plain backups of older versions count in the same line as the compressed ones.
        for (const auto& old : backups_beyond_keep(dest, {ext, plain_backup_extension(engine)}, std::max(1, plan.keep))) {
            // remove answers false without an error when the file is already gone, and that case
            // is passed over silently. A file that cannot be deleted is logged and the loop goes
            // on; the backup itself still counts as a success. Old files are looked for even when
            // no new one was written.
            std::error_code rm;
            if (fs::remove(old, rm)) logger.info("Respaldo antiguo eliminado: " + old.string());
            else if (rm) logger.warning("No se pudo eliminar el respaldo " + old.string() + ": " + rm.message());
        }
        return result;
    } catch (const std::exception& e) {
        logger.error(std::string("Error en el respaldo: ") + e.what());
        return Result::failure(e.what());
    }
}

// ---------------------------------------------------------------- migration

Result DatabaseManager::migrate_to_remote(const MySQLTarget& target) { return migrate_to_remote(target, {}).result; }

// Copies the SQLite file to a MySQL server: creates the database and tables, lists the local
// tables with their row counts, then copies one table at a time and commits after each. Rows
// already on the server are left alone, so an interrupted run can be started again. The report
// keeps the counts reached so far even when the result is a failure.
MigrationReport DatabaseManager::migrate_to_remote(const MySQLTarget& target, const MigrationProgress& progress) {
    MigrationReport report;
    // Not audited through the commit: the migration's commits go to the server.
    auto g = guard_unaudited(perm::datos_migrar, "Migración a " + target.host + "/" + target.database);
    if (!g) {
        report.result = g.refusal();
        return report;
    }
    // SQLite's way of quoting a name: double quotes around it and inner ones doubled, so that a
    // table called a"b is still read as one name. The server side uses mysql_quote_name instead.
    auto quote_local = [](const std::string& name) { return "\"" + replace_all(name, "\"", "\"\"") + "\""; };
    try {
        if (engine != "sqlite") throw DbError("la base de datos actual no es un archivo SQLite");
        // Writes are committed in large steps: one commit per statement would spend the
        // migration of a big store waiting for the server's disk.
        MySQLParams p{target.host, target.port, target.user, target.password, "", false, 10};
        // A server that answers may take its time over a large table's counts and pages.
        p.read_timeout_s = 600;
        // The connection is opened without a database, because the target may not exist until the
        // next statement creates it; USE then selects it for everything that follows.
        UniversalConnection server(open_mysql(p), "mysql");
        server.execute("CREATE DATABASE IF NOT EXISTS " + mysql_quote_name(target.database) +
                       " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
        server.execute("USE " + mysql_quote_name(target.database));
        // The tables the program needs are created first, so every local table has a target.
        // The walk-in client comes with the file's clients, under its own id. A server already
        // at this version (an earlier migration, or terminals working on it) has them all: its
        // upgrade steps, which read every sale, are not run again.
        server.execute("CREATE TABLE IF NOT EXISTS vendara_schema_version (id INT NOT NULL PRIMARY KEY, version INT NOT NULL)");
        auto server_version = server.execute("SELECT version FROM vendara_schema_version WHERE id = 1").fetchone();
        // Both signs are required. A version row alone could remain in a database whose tables
        // were dropped, and trusting it would leave the copy without targets.
        const bool current = server_version && (*server_version)[0].as_int() >= SCHEMA_VERSION &&
                             server.execute("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                            "AND TABLE_NAME = 'usuario'")
                                 .fetchone();
        if (!current) {
            create_or_upgrade_schema(server, false, options_.initial_admin_password, false);
            // Written only after the schema steps have succeeded, so a run that stops halfway
            // finds no current version next time and repeats them. REPLACE on id 1 keeps the table
            // at a single row.
            server.execute("REPLACE INTO vendara_schema_version (id, version) VALUES (1, %s)", {SCHEMA_VERSION});
        }
        // Rows arrive table by table; a line may come before the sale it belongs to.
        server.execute("SET FOREIGN_KEY_CHECKS = 0");
        // The file is read over a connection of its own and not through the pool.
        UniversalConnection local(open_sqlite(db_path), "sqlite");
        std::vector<std::vector<std::string>> columns;
        for (auto& t : local.execute("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid").fetchall()) {
            std::string table = t[0].as_text();
            // SQLite's own tables, and the search index, which the server does without.
            if (table.rfind("sqlite_", 0) == 0 || table.rfind(PRODUCT_SEARCH_TABLE, 0) == 0 ||
                table == PRODUCT_SEARCH_COPY)
                continue;
            std::vector<std::string> cols;
            for (auto& c : local.execute("PRAGMA table_info(" + quote_local(table) + ")").fetchall())
                cols.push_back(c["name"].as_text());
            if (cols.empty()) continue;
            MigrationTable mt;
            mt.table = table;
            mt.local_rows = local.execute("SELECT COUNT(*) FROM " + quote_local(table)).fetchone()->operator[](0).as_int();
            // report.tables and columns grow together, one entry each per table, and the copy loop
            // pairs them by index. A skip placed between the two push_back calls would give tables
            // the wrong columns.
            report.tables.push_back(mt);
            columns.push_back(std::move(cols));
        }
        // The index -1 tells the caller that the list is complete and no table has been started.
        if (progress) progress(report.tables, -1);
        for (size_t ti = 0; ti < report.tables.size(); ++ti) {
            MigrationTable& mt = report.tables[ti];
            const auto& cols = columns[ti];
            // rowid comes first in the SELECT but is missing from the INSERT: it only marks the
            // place in the file. For columns a and b the page holds rowid, a, b and the server
            // receives a, b.
            std::string select = "SELECT rowid";
            std::string insert = "INSERT IGNORE INTO " + mysql_quote_name(mt.table) + " (";
            for (size_t i = 0; i < cols.size(); ++i) {
                select += ", " + quote_local(cols[i]);
                insert += (i ? ", " : "") + mysql_quote_name(cols[i]);
            }
            // Pages by rowid keep memory bounded on a large store and give the progress its steps.
            select += " FROM " + quote_local(mt.table) + " WHERE rowid > %s AND rowid <= %s ORDER BY rowid LIMIT 5000";
            insert += ") VALUES ";
            std::string row_marks = "(";
            for (size_t i = 0; i < cols.size(); ++i) row_marks += i ? ", %s" : "%s";
            row_marks += ")";
            // A table with no key on the server cannot skip what it already has by itself. Its
            // rows are counted by content, and each goes in as many times as the server lacks it,
            // so a second run adds nothing and repeated lines stay repeated.
            bool keyless = server.execute("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                                          "DATABASE() AND TABLE_NAME = %s AND NON_UNIQUE = 0",
                                          {mt.table})
                               .fetchone()
                               ->operator[](0)
                               .as_int() == 0;
            // No unique index was found, so INSERT IGNORE would have nothing to recognise a
            // repeated row by. This branch does the whole table, and the paged copy below is
            // skipped for it.
            if (keyless) {
                std::string list, same;
                for (size_t i = 0; i < cols.size(); ++i) {
                    list += (i ? ", " : "") + quote_local(cols[i]);
                    // The operator <=> treats two NULLs as equal. With a plain = a row holding a
                    // NULL would match nothing, look missing on each run and be inserted again.
                    same += (i ? " AND " : "") + mysql_quote_name(cols[i]) + " <=> %s";
                }
                // insert ends in ") VALUES "; cutting its last 8 characters leaves the closing
                // bracket, and the clause is then added again with one row of marks.
                std::string values = insert.substr(0, insert.size() - 8) + " VALUES " + row_marks;
                // Plain INSERT here: there are no duplicates to ignore, and IGNORE would also turn
                // errors in the data into warnings.
                values.replace(0, std::string("INSERT IGNORE").size(), "INSERT");
                std::string on_server = "SELECT COUNT(*) FROM " + mysql_quote_name(mt.table) + " WHERE " + same;
                for (const auto& group :
                     local.execute("SELECT " + list + ", COUNT(*) FROM " + quote_local(mt.table) + " GROUP BY " + list)
                         .fetchall()) {
                    // Each group is the columns followed by its COUNT(*), so the last value is the
                    // wanted number and is left out of the parameters.
                    Params row(group.values().begin(), group.values().end() - 1);
                    int64_t wanted = group.values().back().as_int();
                    int64_t there = server.execute(on_server, row).fetchone()->operator[](0).as_int();
                    // Three equal lines in the file and one on the server give k = 1 and 2, so two
                    // rows are inserted while copied grows by three. If the server already has as
                    // many or more, the loop does not run and nothing is removed.
                    for (int64_t k = there; k < wanted; ++k) {
                        server.execute(values, row);
                        ++mt.inserted;
                    }
                    mt.copied += wanted;
                }
                if (progress) progress(report.tables, static_cast<int>(ti));
            }
            // What an earlier run already copied is neither read nor sent again.
            const TableCopyPlan plan =
                keyless ? TableCopyPlan{} : plan_table_copy(local, server, mt.table, quote_local(mt.table));
            // Skipped rows count as copied, so the progress can still reach local_rows on a second
            // run.
            mt.copied += plan.local_skipped;
            int pages = 0;
            for (size_t ri = 0; !keyless && ri < plan.ranges.size(); ++ri) {
                // Each page starts after the last rowid of the one before, so gaps left by deleted
                // rows do no harm. A range after 0 up to 12000 without gaps ends its pages at
                // 5000, 10000 and 12000; the next query is empty and ends the loop.
                for (int64_t last = plan.ranges[ri].after;;) {
                    Rows page = local.execute(select, {last, plan.ranges[ri].upto}).fetchall();
                    if (page.empty()) break;
                    last = page.back()[0].as_int();
                    std::string sql = insert;
                    Params params;
                    params.reserve(page.size() * cols.size());
                    for (size_t r = 0; r < page.size(); ++r) {
                        // The page travels as one INSERT with a group of marks per row. The
                        // parameters must follow in the same row and column order, which is why
                        // both are built in this loop.
                        sql += (r ? ", " : "") + row_marks;
                        const auto& values = page[r].values();
                        // begin() + 1 leaves out the rowid. Passing it along would shift each
                        // value by one column and give more values than marks.
                        params.insert(params.end(), values.begin() + 1, values.end());
                    }
                    auto cur = server.execute(sql, params);
                    // With INSERT IGNORE the row count covers only the rows really added, so
                    // inserted can be lower than copied. A count of zero or below adds nothing.
                    if (cur.rowcount() > 0) mt.inserted += cur.rowcount();
                    mt.copied += static_cast<int64_t>(page.size());
                    // Twenty pages of 5000 are at most 100,000 rows per commit. pages runs on
                    // across the ranges of a table, and the commit after the loop takes the
                    // remainder.
                    if (++pages % 20 == 0) server.commit();
                    if (progress) progress(report.tables, static_cast<int>(ti));
                }
            }
            server.commit();
            // With a plan by key the total follows from known numbers: 40,000 rows before plus
            // 2,500 inserted is 42,500. Otherwise the server counts the table, which can take long
            // on a large one.
            mt.remote_rows = plan.by_key ? plan.server_rows_before + mt.inserted
                                         : server.execute("SELECT COUNT(*) FROM " + mysql_quote_name(mt.table))
                                               .fetchone()
                                               ->operator[](0)
                                               .as_int();
            if (progress) progress(report.tables, static_cast<int>(ti));
        }
        // Turning the checks on again covers later statements only; MySQL does not go back over
        // the rows loaded while they were off.
        server.execute("SET FOREIGN_KEY_CHECKS = 1");
        server.commit();
        report.result = Result::success("Migración completada exitosamente");
        // The guard was opened without auditing, so its prepared entry is completed with the
        // target and recorded by hand. This happens only after the last commit, on the success
        // path.
        AuditEntry done = g.entry_;
        done.despues = target.host + "/" + target.database;
        audit->record(done);
    } catch (const std::exception& e) {
        // Steps already committed stay on the server. The next run finds them and goes on from
        // there.
        report.result = Result::failure(std::string("Error en migración: ") + e.what());
    }
    return report;
}

// Tries the address and login without creating anything. With no database name a successful login
// is enough; a name that exists must also accept USE, which shows that this user may enter it.
Result DatabaseManager::test_mysql_connection(const MySQLTarget& target) {
    try {
        MySQLParams p{target.host, target.port, target.user, target.password, "", true, 5};
        UniversalConnection server(open_mysql(p), "mysql");
        if (target.database.empty()) return Result::success("Conexión exitosa");
        // A database that is not there yet is no failure: the migration creates it.
        auto found = server.execute("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = %s",
                                    {target.database}).fetchone();
        if (!found)
            return Result::success("Conexión exitosa. La base de datos '" + target.database +
                                   "' aún no existe en el servidor; la migración la creará.");
        server.execute("USE " + mysql_quote_name(target.database));
        return Result::success("Conexión exitosa");
    } catch (const std::exception& e) {
        return Result::failure(e.what());
    }
}

// Tests the connection saved in the configuration row, unlike the overload that takes its target
// from the caller.
Result DatabaseManager::test_mysql_connection() {
    try {
        Row cfg = config->get_config();
        // A column missing from the row reads as empty text and does not raise an error.
        auto text = [&](const char* k) { return cfg.has(k) ? cfg[k].as_text() : std::string(); };
        MySQLParams p;
        p.host = text("db_host");
        p.user = text("db_user");
        p.password = text("db_pass");
        p.database = text("db_name");
        // A port that is missing, null, zero or negative falls back to 3306, MySQL's usual port.
        p.port = cfg.has("db_port") && !cfg["db_port"].is_null() && cfg["db_port"].as_int() > 0
                     ? static_cast<int>(cfg["db_port"].as_int())
                     : 3306;
        p.autocommit = true;
        p.connect_timeout_s = 5;
        // Opening is the whole test; the connection is not kept, and a failed one throws into the
        // catch below.
        open_mysql(p);
        return Result::success("Conexión exitosa");
    } catch (const std::exception& e) {
        return Result::failure(e.what());
    }
}

// ---------------------------------------------------------------- CSV export

namespace {
// An export goes where the person chose; a folder that is not there is not made up.
std::optional<std::string> export_folder_refusal(const fs::path& file_path) {
    // A bare file name has no parent path and is accepted. The error_code form does not throw, so
    // a folder that cannot be examined is reported as missing.
    std::error_code ec;
    if (file_path.has_parent_path() && !fs::is_directory(file_path.parent_path(), ec))
        return "No se pudo escribir el archivo:\nla carpeta " + file_path.parent_path().string() + " no existe.";
    return std::nullopt;
}
}  // namespace

// Runs the query as it stands and writes one CSV file with a header line of column names. An empty
// table still gives a file with that header. The query must be a fixed statement from this code,
// because nothing is checked or bound here.
Result DatabaseManager::write_query_csv(const char* query, const fs::path& file_path) {
    if (auto refusal = export_folder_refusal(file_path)) return Result::failure(*refusal);
    try {
        auto conn = get_connection();
        auto cur = conn.execute(query);
        Rows rows = cur.fetchall();
        std::string out;
        const auto& cols = cur.description();
        // The comma goes before each column except the first, so lines have no trailing comma.
        // Header names pass through csv_field like the data.
        for (size_t i = 0; i < cols.size(); ++i) out += (i ? "," : "") + csv_field(Value(cols[i]));
        out += "\r\n";
        for (const auto& r : rows) {
            for (size_t i = 0; i < r.size(); ++i) out += (i ? "," : "") + csv_field(r[i]);
            out += "\r\n";
        }
        // The text is complete in memory before the file is touched, so a query that fails halfway
        // does not reach the disk.
        write_file_atomically(file_path, out);
        return Result::success("Exportado con éxito");
    } catch (const std::exception& e) {
        return Result::failure(e.what());
    }
}

// The data a business may take away ("Exportar datos"): each export is its own fixed statement.
// The users' file leaves out the password and PIN hashes and the sign-in counters.
Result DatabaseManager::export_products_csv(const fs::path& file_path) {
    // The exports share this pattern: the guard asks for the permission and names the action, a
    // refusal returns at once, and finish receives the outcome, be it success or failure.
    auto g = guard(perm::datos_mantenimiento, "Exportar productos");
    if (!g) return g.refusal();
    return g.finish(write_query_csv("SELECT * FROM producto ORDER BY producto_id", file_path));
}

Result DatabaseManager::export_sales_csv(const fs::path& file_path) {
    auto g = guard(perm::datos_mantenimiento, "Exportar ventas");
    if (!g) return g.refusal();
    return g.finish(write_query_csv("SELECT * FROM venta ORDER BY venta_id", file_path));
}

Result DatabaseManager::export_clients_csv(const fs::path& file_path) {
    auto g = guard(perm::datos_mantenimiento, "Exportar clientes");
    if (!g) return g.refusal();
    return g.finish(write_query_csv("SELECT * FROM cliente ORDER BY cliente_id", file_path));
}

Result DatabaseManager::export_users_csv(const fs::path& file_path) {
    auto g = guard(perm::datos_mantenimiento, "Exportar usuarios");
    if (!g) return g.refusal();
    // The columns are named one by one, so a column added to usuario later stays out of the file
    // until someone adds it here.
    return g.finish(write_query_csv("SELECT usuario_id, usuario_usuario, usuario_nombre, usuario_apellido, usuario_email, "
                                    "rol_id, caja_id FROM usuario ORDER BY usuario_id",
                                    file_path));
}

Result DatabaseManager::export_categories_csv(const fs::path& file_path) {
    auto g = guard(perm::datos_mantenimiento, "Exportar categorías");
    if (!g) return g.refusal();
    return g.finish(write_query_csv("SELECT * FROM categoria ORDER BY categoria_id", file_path));
}

ResultOf<int64_t> DatabaseManager::export_catalogue_csv(const fs::path& file_path) {
    auto g = guard(perm::catalogo_importar_exportar, "Exportar el catálogo");
    // The refusal has to be converted because this export returns a row count along with the
    // message.
    if (!g) return g.refusal_as<ResultOf<int64_t>>();
    if (auto refusal = export_folder_refusal(file_path)) return g.finish(ResultOf<int64_t>::failure(*refusal));
    try {
        auto rows = catalogue_rows_from_products(products->get_products());
        // Goes through the products repository and the catalogue format, unlike the raw table dump
        // of export_products_csv. The count given to the guard and the caller is the number of
        // catalogue rows, not of lines in the file.
        write_file_atomically(file_path, write_catalogue_csv(rows));
        g.after(std::to_string(rows.size()) + " productos");
        return g.finish(ResultOf<int64_t>::success(static_cast<int64_t>(rows.size()), "Catálogo exportado"));
    } catch (const std::exception& e) {
        return g.finish(ResultOf<int64_t>::failure(fault_message(e)));
    }
}

// ---------------------------------------------------------------- factory reset

Result DatabaseManager::factory_reset() {
    auto g = guard(perm::datos_mantenimiento, "Reinicio de fábrica");
    if (!g) return g.refusal();
    return g.finish(factory_reset_unchecked());
}

// Does the wipe without asking for a permission; factory_reset is the guarded way in, and another
// caller must make that check itself.
Result DatabaseManager::factory_reset_unchecked() {
    // Everything the confirmation promises to wipe; users, roles, the configuration row, payment
    // methods and the printer row stay.
    static const char* tables[] = {"producto", "categoria", "cliente", "venta", "venta_detalle", "tasa_dia", "caja", "caja_movimiento",
                                   "restaurante_mesa", "restaurante_orden", "restaurante_orden_detalle",
                                   "carrito_temporal", "cuenta_por_cobrar", "cuenta_por_cobrar_pago", "sesion_caja", "venta_pago",
                                   "cierre_caja", "cierre_caja_metodo", "licoreria_deposito", "licoreria_despacho", "receta", "receta_detalle"};
    try {
        auto conn = get_connection();
        // On MySQL TRUNCATE commits by itself, so only SQLite's deletes run in one transaction.
        std::optional<Transaction> tx;
        if (engine == "sqlite") {
            tx.emplace(conn);
            for (const char* t : tables) {
                // The names come from the fixed list above, so they can be joined into the
                // statement; a table name cannot be bound as a parameter.
                conn.execute(std::string("DELETE FROM ") + t);
                // SQLite keeps the last AUTOINCREMENT number of a table here. Without this delete,
                // new rows would carry on from the old ids; TRUNCATE restarts the numbering on
                // MySQL by itself.
                conn.execute("DELETE FROM sqlite_sequence WHERE name = %s", {t});
            }
        } else {
            // MySQL refuses to TRUNCATE a table that a foreign key points to, whatever the order
            // of the list, so the checks are off for the loop only.
            conn.execute("SET FOREIGN_KEY_CHECKS = 0");
            for (const char* t : tables) conn.execute(std::string("TRUNCATE TABLE ") + t);
            conn.execute("SET FOREIGN_KEY_CHECKS = 1");
        }
        // Cash keeps being counted after the reset.
        conn.execute("INSERT INTO caja (caja_id, caja_nombre, caja_efectivo, caja_estado) VALUES "
                     "(1, 'Caja Principal', 0, 'abierta')");
        // And sales without a client still have their walk-in client.
        ensure_walk_in_client(conn);
        // The new cash register and walk-in client are committed with the deletes on SQLite, so no
        // one finds the store wiped but without them. On MySQL this commit covers just the rows
        // added after the TRUNCATEs.
        if (tx) tx->commit();
        else conn.commit();
        conn.close();
        // Cached answers and the remembered walk-in client describe rows that no longer exist.
        // Both are dropped after the commit, so that they are not filled again from the old data.
        cache->clear();
        sale_service->forget_public_client();
        if (engine == "sqlite") ensure_sqlite_db();
        return Result::success("Sistema reiniciado correctamente");
    } catch (const std::exception& e) {
        return Result::failure(e.what());
    }
}

// ---------------------------------------------------------------- parked sales

std::optional<TicketData> DatabaseManager::get_sale_document(const std::string& code) {
    // Looks the sale up by its code and passes it to the other overload; an unknown code gives no
    // document, which is not an error.
    std::optional<SaleReceipt> sale = sales->get_sale_receipt(code);
    if (!sale) return std::nullopt;
    return get_sale_document(*sale);
}

TicketData DatabaseManager::get_sale_document(const SaleReceipt& sale) {
    // A ticket still prints with the default business data when the configuration cannot be read.
    std::optional<BusinessConfig> business;
    try {
        // If this throws, business stays empty, and sale_ticket_data is called with that empty
        // value in place of the configuration.
        business = business_config_from_row(get_config());
    } catch (const std::exception& e) {
        logger.warning(std::string("No se pudo leer la configuración del negocio: ") + e.what());
    }
    TicketData t = sale_ticket_data(sale, business);
    t.nota_fiscal = fiscal_ticket_note(sale.codigo);
    return t;
}

// Parks one tab's cart for a user. The user and tab together are the key, so saving the same tab
// again replaces its content and time. A failure is logged and answered with false, not thrown.
bool DatabaseManager::save_temp_cart(int64_t uid, const std::string& tid, const std::string& data) {
    try {
        auto conn = get_connection();
        std::string now = now_local("%Y-%m-%d %H:%M:%S");
        // The two engines spell "insert or update" differently, but both need a unique key on
        // usuario_id and tab_id; without one the statement would fail on SQLite and pile up rows
        // on MySQL.
        if (engine == "sqlite")
            conn.execute("INSERT INTO carrito_temporal (usuario_id, tab_id, carrito_data, fecha_actualizacion) VALUES "
                         "(%s, %s, %s, %s) ON CONFLICT(usuario_id, tab_id) DO UPDATE SET carrito_data = "
                         "excluded.carrito_data, fecha_actualizacion = excluded.fecha_actualizacion",
                         {uid, tid, data, now});
        else
            conn.execute("INSERT INTO carrito_temporal (usuario_id, tab_id, carrito_data, fecha_actualizacion) VALUES "
                         "(%s, %s, %s, %s) ON DUPLICATE KEY UPDATE carrito_data = VALUES(carrito_data), "
                         "fecha_actualizacion = VALUES(fecha_actualizacion)",
                         {uid, tid, data, now});
        conn.commit();
        return true;
    } catch (const std::exception& e) {
        logger.error(std::string("Error guardando venta en espera: ") + e.what());
        return false;
    }
}

std::vector<std::pair<std::string, std::string>> DatabaseManager::get_temp_carts(int64_t uid) {
    std::vector<std::pair<std::string, std::string>> out;
    // Each pair is the tab and its cart text as saved; the text is not parsed here. Unlike the
    // saving and deleting methods, a database error is passed on to the caller.
    for (auto& r : get_raw_data("SELECT tab_id, carrito_data FROM carrito_temporal WHERE usuario_id = %s", {uid}))
        out.emplace_back(r[0].as_text(), r[1].as_text());
    return out;
}

bool DatabaseManager::delete_temp_cart(int64_t uid, const std::string& tid) {
    try {
        auto conn = get_connection();
        // Both the user and the tab are matched, so another user's tab of the same name stays.
        // Deleting a tab that is not there is also a success.
        conn.execute("DELETE FROM carrito_temporal WHERE usuario_id = %s AND tab_id = %s", {uid, tid});
        conn.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool DatabaseManager::clear_temp_carts(int64_t uid) {
    try {
        auto conn = get_connection();
        // Removes the parked carts of this user only, whatever their tab.
        conn.execute("DELETE FROM carrito_temporal WHERE usuario_id = %s", {uid});
        conn.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Voids a sale in a set order: someone must be signed in, hold the permission and give a usable
// reason before the store is touched. The log line, the credit note and the notice to listeners
// follow only if the repository succeeded.
Result DatabaseManager::anular_venta(int64_t venta_id, const std::string& motivo) {
    const std::optional<int64_t> acting = session_user();
    // A void records who made it: the program itself never voids.
    if (!acting) {
        logger.warning("Anulación rechazada: nadie ha iniciado sesión");
        return Result::failure(ACCESS_DENIED_MESSAGE);
    }
    auto g = guard(perm::ventas_anular, "Venta " + std::to_string(venta_id));
    if (!g) return g.refusal();
    // Trimmed first, so a reason made of blanks counts as missing and the stored text has no
    // blanks at its ends.
    const std::string reason = trim(motivo);
    if (reason.empty()) return Result::failure(SaleRepository::VOID_NEEDS_REASON);
    if (auto refusal = check_text("venta", "venta_anulacion_motivo", reason, "El motivo"))
        return Result::failure(*refusal);
    g.before("completada").after("anulada").reason(reason);
    // The lambda holds nothing but the repository call, because retry_conflicts may run it more
    // than once. The steps that must happen a single time are placed after it.
    Result r = g.finish(retry_conflicts([&] { return sales->anular_venta(venta_id, reason, *acting); }));
    if (r.ok) logger.info("Venta anulada por el usuario " + std::to_string(*acting) + ": " + reason);
    if (r.ok) enqueue_void_credit_note(venta_id);
    if (r.ok) changes_.notify({StoreChangeKind::SaleVoided});
    return r;
}

}  // namespace vendara
