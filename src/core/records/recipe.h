#pragma once
#include <cstdint>

namespace vendara {

// The most of one ingredient per unit, and the most units of one run: anything larger is a
// typing slip, not a recipe.
inline constexpr double RECETA_MAX_CANTIDAD_INSUMO = 100000.0;
inline constexpr double RECETA_MAX_CANTIDAD_PRODUCIR = 1000000.0;

// One ingredient of a recipe as callers hand it over: the ingredient's product id and the
// quantity needed for one unit of the final product.
struct RecetaLinea {
    int64_t id = 0;
    double cantidad = 0;
};

}  // namespace vendara
