#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/value.h"
#include "documents/document_data.h"
#include "records/sale.h"
#include "records/tax.h"

namespace vendara {

// A line's total as it is stored: the quantity to 3 decimals times the price to the cent,
// rounded to the cent half away from zero (0.75 kg at 9.18 is 6.89).
double stored_line_total(double cantidad, double precio);
// A sale's total as it is stored: the sum of its lines' stored totals, so a report's total is
// the sum of its rows and every screen shows the same figure.
double stored_sale_total(const std::vector<SaleLine>& items);

// One line of a stored sale.
struct SaleReceiptLine {
    int64_t producto_id = 0;
    std::string descripcion;
    Value cantidad;     // as stored (a REAL: 2.0, 0.75)
    double precio = 0;  // unit price in dollars, to the cent
    double total = 0;   // the line's stored total, to the cent
    // Its IVA as charged: category letter (E, G, R, A; 0 when not stored), rate in percent, and
    // base + tax = total, in dollars to the cent. The fiscal printer is told each line's rate.
    char impuesto = 0;
    std::string unidad = "Unidad";  // the product's unit today ("Kilogramo" for a weighed line)
    double alicuota = 0;
    double base = 0;
    double iva = 0;
};

// A sale as the store holds it: what the checkout prints, what a reprint repeats and what the
// history and the detail show.
struct SaleReceipt {
    int64_t venta_id = 0;
    std::string codigo;
    std::string fecha;  // "YYYY-MM-DD", local
    std::string hora;   // "HH:MM:SS", local
    std::string tipo = "Contado";  // "Contado" or "Crédito"
    std::vector<SaleReceiptLine> lineas;
    std::vector<TicketTender> pagos;  // in the order stored; the change last, negative
    double total = 0;   // dollars, the sum of the lines
    double pagado = 0;  // dollars handed over (tenders' dollar value)
    double cambio = 0;  // dollars given back
    double igtf = 0;    // dollars of IGTF charged
    double tasa = 1.0;  // bolívares per dollar the sale used
    std::optional<int64_t> cliente_id;
    std::string cliente_nombre;      // empty when the client row is gone
    std::string cliente_documento;   // the client's RIF or cédula as stored
    bool cliente_ocasional = false;  // the walk-in client "Publico"
    std::optional<std::string> fecha_vencimiento;  // a credit sale's due date
    int64_t usuario_id = 0;
    std::string usuario_nombre;
    std::optional<int64_t> sesion_id;
    // A voided sale stays on record: why, who and when ("anulada"; "completada" otherwise).
    std::string estado = "completada";
    std::string anulacion_motivo;
    std::string anulacion_usuario_nombre;
    std::string anulacion_fecha;
    // The sale's IVA per category, as stored with it (its void has the same with the opposite sign).
    TaxBreakdown impuestos;

    double total_bs() const { return total * tasa; }
    bool anulada() const { return estado == "anulada"; }
};

// The methods a sale was paid with, joined the way every screen and report shows them:
// "Efectivo Divisa + Pago Móvil"; "Crédito" for a sale on credit; `tipo` for a sale stored
// before tenders were kept. The change given is not a method the customer paid with.
std::string tender_methods_text(const std::string& tipo, const std::vector<std::string>& metodos);
std::string tender_methods_text(const SaleReceipt& sale);

// The ticket of a stored sale: its own time, lines, totals, rate, client and tenders.
TicketData sale_ticket_data(const SaleReceipt& sale, std::optional<BusinessConfig> config);

}  // namespace vendara
