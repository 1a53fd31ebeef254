#include "models/product_catalog.h"

#include "database_manager.h"

namespace vendara::ui {

ProductItem product_from_row(const Row& row) {
    ProductItem p;
    p.id = row["producto_id"].as_int();
    p.codigo = row["producto_codigo"].as_text();
    p.nombre = row["producto_nombre"].as_text();
    p.precio = row["producto_precio_venta_1"].as_double();
    p.stock = row["producto_stock_total"].as_double();
    p.unidad = row["producto_tipo_unidad"].as_text();
    if (const Value* c = row.find("categoria_nombre"); c && !c->is_null()) p.categoria = c->as_text();
    return p;
}

std::vector<ProductItem> fetch_sellable_page(DatabaseManager& db, const ProductQuery& query,
                                             const std::optional<ProductItem>& after, int limit) {
    std::optional<std::pair<std::string, int64_t>> behind;
    if (after) behind = std::make_pair(after->nombre, after->id);
    std::vector<ProductItem> out;
    try {
        for (const Row& r : db.get_sellable_page(query.search, query.categoria_id, behind, limit))
            out.push_back(product_from_row(r));
    } catch (const std::exception& e) {
        db.logger.error(std::string("Error al leer el catálogo: ") + e.what());
    }
    return out;
}

std::optional<ProductItem> find_by_exact_code(DatabaseManager& db, const std::string& codigo) {
    if (auto row = db.get_product_by_code(codigo)) return product_from_row(*row);
    return std::nullopt;
}

}  // namespace vendara::ui
