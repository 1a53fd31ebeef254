/*
 * Costs a recipe from its lines, skipping those flagged eliminado, and rounds only the amounts it
 * shows or charges, leaving the unit cost unrounded.
 */
#include "services/recipe_costing.h"

#include "util/money.h"

namespace vendara {

double line_subtotal(const InsumoLinea& line) {
    if (line.eliminado) return 0.0;
    return round_to(line.cantidad * line.costo_unit, 2);
}

double production_cost(const std::vector<InsumoLinea>& lines) {
    double cost = 0.0;
    for (const auto& l : lines)
        if (!l.eliminado) cost += l.cantidad * l.costo_unit;
    return cost;
}

double price_from_margin(double cost, double margin) { return round_to(cost * (1 + margin / 100), 2); }

// Expects the unrounded unit cost: 0.004 for 1000 units gives 4.00, while 0.004 rounded first
// would give 0.00.
double batch_cost(double unit_cost, double units) { return round_to(unit_cost * units, 2); }

bool has_missing_ingredient(const std::vector<InsumoLinea>& lines) {
    for (const auto& l : lines)
        if (l.eliminado) return true;
    return false;
}

}  // namespace vendara
