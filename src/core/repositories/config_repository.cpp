/*
 * Reads and writes the business settings row, the dollar rate history and the payment methods. The
 * settings row and the latest rate are served from the cache when it holds them, and their writers
 * drop the cached key so that the next read goes back to the database. The remote-database
 * password takes another path: it is filed in the credential store under host and user, and merged
 * into the row on reading. Errors travel in two ways: update_config turns an exception into a
 * failed Result, while the rate methods and the payment method list throw DbError. Writes to
 * payment methods go through store_writes::single_write.
 */
#include "repositories/config_repository.h"

#include <algorithm>
#include <cmath>

#include "db/fault.h"
#include "db/transaction.h"
#include "password_hash.h"
#include "repositories/store_writes.h"
#include "util/clock.h"
#include "util/money.h"

namespace vendara {

namespace {
constexpr double kConfigTtl = 1800;
// A rate inserted by a writer that does not drop kRateKey stays unseen until this entry expires,
// hence a shorter life than the settings row has.
constexpr double kRateTtl = 300;
const char* kConfigKey = "empresa_config";
const char* kRateKey = "tasa_dolar";
}  // namespace

// The gate for update_config. Except for admin_password and db_pass, which have their own
// branches, a key listed here is used as a column name of empresa_config, so a new entry needs a
// column of the same name.
const std::vector<std::string>& ConfigRepository::accepted_keys() {
    static const std::vector<std::string> keys = {
        "empresa_nombre", "empresa_telefono", "empresa_email", "empresa_direccion", "empresa_rif",
        "preferencia_tasa", "mod_licoreria", "mod_panaderia", "mod_restaurante", "setup_completado",
        "admin_password", "db_host", "db_user", "db_pass", "db_name", "db_port", "db_sync_enabled",
        // IGTF: the switch and its percentage.
        "igtf_activo", "igtf_porcentaje",
        // "Cierre a ciegas": the closing count without the expected cash in view.
        "cierre_a_ciegas",
        // The minimum stock of products without one of their own.
        "stock_minimo_defecto",
        // Minutes without use before the terminal locks (0: never).
        "bloqueo_minutos"};
    return keys;
}

std::string ConfigRepository::hash_password(const std::string& password) { return bcrypt_hash(password); }

Row ConfigRepository::get_config() {
    if (cache_) {
        // An empty cached row counts as a miss and is read again.
        if (auto cached = cache_->get_as<Row>(kConfigKey); cached && !cached->empty()) return *cached;
    }
    Rows rows = get_raw_data("SELECT * FROM empresa_config WHERE empresa_config_id = 1");
    Row row;
    if (rows.empty()) {
        row.set("empresa_nombre", "POS");
    } else {
        row = rows.front();
        // The remote-database password lives in the credential store; the column is legacy.
        std::string host = row.has("db_host") ? row["db_host"].as_text() : "";
        std::string user = row.has("db_user") ? row["db_user"].as_text() : "";
        // The lookup uses the host and user now in the row. When it finds nothing, db_pass keeps
        // whatever the column holds.
        if (secrets_ && !host.empty()) {
            if (auto pw = secrets_->lookup(db_password_key(host, user))) row.set("db_pass", *pw);
        }
    }
    // The cached copy includes the password merged in above, so a change of the secret has to drop
    // this key just as a change of a column does.
    if (cache_) cache_->set(kConfigKey, row, kConfigTtl);
    return row;
}

// Unknown keys are refused before the cache or the database is touched. The rest splits three
// ways: the password of user 1, the remote-database secret, and plain columns.
Result ConfigRepository::update_config(const std::string& clave, const Value& valor) {
    const auto& keys = accepted_keys();
    if (std::find(keys.begin(), keys.end(), clave) == keys.end()) return Result::failure("Campo no válido");
    if (cache_) cache_->remove(kConfigKey);
    Result result;
    try {
        auto conn = get_connection();
        if (clave == "admin_password") {
            std::string pw = valor.as_text();
            // An empty value skips the write, so a blank field cannot replace the stored hash.
            if (!pw.empty()) {
                conn.execute("UPDATE usuario SET usuario_clave = %s WHERE usuario_id = 1", {hash_password(pw)});
                conn.commit();
            }
            result = Result::success("Contraseña administrativa actualizada");
        } else if (clave == "db_pass") {
            // The secret goes to the credential store under the row's host and user; with no
            // store answering it is not kept at all, and the column is emptied either way.
            auto row = conn.execute("SELECT db_host, db_user FROM empresa_config WHERE empresa_config_id = 1").fetchone();
            // The secret is filed under the host and user stored at this moment, and get_config
            // looks it up under the current pair. Save db_host and db_user before db_pass, or the
            // lookup will use a different key.
            std::string host = row ? (*row)[0].as_text() : "";
            std::string user = row ? (*row)[1].as_text() : "";
            std::string pw = valor.as_text();
            bool kept = true;
            // An empty password means forget the secret; kept stays true, so this reports success
            // even without a store.
            if (pw.empty()) {
                if (secrets_) secrets_->remove(db_password_key(host, user));
            } else {
                kept = secrets_ && secrets_->store(db_password_key(host, user), pw);
            }
            conn.execute("UPDATE empresa_config SET db_pass = '' WHERE empresa_config_id = 1");
            conn.commit();
            if (kept) {
                result = Result::success("Parámetro actualizado");
            } else {
                // The message function needs a store object, so an empty one is passed when
                // secrets_ is null.
                NullCredentialStore none;
                result = Result::failure(secret_not_stored_message(secrets_ ? *secrets_ : none));
                logger_.warning("La contraseña del servidor remoto no se guardó: no hay almacén seguro disponible");
            }
        } else {
            // `clave` is one of the accepted keys above, so it is safe as a column name.
            Transaction tx(conn);
            // A column name cannot be bound as a parameter, so it is joined into the text; the
            // value is still bound.
            conn.execute("UPDATE empresa_config SET " + clave + " = %s WHERE empresa_config_id = 1", {valor});
            // The company email is also the login name of user 1. Both updates share the
            // transaction so that they change together; clearing the email leaves the login as it
            // was.
            if (clave == "empresa_email" && !valor.as_text().empty()) {
                conn.execute("UPDATE usuario SET usuario_email = %s, usuario_usuario = %s WHERE usuario_id = 1",
                             {valor.as_text(), valor.as_text()});
            }
            tx.commit();
            result = Result::success("Parámetro actualizado");
        }
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al actualizar configuración: ") + e.what());
        result = Result::failure(fault_message(e));
    }
    // Dropped a second time because a reader may have cached the old row between the first removal
    // and the commit.
    if (cache_) cache_->remove(kConfigKey);
    return result;
}

// The latest rate is the one with the highest id, not the newest date: a rate entered last wins
// even if its source date is older. With no rate stored the result is 1.0, and a cached 0 counts
// as a miss.
double ConfigRepository::get_tasa_dolar() {
    if (cache_) {
        if (auto cached = cache_->get_as<double>(kRateKey); cached && *cached != 0.0) return *cached;
    }
    double rate = 1.0;
    try {
        auto conn = get_connection();
        auto row = conn.execute("SELECT tasa FROM tasa_dia ORDER BY id DESC LIMIT 1").fetchone();
        if (row && !(*row)[0].is_null()) rate = (*row)[0].as_double();
    } catch (const std::exception& e) {
        // Throwing here skips the cache write below, so a failed read never leaves the 1.0 default
        // in the cache.
        throw DbError(e.what());
    }
    rate = round_to(rate, 2);
    if (cache_) cache_->set(kRateKey, rate, kRateTtl);
    return rate;
}

// Reads the table each time, without the cache. info.stored turns true only when a rate was found,
// which lets the caller tell a real rate from the default.
TasaInfo ConfigRepository::get_tasa_info() {
    TasaInfo info;
    try {
        auto conn = get_connection();
        auto row = conn.execute("SELECT tasa, fuente, fecha_fuente, fecha FROM tasa_dia ORDER BY id DESC LIMIT 1")
                       .fetchone();
        if (row && !(*row)[0].is_null()) {
            info.stored = true;
            info.tasa = (*row)[0].as_double();
            info.fuente = (*row)[1].is_null() ? "" : (*row)[1].as_text();
            info.fecha = (*row)[2].is_null() ? "" : (*row)[2].as_text();
            // Without a source date, the row's own fecha is shown instead.
            if (info.fecha.empty() && !(*row)[3].is_null()) info.fecha = (*row)[3].as_text();
        }
    } catch (const std::exception& e) {
        throw DbError(e.what());
    }
    // Same rounding as get_tasa_dolar, so both give the same figure for a row: 36.527 becomes
    // 36.53.
    info.tasa = round_to(info.tasa, 2);
    return info;
}

Result ConfigRepository::update_tasa_dolar(double t, const std::string& fuente, const std::string& fecha_fuente) {
    // The finite test is needed for NaN, which would pass both comparisons because each is false
    // for it.
    if (!std::isfinite(t) || t <= 0) return Result::failure("La tasa debe ser un número mayor a cero");
    // Above this no real rate has been, and every bolívar amount multiplied by it still fits.
    if (t > MAX_TASA) return Result::failure("La tasa no puede pasar de 1,000,000,000 Bs/$");
    const std::string fecha = fecha_fuente.empty() ? now_local("%Y-%m-%d %H:%M:%S") : fecha_fuente;
    try {
        auto conn = get_connection();
        // Adds a row and leaves earlier rates in place. The rate is stored as given; the readers
        // round it.
        conn.execute("INSERT INTO tasa_dia (tasa, fuente, fecha_fuente) VALUES (%s, %s, %s)", {t, fuente, fecha});
        conn.commit();
    } catch (const std::exception& e) {
        throw DbError(e.what());
    }
    // Only after the commit, so no reader caches the old rate again.
    if (cache_) cache_->remove(kRateKey);
    return Result::success("Ok");
}

std::vector<MetodoPago> ConfigRepository::get_metodos_pago(bool solo_activos) {
    std::vector<MetodoPago> out;
    try {
        auto conn = get_connection();
        std::string sql =
            "SELECT metodo_pago_id, metodo_pago_nombre, metodo_pago_referencia, metodo_pago_activo, "
            "metodo_pago_moneda FROM metodo_pago";
        if (solo_activos) sql += " WHERE metodo_pago_activo = 1";
        sql += " ORDER BY metodo_pago_id";
        // Normalises what the table holds: any nonzero reference flag becomes 1, and a currency
        // that is null or not "VES" reads as "USD".
        for (auto& r : conn.execute(sql).fetchall())
            out.push_back({r[0].as_int(), r[1].as_text(), r[2].as_int() ? 1 : 0, r[3].as_int() == 1 ? "Activo" : "Inactivo",
                           !r[4].is_null() && r[4].as_text() == "VES" ? "VES" : "USD"});
    } catch (const std::exception& e) {
        throw DbError(e.what());
    }
    return out;
}

// The currency is not part of the insert, so a method in bolívares also needs
// set_metodo_pago_moneda.
Result ConfigRepository::add_metodo_pago(const std::string& nombre, int referencia) {
    return store_writes::single_write(*this, "Método de pago agregado",
                                      "INSERT INTO metodo_pago (metodo_pago_nombre, metodo_pago_referencia, "
                                      "metodo_pago_activo) VALUES (%s, %s, 1)",
                                      {nombre, referencia ? 1 : 0});
}

// Any estado other than exactly "Activo" writes 0, so "activo" would switch the method off. A
// rename touches this table alone, while the sales history filter compares the name kept in
// venta_pago.
Result ConfigRepository::update_metodo_pago(int64_t id, const std::string& nombre, int referencia,
                                            const std::string& estado) {
    return store_writes::single_write(*this, "Método de pago actualizado",
                                      "UPDATE metodo_pago SET metodo_pago_nombre = %s, metodo_pago_referencia = %s, "
                                      "metodo_pago_activo = %s WHERE metodo_pago_id = %s",
                                      {nombre, referencia ? 1 : 0, estado == "Activo" ? 1 : 0, id});
}

Result ConfigRepository::delete_metodo_pago(int64_t id) {
    return store_writes::single_write(*this, "Método de pago eliminado",
                                      "DELETE FROM metodo_pago WHERE metodo_pago_id = %s", {id});
}

// The match is exact, so "usd" is refused. The currency decides how an amount is read:
// registrar_abono_moneda takes it as dollars for "USD" and bolívares for "VES".
Result ConfigRepository::set_metodo_pago_moneda(int64_t id, const std::string& moneda) {
    if (moneda != "USD" && moneda != "VES") return Result::failure("Moneda no válida: use USD o VES");
    return store_writes::single_write(*this, "Moneda del método de pago actualizada",
                                      "UPDATE metodo_pago SET metodo_pago_moneda = %s WHERE metodo_pago_id = %s",
                                      {moneda, id});
}

}  // namespace vendara
