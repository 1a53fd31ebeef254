#pragma once
#include <optional>
#include <string>

#include "repositories/base_repository.h"

namespace vendara {

class DatabaseManager;

struct CurrentUser {
    int64_t id = 0;
    std::string nombre;
    std::string rol;
    std::string usuario;  // the login text exactly as typed (name or e-mail)
};

// The session: performs the login and holds the logged-in user.
class AuthSystem {
public:
    explicit AuthSystem(DatabaseManager& db) : db_(db) {}
    // (true, "Cargando sistema...") or (false, "Usuario o contraseña incorrectos", or how long
    // to wait after five failures in a row). A database failure is raised (DbError).
    Result authenticate(const std::string& username, const std::string& password);
    // The lock screen's sign-in: the password or the user's own PIN. The same user carries on;
    // another becomes the session's user (a cashier change). Failures count as at the login.
    Result sign_in_at_lock(const std::string& username, const std::string& secret);
    bool is_admin() const;
    void refresh_session_data();
    // Forgets the user here and on the facade.
    void logout();
    static bool is_admin_role(const std::string& rol);

    std::optional<CurrentUser> current_user;

private:
    DatabaseManager& db_;
};

}  // namespace vendara
