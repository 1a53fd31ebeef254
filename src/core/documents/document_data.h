#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/value.h"
#include "records/cash_session.h"
#include "records/tax.h"

namespace vendara {

// One line of a ticket, a pre-bill or a kitchen ticket. The cart lines of the terminal, the
// lines of a stored sale and the restaurant's order lines all carry these three fields.
// `cantidad` keeps the type it was stored with, so a unit count prints "1" and a stored
// quantity prints "1.0"; it must be an integer or a double.
struct DocumentLine {
    DocumentLine() = default;
    DocumentLine(Value c, std::string n, double p, std::optional<double> total = std::nullopt)
        : cantidad(std::move(c)), nombre(std::move(n)), precio(p), importe(total) {}

    Value cantidad;
    std::string nombre;
    double precio = 0.0;
    // The line's total as stored with a sale (to the cent); none: quantity × price.
    std::optional<double> importe;
    // The line's IVA category letter (E, G, R, A) as the sale stored it; 0: not known.
    char impuesto = 0;
    // A note for the kitchen ("sin cebolla"), printed under the line of a kitchen ticket.
    std::string nota;
    // The product's unit ("Kilogramo", "Unidad"); a weighed line prints its unit ("0,750 kg").
    std::string unidad;
};

// The business data a document prints, taken from the empresa_config row. A key the row
// does not have reads as empty.
struct BusinessConfig {
    std::string empresa_nombre;
    std::string empresa_rif;
    std::string empresa_direccion;
    std::string empresa_telefono;
};
// Reads only the four business keys, so nothing else of the row (such as a database
// password) travels with a document job.
BusinessConfig business_config_from_row(const Row& config);

// One tender as the ticket prints it.
struct TicketTender {
    std::string metodo;
    std::string moneda = "USD";  // "USD" or "VES": the currency `monto` is in
    double monto = 0.0;          // negative for the change given
    std::optional<std::string> referencia;
    bool cambio = false;  // the change given back
    double igtf = 0.0;    // dollars of IGTF charged on this tender
};

// Input of the sale ticket.
struct TicketData {
    std::string venta_codigo;
    std::vector<DocumentLine> items;
    double total = 0.0;
    std::string usuario_nombre;
    double tasa = 1.0;
    std::optional<BusinessConfig> config;  // none: the default business data
    std::optional<std::string> fecha_vencimiento;  // only credit sales have one
    bool credito = false;                           // a sale on credit: "VENTA A CRÉDITO"
    std::optional<std::string> cliente_nombre;      // the client, when the sale names one
    std::vector<TicketTender> pagos;                // how it was paid, tender by tender
    std::string fecha;  // the sale's own time "dd/mm/yyyy hh:mm"; empty: the time of printing
    // A reprint of a stored sale: marked "COPIA — reimpreso el …" and written beside the
    // original under a name of its own, so the original stays as it was handed over.
    bool copia = false;
    // Dollars the customer handed over (the tenders' value, change included); 0: not known.
    double recibido = 0.0;
    // What the ticket says of the sale's fiscal document: "Documento no fiscal" without a fiscal
    // machine, the machine's invoice number once printed; empty: nothing.
    std::string nota_fiscal;
    // The sale's IVA per category (none: a ticket printed before the sale was stored) and the
    // IGTF it charged, printed apart from the IVA.
    std::optional<TaxBreakdown> impuestos;
    double igtf = 0.0;
    // The client's document (RIF or cédula), printed under the name.
    std::optional<std::string> cliente_rif;
};

// Input of the pre-bill (es_comanda false) and of the kitchen ticket (es_comanda true).
struct PrecuentaData {
    std::string mesa_nombre;
    std::vector<DocumentLine> items;
    double total = 0.0;  // the caller's sum; the kitchen ticket ignores it
    bool es_comanda = false;
    // The business whose name heads the pre-bill; empty: "PRECUENTA".
    std::string empresa_nombre;
};

// What one method took in the session, as the closure prints it: the session summary's own record.
using ClosureMethod = MethodTotal;

// What the cash-closure report prints about the session.
struct ClosureData {
    int64_t id = 0;  // the session id
    std::string usuario;
    std::string apertura;  // the opening timestamp as stored
    double monto_inicial = 0.0;
    double monto_sistema = 0.0;  // expected cash at closing (dollar equivalent of the drawer)
    double monto_real = 0.0;     // counted cash
    std::vector<ClosureMethod> ventas;  // the session's cash sales, by method
    std::vector<ClosureMethod> abonos;  // payments on account taken in the session, by method
    int64_t ventas_credito = 0;
    double total_credito = 0.0;
    // The drawer per currency: expected and counted dollars and bolívares; `por_moneda` false on
    // a closure that counted only the dollar equivalent.
    bool por_moneda = false;
    double esperado_usd = 0.0, esperado_bs = 0.0, contado_usd = 0.0, contado_bs = 0.0;
    double tasa = 0.0;  // the rate the counted bolívares are valued at
    double igtf = 0.0;
    // The differences as the closure stored them (counted minus expected): the report prints
    // them, it never works them out again.
    double diferencia = 0.0;  // dollar equivalent
    double diferencia_usd = 0.0, diferencia_bs = 0.0;
    std::string cierre;  // the stored closing time, local "YYYY-MM-DD HH:MM:SS"; empty: the report's time
    // The session's IVA per category (its sales less the voids booked to it); none: not printed.
    std::optional<TaxBreakdown> impuestos;
};

// What the report prints of a stored closure, for the operator named `usuario`.
ClosureData closure_data(const CashClosure& c, const std::string& usuario);

// One row of the consolidated sales report, in the report's column order.
struct ReportRow {
    std::string venta_codigo;
    std::string fecha_completa;
    std::string usuario_nombre;
    double venta_total = 0.0;
    double total_bs = 0.0;
    std::string venta_tipo;
};

// One row of the sales spreadsheet: a sale list row with its seven fields in order.
struct SaleRecord {
    std::string venta_codigo;
    std::string fecha_completa;
    std::string usuario_nombre;
    double venta_total = 0.0;
    double total_bs = 0.0;
    std::string venta_tipo;
    double tasa_cambio = 0.0;
};

// From a sale list row read by name (venta_codigo, fecha_completa, usuario_nombre,
// venta_total, total_bs, venta_tipo, tasa_cambio).
SaleRecord sale_record_from_row(const Row& sale);
ReportRow report_row_from_row(const Row& sale);

}  // namespace vendara
