#include "fiscal/sale_to_fiscal.h"

#include <algorithm>
#include <cmath>

#include "util/money.h"

namespace vendara::fiscal {

TaxCategory fiscal_category_of(const FiscalLineSource& src) {
    switch (src.line.impuesto) {
        case 'E':
        case 'G':
        case 'R':
        case 'A': return src.line.impuesto;
        default: return src.producto_exento ? 'E' : 'G';  // a line stored before lines kept their category
    }
}

int64_t bs_cents(double dollars, double tasa) { return std::llround(round_to(dollars * tasa, 2) * 100); }

namespace {

FiscalDocument lines_of(const SaleFiscalInput& in) {
    FiscalDocument d;
    const SaleReceipt& s = in.sale;
    if (!s.cliente_ocasional) {
        d.customer_name = s.cliente_nombre;
        d.customer_rif = in.customer_rif;
    }
    for (const auto& l : s.lineas) {
        auto ex = in.exento_by_product.find(l.producto_id);
        FiscalLine fl;
        fl.description = l.descripcion;
        const double qty = l.cantidad.is_null() ? 0.0 : l.cantidad.as_double();
        fl.quantity_milli = std::llround(qty * 1000);
        // The machine adds each rate's tax on top of the price it is told: it gets the line's
        // base per unit (the shelf price less its IVA when prices include it).
        fl.unit_price_cents = bs_cents(l.base > 0 && qty > 0 ? l.base / qty : l.precio, s.tasa);
        fl.category = fiscal_category_of({l, ex != in.exento_by_product.end() && ex->second});
        d.lines.push_back(fl);
    }
    return d;
}

}  // namespace

FiscalDocument invoice_of_sale(const SaleFiscalInput& in, const FiscalSettings& settings) {
    FiscalDocument d = lines_of(in);
    d.kind = DocumentKind::Invoice;
    const SaleReceipt& s = in.sale;
    for (const auto& t : s.pagos) {
        if (t.cambio || t.monto <= 0) continue;
        bool dollars = t.moneda == "USD";
        FiscalPayment p;
        p.slot = settings.slot_for(t.metodo, dollars);
        p.foreign = is_foreign_slot(settings.caps(), p.slot);
        p.amount_cents = dollars ? bs_cents(t.monto - t.igtf, s.tasa) : std::llround(round_to(t.monto, 2) * 100);
        d.payments.push_back(p);
    }
    // A credit sale or one stored before tenders were kept: its whole total on the first slot.
    if (d.payments.empty()) d.payments.push_back({1, bs_cents(s.total, s.tasa), false});
    // The foreign tenders go last, so the one that pays "the rest" is the one IGTF falls on.
    std::stable_partition(d.payments.begin(), d.payments.end(), [](const FiscalPayment& p) { return !p.foreign; });
    return d;
}

FiscalDocument credit_note_of_sale(const SaleFiscalInput& in, const FiscalSettings&, const FiscalDocumentRecord& invoice,
                                   const std::string& invoice_date) {
    FiscalDocument d = lines_of(in);
    d.kind = DocumentKind::CreditNote;
    d.ref_invoice_number = invoice.numero;
    d.ref_machine_serial = invoice.serial;
    d.ref_invoice_date = invoice_date;
    if (d.customer_name.empty()) d.customer_name = "Consumidor final";
    if (d.customer_rif.empty()) d.customer_rif = "V-00000000";
    return d;
}

}  // namespace vendara::fiscal
