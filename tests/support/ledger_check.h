#pragma once
#include <cmath>
#include <string>

#include "database_manager.h"

namespace vendara::test {

// Every product's stock against its movements, read with plain SQL: the movements must add up
// to the stock and the newest one must have left the stock the product holds. Empty when all
// agree; otherwise one line per product that does not.
inline std::string ledger_problems(DatabaseManager& db) {
    Rows rows = db.get_raw_data(
        "SELECT p.producto_id, p.producto_nombre, COALESCE(p.producto_stock_total, 0) AS stock, "
        "(SELECT COALESCE(SUM(m.movimiento_cantidad), 0) FROM inventario_movimiento m WHERE m.producto_id = "
        "p.producto_id) AS suma, (SELECT COUNT(*) FROM inventario_movimiento m WHERE m.producto_id = p.producto_id) "
        "AS n, (SELECT m.movimiento_stock_resultante FROM inventario_movimiento m WHERE m.producto_id = "
        "p.producto_id ORDER BY m.movimiento_id DESC LIMIT 1) AS ultimo FROM producto p ORDER BY p.producto_id");
    std::string out;
    for (const Row& r : rows) {
        const double stock = r["stock"].as_double();
        const double sum = r["suma"].as_double();
        const std::string who = "producto " + std::to_string(r["producto_id"].as_int()) + " (" +
                                r["producto_nombre"].as_text() + ")";
        if (r["n"].as_int() == 0) {
            out += who + ": sin movimientos\n";
            continue;
        }
        if (std::fabs(stock - sum) > 0.001 + 1e-9)
            out += who + ": stock " + std::to_string(stock) + ", movimientos " + std::to_string(sum) + "\n";
        if (r["ultimo"].is_null() || std::fabs(r["ultimo"].as_double() - stock) > 1e-9)
            out += who + ": el último movimiento dejó " +
                   (r["ultimo"].is_null() ? std::string("nada") : std::to_string(r["ultimo"].as_double())) +
                   " y el stock es " + std::to_string(stock) + "\n";
    }
    return out;
}

}  // namespace vendara::test
