#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vendara {

// One line of an order as callers hand it over: product id, quantity and unit price in dollars.
struct OrdenItem {
    int64_t id = 0;
    double cantidad = 0;
    double precio = 0;
    // The note for the kitchen; none keeps the one the product's line had (the terminal's cart
    // holds no notes), "" clears it.
    std::optional<std::string> nota = std::nullopt;
};

// A new order: ok plus its key, or the engine's text.
struct OrdenResult {
    bool ok = false;
    int64_t orden_id = 0;
    std::string message;
};

// A dining table as the boards, the management list and the terminal read it.
struct Mesa {
    int64_t id = 0;
    std::string numero;
    std::string ubicacion;
    std::string estado;                         // "disponible", "ocupada" or "reservada"
    std::optional<std::string> reserva_nombre;  // none when no guest is named

    bool operator==(const Mesa&) const = default;
};

// A table's order as stored (its active order, for one).
struct Orden {
    int64_t orden_id = 0;
    int64_t mesa_id = 0;
    int64_t usuario_id = 0;
    int64_t cliente_id = 0;
    std::string fecha;   // "YYYY-MM-DD HH:MM:SS"
    std::string estado;  // "abierta", "en_preparacion", "listo", "entregado", "pagada", ...
    double total = 0;    // dollars
};

// One order on a kitchen or deliveries board: the order with its table and waiter.
struct OrdenResumen {
    int64_t orden_id = 0;
    std::string mesa_numero;
    std::string mesa_ubicacion;
    std::string usuario_nombre;
    std::string fecha;
    std::string estado;
    double total = 0;
};

// One line of an order as read back: the product with its name, the quantity, the unit price in
// dollars, the unit type, and the order it belongs to.
struct OrdenLinea {
    int64_t id = 0;  // producto_id
    std::string nombre;
    double cantidad = 0;
    double precio = 0;
    std::string unidad = "Unidad";
    int64_t orden_id = 0;
    std::string nota;     // for the kitchen, "" for none
    double enviada = 0;   // how much of it the kitchen was already sent

    double amount() const { return cantidad * precio; }
    // The line as it is handed back to save_orden_detalle.
    OrdenItem item() const { return OrdenItem{id, cantidad, precio, nota}; }
};

// What a kitchen send took: the lines (or the parts of lines) the kitchen had not been sent yet,
// each with its note; none when everything was already sent.
struct ComandaEnvio {
    bool ok = false;
    std::string message;
    std::vector<OrdenLinea> lineas;
};

}  // namespace vendara
