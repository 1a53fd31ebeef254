#include "app_context.h"

#include <algorithm>

#include "db/fault.h"
#include "db/write_check.h"
#include "settings/app_paths.h"
#include "util/number_format.h"
#include "util/terminal_id.h"

namespace vendara {

namespace {

// The number format of this run: the saved choice, else today's "1,234.56".
void apply_number_format_setting(const nlohmann::json& settings) {
    NumberFormat f = NumberFormat::PointDecimal;
    if (settings.is_object() && settings.contains(NUMBER_FORMAT_SETTING) && settings[NUMBER_FORMAT_SETTING].is_string())
        f = number_format_from_name(settings[NUMBER_FORMAT_SETTING].get<std::string>()).value_or(f);
    set_number_format(f);
}

// The sentence for a store that refused the start-up's write: a full disk says so; anything
// else that stops a write (no permission on the file or its folder, a read-only mount, a
// journal that cannot be made) has the one remedy of the data folder's permissions.
std::string store_write_warning(DatabaseManager& db, const Logger& logger) {
    try {
        auto conn = db.get_connection();
        check_store_writable(conn);
        return {};
    } catch (const std::exception& e) {
        auto* fault = dynamic_cast<const DbError*>(&e);
        // Another terminal writing at that moment is no fault of the store.
        if (fault && fault->kind() == DbFault::Busy) return {};
        logger.error(std::string("La base de datos no admite escritura: ") + e.what());
        if (fault && fault->kind() == DbFault::DiskFull) return DISK_FULL_MESSAGE;
        return READ_ONLY_MESSAGE;
    }
}

}  // namespace

std::unique_ptr<AppContext> AppContext::start(StartOptions options) {
    std::unique_ptr<AppContext> ctx(new AppContext());
    ctx->program_dir = options.program_dir.empty() ? vendara::program_dir() : options.program_dir;
    ctx->secrets = options.secrets ? options.secrets : std::make_shared<SecretServiceStore>();
    ctx->appdata_path = vendara::appdata_path();
    // An installed program's folder (/usr/bin) is no place for settings, even for root.
    ctx->settings_location = locate_config_file(ctx->program_dir, user_config_dir(), "settings.json",
                                                !installed_layout(ctx->program_dir));
    ctx->settings = ctx->settings_file().load();
    apply_number_format_setting(ctx->settings);
    ctx->data_dir = ctx->settings.contains("data_dir") && ctx->settings["data_dir"].is_string() &&
                            !ctx->settings["data_dir"].get<std::string>().empty()
                        ? std::filesystem::path(ctx->settings["data_dir"].get<std::string>())
                        : ctx->appdata_path;
    ensure_data_dir(ctx->data_dir);
    ctx->login_location = locate_config_file(ctx->data_dir, user_config_dir(), "login_config.json");
    ctx->logger = AppLogger::setup_logger(ctx->data_dir / "Logs");
    ctx->logger.info("Iniciando aplicación Sistema POS Modular");
    ctx->logger.info("Configuración en " + ctx->settings_location.write.string());
    try {
        FacadeOptions fo;
        fo.secrets = ctx->secrets;
        fo.optimize_at_start = options.optimize_database;
        if (ctx->settings.contains("initial_admin_password") && ctx->settings["initial_admin_password"].is_string())
            fo.initial_admin_password = ctx->settings["initial_admin_password"].get<std::string>();
        fo.terminal_id = ctx->terminal_id();
        ctx->db = std::make_unique<DatabaseManager>(ctx->engine_section(), ctx->logger, ctx->data_dir, fo);
        if (ctx->settings.contains("fiscal"))
            ctx->db->set_fiscal_settings(fiscal::fiscal_settings_from_json(ctx->settings["fiscal"]));
        ctx->auth = std::make_unique<AuthSystem>(*ctx->db);
        ctx->logger.info("Núcleos de base de datos, autenticación y servicios cargados");
        ctx->store_warning = store_write_warning(*ctx->db, ctx->logger);
    } catch (const std::exception& e) {
        ctx->logger.critical(std::string("Error fatal al iniciar bases de datos: ") + e.what());
        throw StartupError(e.what());
    }
    return ctx;
}

std::string AppContext::terminal_id() {
    if (settings.contains("terminal_id") && settings["terminal_id"].is_string()) {
        std::string kept = terminal_code_mark(settings["terminal_id"].get<std::string>());
        if (!kept.empty()) return kept;
    }
    // A single file is written by one terminal at a time, and its codes stay as they always
    // were. On a server, a mark is drawn once and kept, so this terminal's codes keep one mark
    // from day to day; when the settings cannot be written it lasts for this run only, which
    // still keeps apart the codes of terminals running at the same time.
    const char* key = settings.contains("database") && settings["database"].is_object() ? "database" : "mysql";
    if (!settings.contains(key) || !settings[key].is_object() ||
        settings[key].value("engine", std::string("sqlite")) != "mysql")
        return "";
    std::string id = new_terminal_id();
    try {
        save_setting("terminal_id", id);
    } catch (const std::exception& e) {
        logger.warning(std::string("No se pudo guardar la identidad de la terminal: ") + e.what());
    }
    return id;
}

std::optional<std::string> AppContext::take_store_warning() {
    if (store_warning.empty() || store_warning_taken_) return std::nullopt;
    store_warning_taken_ = true;
    return store_warning;
}

nlohmann::json AppContext::engine_section() const {
    nlohmann::json section = nlohmann::json{{"engine", "sqlite"}};
    if (settings.contains("database") && settings["database"].is_object()) section = settings["database"];
    else if (settings.contains("mysql") && settings["mysql"].is_object()) section = settings["mysql"];
    bool has_password = section.contains("password") && section["password"].is_string() &&
                        !section["password"].get<std::string>().empty();
    if (!has_password && secrets) {
        std::string host = section.value("host", std::string("127.0.0.1"));
        std::string user = section.value("user", std::string("root"));
        if (auto pw = secrets->lookup(db_password_key(host, user))) section["password"] = *pw;
    }
    return section;
}

void AppContext::save_settings(const nlohmann::json& data) {
    settings_file().save(data);
    settings = data;
}

void AppContext::save_setting(const std::string& key, const nlohmann::json& value) {
    nlohmann::json data = settings_file().load();
    data[key] = value;
    save_settings(data);
}

Result AppContext::save_mysql_config(const nlohmann::json& mysql_config) {
    nlohmann::json data = settings;
    nlohmann::json section = data.contains("mysql") && data["mysql"].is_object() ? data["mysql"] : nlohmann::json::object();
    for (const char* k : {"host", "port", "user", "database"})
        if (mysql_config.contains(k)) section[k] = mysql_config[k];
    section["engine"] = "mysql";
    section.erase("password");  // an older file may still hold one in the clear
    if (mysql_config.contains("password") && mysql_config["password"].is_string()) {
        std::string host = section.value("host", std::string("127.0.0.1"));
        std::string user = section.value("user", std::string("root"));
        std::string pw = mysql_config["password"].get<std::string>();
        if (!pw.empty()) {
            NullCredentialStore none;
            CredentialStore& store = secrets ? *secrets : none;
            if (!store.store(db_password_key(host, user), pw)) {
                logger.warning("La configuración del servidor no se guardó: no hay almacén seguro para su contraseña");
                return Result::failure(secret_not_stored_message(store));
            }
        }
    }
    data["mysql"] = section;
    try {
        save_settings(data);
    } catch (const std::exception& e) {
        return Result::failure(e.what());
    }
    return Result::success("Configuración guardada");
}

BackupPlan AppContext::backup_plan() const {
    BackupPlan plan;
    if (settings.contains("backup_dir") && settings["backup_dir"].is_string() &&
        !settings["backup_dir"].get<std::string>().empty())
        plan.folder = settings["backup_dir"].get<std::string>();
    if (settings.contains("backup_keep") && settings["backup_keep"].is_number_integer() &&
        settings["backup_keep"].get<long long>() >= 1)
        plan.keep = static_cast<int>(std::min<long long>(settings["backup_keep"].get<long long>(), 100000));
    return plan;
}

namespace {
// The scheduled backup is daily unless settings.json says "backup_every_hours": most exits and
// register closes write nothing.
BackupPlan daily(BackupPlan plan, const nlohmann::json& settings) {
    long long hours = 24;
    if (settings.contains("backup_every_hours") && settings["backup_every_hours"].is_number_integer())
        hours = std::clamp<long long>(settings["backup_every_hours"].get<long long>(), 1, 24 * 365);
    plan.every = std::chrono::hours(hours);
    return plan;
}
}  // namespace

bool AppContext::start_scheduled_backup(BackupProgressFn progress, std::function<void(const Result&)> done) {
    if (!db) return false;
    DatabaseManager* facade = db.get();
    const BackupPlan plan = daily(backup_plan(), settings);
    return backup_job_->start([facade, plan](const BackupProgressFn& p) { return facade->backup_database(plan, p); },
                              std::move(progress), std::move(done));
}

bool AppContext::shutdown_backup_due() {
    try {
        return db && db->backup_due(daily(backup_plan(), settings));
    } catch (const std::exception&) {
        return true;
    }
}

Result AppContext::shutdown_backup() {
    try {
        if (!db) return Result::failure("sin base de datos");
        const BackupPlan plan = daily(backup_plan(), settings);
        Result r = db->backup_database(plan);
        // Then the closing maintenance (after the copy, so that the backup happens exactly when the
        // exit question said it would).
        db->close_maintenance_after_backup(plan);
        return r;
    } catch (const std::exception& e) {
        return Result::failure(e.what());
    }
}

}  // namespace vendara
