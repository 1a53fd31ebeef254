#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vendara {

// Goods a client paid for and collects over time, as the deposits list shows them. Quantities
// are as stored.
struct LiquorDeposit {
    int64_t id = 0;  // deposito_id
    std::string cliente;
    std::string producto;
    double comprado = 0;    // the quantity put on deposit
    double entregado = 0;   // handed over so far
    double disponible = 0;  // still held for the client
    std::string fecha;      // "YYYY-MM-DD HH:MM:SS", local time
    std::optional<std::string> ticket;  // the sale's code; none for a deposit without one
};

// A liquor or service line of a client's sale that is not on deposit yet.
struct LiquorPendingItem {
    std::string factura;  // the sale's code
    int64_t id = 0;       // producto_id
    std::string nombre;
    double cantidad = 0;  // sold on that sale
    std::string fecha;    // the sale's date
};

// One hand-over of a deposit.
struct LiquorDispatch {
    int64_t id = 0;  // despacho_id
    int64_t deposito_id = 0;
    std::string cliente;   // empty once the client is gone
    std::string producto;  // empty once the product is gone
    double cantidad = 0;
    std::string fecha;
    std::optional<std::string> ticket;
};

}  // namespace vendara
