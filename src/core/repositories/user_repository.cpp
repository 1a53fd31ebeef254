/*
 * Signs users in and manages their accounts. login finds the user and has check_password compare
 * the password with the stored hash. A match against an old SHA-256 hash makes migrate_to_bcrypt
 * store a bcrypt one, so the next login takes the bcrypt path. New and changed passwords are
 * hashed through hash_password before they are stored. The main administrator's account can be
 * neither deleted nor moved to a role that is not an administrator's.
 */
#include "repositories/user_repository.h"

#include "auth.h"
#include "password_hash.h"
#include "repositories/store_writes.h"
#include "util/strings.h"

namespace vendara {

std::string UserRepository::hash_password(const std::string& password) { return bcrypt_hash(password); }

std::optional<LoginResult> UserRepository::login(const std::string& u, const std::string& p) {
    // Declared outside the try so that the connection is closed before the password is checked,
    // which is slow with bcrypt and may open a connection of its own to migrate the hash.
    std::optional<Row> row;
    try {
        auto conn = get_connection();
        row = conn.execute("SELECT u.usuario_id, u.usuario_nombre, u.usuario_clave, r.rol_nombre FROM usuario u "
                           "JOIN rol r ON u.rol_id = r.rol_id WHERE u.usuario_usuario = %s OR u.usuario_email = %s "
                           "ORDER BY u.usuario_id LIMIT 1",
                           {u, u})
                  .fetchone();
    } catch (const std::exception& e) {
        // A failed query throws, so an empty result means only that the user or the password did
        // not match.
        throw DbError(e.what());
    }
    logger_.info("Intento de inicio de sesión para el usuario: " + u);
    if (!row) return std::nullopt;
    int64_t id = (*row)["usuario_id"].as_int();
    if (!check_password(p, (*row)["usuario_clave"].as_text(), id)) return std::nullopt;
    return LoginResult{id, (*row)["usuario_nombre"].as_text(), (*row)["rol_nombre"].as_text()};
}

bool UserRepository::check_password(const std::string& password, const std::string& hashed,
                                    std::optional<int64_t> user_id) {
    if (hashed.rfind("$2", 0) == 0) {
        // A verdict of true or false is final. Only an empty result, for a text that bcrypt cannot
        // read, goes on to the comparison below.
        if (auto verdict = bcrypt_verify(password, hashed)) return *verdict;
        // A damaged bcrypt text falls through to the legacy comparison.
    }
    if (sha256_hex(password) == hashed) {
        // The plain password is at hand only during a login, so this is where the old hash can be
        // replaced. Without a user id the password is just checked.
        if (user_id) migrate_to_bcrypt(*user_id, password);
        return true;
    }
    return false;
}

// Errors are logged and not rethrown, so a failed migration does not stop a login whose password
// was right. The old hash stays in place and the next login tries again.
void UserRepository::migrate_to_bcrypt(int64_t user_id, const std::string& password) {
    try {
        auto conn = get_connection();
        conn.execute("UPDATE usuario SET usuario_clave = %s WHERE usuario_id = %s", {hash_password(password), user_id});
        conn.commit();
        logger_.info("Usuario " + std::to_string(user_id) + " migrado exitosamente a hashing Bcrypt.");
    } catch (const std::exception& e) {
        logger_.error("Error migrando usuario " + std::to_string(user_id) + " a Bcrypt: " + e.what());
    }
}

std::vector<UserRow> UserRepository::get_users(const std::string& search, std::optional<int64_t> user_id) {
    // The constant condition lets each filter be added with AND, whether or not another came
    // before it.
    std::string sql =
        "SELECT u.usuario_id, u.usuario_usuario, u.usuario_nombre, u.usuario_apellido, u.usuario_email, r.rol_nombre "
        "FROM usuario u JOIN rol r ON u.rol_id = r.rol_id WHERE 1=1";
    Params params;
    if (!search.empty()) {
        sql += " AND (u.usuario_nombre LIKE %s OR u.usuario_usuario LIKE %s OR u.usuario_email LIKE %s)";
        std::string like = "%" + search + "%";
        // This assignment replaces the whole list, so it must come before the user id is added.
        params = {like, like, like};
    }
    if (user_id) {
        sql += " AND u.usuario_id = %s";
        params.push_back(*user_id);
    }
    sql += " ORDER BY u.usuario_id";
    std::vector<UserRow> out;
    for (auto& r : get_raw_data(sql, params))
        out.push_back({r[0].as_int(), r[1].as_text(), r[2].as_text(), r[3].as_text(), r[4].as_text(), r[5].as_text()});
    return out;
}

// A name that matches no role gives role 2 instead of an error. It uses the caller's connection,
// so the lookup and the write that follows share one.
int64_t UserRepository::role_id(UniversalConnection& conn, const std::string& r_name) {
    auto row = conn.execute("SELECT rol_id FROM rol WHERE rol_nombre = %s", {r_name}).fetchone();
    return row ? (*row)[0].as_int() : 2;
}

Result UserRepository::add_user(const std::string& u, const std::string& p, const std::string& n,
                                const std::string& a, const std::string& e, const std::string& r_name) {
    try {
        auto conn = get_connection();
        int64_t rid = role_id(conn, r_name);
        // Every new account starts with caja_id 1.
        conn.execute("INSERT INTO usuario (usuario_usuario, usuario_clave, usuario_nombre, usuario_apellido, "
                     "usuario_email, rol_id, caja_id) VALUES (%s, %s, %s, %s, %s, %s, 1)",
                     {u, hash_password(p), n, a, e, rid});
        conn.commit();
        return Result::success("Usuario creado con éxito");
    } catch (const std::exception& ex) {
        return Result::failure(ex.what());
    }
}

Result UserRepository::update_user(int64_t uid, const std::string& u, const std::string& p, const std::string& n,
                                   const std::string& a, const std::string& e, const std::string& r_name) {
    try {
        auto conn = get_connection();
        int64_t rid = role_id(conn, r_name);
        // The check looks at the role id about to be stored, not at the name received, so it also
        // covers an unknown name that fell back to role 2. It returns before anything is written.
        if (uid == MAIN_ADMIN_ID) {
            // Without an administrator nobody could manage the accounts again.
            auto role = conn.execute("SELECT rol_nombre FROM rol WHERE rol_id = %s", {rid}).fetchone();
            if (!role || !AuthSystem::is_admin_role((*role)[0].as_text()))
                return Result::failure("El administrador principal no puede dejar de ser administrador.");
        }
        // An empty password means keep the current one. Hashing it would replace the user's
        // password with an empty one.
        if (p.empty()) {
            conn.execute("UPDATE usuario SET usuario_usuario = %s, usuario_nombre = %s, usuario_apellido = %s, "
                         "usuario_email = %s, rol_id = %s WHERE usuario_id = %s",
                         {u, n, a, e, rid, uid});
        } else {
            conn.execute("UPDATE usuario SET usuario_usuario = %s, usuario_clave = %s, usuario_nombre = %s, "
                         "usuario_apellido = %s, usuario_email = %s, rol_id = %s WHERE usuario_id = %s",
                         {u, hash_password(p), n, a, e, rid, uid});
        }
        conn.commit();
        return Result::success("Usuario actualizado con éxito");
    } catch (const std::exception& ex) {
        return Result::failure(ex.what());
    }
}

Result UserRepository::delete_user(int64_t uid) {
    // Refused before a connection is opened. For other accounts, single_write turns an error from
    // the database into the failure text.
    if (uid == MAIN_ADMIN_ID) return Result::failure("No se puede eliminar la cuenta de Administrador principal.");
    return store_writes::single_write(*this, "Usuario eliminado", "DELETE FROM usuario WHERE usuario_id = %s", {uid});
}

}  // namespace vendara
