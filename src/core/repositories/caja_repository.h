#pragma once
#include <optional>
#include <string>
#include <vector>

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

// What a session took by one method: its sales' tenders, or its payments on account.
struct MethodTotal {
    std::string metodo;
    std::string moneda = "USD";  // the currency it was paid in
    bool efectivo = false;       // a cash method: it is in the drawer
    double monto_usd = 0;        // dollar value at each sale's rate
    double monto = 0;            // in `moneda`
    int64_t pagos = 0;           // how many tenders or payments
};

// The session's books at a glance, for the closure: the drawer's expected cash (the dollar
// equivalent and per currency), what each method took, and the credit sales, which took no money.
struct SessionSummary {
    double monto_inicial = 0;
    double monto_inicial_bs = 0;
    double monto_sistema = 0;  // expected cash, dollar equivalent
    double efectivo_usd = 0;   // expected dollars in the drawer
    double efectivo_bs = 0;    // expected bolívares in the drawer
    // Tenders of the session's cash sales, by method (change as its own line), and, negative,
    // "Devolución (método)" lines: the tenders of sales from a closed session voided into this one.
    std::vector<MethodTotal> ventas;
    // Payments on account taken in the session, by method; "Devolución (método)" lines (negative)
    // for cash paid in other sessions on credit sales voided into this one.
    std::vector<MethodTotal> abonos;
    int64_t ventas_contado = 0;
    double total_contado = 0;
    int64_t ventas_credito = 0;
    double total_credito = 0;
    double igtf = 0;  // IGTF charged on the session's sales, dollars
};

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
// The currency of the first payment method of that name; "USD" when none has it.
std::string method_currency(UniversalConnection& conn, const std::string& metodo_nombre);
// The latest stored dollar rate in bolívares, rounded to cents; 1.0 when none is stored.
double current_rate(UniversalConnection& conn);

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
    // "Caja cerrada. Diferencia: $-2.50" / "Sesión no encontrada" /
    // "La sesión de caja ya está cerrada" / engine text.
    Result cerrar_caja(int64_t sesion_id, double monto_real);
    // Closing with the drawer counted per currency: the difference of each currency against its
    // expected cash, and the dollar equivalent (bolívares at `tasa`) stored as monto_real /
    // diferencia for older readers. The message is that of cerrar_caja, with
    // " / Bs {diff:.2f}" added when bolívares were expected or counted.
    Result cerrar_caja_monedas(int64_t sesion_id, double contado_usd, double contado_bs, double tasa);
    // The session's expected cash; 0.0 when there is no such session. Throws DbError.
    double get_caja_total(int64_t sesion_id);
    // None when there is no such session. Throws DbError.
    std::optional<SessionSummary> get_resumen_sesion(int64_t sesion_id);
};

}  // namespace vendara
