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

// The finished cart the checkout hands to process_sale.
struct SaleData {
    int64_t usuario_id = 0;
    double total = 0;  // sum of quantity x price, unrounded
    std::vector<SaleLine> items;
    std::optional<int64_t> cliente_id;  // none or 0: the walk-in client
    std::string tipo_pago = "Contado";  // "Contado" or "Crédito"
    double tasa = 1.0;                  // bolívares per dollar used at checkout
    std::optional<int64_t> sesion_caja_id;
    std::optional<int64_t> metodo_pago_id;  // accepted, not stored
    std::optional<int64_t> restaurante_orden_id;
    std::optional<std::string> fecha_vencimiento;  // "YYYY-MM-DD", credit sales only
};

}  // namespace vendara
