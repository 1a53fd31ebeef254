// The lock screen's side of the session: a cashier change at a locked terminal is on the trail.
#include "database_manager.h"
#include "repositories/audit_repository.h"

namespace vendara {

namespace {
std::string person(const std::string& nombre, int64_t id) { return nombre + " (usuario " + std::to_string(id) + ")"; }
}  // namespace

UserRepository::SignIn DatabaseManager::sign_in_at_lock(const std::string& u, const std::string& secret,
                                                        std::optional<int64_t> leaving) {
    UserRepository::SignIn r = sign_in(u, secret, true);
    if (!r.user || (leaving && *leaving == r.user->usuario_id)) return r;
    AuditEntry e;
    e.terminal = terminal_;
    e.accion = audit_event::cambio_cajero;
    e.objeto = "Terminal " + terminal_;
    e.usuario_id = r.user->usuario_id;
    e.usuario_nombre = r.user->usuario_nombre;
    if (leaving) {
        std::vector<UserRow> who;
        try {
            who = users->get_users("", *leaving);
        } catch (const std::exception& ex) {
            logger.warning(std::string("No se pudo leer el cajero que sale: ") + ex.what());
        }
        e.antes = person(who.empty() ? std::string("?") : who.front().usuario_nombre, *leaving);
    }
    e.despues = person(r.user->usuario_nombre, r.user->usuario_id);
    if (audit->record(e)) return r;
    // A change nobody could trace afterwards does not happen: the one who left stays.
    set_session_user(leaving);
    UserRepository::SignIn refused;
    refused.message = "No se pudo registrar el cambio de cajero en la auditoría. Intente de nuevo.";
    return refused;
}

}  // namespace vendara
