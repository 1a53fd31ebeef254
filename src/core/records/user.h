#pragma once
#include <cstdint>
#include <string>

namespace vendara {

// The main administrator: never deleted, never without an administrator role.
inline constexpr int64_t MAIN_ADMIN_USER_ID = 1;

struct LoginResult {
    int64_t usuario_id = 0;
    std::string usuario_nombre;
    std::string rol_nombre;
};

// A user as listed: (usuario_id, usuario_usuario, usuario_nombre, usuario_apellido, usuario_email, rol_nombre).
struct UserRow {
    int64_t usuario_id = 0;
    std::string usuario_usuario, usuario_nombre, usuario_apellido, usuario_email, rol_nombre;
};

}  // namespace vendara
