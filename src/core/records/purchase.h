#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vendara {

// A supplier the shop buys from.
struct Supplier {
    int64_t id = 0;
    std::string nombre;
    std::string rif;
    std::string telefono;
    std::string contacto;
    std::string notas;
    bool activo = true;
};

// One line of a purchase as typed: the unit cost is in the purchase's currency.
struct PurchaseLine {
    int64_t producto_id = 0;
    std::string nombre;  // for messages; the store reads the product's own
    double cantidad = 0;
    double costo_unitario = 0;
};

// A delivery to record: in dollars ("USD") or bolívares ("VES") at `tasa` bolívares per dollar.
struct PurchaseData {
    std::optional<int64_t> proveedor_id;
    std::string factura;        // the supplier's invoice number
    std::string fecha_factura;  // "YYYY-MM-DD"
    std::string moneda = "USD";
    double tasa = 1.0;
    std::vector<PurchaseLine> lineas;
};

inline constexpr const char* PURCHASE_STATE_RECORDED = "registrada";
inline constexpr const char* PURCHASE_STATE_VOIDED = "anulada";

// A purchase as the list shows it.
struct PurchaseSummary {
    int64_t id = 0;
    std::string fecha;  // when it was recorded, local "YYYY-MM-DD HH:MM:SS"
    std::optional<int64_t> proveedor_id;
    std::string proveedor;
    std::string factura;
    std::string fecha_factura;
    std::string moneda;
    double tasa = 1.0;
    double total = 0;      // in its currency
    double total_usd = 0;  // dollars
    double total_bs = 0;   // bolívares at its rate
    int64_t lineas = 0;
    std::string estado;  // PURCHASE_STATE_…
    std::string anulacion_motivo;
};

// A line as stored.
struct PurchaseDetailLine {
    int64_t producto_id = 0;
    std::string codigo;
    std::string nombre;
    double cantidad = 0;
    double costo_unitario = 0;      // in the purchase's currency
    double costo_unitario_usd = 0;  // dollars
    double total_usd = 0;
};

struct PurchaseDetail {
    PurchaseSummary compra;
    std::vector<PurchaseDetailLine> lineas;
};

}  // namespace vendara
