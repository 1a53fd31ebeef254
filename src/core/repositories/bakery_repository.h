#pragma once
#include <optional>
#include <vector>

#include "records/recipe.h"
#include "repositories/base_repository.h"

namespace vendara {

// Recipes (a final product and its ingredients, all catalogue products) and production runs,
// which take the ingredients out of stock and put the made units in, all or nothing.
class BakeryRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    static constexpr double MAX_CANTIDAD_INSUMO = RECETA_MAX_CANTIDAD_INSUMO;
    static constexpr double MAX_CANTIDAD_PRODUCIR = RECETA_MAX_CANTIDAD_PRODUCIR;

    // Creates the product's recipe or renames it (keeping its id) and replaces its lines. Refuses
    // a final product or an ingredient that is not in the catalogue, the product as its own
    // ingredient, and a quantity that is not a finite number above 0 (up to MAX_CANTIDAD_INSUMO).
    Result save_receta(int64_t producto_id, const std::string& nombre, const std::vector<RecetaLinea>& lineas);
    // The lines whose ingredient still exists, with its name, purchase price and unit type, in
    // storage order. Lets a failure through (DbError).
    std::vector<InsumoLinea> get_receta(int64_t producto_id);
    // The lines of the product's recipe whose ingredient is no longer in the catalogue (id and
    // quantity only, `eliminado`), in storage order: get_receta leaves them out, so a cost computed
    // from it alone would be too low. Lets a failure through (DbError).
    std::vector<InsumoLinea> get_insumos_eliminados(int64_t producto_id);
    // The product a recipe is for; none when it is gone. Lets a failure through.
    std::optional<RecetaProducto> get_producto_final(int64_t producto_id);
    // Every recipe, ordered by name. Empty on any failure.
    std::vector<RecetaResumen> get_all_recetas();
    // Consumes cantidad × each line from its ingredient and adds `cantidad` units to the product.
    // (true, "Producción exitosa de 10.0 unidades") or (false, reason); no stock moves on failure.
    // A recipe with an ingredient that is no longer in the catalogue is refused, never run
    // without it.
    // usuario_id: who produced, for the stock's history.
    Result producir_producto(int64_t producto_id, double cantidad, std::optional<int64_t> usuario_id = std::nullopt);
    // (false, "Receta no encontrada") when there is no such recipe.
    Result delete_receta(int64_t receta_id);
};

}  // namespace vendara
