#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vendara {

// One cart line as the terminal hands it over.
struct SaleLine {
    int64_t id = 0;        // product id
    std::string nombre;    // product name at sale time
    double precio = 0;     // unit price in dollars
    double cantidad = 0;   // units, or kilograms / pounds for goods sold by weight
    double max_stock = 0;  // stock when the line was made; kept, never checked
    std::string unidad = "Unidad";
};

// One tender of a sale as the checkout takes it: a method and an amount in that method's
// currency. The store reads the method's name, currency and reference flag from the method
// row when the id names one.
struct SaleTender {
    std::optional<int64_t> metodo_pago_id;
    std::string metodo_nombre;           // as chosen; read from the method row when empty
    std::string moneda = "USD";          // "USD" or "VES"; the method row's wins when the id names one
    double monto = 0;                    // in `moneda`
    std::optional<std::string> referencia;  // the bank reference of a method that asks for one
};

// The days a client's credit runs: its own `cliente_dias_credito`, or 15 when it has none.
inline int credit_days_or_default(int64_t stored) {
    return stored > 0 && stored <= 3650 ? static_cast<int>(stored) : 15;
}

// The finished cart the checkout hands to process_sale.
struct SaleData {
    int64_t usuario_id = 0;
    double total = 0;  // sum of quantity x price, unrounded
    std::vector<SaleLine> items;
    std::optional<int64_t> cliente_id;  // none or 0: the walk-in client
    std::string tipo_pago = "Contado";  // "Contado" or "Crédito"
    double tasa = 1.0;                  // bolívares per dollar used at checkout
    std::optional<int64_t> sesion_caja_id;
    // The method of a cash sale paid with one tender of its whole total (used when `pagos` is
    // empty); none: plain cash ("Efectivo").
    std::optional<int64_t> metodo_pago_id;
    std::optional<std::string> referencia;  // of that one tender
    std::optional<int64_t> restaurante_orden_id;
    std::optional<std::string> fecha_vencimiento;  // "YYYY-MM-DD", credit sales only
    // The tenders of a cash sale; credit sales take none.
    std::vector<SaleTender> pagos;
    // The currency the change is given in ("USD" or "VES"); tenders beyond the total are refused
    // without it.
    std::optional<std::string> moneda_cambio;
    // The handle of this sale: the code an earlier attempt of this same cart was answered with
    // in a failure's `value` (its outcome was not known). Sent again, the store answers with the
    // stored sale instead of storing it twice.
    std::optional<std::string> codigo;
    // With change in bolívares: the part of it handed back in dollars, when neither drawer alone
    // holds the whole change; the rest goes in bolívares.
    std::optional<double> vuelto_usd;
    // A bank reference already used by the same method is refused unless this names an
    // administrator who accepted it on the spot; the terminal never sets it for a seller.
    std::optional<int64_t> referencia_repetida_aprobada_por;
};

// Count and totals of the recorded sales that were not voided, from one aggregate query.
struct SalesSummary {
    int64_t count = 0;
    double total_usd = 0.0;  // sum of venta_total, rounded to cents
    double total_bs = 0.0;   // sum of venta_total × the sale's own rate, rounded to cents
};

}  // namespace vendara
