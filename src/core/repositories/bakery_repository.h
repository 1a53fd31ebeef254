#pragma once
#include <vector>

#include "repositories/base_repository.h"

namespace vendara {

// One ingredient of a recipe as callers hand it over: the ingredient's product id and the
// quantity needed for one unit of the final product.
struct RecetaLinea {
    int64_t id = 0;
    double cantidad = 0;
};

// Recipes (a final product and its ingredients, all catalogue products) and production runs,
// which take the ingredients out of stock and put the made units in, all or nothing.
class BakeryRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // Creates the product's recipe or renames it (keeping its id) and replaces its lines.
    Result save_receta(int64_t producto_id, const std::string& nombre, const std::vector<RecetaLinea>& lineas);
    // `insumo_id`, `nombre`, `cantidad`, `costo_unit`, `unidad` per line whose ingredient still
    // exists, in storage order. Lets a failure through (DbError).
    Rows get_receta(int64_t producto_id);
    // Positional summaries ordered by name: receta_id, producto_id, receta_nombre,
    // producto_precio_venta_1 (null once the product is gone), lineas. Empty on any failure.
    Rows get_all_recetas();
    // Consumes cantidad × each line from its ingredient and adds `cantidad` units to the product.
    // (true, "Producción exitosa de 10.0 unidades") or (false, reason); no stock moves on failure.
    Result producir_producto(int64_t producto_id, double cantidad);
    // (false, "Receta no encontrada") when there is no such recipe.
    Result delete_receta(int64_t receta_id);
};

}  // namespace vendara
