/*
 * Keeps recipes as a header row in `receta` plus lines in `receta_detalle`, and runs production by
 * moving stock from the ingredients to the final product. Writes go through in_transaction with a
 * lambda that returns nothing, so inside it a refusal is signalled by throwing. Reads take their
 * own connection; lines whose ingredient has left the catalogue are kept apart from the usable
 * ones, and production refuses to run while one exists. Each stock change in a run is paired with
 * a stock movement for the same amount.
 */
#include "repositories/bakery_repository.h"
#include "records/stock_movement.h"
#include "repositories/stock_ledger.h"

#include <cmath>
#include <stdexcept>

#include "repositories/store_writes.h"
#include "util/money.h"
#include "util/pynum.h"

namespace vendara {

using store_writes::in_transaction;

namespace {

// Stock is kept at 3 decimals; a difference below this is the double's noise, not a shortage.
constexpr double STOCK_EPSILON = 1e-9;

// Rounds a stock to 3 decimals without ever storing a negative zero.
double stock_value(double x) {
    // A tiny negative such as -0.0001 rounds to -0.0, which compares equal to 0.0 and is therefore
    // replaced by plain zero.
    double r = round_to(x, 3);
    return r == 0.0 ? 0.0 : r;
}

}  // namespace

Result BakeryRepository::save_receta(int64_t producto_id, const std::string& nombre,
                                     const std::vector<RecetaLinea>& lineas) {
    // Checked before a transaction is opened, since these refusals need no data. The finite test
    // is needed on its own: NaN would pass both comparisons after it.
    for (const auto& l : lineas) {
        if (!std::isfinite(l.cantidad) || l.cantidad <= 0 || l.cantidad > MAX_CANTIDAD_INSUMO)
            return Result::failure("Cantidad inválida");
        if (l.id == producto_id) return Result::failure("Un producto no puede ser insumo de su propia receta.");
    }
    // On MySQL the lock makes a second save of the same existing recipe wait until this one ends,
    // so their deletes and inserts do not mix.
    const std::string lock = engine_ == "mysql" ? " FOR UPDATE" : "";
    return in_transaction(*this, "Receta guardada correctamente", [&](UniversalConnection& conn) {
        // Throwing is how the lambda reports a refusal; returning normally would let the save
        // count as done.
        if (!conn.execute("SELECT producto_id FROM producto WHERE producto_id = %s", {producto_id}).fetchone())
            throw std::runtime_error("El producto final ya no existe en el catálogo.");
        auto cur = conn.cursor();
        // A line whose ingredient is gone would cost nothing and block every production run.
        for (const auto& l : lineas)
            if (!cur.execute("SELECT producto_id FROM producto WHERE producto_id = %s", {l.id}).fetchone())
                throw std::runtime_error("Un insumo de la receta ya no existe en el catálogo (id " +
                                         std::to_string(l.id) + ").");
        // Whether a header row exists decides between rename and insert. Renaming keeps receta_id,
        // so anything that holds the id stays valid.
        auto existing = conn.execute("SELECT receta_id FROM receta WHERE producto_id = %s" + lock, {producto_id}).fetchone();
        int64_t receta_id = 0;
        if (existing) {
            receta_id = (*existing)[0].as_int();
            conn.execute("UPDATE receta SET receta_nombre = %s WHERE receta_id = %s", {nombre, receta_id});
        } else {
            receta_id = conn.execute("INSERT INTO receta (producto_id, receta_nombre) VALUES (%s, %s)",
                                     {producto_id, nombre})
                            .lastrowid();
        }
        // The old lines are dropped and the given list is inserted whole, so an ingredient left
        // out of `lineas` leaves the recipe. For a new recipe the delete matches nothing. An
        // ingredient listed twice gives two lines.
        conn.execute("DELETE FROM receta_detalle WHERE receta_id = %s", {receta_id});
        for (const auto& l : lineas)
            cur.execute("INSERT INTO receta_detalle (receta_id, insumo_id, cantidad) VALUES (%s, %s, %s)",
                        {receta_id, l.id, l.cantidad});
    });
}

// The rows below are read by name here and nowhere else; an empty (null) value reads as 0 or "".
std::vector<InsumoLinea> BakeryRepository::get_receta(int64_t producto_id) {
    auto conn = get_connection();
    // The inner join on producto is what drops lines whose ingredient is gone. The aliases
    // (nombre, costo_unit, unidad) must match the names read in the loop below.
    Rows rows = conn
        .execute("SELECT d.insumo_id, p.producto_nombre AS nombre, d.cantidad, p.producto_precio_compra AS costo_unit, "
                 "p.producto_tipo_unidad AS unidad FROM receta r "
                 "JOIN receta_detalle d ON d.receta_id = r.receta_id "
                 "JOIN producto p ON p.producto_id = d.insumo_id WHERE r.producto_id = %s",
                 {producto_id})
        .fetchall();
    std::vector<InsumoLinea> out;
    out.reserve(rows.size());
    for (const Row& r : rows)
        out.push_back({r["insumo_id"].as_int(), r["nombre"].as_text(), r["cantidad"].as_double(),
                       r["costo_unit"].as_double(), r["unidad"].as_text(), false});
    return out;
}

std::vector<InsumoLinea> BakeryRepository::get_insumos_eliminados(int64_t producto_id) {
    auto conn = get_connection();
    // The counterpart of get_receta: the left join keeps every line, and the null test then leaves
    // just those without a product. Name, cost and unit have no source any more, so they are
    // returned as "" and 0.
    Rows rows = conn
        .execute("SELECT d.insumo_id, d.cantidad FROM receta r JOIN receta_detalle d ON d.receta_id = r.receta_id "
                 "LEFT JOIN producto p ON p.producto_id = d.insumo_id "
                 "WHERE r.producto_id = %s AND p.producto_id IS NULL",
                 {producto_id})
        .fetchall();
    std::vector<InsumoLinea> out;
    out.reserve(rows.size());
    for (const Row& r : rows) out.push_back({r["insumo_id"].as_int(), "", r["cantidad"].as_double(), 0.0, "", true});
    return out;
}

std::optional<RecetaProducto> BakeryRepository::get_producto_final(int64_t producto_id) {
    auto conn = get_connection();
    auto row = conn.execute("SELECT producto_id, producto_nombre, producto_precio_compra, producto_precio_venta_1, "
                            "producto_tipo_unidad FROM producto WHERE producto_id = %s",
                            {producto_id})
                   .fetchone();
    if (!row) return std::nullopt;
    const Row& r = *row;
    return RecetaProducto{r["producto_id"].as_int(), r["producto_nombre"].as_text(),
                          r["producto_precio_compra"].as_double(), r["producto_precio_venta_1"].as_double(),
                          r["producto_tipo_unidad"].as_text()};
}

std::vector<RecetaResumen> BakeryRepository::get_all_recetas() {
    Rows rows;
    // The connection is taken inside the try, so a failure to connect also gives an empty list;
    // callers cannot tell that from having no recipes.
    try {
        auto conn = get_connection();
        // `lineas` counts all lines of a recipe and `faltantes` those whose ingredient is gone: 5
        // lines with one vanished ingredient give 5 and 1. The outer left join keeps a recipe
        // whose final product no longer exists.
        rows = conn
            .execute("SELECT r.receta_id, r.producto_id, r.receta_nombre, p.producto_precio_venta_1, "
                     "(SELECT COUNT(*) FROM receta_detalle d WHERE d.receta_id = r.receta_id) AS lineas, "
                     "(SELECT COUNT(*) FROM receta_detalle d LEFT JOIN producto i ON i.producto_id = d.insumo_id "
                     "WHERE d.receta_id = r.receta_id AND i.producto_id IS NULL) AS faltantes "
                     "FROM receta r LEFT JOIN producto p ON p.producto_id = r.producto_id ORDER BY r.receta_nombre")
            .fetchall();
    } catch (const std::exception&) {
        return {};
    }
    std::vector<RecetaResumen> out;
    out.reserve(rows.size());
    for (const Row& r : rows) {
        RecetaResumen s;
        s.receta_id = r["receta_id"].as_int();
        s.producto_id = r["producto_id"].as_int();
        s.nombre = r["receta_nombre"].as_text();
        // Left unset when the product is gone or has no price, so that "no price" stays distinct
        // from a price of 0.
        if (const Value& p = r["producto_precio_venta_1"]; !p.is_null()) s.precio_venta = p.as_double();
        s.lineas = r["lineas"].as_int();
        s.faltantes = r["faltantes"].as_int();
        out.push_back(std::move(s));
    }
    return out;
}

Result BakeryRepository::producir_producto(int64_t producto_id, double cantidad, std::optional<int64_t> usuario_id) {
    if (!std::isfinite(cantidad) || cantidad <= 0 || cantidad > MAX_CANTIDAD_PRODUCIR)
        return Result::failure("Cantidad a producir inválida");
    // MySQL locks each row it reads for the rest of the transaction; SQLite already holds the
    // write lock since BEGIN IMMEDIATE, so nobody can change a stock between check and write.
    const std::string lock = engine_ == "mysql" ? " FOR UPDATE" : "";
    return in_transaction(
        *this, "Producción exitosa de " + pynum(cantidad) + " unidades", [&](UniversalConnection& conn) {
            // A left join here, unlike get_receta: a line with a vanished ingredient has to show
            // up with a null product id so the check below can refuse the run.
            Rows lineas = conn.execute("SELECT d.insumo_id, p.producto_nombre, d.cantidad, p.producto_id FROM receta r "
                                       "JOIN receta_detalle d ON d.receta_id = r.receta_id "
                                       "LEFT JOIN producto p ON p.producto_id = d.insumo_id WHERE r.producto_id = %s",
                                       {producto_id})
                               .fetchall();
            if (lineas.empty()) throw std::runtime_error("No existe receta para este producto");
            // Running without a vanished ingredient would make the product out of less than it needs.
            for (const auto& l : lineas)
                if (l[3].is_null())
                    throw std::runtime_error("La receta usa un insumo que ya no existe en el catálogo. "
                                             "Corrija la receta antes de producir.");

            auto cur = conn.cursor();
            // Stock is read afresh for each line, after the updates of earlier lines. An
            // ingredient on two lines is therefore checked the second time against what the first
            // one left.
            for (const auto& l : lineas) {
                int64_t insumo = l[0].as_int();
                // Rounded to the 3 decimals stock is kept at: 0.125 per unit × 3 units requires
                // 0.375.
                double requerido = round_to(l[2].as_double() * cantidad, 3);
                auto stock = cur.execute("SELECT producto_stock_total FROM producto WHERE producto_id = %s" + lock,
                                         {insumo})
                                 .fetchone();
                double actual = stock ? (*stock)[0].as_double() : 0.0;
                // With 2.4999999999 in stock and 2.5 required, the tolerance lifts the left side
                // just above 2.5 and the run goes on; the remainder then rounds to 0. Earlier
                // lines may already be deducted when this throws, so the loop depends on running
                // inside one transaction.
                if (!stock || actual + STOCK_EPSILON < requerido)
                    throw std::runtime_error("Stock insuficiente de: " + l[1].as_text());
                cur.execute("UPDATE producto SET producto_stock_total = %s WHERE producto_id = %s",
                            {stock_value(actual - requerido), insumo});
                // The movement is the stored stock minus the old one, not simply -requerido, so
                // the history adds up to the stock even when rounding shifts the result. From 5
                // with 2.5 required it records -2.5.
                write_stock_movement(conn, insumo, movement_type::INGREDIENT, stock_value(actual - requerido) - actual,
                                     {"Producción", usuario_id, ""});
            }

            auto final_stock =
                cur.execute("SELECT producto_stock_total FROM producto WHERE producto_id = %s" + lock, {producto_id})
                    .fetchone();
            // Consuming ingredients for a product that no longer exists would only lose them.
            if (!final_stock) throw std::runtime_error("Producto no encontrado");
            // The made units are added to the stock read just above: 4 in stock and 10 made are
            // stored as 14, and the movement below records 14 - 4 = 10.
            cur.execute("UPDATE producto SET producto_stock_total = %s WHERE producto_id = %s",
                        {stock_value((*final_stock)[0].as_double() + cantidad), producto_id});
            const double before = (*final_stock)[0].as_double();
            write_stock_movement(conn, producto_id, movement_type::PRODUCTION, stock_value(before + cantidad) - before,
                                 {"Producción", usuario_id, ""});
        });
}

Result BakeryRepository::delete_receta(int64_t receta_id) {
    return in_transaction(*this, "Receta eliminada correctamente", [&](UniversalConnection& conn) {
        // The lines go without a check, since a recipe may have none; it is the header's row count
        // that tells whether the recipe existed.
        conn.execute("DELETE FROM receta_detalle WHERE receta_id = %s", {receta_id});
        if (conn.execute("DELETE FROM receta WHERE receta_id = %s", {receta_id}).rowcount() <= 0)
            throw std::runtime_error("Receta no encontrada");
    });
}

}  // namespace vendara
