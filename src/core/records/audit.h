#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vendara {

// How an audited attempt ended.
inline constexpr const char* AUDIT_DONE = "hecho";
inline constexpr const char* AUDIT_REFUSED = "rechazado";
inline constexpr const char* AUDIT_FAILED = "fallido";

// One row of the audit trail (`auditoria`): who did what to which object, who approved it,
// on which terminal, what it was before and after, and why.
struct AuditEntry {
    int64_t auditoria_id = 0;
    std::string fecha;  // local "YYYY-MM-DD HH:MM:SS"
    std::optional<int64_t> usuario_id;  // none: the program itself, or a login name that matched nobody
    std::string usuario_nombre;         // as the user was named then
    std::optional<int64_t> aprobador_id;
    std::string aprobador_nombre;
    std::string terminal;
    std::string accion;  // a permission key or an event ("sesion.login_fallido")
    std::string objeto;  // what it was done to ("Producto 12 (Harina)")
    std::string antes;
    std::string despues;
    std::string motivo;
    std::string resultado = AUDIT_DONE;  // AUDIT_DONE, AUDIT_REFUSED or AUDIT_FAILED
};

// What the "Auditoría" view asks for; an empty field does not filter.
struct AuditFilter {
    std::string desde;  // "YYYY-MM-DD", inclusive
    std::string hasta;  // "YYYY-MM-DD", inclusive
    std::optional<int64_t> usuario_id;
    std::string accion;
    int64_t limit = 5000;
};

// Events of the audit trail that are not permission keys.
namespace audit_event {
inline constexpr const char* login_fallido = "sesion.login_fallido";
inline constexpr const char* login = "sesion.login";
inline constexpr const char* aprobacion = "aprobacion";
inline constexpr const char* aprobacion_fallida = "aprobacion.fallida";
inline constexpr const char* referencia_repetida = "cobros.referencia_repetida";
inline constexpr const char* permiso_cambiado = "permisos.cambiar";
inline constexpr const char* cambio_cajero = "sesion.cambio_cajero";
}  // namespace audit_event

}  // namespace vendara
