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
    int64_t ventas_contado = 0;
    double total_contado = 0;
    int64_t ventas_credito = 0;
    double total_credito = 0;
    double igtf = 0;  // IGTF charged on the session's sales, dollars
};

}  // namespace vendara
