#pragma once
#include <optional>
#include <string>

#include "repositories/base_repository.h"

namespace vendara {

// The user's open cash session, positional as the terminal and the cashier view read it.
struct CajaSesionRow {
    int64_t sesion_id = 0;
    int64_t usuario_id = 0;
    std::string fecha_apertura;  // as stored by the engine
    std::optional<std::string> fecha_cierre;
    double monto_inicial = 0;
    double monto_sistema = 0;
    double monto_real = 0;
    std::string estado;
};

// Takes the lock that orders every transaction moving the register's money (sales, voids,
// payments on account, opening and closing sessions). Call it right after "BEGIN TRANSACTION".
// On SQLite that statement already holds the database's write lock; on MySQL the register row
// is locked, so such transactions run one after another and never deadlock among themselves,
// and every plain read after it sees what the earlier ones committed.
void lock_register_row(UniversalConnection& conn);

// Cash sessions: one operator's shift at register 1.
class CajaRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // Throws DbError when the read fails.
    std::optional<CajaSesionRow> get_caja_abierta(int64_t usuario_id);
    // "Caja abierta correctamente" / "Ya tienes una sesión de caja abierta" / engine text.
    Result abrir_caja(int64_t usuario_id, double monto_inicial);
    // "Caja cerrada. Diferencia: $-2.50" / "Sesión no encontrada" /
    // "La sesión de caja ya está cerrada" / engine text.
    Result cerrar_caja(int64_t sesion_id, double monto_real);
    // The session's expected cash; 0.0 when there is no such session. Throws DbError.
    double get_caja_total(int64_t sesion_id);
};

}  // namespace vendara
