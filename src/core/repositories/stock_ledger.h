#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "db/connection.h"

namespace vendara {

// Who and why, for a movement of the ledger.
struct MovementNote {
    std::string referencia;
    std::optional<int64_t> usuario_id;
    std::string motivo;
    // The unit cost to record; the product's cost when none.
    std::optional<double> costo = std::nullopt;
};

// Records a change already made to the product's stock in the transaction `conn` is in: the
// signed quantity, the stock the product now holds and its cost. Written by every store that
// moves stock, so a product's movements add up to its stock. A zero quantity writes nothing.
void write_stock_movement(UniversalConnection& conn, int64_t producto_id, const char* tipo, double cantidad,
                          const MovementNote& note = {});

// The opening movement of every product that has none, with its current stock: what an upgrade
// writes for a store kept before the ledger, so every product's history starts from its stock.
void write_missing_opening_movements(UniversalConnection& conn, std::optional<int64_t> usuario_id = std::nullopt,
                                     const std::string& motivo = "Existencia al iniciar el registro de movimientos");

}  // namespace vendara

namespace vendara::seam {
// For the benchmark that measures what the ledger costs a sale: while true on a thread, that
// thread's stock changes write no movement. Nothing else sets it.
bool& stock_ledger_off();
}  // namespace vendara::seam
