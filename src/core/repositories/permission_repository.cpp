/*
 * Decides what each role may do by laying the switches stored in rol_permiso over built-in
 * defaults. default_for gives the fallback everywhere: seed writes its answers into the table,
 * while check and get_role_permissions use it where a row is absent, so all three agree.
 * set_role_permission changes one switch, and since check keeps nothing between calls, the next
 * check reads the new value.
 */
#include "repositories/permission_repository.h"

#include "auth.h"
#include "repositories/store_writes.h"

namespace vendara {

bool PermissionRepository::default_for(const std::string& rol_nombre, const std::string& permiso) {
    if (AuthSystem::is_admin_role(rol_nombre)) return true;
    PermissionInfo info = permission_info(permiso);
    // An entry without a key is refused, whatever its seller_default says.
    return info.key && info.seller_default;
}

void PermissionRepository::seed(UniversalConnection& conn) {
    // Each engine spells "skip a row that is already there" its own way. It works only while the
    // pair of role and permission is unique in rol_permiso.
    const std::string ignore = conn.engine() == "sqlite" ? "INSERT OR IGNORE" : "INSERT IGNORE";
    for (const Row& role : conn.execute("SELECT rol_id, rol_nombre FROM rol").fetchall())
        for (const PermissionInfo& p : all_permissions())
            conn.execute(ignore + " INTO rol_permiso (rol_id, permiso, permitido) VALUES (%s, %s, %s)",
                         {role[0].as_int(), std::string(p.key), default_for(role[1].as_text(), p.key) ? 1 : 0});
}

std::optional<PermissionRepository::Verdict> PermissionRepository::check(int64_t usuario_id,
                                                                         const std::string& permiso) {
    auto conn = get_connection();
    // The left join keeps the user's row when the switch is not stored, so "no such user" (no row)
    // and "nothing stored" (a null permitido) stay distinct.
    auto row = conn.execute("SELECT u.usuario_id, u.usuario_nombre, r.rol_nombre, p.permitido FROM usuario u "
                            "JOIN rol r ON r.rol_id = u.rol_id LEFT JOIN rol_permiso p ON p.rol_id = r.rol_id AND "
                            "p.permiso = %s WHERE u.usuario_id = %s",
                            {permiso, usuario_id})
                   .fetchone();
    if (!row) return std::nullopt;
    Verdict v{(*row)[0].as_int(), (*row)[1].as_text(), (*row)[2].as_text(), false};
    // Only a null falls back to the default. A stored 0 is a refusal, also for an administrator
    // role.
    v.permitido = (*row)[3].is_null() ? default_for(v.rol_nombre, permiso) : (*row)[3].as_int() != 0;
    return v;
}

std::vector<RolePermission> PermissionRepository::get_role_permissions() {
    auto conn = get_connection();
    std::vector<RolePermission> out;
    Rows roles = conn.execute("SELECT rol_id, rol_nombre FROM rol ORDER BY rol_id").fetchall();
    // Read once for all roles and matched in memory below, in place of a query for each role and
    // permission.
    Rows stored = conn.execute("SELECT rol_id, permiso, permitido FROM rol_permiso").fetchall();
    for (const Row& role : roles) {
        const int64_t rid = role[0].as_int();
        for (const PermissionInfo& p : all_permissions()) {
            // Starts from the default; a stored row, if there is one, then replaces it.
            RolePermission rp{rid, role[1].as_text(), p.key, default_for(role[1].as_text(), p.key)};
            for (const Row& s : stored)
                if (s[0].as_int() == rid && s[1].as_text() == p.key) rp.permitido = s[2].as_int() != 0;
            out.push_back(std::move(rp));
        }
    }
    return out;
}

Result PermissionRepository::set_role_permission(int64_t rol_id, const std::string& permiso, bool permitido) {
    return store_writes::in_transaction(*this, "Permiso actualizado", [&](UniversalConnection& conn) {
        if (!conn.execute("SELECT rol_id FROM rol WHERE rol_id = %s", {rol_id}).fetchone())
            throw DbError("El rol no existe.");
        // Looked up first: MariaDB counts an update to the same value as no row changed.
        if (conn.execute("SELECT permitido FROM rol_permiso WHERE rol_id = %s AND permiso = %s", {rol_id, permiso})
                .fetchone())
            conn.execute("UPDATE rol_permiso SET permitido = %s WHERE rol_id = %s AND permiso = %s",
                         {permitido ? 1 : 0, rol_id, permiso});
        else
            conn.execute("INSERT INTO rol_permiso (rol_id, permiso, permitido) VALUES (%s, %s, %s)",
                         {rol_id, permiso, permitido ? 1 : 0});
    });
}

}  // namespace vendara
