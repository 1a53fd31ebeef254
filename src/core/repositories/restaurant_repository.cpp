#include "repositories/restaurant_repository.h"

#include <cmath>

#include "db/fault.h"
#include "repositories/store_writes.h"

namespace vendara {

using store_writes::in_transaction;
using store_writes::single_write;

namespace {

const char* const BAD_QUANTITY = "Cantidad no válida: cada línea de la orden necesita una cantidad mayor que cero.";
const char* const BAD_PRICE = "Precio no válido: cada línea de la orden necesita un precio de cero o más.";

// "%s, %s, …", one placeholder per state, with the states added to `params`.
std::string state_marks(const std::vector<std::string>& estados, Params& params) {
    std::string marks;
    for (const auto& e : estados) {
        marks += marks.empty() ? "%s" : ", %s";
        params.emplace_back(e);
    }
    return marks;
}

}  // namespace

Rows RestaurantRepository::get_mesas(const std::string& search) {
    auto conn = get_connection();
    const char* base =
        "SELECT mesa_id, mesa_numero, mesa_ubicacion, mesa_estado, mesa_reserva_nombre FROM restaurante_mesa";
    if (search.empty()) return conn.execute(std::string(base) + " ORDER BY mesa_id").fetchall();
    std::string like = "%" + search + "%";
    return conn
        .execute(std::string(base) + " WHERE mesa_numero LIKE %s OR mesa_ubicacion LIKE %s ORDER BY mesa_id",
                 {like, like})
        .fetchall();
}

Result RestaurantRepository::add_mesa(const std::string& numero, const std::string& ubicacion,
                                      const std::optional<std::string>& reserva_nombre) {
    return single_write(*this, "Mesa creada con éxito",
                        "INSERT INTO restaurante_mesa (mesa_numero, mesa_ubicacion, mesa_reserva_nombre) "
                        "VALUES (%s, %s, %s)",
                        {numero, ubicacion, Value(reserva_nombre)});
}

Result RestaurantRepository::update_mesa(int64_t mid, const std::string& numero, const std::string& ubicacion,
                                         const std::string& estado, const std::optional<std::string>& reserva_nombre) {
    return single_write(*this, "Mesa actualizada con éxito",
                        "UPDATE restaurante_mesa SET mesa_numero = %s, mesa_ubicacion = %s, mesa_estado = %s, "
                        "mesa_reserva_nombre = %s WHERE mesa_id = %s",
                        {numero, ubicacion, estado, Value(reserva_nombre), mid});
}

Result RestaurantRepository::delete_mesa(int64_t mid) {
    return in_transaction(*this, "Mesa y registros asociados eliminados.", [&](UniversalConnection& conn) {
        // Nothing reads the lines of a deleted order, so they go with it.
        conn.execute("DELETE FROM restaurante_orden_detalle WHERE orden_id IN "
                     "(SELECT orden_id FROM restaurante_orden WHERE mesa_id = %s)",
                     {mid});
        conn.execute("DELETE FROM restaurante_orden WHERE mesa_id = %s", {mid});
        conn.execute("DELETE FROM restaurante_mesa WHERE mesa_id = %s", {mid});
    });
}

std::optional<Row> RestaurantRepository::get_mesa_orden_activa(int64_t mesa_id) {
    auto conn = get_connection();
    return conn
        .execute("SELECT * FROM restaurante_orden WHERE mesa_id = %s "
                 "AND orden_estado NOT IN ('finalizada', 'cancelada') ORDER BY orden_id DESC LIMIT 1",
                 {mesa_id})
        .fetchone();
}

OrdenResult RestaurantRepository::crear_orden_mesa(int64_t mesa_id, int64_t usuario_id, int64_t cliente_id) {
    int64_t orden_id = 0;
    Result r = in_transaction(*this, "", [&](UniversalConnection& conn) {
        auto cur = conn.execute("INSERT INTO restaurante_orden (mesa_id, usuario_id, cliente_id) VALUES (%s, %s, %s)",
                                {mesa_id, usuario_id, cliente_id});
        orden_id = cur.lastrowid();
        conn.execute("UPDATE restaurante_mesa SET mesa_estado = 'ocupada' WHERE mesa_id = %s", {mesa_id});
    });
    if (!r.ok) return {false, 0, r.message};
    return {true, orden_id, ""};
}

Result RestaurantRepository::save_orden_detalle(int64_t orden_id, const std::vector<OrdenItem>& items) {
    // A line that makes no sense never reaches the order (nor, later, the sale that charges it).
    for (const auto& item : items) {
        if (!std::isfinite(item.cantidad) || item.cantidad <= 0) return Result::failure(BAD_QUANTITY);
        if (!std::isfinite(item.precio) || item.precio < 0) return Result::failure(BAD_PRICE);
    }
    return in_transaction(*this, "Ok", [&](UniversalConnection& conn) {
        conn.execute("DELETE FROM restaurante_orden_detalle WHERE orden_id = %s", {orden_id});
        double total = 0;
        auto cur = conn.cursor();
        for (const auto& item : items) {
            double subtotal = item.cantidad * item.precio;
            total += subtotal;
            cur.execute("INSERT INTO restaurante_orden_detalle (orden_id, producto_id, cantidad, precio_venta, subtotal) "
                        "VALUES (%s, %s, %s, %s, %s)",
                        {orden_id, item.id, item.cantidad, item.precio, subtotal});
        }
        conn.execute("UPDATE restaurante_orden SET orden_total = %s WHERE orden_id = %s", {total, orden_id});
    });
}

Result RestaurantRepository::save_orden_detalle(int64_t orden_id, const Rows& items) {
    std::vector<OrdenItem> lines;
    lines.reserve(items.size());
    try {
        for (const auto& row : items)
            lines.push_back({row["id"].as_int(), row["cantidad"].as_double(), row["precio"].as_double()});
    } catch (const std::exception& e) {
        return Result::failure(fault_message(e));
    }
    return save_orden_detalle(orden_id, lines);
}

Rows RestaurantRepository::get_orden_detalle(int64_t orden_id) {
    auto conn = get_connection();
    return conn
        .execute("SELECT p.producto_id AS id, p.producto_nombre AS nombre, d.cantidad AS cantidad, "
                 "d.precio_venta AS precio, p.producto_tipo_unidad AS unidad "
                 "FROM restaurante_orden_detalle d JOIN producto p ON p.producto_id = d.producto_id "
                 "WHERE d.orden_id = %s ORDER BY d.detalle_id",
                 {orden_id})
        .fetchall();
}

Rows RestaurantRepository::get_ordenes_por_estado(const std::vector<std::string>& estados) {
    if (estados.empty()) return {};
    try {
        Params params;
        const std::string marks = state_marks(estados, params);
        auto conn = get_connection();
        return conn
            .execute("SELECT o.orden_id, m.mesa_numero, m.mesa_ubicacion, u.usuario_nombre, o.orden_fecha, "
                     "o.orden_estado, o.orden_total FROM restaurante_orden o "
                     "JOIN restaurante_mesa m ON m.mesa_id = o.mesa_id "
                     "JOIN usuario u ON u.usuario_id = o.usuario_id "
                     "WHERE o.orden_estado IN (" + marks + ") ORDER BY o.orden_id ASC",
                     params)
            .fetchall();
    } catch (const std::exception&) {
        return {};
    }
}

Rows RestaurantRepository::get_lineas_por_estado(const std::vector<std::string>& estados) {
    if (estados.empty()) return {};
    Params params;
    const std::string marks = state_marks(estados, params);
    auto conn = get_connection();
    return conn
        .execute("SELECT d.orden_id AS orden_id, p.producto_id AS id, p.producto_nombre AS nombre, d.cantidad AS cantidad, "
                 "d.precio_venta AS precio, p.producto_tipo_unidad AS unidad "
                 "FROM restaurante_orden o JOIN restaurante_orden_detalle d ON d.orden_id = o.orden_id "
                 "JOIN producto p ON p.producto_id = d.producto_id "
                 "WHERE o.orden_estado IN (" + marks + ") ORDER BY d.orden_id, d.detalle_id",
                 params)
        .fetchall();
}

Result RestaurantRepository::actualizar_estado_orden(int64_t oid, const std::string& new_state) {
    return single_write(*this, "Estado actualizado", "UPDATE restaurante_orden SET orden_estado = %s WHERE orden_id = %s",
                        {new_state, oid});
}

Result RestaurantRepository::liberar_mesa(int64_t mid) {
    return in_transaction(*this, "Mesa liberada con éxito", [&](UniversalConnection& conn) {
        conn.execute("UPDATE restaurante_mesa SET mesa_estado = 'disponible', mesa_reserva_nombre = NULL "
                     "WHERE mesa_id = %s",
                     {mid});
        conn.execute("UPDATE restaurante_orden SET orden_estado = 'finalizada' "
                     "WHERE mesa_id = %s AND orden_estado = 'abierta'",
                     {mid});
    });
}

Result RestaurantRepository::liberar_mesa_cobrada(int64_t orden_id) {
    return in_transaction(*this, "Mesa liberada con éxito", [&](UniversalConnection& conn) {
        auto orden = conn.execute("SELECT mesa_id, orden_estado FROM restaurante_orden WHERE orden_id = %s", {orden_id})
                         .fetchone();
        if (!orden || (*orden)["mesa_id"].is_null() || (*orden)["orden_estado"].as_text() != "pagada") return;
        const Value mesa_id = (*orden)["mesa_id"];
        // A table that already serves a newer order stays as it is.
        auto newest = conn.execute("SELECT MAX(orden_id) AS o FROM restaurante_orden WHERE mesa_id = %s "
                                   "AND orden_estado NOT IN ('finalizada', 'cancelada')",
                                   {mesa_id})
                          .fetchone();
        if (!newest || (*newest)["o"].is_null() || (*newest)["o"].as_int() != orden_id) return;
        conn.execute("UPDATE restaurante_mesa SET mesa_estado = 'disponible', mesa_reserva_nombre = NULL "
                     "WHERE mesa_id = %s",
                     {mesa_id});
        conn.execute("UPDATE restaurante_orden SET orden_estado = 'finalizada' "
                     "WHERE mesa_id = %s AND orden_estado = 'abierta'",
                     {mesa_id});
    });
}

Result RestaurantRepository::update_mesa_reserva(int64_t mid, const std::optional<std::string>& name) {
    return single_write(*this, "Mesa reservada con éxito",
                        "UPDATE restaurante_mesa SET mesa_reserva_nombre = %s, mesa_estado = 'reservada' "
                        "WHERE mesa_id = %s",
                        {Value(name), mid});
}

}  // namespace vendara
