#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "records/recipe.h"

namespace vendara {


// The line's subtotal in dollars as shown: cantidad × costo_unit to 2 decimals.
double line_subtotal(const InsumoLinea& line);
// The cost of one unit of the final product: the unrounded sum of cantidad × costo_unit, so a
// pinch of salt that rounds to $ 0.00 on its own line still counts. Lines without an ingredient
// add nothing; the caller tells the operator that the cost is incomplete.
double production_cost(const std::vector<InsumoLinea>& lines);
// The sale price for a margin in percent, to 2 decimals: cost × (1 + margin / 100).
double price_from_margin(double cost, double margin);
// The cost of a batch of `units`, to 2 decimals.
double batch_cost(double unit_cost, double units);
bool has_missing_ingredient(const std::vector<InsumoLinea>& lines);

}  // namespace vendara
