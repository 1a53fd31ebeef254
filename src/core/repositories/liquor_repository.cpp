/*
 * Tracks goods a client has paid for and collects later: it finds sold lines that could go on
 * deposit, records deposits, hands goods out and lists both. What is left is not stored: it is
 * cantidad_total minus cantidad_despachada, and a dispatch raises the second while adding a
 * history row. The two writers check the quantity first, then work inside
 * store_writes::in_transaction, where a broken rule is raised as an exception. The readers open a
 * connection of their own. Product stock is not changed here.
 */
#include "repositories/liquor_repository.h"

#include <cmath>
#include <iostream>
#include <stdexcept>

#include "repositories/sale_state.h"
#include "repositories/store_writes.h"
#include "util/clock.h"
#include "util/pynum.h"

namespace vendara {

namespace {

// Quantities are reals; a difference below this is the double's noise, not an excess.
constexpr double QUANTITY_EPSILON = 1e-9;

// The deposits' rows are read by name here and nowhere else; an empty (null) value reads as 0 or
// "", an empty sale code as none.
std::optional<std::string> optional_text(const Value& v) {
    // Null is kept apart from text, so a deposit made without a sale gives no code instead of a
    // blank one.
    if (v.is_null()) return std::nullopt;
    return v.as_text();
}

}  // namespace

// Builds the query in steps: the fixed text ends in "WHERE 1 = 1", so each optional filter can be
// added with AND whether or not the other is there. The inner joins leave out a deposit whose
// client or product row does not exist, while get_liquor_dispatches uses left joins and keeps its
// history rows in that case.
std::vector<LiquorDeposit> LiquorRepository::get_liquor_deposits(const std::string& search, bool show_completed) {
    std::string sql =
        "SELECT ld.deposito_id AS id, c.cliente_nombre AS cliente, p.producto_nombre AS producto, "
        "ld.cantidad_total AS comprado, COALESCE(ld.cantidad_despachada, 0) AS entregado, "
        "ld.cantidad_total - COALESCE(ld.cantidad_despachada, 0) AS disponible, ld.fecha_registro AS fecha, "
        "ld.venta_codigo AS ticket FROM licoreria_deposito ld "
        "JOIN cliente c ON c.cliente_id = ld.cliente_id JOIN producto p ON p.producto_id = ld.producto_id WHERE 1 = 1";
    // Filled only by the search: the filter on what is left has no placeholder of its own.
    Params params;
    // A deposit of a voided sale is closed: listed with the finished ones only.
    if (!show_completed)
        sql += " AND ld.cantidad_total - COALESCE(ld.cantidad_despachada, 0) > 0 AND "
               "COALESCE(ld.deposito_estado, 'activo') <> 'anulado'";
    if (!search.empty()) {
        // A deposit without a sale code has NULL in the last column; that LIKE is then NULL, and
        // the OR still lets the client or the product name match.
        sql += " AND (c.cliente_nombre LIKE %s OR p.producto_nombre LIKE %s OR ld.venta_codigo LIKE %s)";
        std::string like = "%" + search + "%";
        params = {like, like, like};
    }
    sql += " ORDER BY ld.deposito_id DESC";
    auto conn = get_connection();
    Rows rows = conn.execute(sql, params).fetchall();
    std::vector<LiquorDeposit> out;
    out.reserve(rows.size());
    // The values fill LiquorDeposit by position, so their order here must follow the order of its
    // fields.
    for (const Row& r : rows)
        out.push_back({r["id"].as_int(), r["cliente"].as_text(), r["producto"].as_text(), r["comprado"].as_double(),
                       r["entregado"].as_double(), r["disponible"].as_double(), r["fecha"].as_text(),
                       optional_text(r["ticket"])});
    return out;
}

// The pending condition is used twice, inside EXISTS to pick the sales and in the outer join to
// pick their lines, which is why its two patterns are bound twice. A line stops being pending once
// any deposit has its sale code and product, whatever the amount: 12 sold with 5 put on deposit is
// no longer listed. Categories are left joined, so a product without one can still match by its
// name.
std::vector<LiquorPendingItem> LiquorRepository::get_client_pending_items(int64_t cliente_id, int64_t limit) {
    // A sale line of liquor or a service that is not on deposit yet.
    const std::string pending_line =
        "JOIN producto p ON p.producto_id = d.producto_id LEFT JOIN categoria c ON c.categoria_id = p.categoria_id "
        "WHERE d.venta_codigo = v.venta_codigo AND (LOWER(c.categoria_nombre) LIKE %s OR LOWER(p.producto_nombre) LIKE "
        "%s) AND NOT EXISTS (SELECT 1 FROM licoreria_deposito ld WHERE ld.venta_codigo = v.venta_codigo AND "
        "ld.producto_id = d.producto_id)";
    // Zero or a negative limit becomes 200, so both LIMITs below get a positive number.
    const int64_t bound = limit > 0 ? limit : 200;
    Rows rows;
    try {
        // Opened inside the try, so a failed connection also ends in an empty list and not in an
        // exception.
        auto conn = get_connection();
        // The client's newest sales that hold such a line come first, walked down the client's
        // date index and no further than the bound (a page never needs more sales than lines),
        // then their lines in order. The walk-in client buys every day: sorting every line of
        // its history took over a second on MariaDB.
        rows = conn
            .execute("SELECT v.venta_codigo AS factura, p.producto_id AS id, p.producto_nombre AS nombre, "
                     "d.venta_detalle_cantidad AS cantidad, v.venta_fecha AS fecha FROM "
                     "(SELECT v.venta_id, v.venta_codigo, v.venta_fecha FROM venta v WHERE v.cliente_id = %s AND " +
                     sale_counts("v") + " AND "
                     "EXISTS (SELECT 1 FROM venta_detalle d " + pending_line + ") "
                     "ORDER BY v.venta_fecha DESC, v.venta_id DESC LIMIT %s) AS v "
                     "JOIN venta_detalle d ON d.venta_codigo = v.venta_codigo " + pending_line +
                     " ORDER BY v.venta_fecha DESC, v.venta_id DESC, d.detalle_id LIMIT %s",
                     {cliente_id, "%licor%", "%servicio%", bound, "%licor%", "%servicio%", bound})
            .fetchall();
    } catch (const std::exception& e) {
        std::cout << "Error liquor pending items: " << e.what() << std::endl;
        return {};
    }
    std::vector<LiquorPendingItem> out;
    out.reserve(rows.size());
    for (const Row& r : rows)
        out.push_back({r["factura"].as_text(), r["id"].as_int(), r["nombre"].as_text(), r["cantidad"].as_double(),
                       r["fecha"].as_text()});
    return out;
}

// With a sale code the checks run in this order: the sale exists, is not voided, belongs to the
// client, holds the product, has no deposit of it yet and sold at least this quantity. Each
// refusal throws, so the insert is reached only when all have passed. Without a sale code only the
// range check applies.
Result LiquorRepository::add_liquor_deposit(int64_t cliente_id, int64_t producto_id, double cantidad,
                                            const std::optional<std::string>& venta_codigo, const std::string&) {
    // The finite test is needed because a NaN compares false with everything and would pass both
    // range tests. Exactly 100000 is accepted.
    if (!std::isfinite(cantidad) || cantidad <= 0 || cantidad > MAX_CANTIDAD) return Result::failure("Cantidad inválida.");
    // SQLite has no FOR UPDATE, so the suffix is added for MySQL only.
    const std::string lock = engine_ == "mysql" ? " FOR UPDATE" : "";
    return store_writes::in_transaction(*this, "Depósito registrado", [&](UniversalConnection& conn) {
        if (venta_codigo) {
            // The sale row is locked, so two terminals cannot put the same line on deposit twice.
            auto venta = conn.execute("SELECT cliente_id, venta_estado FROM venta WHERE venta_codigo = %s" + lock,
                                      {*venta_codigo})
                             .fetchone();
            if (!venta) throw std::runtime_error("La factura " + *venta_codigo + " no existe.");
            if (!(*venta)[1].is_null() && (*venta)[1].as_text() == SALE_VOIDED)
                throw std::runtime_error("La factura " + *venta_codigo + " está anulada.");
            // A sale with no client on it belongs to nobody and is refused like another client's
            // sale.
            if ((*venta)[0].is_null() || (*venta)[0].as_int() != cliente_id)
                throw std::runtime_error("La factura " + *venta_codigo + " no es de este cliente.");
            // An aggregate without GROUP BY gives a row even when nothing matches, so the count,
            // not the row, tells whether the sale has the product. The sum joins repeated lines: 6
            // and 4 of the same product allow a deposit of up to 10.
            auto vendido = conn.execute("SELECT COUNT(*), COALESCE(SUM(venta_detalle_cantidad), 0) FROM venta_detalle "
                                        "WHERE venta_codigo = %s AND producto_id = %s",
                                        {*venta_codigo, producto_id})
                               .fetchone();
            if (!vendido || (*vendido)[0].as_int() == 0)
                throw std::runtime_error("La factura " + *venta_codigo + " no tiene ese producto.");
            // A deposit that was fully handed over still counts, so a line cannot go on deposit
            // again after it was collected.
            if (conn.execute("SELECT deposito_id FROM licoreria_deposito WHERE venta_codigo = %s AND producto_id = %s",
                             {*venta_codigo, producto_id})
                    .fetchone())
                throw std::runtime_error("Ese producto de la factura ya está en depósito.");
            double sold = (*vendido)[1].as_double();
            // Sums of reals can fall just short: 0.7 + 0.1 gives 0.7999999999999999, and without
            // the tolerance a deposit of 0.8 would be refused.
            if (cantidad > sold + QUANTITY_EPSILON)
                throw std::runtime_error("La cantidad excede lo vendido en la factura (" + pynum(sold) + ").");
        }
        conn.execute("INSERT INTO licoreria_deposito (cliente_id, producto_id, cantidad_total, venta_codigo, "
                     "fecha_registro) VALUES (%s, %s, %s, %s, %s)",
                     {cliente_id, producto_id, cantidad, Value(venta_codigo), now_local("%Y-%m-%d %H:%M:%S")});
    });
}

// Adds the quantity to what was handed over before and writes the new total and the history row in
// one transaction, so the two stay in step. With 12 held and 5 delivered, handing over 7 brings
// the total to 12 and the deposit leaves the default list; asking for 8 would make 13 and is
// refused.
Result LiquorRepository::dispatch_liquor(int64_t deposito_id, double cantidad) {
    if (!std::isfinite(cantidad) || cantidad <= 0 || cantidad > MAX_CANTIDAD)
        return Result::failure("Ingrese un número válido.");
    const std::string lock = engine_ == "mysql" ? " FOR UPDATE" : "";
    return store_writes::in_transaction(*this, "Despacho procesado", [&](UniversalConnection& conn) {
        // Read and write under one lock, so two dispatches cannot both take the last units.
        auto row = conn.execute("SELECT cantidad_total, cantidad_despachada, deposito_estado FROM licoreria_deposito "
                                "WHERE deposito_id = %s" + lock,
                                {deposito_id})
                       .fetchone();
        if (!row) throw std::runtime_error("No se encontró el registro");
        // A deposit with no state counts as active, the same reading the COALESCE in
        // get_liquor_deposits gives it.
        if (!(*row)[2].is_null() && (*row)[2].as_text() == "anulado")
            throw std::runtime_error("El depósito es de una venta anulada: no se despacha.");
        double total = (*row)[0].as_double();
        double entregado = (*row)[1].as_double() + cantidad;
        if (entregado > total + QUANTITY_EPSILON)
            throw std::runtime_error("La cantidad a despachar excede el disponible");
        // An excess within the tolerance is cut back to the total, so what is left never comes out
        // as a tiny negative number.
        if (entregado > total) entregado = total;
        conn.execute("UPDATE licoreria_deposito SET cantidad_despachada = %s WHERE deposito_id = %s",
                     {entregado, deposito_id});
        conn.execute("INSERT INTO licoreria_despacho (deposito_id, despacho_cantidad, despacho_fecha) VALUES (%s, %s, %s)",
                     {deposito_id, cantidad, now_local("%Y-%m-%d %H:%M:%S")});
    });
}

// The optional deposit filter adds its placeholder before the LIMIT, so its id must be pushed
// before the limit.
std::vector<LiquorDispatch> LiquorRepository::get_liquor_dispatches(std::optional<int64_t> deposito_id, int64_t limit) {
    std::string sql =
        "SELECT h.despacho_id AS id, h.deposito_id, c.cliente_nombre AS cliente, p.producto_nombre AS producto, "
        "h.despacho_cantidad AS cantidad, h.despacho_fecha AS fecha, ld.venta_codigo AS ticket "
        "FROM licoreria_despacho h JOIN licoreria_deposito ld ON ld.deposito_id = h.deposito_id "
        "LEFT JOIN cliente c ON c.cliente_id = ld.cliente_id LEFT JOIN producto p ON p.producto_id = ld.producto_id";
    Params params;
    if (deposito_id) {
        sql += " WHERE h.deposito_id = %s";
        params.push_back(*deposito_id);
    }
    sql += " ORDER BY h.despacho_id DESC LIMIT %s";
    // Zero or a negative limit becomes 500.
    params.push_back(limit > 0 ? limit : 500);
    auto conn = get_connection();
    Rows rows = conn.execute(sql, params).fetchall();
    std::vector<LiquorDispatch> out;
    out.reserve(rows.size());
    for (const Row& r : rows)
        out.push_back({r["id"].as_int(), r["deposito_id"].as_int(), r["cliente"].as_text(), r["producto"].as_text(),
                       r["cantidad"].as_double(), r["fecha"].as_text(), optional_text(r["ticket"])});
    return out;
}

}  // namespace vendara
