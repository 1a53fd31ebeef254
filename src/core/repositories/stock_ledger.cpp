/*
 * Appends rows to `inventario_movimiento`, the history of each product's stock, and gives the
 * movement types their display labels. Nothing here changes the stock itself: a caller updates
 * `producto` first and then records the change on the same connection, as `anular_venta` does for
 * each sale line. That order matters because the resulting stock is copied from the product row.
 * Products without any history get a starting row from a separate bulk insert.
 */
#include "repositories/stock_ledger.h"

#include <cmath>

#include "records/stock_movement.h"
#include "util/clock.h"
#include "util/money.h"

namespace vendara {

// An INSERT fed by a SELECT on `producto`: an id with no product row inserts nothing and raises no
// error. The unit cost is `note.costo` if given, else the purchase price, else 0.
void write_stock_movement(UniversalConnection& conn, int64_t producto_id, const char* tipo, double cantidad,
                          const MovementNote& note) {
    // Callers pass the change as stored (3 decimals); only the double's noise is taken off.
    if (seam::stock_ledger_off()) return;
    const double q = round_to(cantidad, 6);
    // Tested after rounding, so a change of 0.0000004 counts as zero and leaves no row. An opening
    // of zero is still written.
    if (q == 0 && std::string(tipo) != movement_type::OPENING) return;
    // Read from the product row this transaction just changed, so the resulting stock is the
    // one the change left, whatever other terminals did before.
    conn.execute(
        "INSERT INTO inventario_movimiento (producto_id, movimiento_fecha, movimiento_tipo, movimiento_cantidad, "
        "movimiento_stock_resultante, movimiento_costo_unitario, movimiento_referencia, usuario_id, movimiento_motivo) "
        "SELECT producto_id, %s, %s, %s, producto_stock_total, COALESCE(%s, producto_precio_compra, 0), %s, %s, %s "
        "FROM producto WHERE producto_id = %s",
        {now_local("%Y-%m-%d %H:%M:%S"), std::string(tipo), q, note.costo ? Value(*note.costo) : Value(),
         note.referencia, note.usuario_id ? Value(*note.usuario_id) : Value(), note.motivo,
         producto_id});
}

// Any earlier movement, whatever its type, excludes a product, so running this again adds nothing
// for those already covered. Quantity and resulting stock are both the current stock: 12 on hand
// gives 12 and 12, a null gives 0 and 0.
void write_missing_opening_movements(UniversalConnection& conn, std::optional<int64_t> usuario_id,
                                     const std::string& motivo) {
    conn.execute(
        "INSERT INTO inventario_movimiento (producto_id, movimiento_fecha, movimiento_tipo, movimiento_cantidad, "
        "movimiento_stock_resultante, movimiento_costo_unitario, movimiento_referencia, usuario_id, movimiento_motivo) "
        "SELECT p.producto_id, %s, %s, COALESCE(p.producto_stock_total, 0), COALESCE(p.producto_stock_total, 0), "
        "COALESCE(p.producto_precio_compra, 0), '', %s, %s FROM producto p WHERE NOT EXISTS "
        "(SELECT 1 FROM inventario_movimiento m WHERE m.producto_id = p.producto_id)",
        {now_local("%Y-%m-%d %H:%M:%S"), std::string(movement_type::OPENING),
         usuario_id ? Value(*usuario_id) : Value(), motivo});
}

std::string movement_type_label(const std::string& tipo) {
    for (const auto& [k, label] : movement_types())
        if (k == tipo) return label;
    // A type missing from the list is shown by its raw code.
    return tipo;
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<std::pair<std::string, std::string>>& movement_types() {
    static const std::vector<std::pair<std::string, std::string>> types = {
        {movement_type::OPENING, "Inventario inicial"},
        {movement_type::SALE, "Venta"},
        {movement_type::SALE_VOID, "Anulación de venta"},
        {movement_type::PURCHASE, "Compra"},
        {movement_type::PURCHASE_VOID, "Anulación de compra"},
        {movement_type::ADJUSTMENT, "Ajuste"},
        {movement_type::COUNT, "Toma de inventario"},
        {movement_type::PRODUCTION, "Producción"},
        {movement_type::INGREDIENT, "Insumo de producción"},
        {movement_type::EDIT, "Edición del producto"},
        {movement_type::IMPORT, "Importación"},
    };
    return types;
}

}  // namespace vendara

namespace vendara::seam {
// Returns a reference, so callers switch `write_stock_movement` off by assigning to it. The flag
// is per thread and stays set until that same thread clears it.
bool& stock_ledger_off() {
    thread_local bool off = false;
    return off;
}
}  // namespace vendara::seam
