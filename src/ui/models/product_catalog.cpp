/*
 * Reduces store products to the record the terminal sells, and reads them by page or by exact code
 * through the database facade.
 */
#include "models/product_catalog.h"

#include "database_manager.h"

namespace vendara::ui {

ProductItem product_item(const Product& product) {
    // Filled by position, so the order must follow ProductItem's fields; two strings or two
    // doubles swapped would still compile.
    return {product.id,     product.codigo, product.nombre,   product.precio_venta,
            product.stock,  product.unidad, product.categoria};
}

std::vector<ProductItem> fetch_sellable_page(DatabaseManager& db, const ProductQuery& query,
                                             const std::optional<ProductItem>& after, int limit) {
    std::optional<std::pair<std::string, int64_t>> behind;
    // Name and id travel together because names can repeat: behind ("Arepa", 7) the next row may
    // be ("Arepa", 9).
    if (after) behind = std::make_pair(after->nombre, after->id);
    std::vector<ProductItem> out;
    try {
        for (const Product& p : db.get_sellable_page(query.search, query.categoria_id, behind, limit))
            out.push_back(product_item(p));
    } catch (const std::exception& e) {
        // The error stops here, so a caller sees the same empty page as at the end of the list.
        db.logger.error(std::string("Error al leer el catálogo: ") + e.what());
    }
    return out;
}

std::optional<ProductItem> find_by_exact_code(DatabaseManager& db, const std::string& codigo) {
    if (auto product = db.get_product_by_code(codigo)) return product_item(*product);
    return std::nullopt;
}

}  // namespace vendara::ui
