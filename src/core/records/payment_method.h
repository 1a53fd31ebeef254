#pragma once
#include <cstdint>
#include <string>

namespace vendara {

// A payment method as views list it; `estado` is "Activo" or "Inactivo".
struct MetodoPago {
    int64_t metodo_pago_id = 0;
    std::string metodo_pago_nombre;
    int metodo_pago_referencia = 0;
    std::string estado;
    std::string moneda = "USD";  // "USD" (dollars) or "VES" (bolívares)
};

}  // namespace vendara
