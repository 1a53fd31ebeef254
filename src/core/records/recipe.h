#pragma once
#include <cstdint>
#include <optional>
#include <string>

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

// One ingredient line of a recipe: the ingredient's product id, name, quantity per unit of the
// final product, its purchase price when the line was added or loaded, and its unit type. A line
// whose ingredient is no longer in the catalogue has no name, unit or cost; it is `eliminado`.
struct InsumoLinea {
    int64_t id = 0;
    std::string nombre;
    double cantidad = 0;
    double costo_unit = 0;
    std::string unidad;
    bool eliminado = false;
};

// The product a recipe is for, as the recipe screen prices it.
struct RecetaProducto {
    int64_t id = 0;
    std::string nombre;
    double precio_compra = 0;
    double precio_venta = 0;  // producto_precio_venta_1
    std::string unidad;
};

// A saved recipe as the recipe list shows it, ordered by name.
struct RecetaResumen {
    int64_t receta_id = 0;
    int64_t producto_id = 0;
    std::string nombre;
    std::optional<double> precio_venta;  // none once the final product is gone
    int64_t lineas = 0;                  // ingredient lines
    int64_t faltantes = 0;               // lines whose ingredient is gone from the catalogue
};

}  // namespace vendara
