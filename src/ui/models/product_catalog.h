#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/product.h"

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// A product as the terminal sells it.
struct ProductItem {
    int64_t id = 0;
    std::string codigo;
    std::string nombre;
    double precio = 0.0;  // producto_precio_venta_1
    double stock = 0.0;   // producto_stock_total, as stored
    std::string unidad;   // producto_tipo_unidad
    std::optional<std::string> categoria;  // none when the product has no existing category
};

// A catalogue product as the terminal sells it.
ProductItem product_item(const Product& product);

// What the grid shows: products with stock above 0 whose name or code contains `search`, of one
// category or of all.
struct ProductQuery {
    std::string search;
    std::optional<int64_t> categoria_id;
};

// Pages of the catalogue in name order (id breaks ties), read with a bounded query so that a
// catalogue of any size costs one page per key or per scroll. `after` continues behind the last
// product of the previous page. A failed read gives no rows (the facade logs it).
std::vector<ProductItem> fetch_sellable_page(DatabaseManager& db, const ProductQuery& query,
                                             const std::optional<ProductItem>& after, int limit);

// The product whose code is exactly `codigo` (letter case included), whatever its stock, found
// through the code's unique index. A failed read is raised (DbError).
std::optional<ProductItem> find_by_exact_code(DatabaseManager& db, const std::string& codigo);

}  // namespace vendara::ui
