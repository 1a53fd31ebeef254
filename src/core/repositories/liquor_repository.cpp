#include "repositories/liquor_repository.h"

#include <cmath>
#include <iostream>
#include <stdexcept>

#include "repositories/store_writes.h"
#include "util/clock.h"

namespace vendara {

namespace {

// Quantities are reals; a difference below this is the double's noise, not an excess.
constexpr double QUANTITY_EPSILON = 1e-9;

}  // namespace

Rows LiquorRepository::get_liquor_deposits(const std::string& search, bool show_completed) {
    std::string sql =
        "SELECT ld.deposito_id AS id, c.cliente_nombre AS cliente, p.producto_nombre AS producto, "
        "ld.cantidad_total AS comprado, COALESCE(ld.cantidad_despachada, 0) AS entregado, "
        "ld.cantidad_total - COALESCE(ld.cantidad_despachada, 0) AS disponible, ld.fecha_registro AS fecha, "
        "ld.venta_codigo AS ticket FROM licoreria_deposito ld "
        "JOIN cliente c ON c.cliente_id = ld.cliente_id JOIN producto p ON p.producto_id = ld.producto_id WHERE 1 = 1";
    Params params;
    if (!show_completed) sql += " AND ld.cantidad_total - COALESCE(ld.cantidad_despachada, 0) > 0";
    if (!search.empty()) {
        sql += " AND (c.cliente_nombre LIKE %s OR p.producto_nombre LIKE %s OR ld.venta_codigo LIKE %s)";
        std::string like = "%" + search + "%";
        params = {like, like, like};
    }
    sql += " ORDER BY ld.deposito_id DESC";
    auto conn = get_connection();
    return conn.execute(sql, params).fetchall();
}

Rows LiquorRepository::get_client_pending_items(int64_t cliente_id) {
    try {
        auto conn = get_connection();
        return conn
            .execute("SELECT v.venta_codigo AS factura, p.producto_id AS id, p.producto_nombre AS nombre, "
                     "d.venta_detalle_cantidad AS cantidad, v.venta_fecha AS fecha FROM venta v "
                     "JOIN venta_detalle d ON d.venta_codigo = v.venta_codigo "
                     "JOIN producto p ON p.producto_id = d.producto_id "
                     "LEFT JOIN categoria c ON c.categoria_id = p.categoria_id "
                     "WHERE v.cliente_id = %s "
                     "AND (LOWER(c.categoria_nombre) LIKE %s OR LOWER(p.producto_nombre) LIKE %s) "
                     "AND NOT EXISTS (SELECT 1 FROM licoreria_deposito ld "
                     "WHERE ld.venta_codigo = v.venta_codigo AND ld.producto_id = d.producto_id) "
                     "ORDER BY v.venta_fecha DESC, v.venta_id DESC, d.detalle_id",
                     {cliente_id, "%licor%", "%servicio%"})
            .fetchall();
    } catch (const std::exception& e) {
        std::cout << "Error liquor pending items: " << e.what() << std::endl;
        return {};
    }
}

Result LiquorRepository::add_liquor_deposit(int64_t cliente_id, int64_t producto_id, double cantidad,
                                            const std::optional<std::string>& venta_codigo, const std::string&) {
    if (!std::isfinite(cantidad) || cantidad <= 0) return Result::failure("Cantidad inválida.");
    return store_writes::single_write(
        *this, "Depósito registrado",
        "INSERT INTO licoreria_deposito (cliente_id, producto_id, cantidad_total, venta_codigo, fecha_registro) "
        "VALUES (%s, %s, %s, %s, %s)",
        {cliente_id, producto_id, cantidad, Value(venta_codigo), now_local("%Y-%m-%d %H:%M:%S")});
}

Result LiquorRepository::dispatch_liquor(int64_t deposito_id, double cantidad) {
    if (!std::isfinite(cantidad) || cantidad <= 0) return Result::failure("Ingrese un número válido.");
    const std::string lock = engine_ == "mysql" ? " FOR UPDATE" : "";
    return store_writes::in_transaction(*this, "Despacho procesado", [&](UniversalConnection& conn) {
        // Read and write under one lock, so two dispatches cannot both take the last units.
        auto row = conn.execute("SELECT cantidad_total, cantidad_despachada FROM licoreria_deposito "
                                "WHERE deposito_id = %s" + lock,
                                {deposito_id})
                       .fetchone();
        if (!row) throw std::runtime_error("No se encontró el registro");
        double total = (*row)[0].as_double();
        double entregado = (*row)[1].as_double() + cantidad;
        if (entregado > total + QUANTITY_EPSILON)
            throw std::runtime_error("La cantidad a despachar excede el disponible");
        if (entregado > total) entregado = total;
        conn.execute("UPDATE licoreria_deposito SET cantidad_despachada = %s WHERE deposito_id = %s",
                     {entregado, deposito_id});
    });
}

}  // namespace vendara
