/*
 * Works out the totals of a cart from its rounded lines, and turns a sale already stored into its
 * payment text and its ticket. The ticket side copies the receipt's figures without recalculating
 * them, so a later price change cannot alter a reprint. The functions share no state.
 */
#include "records/sale_receipt.h"

#include <cmath>

#include "util/money.h"

namespace vendara {

double stored_line_total(double cantidad, double precio) {
    return round_to(round_to(cantidad, 3) * round_to(precio, 2), 2);
}

double stored_sale_total(const std::vector<SaleLine>& items) {
    // Summed in cents, so the order of the lines cannot move the last digit.
    long long cents = 0;
    // Rounds instead of truncating because a product of doubles can fall just short: 0.29 * 100 is
    // 28.999999999999996, which a plain cast would make 28 cents.
    for (const SaleLine& line : items) cents += std::llround(stored_line_total(line.cantidad, line.precio) * 100);
    return static_cast<double>(cents) / 100;
}

std::string tender_methods_text(const std::string& tipo, const std::vector<std::string>& metodos) {
    // Credit wins even when methods are passed in.
    if (tipo == "Crédito" || metodos.empty()) return tipo;
    std::string out;
    std::vector<std::string> seen;
    for (const std::string& m : metodos) {
        // A repeated method is named once, at its first place: Efectivo, Pago Móvil, Efectivo
        // gives "Efectivo + Pago Móvil".
        bool again = false;
        for (const std::string& s : seen) again = again || s == m;
        if (again) continue;
        seen.push_back(m);
        out += (out.empty() ? "" : " + ") + m;
    }
    return out;
}

std::string tender_methods_text(const SaleReceipt& sale) {
    std::vector<std::string> metodos;
    for (const TicketTender& t : sale.pagos)
        if (!t.cambio) metodos.push_back(t.metodo);
    return tender_methods_text(sale.tipo, metodos);
}

TicketData sale_ticket_data(const SaleReceipt& sale, std::optional<BusinessConfig> config) {
    TicketData t;
    t.venta_codigo = sale.codigo;
    for (const SaleReceiptLine& l : sale.lineas) {
        t.items.push_back(DocumentLine{l.cantidad, l.descripcion, l.precio, l.total});
        t.items.back().impuesto = l.impuesto;
        t.items.back().unidad = l.unidad;
    }
    t.impuestos = sale.impuestos;
    t.igtf = sale.igtf;
    t.total = sale.total;
    t.usuario_nombre = sale.usuario_nombre;
    t.tasa = sale.tasa;
    t.config = std::move(config);
    t.credito = sale.tipo == "Crédito";
    if (t.credito) t.fecha_vencimiento = sale.fecha_vencimiento;
    // The document is set only along with a name, so a walk-in sale prints neither.
    if (!sale.cliente_ocasional && !sale.cliente_nombre.empty()) {
        t.cliente_nombre = sale.cliente_nombre;
        if (!sale.cliente_documento.empty()) t.cliente_rif = sale.cliente_documento;
    }
    t.pagos = sale.pagos;
    if (!t.credito) t.recibido = sale.pagado;
    // "YYYY-MM-DD" and "HH:MM:SS" as stored, printed "dd/mm/yyyy hh:mm".
    if (sale.fecha.size() == 10 && sale.hora.size() >= 5)
        t.fecha = sale.fecha.substr(8, 2) + "/" + sale.fecha.substr(5, 2) + "/" + sale.fecha.substr(0, 4) + " " +
                  sale.hora.substr(0, 5);
    return t;
}

}  // namespace vendara
