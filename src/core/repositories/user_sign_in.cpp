/*
 * Signs a user in with a password, or with a PIN when the caller allows it, and stores or removes
 * that PIN. sign_in loads the user's row once, then checks the waiting time, the password and the
 * PIN in that order. A refusal passes through the record_failure lambda, which shares the answer
 * and the audit entry with the rest of the method. A success clears the failure counter. Errors
 * while loading the user reach the caller as DbError, but errors while recording a failure or
 * clearing the counter are only logged.
 */
#include <chrono>

#include "password_hash.h"
#include "repositories/audit_repository.h"
#include "repositories/store_writes.h"
#include "repositories/user_repository.h"
#include "util/clock.h"

namespace vendara {

namespace {
// Whole seconds since the clock's epoch, the same unit that usuario_espera_hasta holds, so the two
// can be subtracted.
int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(clock().now().time_since_epoch()).count();
}

std::string wait_message(int64_t seconds) {
    return "Demasiados intentos fallidos. Espere " + std::to_string(seconds) +
           " segundos antes de volver a intentarlo.";
}
}  // namespace

// Returns the reason for refusing, so an empty optional means the PIN is well formed. set_pin and
// sign_in share this rule.
std::optional<std::string> UserRepository::pin_refusal(const std::string& pin) {
    if (pin.size() < 4 || pin.size() > 6) return "El PIN debe tener entre 4 y 6 dígitos.";
    for (char c : pin)
        if (c < '0' || c > '9') return "El PIN debe tener solo dígitos.";
    return std::nullopt;
}

UserRepository::SignIn UserRepository::sign_in(const std::string& u, const std::string& secret, bool accept_pin,
                                               const std::string& terminal, const std::string& accion) {
    std::optional<Row> row;
    try {
        auto conn = get_connection();
        // The same text is matched against both columns, so two users could match; the order makes
        // the lowest usuario_id win each time. The inner join means that a user whose role does
        // not exist is not found.
        row = conn.execute("SELECT u.usuario_id, u.usuario_nombre, u.usuario_clave, u.usuario_pin, u.usuario_fallos, "
                           "u.usuario_espera_hasta, r.rol_nombre FROM usuario u JOIN rol r ON u.rol_id = r.rol_id "
                           "WHERE u.usuario_usuario = %s OR u.usuario_email = %s ORDER BY u.usuario_id LIMIT 1",
                           {u, u})
                  .fetchone();
    } catch (const std::exception& e) {
        throw DbError(e.what());
    }
    logger_.info("Intento de inicio de sesión para el usuario: " + u);
    AuditEntry failed;
    failed.terminal = terminal;
    failed.accion = accion;
    failed.objeto = u;
    failed.resultado = AUDIT_REFUSED;
    SignIn out;
    out.message = "Usuario o contraseña incorrectos";
    // With `count` false the attempt is only audited. An exception here is logged and goes no
    // further, so the caller still gets the refusal.
    auto record_failure = [&](std::optional<int64_t> id, bool count) {
        try {
            auto conn = get_connection();
            Transaction tx(conn);
            if (id && count) {
                // Read again inside the transaction, because other attempts may have raised the
                // count since the row was loaded.
                auto now = conn.execute("SELECT usuario_fallos FROM usuario WHERE usuario_id = %s", {*id}).fetchone();
                int64_t fallos = (now && !(*now)[0].is_null() ? (*now)[0].as_int() : 0) + 1;
                // The fourth failure stores 0 and the fifth stores now + 30. The count is not
                // reset when the wait ends, so a sixth wrong attempt starts another 30 seconds at
                // once.
                int64_t until = fallos >= MAX_FAILED_SIGN_INS ? now_seconds() + SIGN_IN_WAIT_SECONDS : 0;
                conn.execute("UPDATE usuario SET usuario_fallos = %s, usuario_espera_hasta = %s WHERE usuario_id = %s",
                             {fallos, until, *id});
                if (until) {
                    out.wait_seconds = SIGN_IN_WAIT_SECONDS;
                    out.message = wait_message(SIGN_IN_WAIT_SECONDS);
                }
            }
            // Set after the counting, so that the audit entry carries the message the user gets,
            // the waiting one included.
            failed.motivo = out.message;
            AuditRepository::write(conn, failed);
            tx.commit();
        } catch (const std::exception& e) {
            logger_.error(std::string("No se pudo registrar el intento fallido: ") + e.what());
        }
    };
    if (!row) {
        failed.usuario_nombre = u;
        record_failure(std::nullopt, false);
        return out;
    }
    const int64_t id = (*row)["usuario_id"].as_int();
    failed.usuario_id = id;
    failed.usuario_nombre = (*row)["usuario_nombre"].as_text();
    const Value& until = (*row)["usuario_espera_hasta"];
    // With a wait until 1030 and the clock at 1010, 20 seconds are left; at 1030 nothing is left
    // and the attempt goes on. A null column counts as no wait.
    const int64_t left = (until.is_null() ? 0 : until.as_int()) - now_seconds();
    if (left > 0) {
        out.wait_seconds = static_cast<int>(left);
        out.message = wait_message(left);
        // The secret has not been looked at, so even a right password is refused during the wait.
        // The attempt is not counted and does not lengthen the wait.
        record_failure(id, false);
        return out;
    }
    bool ok = check_password(secret, (*row)["usuario_clave"].as_text(), id);
    const std::string pin = (*row)["usuario_pin"].as_text();
    // The PIN is tried only after the password has failed. Text that could not be a PIN skips the
    // bcrypt work, and a check that gives no answer counts as a mismatch.
    if (!ok && accept_pin && !pin.empty() && !pin_refusal(secret)) ok = bcrypt_verify(secret, pin).value_or(false);
    if (!ok) {
        record_failure(id, true);
        return out;
    }
    const Value& fallos = (*row)["usuario_fallos"];
    if (!fallos.is_null() && fallos.as_int() != 0) {
        try {
            auto conn = get_connection();
            conn.execute("UPDATE usuario SET usuario_fallos = 0, usuario_espera_hasta = 0 WHERE usuario_id = %s", {id});
            conn.commit();
        } catch (const std::exception& e) {
            logger_.error(std::string("No se pudo reiniciar el contador de intentos: ") + e.what());
        }
    }
    out.user = LoginResult{id, (*row)["usuario_nombre"].as_text(), (*row)["rol_nombre"].as_text()};
    out.message.clear();
    return out;
}

Result UserRepository::set_pin(int64_t usuario_id, const std::string& pin) {
    if (!pin.empty())
        if (auto refusal = pin_refusal(pin)) return Result::failure(*refusal);
    std::string stored;
    try {
        // An empty text is stored for a removed PIN, and sign_in takes that as having none.
        // Hashing comes before the transaction, so the transaction is not held open meanwhile.
        stored = pin.empty() ? std::string() : bcrypt_hash(pin);
    } catch (const std::exception& e) {
        return Result::failure(e.what());
    }
    return store_writes::in_transaction(*this, pin.empty() ? "PIN eliminado" : "PIN guardado", [&](UniversalConnection& conn) {
        auto cur = conn.execute("UPDATE usuario SET usuario_pin = %s WHERE usuario_id = %s", {stored, usuario_id});
        // An UPDATE that matches no row is not an error in SQL, so the user is looked up to catch
        // an unknown id.
        if (!conn.execute("SELECT usuario_id FROM usuario WHERE usuario_id = %s", {usuario_id}).fetchone())
            throw DbError("El usuario no existe.");
        (void)cur;
    });
}

}  // namespace vendara
