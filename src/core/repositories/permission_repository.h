#pragma once
#include <optional>
#include <string>
#include <vector>

#include "records/permission.h"
#include "repositories/base_repository.h"

namespace vendara {

// The permissions of each role (`rol_permiso`), read from the store at every check, so a switch
// changed on one terminal counts on every other one at its next call.
class PermissionRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // Who a user is and whether their role has `permiso`; none when there is no such user.
    struct Verdict {
        int64_t usuario_id = 0;
        std::string usuario_nombre;
        std::string rol_nombre;
        bool permitido = false;
    };
    // Throws DbError.
    std::optional<Verdict> check(int64_t usuario_id, const std::string& permiso);
    // Every switch of every role, role by role in the order of all_permissions(). Throws DbError.
    std::vector<RolePermission> get_role_permissions();
    // Writes one switch; the caller's audit row rides this commit (db/commit_hook.h).
    Result set_role_permission(int64_t rol_id, const std::string& permiso, bool permitido);

    // What a role has when nothing is stored for it: administrators everything, the others
    // what sellers have.
    static bool default_for(const std::string& rol_nombre, const std::string& permiso);
    // Stores the default of every permission a role has no row for (idempotent: a switch
    // already set stays as it is). Run when the store is made and at each upgrade.
    static void seed(UniversalConnection& conn);
};

}  // namespace vendara
