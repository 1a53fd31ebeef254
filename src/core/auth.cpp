/*
 * Turns the facade's sign-in answers into current_user, the session state that the role checks and
 * the refresh read. A refused attempt leaves it untouched and an accepted one replaces it whole.
 * logout clears it first, then tells the facade.
 */
#include "auth.h"

#include "database_manager.h"
#include "util/strings.h"

namespace vendara {

Result AuthSystem::authenticate(const std::string& username, const std::string& password) {
    auto attempt = db_.sign_in(username, password);
    if (!attempt.user) return Result::failure(attempt.message);
    const LoginResult& r = *attempt.user;
    current_user = CurrentUser{r.usuario_id, r.usuario_nombre, r.rol_nombre, username};
    return Result::success("Cargando sistema...");
}

Result AuthSystem::sign_in_at_lock(const std::string& username, const std::string& secret) {
    auto attempt =
        db_.sign_in_at_lock(username, secret, current_user ? std::optional<int64_t>(current_user->id) : std::nullopt);
    if (!attempt.user) return Result::failure(attempt.message);
    const LoginResult& r = *attempt.user;
    // Must be worked out before current_user is overwritten, or a cashier change would be reported
    // as the same terminal being unlocked.
    const bool same = current_user && current_user->id == r.usuario_id;
    current_user = CurrentUser{r.usuario_id, r.usuario_nombre, r.rol_nombre, username};
    return Result::success(same ? "Terminal desbloqueada" : "Sesión de " + r.usuario_nombre);
}

bool AuthSystem::is_admin_role(const std::string& rol) {
    std::string r = to_lower(rol);
    return r == "administrador" || r == "admin" || r == "super admin";
}

void AuthSystem::logout() {
    current_user.reset();
    db_.logout();
}

bool AuthSystem::is_admin() const { return current_user && is_admin_role(current_user->rol); }

void AuthSystem::refresh_session_data() {
    if (!current_user) return;
    auto users = db_.get_users("", current_user->id);
    // No row for this id keeps the old name and role; the session is not ended here.
    if (users.empty()) return;
    current_user->nombre = users.front().usuario_nombre;
    current_user->rol = users.front().rol_nombre;
}

}  // namespace vendara
