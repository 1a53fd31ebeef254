#include "repositories/product_repository.h"

#include <cmath>

#include "util/money.h"
#include "util/search_text.h"
#include "util/strings.h"

namespace vendara {

namespace {

const char* const NOT_A_NUMBER = "Valor numérico no válido";

bool all_finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

namespace {
#define VENDARA_PRODUCT_SELECT                                                                   \
    "SELECT p.producto_id, p.producto_codigo, p.producto_nombre, p.producto_precio_compra, "     \
    "p.producto_precio_venta_1, p.producto_margen_utilidad, p.producto_stock_total, "            \
    "p.producto_tipo_unidad, c.categoria_nombre"
const char* const kProductSelect = VENDARA_PRODUCT_SELECT;
const char* const kProductColumns =
    VENDARA_PRODUCT_SELECT " FROM producto p LEFT JOIN categoria c ON p.categoria_id = c.categoria_id";
#undef VENDARA_PRODUCT_SELECT
}  // namespace

std::optional<Row> ProductRepository::get_product_by_code(const std::string& code) {
    auto conn = get_connection();
    // A case-insensitive collation (MySQL) may match "abc" for "ABC": only the exact code counts.
    for (auto& r : conn.execute(std::string(kProductColumns) + " WHERE p.producto_codigo = %s", {code}).fetchall())
        if (r["producto_codigo"].as_text() == code) return r;
    return std::nullopt;
}

std::string ProductRepository::products_query(const ProductSelection& sel, Params& params) const {
    std::vector<std::string> where;
    // The column the rows are ordered (and paged) by: the product's name.
    std::string name_col = "p.producto_nombre";
    std::string sql = kProductColumns;
    if (!sel.search.empty()) {
        if (engine_ == "sqlite") {
            std::string folded = fold_search_text(sel.search);
            if (utf8_length(folded) >= 3) {
                // Three characters make a trigram: the index answers.
                where.push_back("p.producto_id IN (SELECT rowid FROM producto_fts WHERE producto_fts MATCH %s)");
                params.push_back("\"" + replace_all(folded, "\"", "\"\"") + "\"");
            } else {
                // Fewer: a walk of the folded copy in name order, which stops once a page is full.
                // The conditions on `p` are written so that the engine keeps the outer join: as an
                // inner join it would first read every product into a filter, costing more than
                // the walk itself.
                sql = std::string(kProductSelect) +
                      " FROM producto_busqueda b LEFT JOIN producto p ON p.producto_id = b.producto_id "
                      "LEFT JOIN categoria c ON p.categoria_id = c.categoria_id";
                name_col = "b.nombre";
                where.push_back("instr(b.texto, %s) > 0");
                where.push_back("coalesce(p.producto_id, 0) > 0");
                params.push_back(folded);
            }
        } else {
            // The columns' utf8mb4_unicode_ci collation ignores case and accents already.
            std::string pattern = "%" + like_escape(sel.search) + "%";
            where.push_back("(p.producto_nombre LIKE %s ESCAPE '!' OR p.producto_codigo LIKE %s ESCAPE '!')");
            params.push_back(pattern);
            params.push_back(pattern);
        }
    }
    // "+ 0" keeps the engine off the stock index: most products have stock, and walking that
    // index costs a random read per product where one pass over the table is several times faster.
    const bool walk = name_col == "b.nombre";
    if (sel.sellable_only)
        where.push_back(walk ? "coalesce(p.producto_stock_total, 0) + 0 > 0" : "p.producto_stock_total + 0 > 0");
    if (sel.category_id && *sel.category_id != 0) {
        where.push_back(walk ? "coalesce(p.categoria_id, 0) = %s" : "p.categoria_id = %s");
        params.push_back(*sel.category_id);
    }
    const std::string id_col = walk ? "b.producto_id" : "p.producto_id";
    if (sel.after) {
        where.push_back("(" + name_col + " > %s OR (" + name_col + " = %s AND " + id_col + " > %s))");
        params.push_back(sel.after->first);
        params.push_back(sel.after->first);
        params.push_back(sel.after->second);
    }
    std::string order = " ORDER BY " + name_col + " ASC";
    if (sel.tie_by_id) order += ", " + id_col + " ASC";
    std::string conditions;
    for (size_t i = 0; i < where.size(); ++i) conditions += (i ? " AND " : " WHERE ") + where[i];
    const bool bounded = sel.limit && *sel.limit >= 0;
    if (bounded) params.push_back(*sel.limit);
    if (engine_ != "sqlite" && bounded) {
        // MySQL: the page's keys first, from the name index alone (it holds every column the
        // conditions read), then the page's rows.
        return std::string(kProductSelect) + " FROM (SELECT p.producto_id FROM producto p" + conditions +
               " ORDER BY p.producto_nombre ASC, p.producto_id ASC LIMIT %s) AS f "
               "JOIN producto p ON p.producto_id = f.producto_id "
               "LEFT JOIN categoria c ON p.categoria_id = c.categoria_id" +
               order;
    }
    return sql + conditions + order + (bounded ? " LIMIT %s" : "");
}

Rows ProductRepository::select(const ProductSelection& sel) {
    Params params;
    std::string sql = products_query(sel, params);
    auto conn = get_connection();
    return conn.execute(sql, params).fetchall();
}

Rows ProductRepository::get_products(const std::string& search, std::optional<int64_t> category_id,
                                     std::optional<int64_t> limit) {
    return select({search, category_id, std::nullopt, limit, false, false});
}

Rows ProductRepository::get_sellable_page(const std::string& search, std::optional<int64_t> category_id,
                                          const std::optional<std::pair<std::string, int64_t>>& after,
                                          int64_t limit) {
    return select({search, category_id, after, limit, true, true});
}

Result ProductRepository::add_product(const std::string& code, const std::string& name, double pi, double po,
                                      double s, const std::string& u, std::optional<int64_t> cid, double margin) {
    if (!all_finite({pi, po, s, margin})) return Result::failure(NOT_A_NUMBER);
    try {
        auto conn = get_connection();
        conn.execute(
            "INSERT INTO producto (producto_codigo, producto_nombre, producto_precio_compra, "
            "producto_precio_venta_1, producto_stock_total, producto_tipo_unidad, categoria_id, "
            "producto_margen_utilidad) VALUES (%s, %s, %s, %s, %s, %s, %s, %s)",
            {code, name, round_to(pi, 2), round_to(po, 2), round_to(s, 3), u, Value(cid), round_to(margin, 2)});
        conn.commit();
        return Result::success("Ok");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al crear producto: ") + e.what());
        return Result::failure(e.what());
    }
}

Result ProductRepository::update_product(int64_t id, const std::string& code, const std::string& name, double pi,
                                         double po, double s, const std::string& u, std::optional<int64_t> cid,
                                         double margin) {
    if (!all_finite({pi, po, s, margin})) return Result::failure(NOT_A_NUMBER);
    try {
        auto conn = get_connection();
        conn.execute(
            "UPDATE producto SET producto_codigo = %s, producto_nombre = %s, producto_precio_compra = %s, "
            "producto_precio_venta_1 = %s, producto_stock_total = %s, producto_tipo_unidad = %s, "
            "categoria_id = %s, producto_margen_utilidad = %s WHERE producto_id = %s",
            {code, name, round_to(pi, 2), round_to(po, 2), round_to(s, 3), u, Value(cid), round_to(margin, 2), id});
        conn.commit();
        return Result::success("Ok");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al actualizar producto: ") + e.what());
        return Result::failure(e.what());
    }
}

Result ProductRepository::delete_product(int64_t id) {
    try {
        auto conn = get_connection();
        conn.execute("DELETE FROM producto WHERE producto_id = %s", {id});
        conn.commit();
        return Result::success("Ok");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al eliminar producto: ") + e.what());
        return Result::failure(e.what());
    }
}

double ProductRepository::get_stock(int64_t product_id) {
    auto conn = get_connection();
    auto row = conn.execute("SELECT producto_stock_total FROM producto WHERE producto_id = %s", {product_id})
                   .fetchone();
    return row ? (*row)[0].as_double() : 0.0;
}

Result ProductRepository::update_stock(int64_t product_id, double new_stock) {
    if (!std::isfinite(new_stock)) return Result::failure(NOT_A_NUMBER);
    try {
        auto conn = get_connection();
        conn.execute("UPDATE producto SET producto_stock_total = %s WHERE producto_id = %s", {new_stock, product_id});
        conn.commit();
        return Result::success("Ok");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al actualizar stock: ") + e.what());
        return Result::failure(e.what());
    }
}

ProductRepository::AdjustOutcome ProductRepository::add_to_stock(int64_t product_id, double delta) {
    if (!std::isfinite(delta)) throw DbError(NOT_A_NUMBER);
    double q = round_to(delta, 3);
    auto conn = get_connection();
    auto cur = conn.execute(
        "UPDATE producto SET producto_stock_total = ROUND(producto_stock_total + %s, 3) "
        "WHERE producto_id = %s AND ROUND(producto_stock_total + %s, 3) >= 0",
        {q, product_id, q});
    AdjustOutcome outcome = AdjustOutcome::Applied;
    if (cur.rowcount() <= 0) {
        // MySQL counts a row whose value did not change as untouched, so look again.
        auto row = conn.execute("SELECT ROUND(producto_stock_total + %s, 3) FROM producto WHERE producto_id = %s",
                                {q, product_id})
                       .fetchone();
        if (!row) outcome = AdjustOutcome::NoSuchProduct;
        else if ((*row)[0].as_double() < 0) outcome = AdjustOutcome::WouldGoNegative;
    }
    conn.commit();
    return outcome;
}

Result ProductRepository::update_selling_price(int64_t product_id, double new_price) {
    if (!std::isfinite(new_price)) return Result::failure(NOT_A_NUMBER);
    try {
        auto conn = get_connection();
        conn.execute("UPDATE producto SET producto_precio_venta_1 = %s WHERE producto_id = %s",
                     {new_price, product_id});
        conn.commit();
        return Result::success("Precio actualizado correctamente");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al actualizar precio: ") + e.what());
        return Result::failure(e.what());
    }
}

Rows ProductRepository::get_categories(const std::string& search) {
    auto conn = get_connection();
    if (search.empty())
        return conn.execute("SELECT categoria_id, categoria_nombre, categoria_ubicacion FROM categoria").fetchall();
    std::string pattern = "%" + search + "%";
    return conn
        .execute(
            "SELECT categoria_id, categoria_nombre, categoria_ubicacion FROM categoria "
            "WHERE categoria_nombre LIKE %s OR categoria_ubicacion LIKE %s",
            {pattern, pattern})
        .fetchall();
}

Result ProductRepository::add_category(const std::string& nombre, const std::string& ubicacion) {
    try {
        auto conn = get_connection();
        conn.execute("INSERT INTO categoria (categoria_nombre, categoria_ubicacion) VALUES (%s, %s)",
                     {nombre, ubicacion});
        conn.commit();
        return Result::success("Categoría creada con éxito");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al crear categoría: ") + e.what());
        return Result::failure(e.what());
    }
}

Result ProductRepository::update_category(int64_t cid, const std::string& nombre, const std::string& ubicacion) {
    try {
        auto conn = get_connection();
        conn.execute("UPDATE categoria SET categoria_nombre = %s, categoria_ubicacion = %s WHERE categoria_id = %s",
                     {nombre, ubicacion, cid});
        conn.commit();
        return Result::success("Categoría actualizada con éxito");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al actualizar categoría: ") + e.what());
        return Result::failure(e.what());
    }
}

Result ProductRepository::delete_category(int64_t cid) {
    try {
        auto conn = get_connection();
        conn.execute("DELETE FROM categoria WHERE categoria_id = %s", {cid});
        conn.commit();
        return Result::success("Categoría eliminada");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al eliminar categoría: ") + e.what());
        return Result::failure(e.what());
    }
}

}  // namespace vendara
