#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vendara {

// The kinds of stock change the ledger (inventario_movimiento) records, as stored.
namespace movement_type {
inline constexpr const char* OPENING = "inicial";          // a new or imported product's first stock, or an upgrade's
inline constexpr const char* SALE = "venta";
inline constexpr const char* SALE_VOID = "anulacion_venta";
inline constexpr const char* PURCHASE = "compra";
inline constexpr const char* PURCHASE_VOID = "anulacion_compra";
inline constexpr const char* ADJUSTMENT = "ajuste";
inline constexpr const char* COUNT = "conteo";
inline constexpr const char* PRODUCTION = "produccion";
inline constexpr const char* INGREDIENT = "insumo";        // what a production used up
inline constexpr const char* EDIT = "edicion";             // the stock typed over in the product form
inline constexpr const char* IMPORT = "importacion";       // the stock a catalogue import set
}  // namespace movement_type

// The words a shopkeeper reads for a stored kind ("Venta", "Compra", …); the kind itself when unknown.
std::string movement_type_label(const std::string& tipo);
// Every kind with its words, in the order a filter lists them.
const std::vector<std::pair<std::string, std::string>>& movement_types();

// The reasons an adjustment may give, in the order the window offers them.
inline const std::vector<std::string>& adjustment_reasons() {
    static const std::vector<std::string> reasons = {"Merma", "Vencimiento", "Daño", "Robo", "Consumo interno",
                                                     "Corrección", "Otro"};
    return reasons;
}

// One row of a product's history (its kardex).
struct StockMovement {
    int64_t id = 0;
    int64_t producto_id = 0;
    std::string fecha;  // local "YYYY-MM-DD HH:MM:SS"
    std::string tipo;   // movement_type::…
    double cantidad = 0;          // signed: + in, - out
    double stock_resultante = 0;  // the product's stock right after
    double costo_unitario = 0;    // dollars
    std::string referencia;       // sale code, purchase number, …
    std::optional<int64_t> usuario_id;
    std::string usuario;  // the user's name, empty when none
    std::string motivo;
};

// What a kardex read asks for: one product, optionally a date range (inclusive, "YYYY-MM-DD") and a kind.
struct KardexQuery {
    int64_t producto_id = 0;
    std::optional<std::string> desde;
    std::optional<std::string> hasta;
    std::optional<std::string> tipo;
    int64_t limit = 200000;
};

// A product whose movements do not add up to its stock (a check for maintenance and tests).
struct LedgerMismatch {
    int64_t producto_id = 0;
    double stock = 0;
    double movimientos = 0;
};

// One line of an adjustment or a count.
struct StockAdjustmentLine {
    int64_t producto_id = 0;
    double cantidad = 0;  // an adjustment: signed change; a count: the quantity counted
};

// A count's difference for one product, as the count window shows it before applying it.
struct CountDifference {
    int64_t producto_id = 0;
    std::string codigo;
    std::string nombre;
    double sistema = 0;  // stock the system holds now
    double contado = 0;
    double diferencia = 0;  // contado - sistema
    double costo = 0;       // dollars per unit
    double valor = 0;       // diferencia * costo, rounded to the cent
};

}  // namespace vendara
