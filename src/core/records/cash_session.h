#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// What a session took by one method: its sales' tenders, or its payments on account. The
// closure report prints the same record.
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
    // Cash given back in the session for sales of sessions already closed, by method: it leaves
    // this drawer. Empty until such refunds are recorded.
    std::vector<MethodTotal> reembolsos;
    int64_t ventas_contado = 0;
    double total_contado = 0;
    int64_t ventas_credito = 0;
    double total_credito = 0;
    double igtf = 0;  // IGTF charged on the session's sales, dollars
};

// A closed session's closure, as it was worked out once and stored: the one record the cashier
// view, the closure report and any later reader show. Every amount is in cents already.
struct CashClosure {
    int64_t sesion_id = 0;
    int64_t usuario_id = 0;
    std::string apertura;  // local "YYYY-MM-DD HH:MM:SS", as sales' times
    std::string cierre;    // the same, at closing
    double tasa = 0;           // the rate the bolívares' difference is valued at (0: not known)
    bool por_moneda = false;   // counted per currency; false: one count in dollars
    double monto_inicial = 0;  // the float, dollar equivalent
    double monto_inicial_bs = 0;
    double esperado_usd = 0, esperado_bs = 0;    // the drawer's expected cash per currency
    double contado_usd = 0, contado_bs = 0;      // what was counted
    double diferencia_usd = 0, diferencia_bs = 0;  // counted minus expected, per currency
    double esperado = 0, contado = 0, diferencia = 0;  // the same in dollars (bolívares at `tasa`)
    std::vector<MethodTotal> ventas;
    std::vector<MethodTotal> abonos;
    std::vector<MethodTotal> reembolsos;
    int64_t ventas_contado = 0;
    double total_contado = 0;
    int64_t ventas_credito = 0;
    double total_credito = 0;
    double igtf = 0;
};

// The closure's counted figures and differences from its expected cash (esperado_usd,
// esperado_bs, esperado), its rate and its kind, rounded to the cent once: the one place
// where a closure's difference is worked out. Per currency, each currency against its own
// drawer, so a rate that moved during the shift makes no false difference; the rate values
// only the bolívares' difference. In one count, the dollars against the dollar equivalent.
void count_closure(CashClosure& c, double contado_usd, double contado_bs);

}  // namespace vendara
