#pragma once
#include <optional>
#include <string>
#include <vector>

#include "records/cash_session.h"
#include "repositories/base_repository.h"

namespace vendara {

// Takes the lock that orders every transaction moving the register's money (sales, voids,
// payments on account, opening and closing sessions). Call it first thing in the transaction.
// On SQLite the transaction began holding the database's write lock; on MySQL the register row
// is locked, so such transactions run one after another and never deadlock among themselves,
// and every plain read after it sees what the earlier ones committed.
void lock_register_row(UniversalConnection& conn);

// Cash put into (positive) or taken out of (negative) a session's drawer: `usd` is its dollar
// equivalent, added to monto_sistema; `amount` in `moneda` ("USD" or "VES") goes to the
// drawer of that currency (efectivo_usd / efectivo_bs). Inside the caller's transaction.
void add_to_drawer(UniversalConnection& conn, int64_t sesion_id, double usd, const std::string& moneda, double amount);
// Cash in dollars into (positive) or out of (negative) register `caja_id`, inside the caller's
// transaction: a row of its own in caja_movimiento, never an update of the register's row.
void add_register_cash(UniversalConnection& conn, double usd, int64_t caja_id = 1);
// The register's cash in dollars: its row's caja_efectivo plus every movement since.
double register_cash(UniversalConnection& conn, int64_t caja_id = 1);
// The currency of the first payment method of that name; "USD" when none has it.
std::string method_currency(UniversalConnection& conn, const std::string& metodo_nombre);
// The latest stored dollar rate in bolívares, rounded to cents; 1.0 when none is stored.
double current_rate(UniversalConnection& conn);
// How session times are written: local time, as sales' times.
inline constexpr const char* SESSION_TIME_FORMAT = "%Y-%m-%d %H:%M:%S";
// The session's books on `conn` (inside the caller's transaction when there is one); none when
// there is no such session.
std::optional<SessionSummary> session_summary(UniversalConnection& conn, int64_t sesion_id);
// The stored closure of a session; none when it has none (still open, or no such session).
std::optional<CashClosure> read_closure(UniversalConnection& conn, int64_t sesion_id);
// Why money cannot be taken in (or given back) in session `sesion_id` now, or nothing when it
// can: the session exists, is open, and belongs to `usuario_id` (not compared when none).
// Call it inside the writer's transaction, after lock_register_row, so a close that commits
// meanwhile cannot slip between the check and the write.
std::optional<std::string> session_refusal(UniversalConnection& conn, int64_t sesion_id,
                                           std::optional<int64_t> usuario_id);

// Cash sessions: one operator's shift at register 1.
class CajaRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // Throws DbError when the read fails.
    std::optional<CajaSesionRow> get_caja_abierta(int64_t usuario_id);
    // "Caja abierta correctamente" / "Ya tienes una sesión de caja abierta" / engine text.
    Result abrir_caja(int64_t usuario_id, double monto_inicial);
    // Opening with a float in each currency: the bolívares go to their own drawer and count in
    // monto_inicial / monto_sistema at `tasa`. Same messages as abrir_caja.
    Result abrir_caja_monedas(int64_t usuario_id, double monto_usd, double monto_bs, double tasa);
    // One count in dollars against the dollar equivalent of the drawer. The stored closure
    // travels in `value`; the message is "Caja cerrada. Diferencia: $-2.50" /
    // "Sesión no encontrada" / "La sesión de caja ya está cerrada" / engine text.
    ResultOf<CashClosure> cerrar_caja(int64_t sesion_id, double monto_real);
    // Closing with the drawer counted per currency: the difference of each currency against its
    // expected cash, and the dollar equivalent (bolívares at `tasa`) stored as monto_real /
    // diferencia for older readers. The closure (figures and per-method totals) is worked out
    // once, stored in cierre_caja in the same transaction, and the stored record travels in
    // `value`. The message is that of cerrar_caja, with " / Bs {diff:.2f}" added when bolívares
    // were expected or counted.
    ResultOf<CashClosure> cerrar_caja_monedas(int64_t sesion_id, double contado_usd, double contado_bs, double tasa);
    // The closure the count would give now, worked out as the closing does, nothing written; none
    // when there is no such session or a figure is not a number. Throws DbError.
    std::optional<CashClosure> preview_cierre(int64_t sesion_id, double contado_usd, double contado_bs, double tasa,
                                              bool por_moneda = true);
    // The stored closure of a session; none while it is open. Throws DbError.
    std::optional<CashClosure> get_cierre(int64_t sesion_id);
    // The session's expected cash; 0.0 when there is no such session. Throws DbError.
    double get_caja_total(int64_t sesion_id);
    // The register's cash in dollars (register_cash). Throws DbError.
    double get_efectivo_caja(int64_t caja_id = 1);
    // None when there is no such session. Throws DbError.
    std::optional<SessionSummary> get_resumen_sesion(int64_t sesion_id);

private:
    ResultOf<CashClosure> close_session(int64_t sesion_id, double contado_usd, double contado_bs, double tasa,
                                        bool por_moneda);
};

}  // namespace vendara
