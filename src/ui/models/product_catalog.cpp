#include "models/product_catalog.h"

#include "database_manager.h"

namespace vendara::ui {

namespace {

const char* const PRODUCT_COLUMNS =
    "SELECT p.producto_id, p.producto_codigo, p.producto_nombre, p.producto_precio_venta_1, "
    "p.producto_stock_total, p.producto_tipo_unidad, c.categoria_nombre "
    "FROM producto p LEFT JOIN categoria c ON p.categoria_id = c.categoria_id";

}  // namespace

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
    std::string sql = PRODUCT_COLUMNS;
    // "+ 0" keeps the engine off the stock index: most products have stock, and walking that
    // index costs a random read per product where one pass over the table is several times faster.
    sql += " WHERE p.producto_stock_total + 0 > 0";
    Params params;
    if (!query.search.empty()) {
        sql += " AND (p.producto_nombre LIKE %s OR p.producto_codigo LIKE %s)";
        std::string pattern = "%" + query.search + "%";
        params.push_back(pattern);
        params.push_back(pattern);
    }
    if (query.categoria_id && *query.categoria_id != 0) {
        sql += " AND p.categoria_id = %s";
        params.push_back(*query.categoria_id);
    }
    if (after) {
        sql += " AND (p.producto_nombre > %s OR (p.producto_nombre = %s AND p.producto_id > %s))";
        params.push_back(after->nombre);
        params.push_back(after->nombre);
        params.push_back(after->id);
    }
    sql += " ORDER BY p.producto_nombre ASC, p.producto_id ASC LIMIT %s";
    params.push_back(static_cast<int64_t>(limit));
    std::vector<ProductItem> out;
    for (const Row& r : db.get_raw_data(sql, params)) out.push_back(product_from_row(r));
    return out;
}

std::optional<ProductItem> find_by_exact_code(DatabaseManager& db, const std::string& codigo) {
    if (auto row = db.get_product_by_code(codigo)) return product_from_row(*row);
    return std::nullopt;
}

}  // namespace vendara::ui
