/*
 * Stores dining tables, their orders and the order lines, and turns the stored rows back into
 * records. A change of one statement goes through single_write; a change of several goes through
 * in_transaction, whose callback runs them on the one connection it is handed. An order is opened
 * without lines, has its lines replaced as a set, and may then be sent to the kitchen or split.
 * Each line stores how much of it the kitchen has, and saving, sending and splitting all keep that
 * figure. The order's total is stored apart from its lines, so saving and splitting rewrite it in
 * the same transaction.
 */
#include "repositories/restaurant_repository.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "db/fault.h"
#include "util/clock.h"
#include "repositories/store_writes.h"

namespace vendara {

using store_writes::in_transaction;
using store_writes::single_write;

namespace {

// Both texts come back from save_orden_detalle before it opens a transaction, so a refused save
// leaves the stored lines as they were.
const char* const BAD_QUANTITY = "Cantidad no válida: cada línea de la orden necesita una cantidad mayor que cero.";
const char* const BAD_PRICE = "Precio no válido: cada línea de la orden necesita un precio de cero o más.";

// "%s, %s, …", one placeholder per state, with the states added to `params`.
std::string state_marks(const std::vector<std::string>& estados, Params& params) {
    // Two states give "%s, %s" and two more entries in `params`. An empty list would leave "IN
    // ()", which is not standard SQL, so both callers return early on one.
    std::string marks;
    for (const auto& e : estados) {
        marks += marks.empty() ? "%s" : ", %s";
        // Values are bound by position: the states go after whatever `params` already holds, so
        // the marks must stand after those placeholders in the statement.
        params.emplace_back(e);
    }
    return marks;
}

// The one place the restaurant's rows are read by name. An empty (null) text reads as "", an
// empty number as 0.
std::string text_of(const Row& r, const char* key) {
    const Value& v = r[key];
    return v.is_null() ? std::string() : v.as_text();
}
// A null and a stored 0 look the same to the caller, here and in number_of.
int64_t int_of(const Row& r, const char* key) {
    const Value& v = r[key];
    return v.is_null() ? 0 : v.as_int();
}
double number_of(const Row& r, const char* key) {
    const Value& v = r[key];
    return v.is_null() ? 0.0 : v.as_double();
}

// The row must carry all five columns. A null reservation name is not turned into "" like the
// other texts: the field keeps its default.
Mesa mesa_from_row(const Row& r) {
    Mesa m;
    m.id = int_of(r, "mesa_id");
    m.numero = text_of(r, "mesa_numero");
    m.ubicacion = text_of(r, "mesa_ubicacion");
    m.estado = text_of(r, "mesa_estado");
    if (const Value& v = r["mesa_reserva_nombre"]; !v.is_null()) m.reserva_nombre = v.as_text();
    return m;
}

// A line of kOrdenLineaSelect; an empty unit type reads as "Unidad".
OrdenLinea linea_from_row(const Row& r, int64_t orden_id) {
    OrdenLinea l;
    // The key comes from the caller, because get_orden_detalle and enviar_a_cocina already know
    // it; get_lineas_por_estado takes it from the row.
    l.orden_id = orden_id;
    l.id = int_of(r, "id");
    l.nombre = text_of(r, "nombre");
    l.cantidad = number_of(r, "cantidad");
    l.precio = number_of(r, "precio");
    if (const Value& u = r["unidad"]; !u.is_null()) l.unidad = u.as_text();
    if (const Value& n = r["nota"]; !n.is_null()) l.nota = n.as_text();
    // A null sent quantity leaves the record's default in place.
    if (const Value& e = r["enviada"]; !e.is_null()) l.enviada = e.as_double();
    return l;
}

// Ends after the columns with a space, so that each reader can add its own FROM, or one more
// column first as enviar_a_cocina does. The FROM must name the lines `d` and the products `p`. The
// name is the product's present one, while the price is the one stored with the line.
const char* const kOrdenLineaSelect =
    "SELECT d.orden_id AS orden_id, p.producto_id AS id, p.producto_nombre AS nombre, d.cantidad AS cantidad, "
    "d.precio_venta AS precio, p.producto_tipo_unidad AS unidad, d.nota AS nota, d.cantidad_enviada AS enviada ";

}  // namespace

std::vector<Mesa> RestaurantRepository::get_mesas(const std::string& search) {
    auto conn = get_connection();
    const char* base =
        "SELECT mesa_id, mesa_numero, mesa_ubicacion, mesa_estado, mesa_reserva_nombre FROM restaurante_mesa";
    Rows rows;
    if (search.empty()) {
        rows = conn.execute(std::string(base) + " ORDER BY mesa_id").fetchall();
    } else {
        // The same pattern is bound twice, once per column: "12" becomes "%12%" and finds a table
        // by its label or by its location.
        std::string like = "%" + search + "%";
        rows = conn.execute(std::string(base) + " WHERE mesa_numero LIKE %s OR mesa_ubicacion LIKE %s ORDER BY mesa_id",
                            {like, like})
                   .fetchall();
    }
    std::vector<Mesa> out;
    out.reserve(rows.size());
    for (const Row& r : rows) out.push_back(mesa_from_row(r));
    return out;
}

// The state is not among the inserted columns, so a new row takes the column's default from the
// schema.
Result RestaurantRepository::add_mesa(const std::string& numero, const std::string& ubicacion,
                                      const std::optional<std::string>& reserva_nombre) {
    return single_write(*this, "Mesa creada con éxito",
                        "INSERT INTO restaurante_mesa (mesa_numero, mesa_ubicacion, mesa_reserva_nombre) "
                        "VALUES (%s, %s, %s)",
                        {numero, ubicacion, Value(reserva_nombre)});
}

// All four columns are overwritten. Leaving out the reservation name does not keep the stored one,
// and the state is written as given.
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
        // The lines have to go before this: they are found through their orders, and once the
        // orders are deleted that subquery would match nothing and leave the lines behind.
        conn.execute("DELETE FROM restaurante_orden WHERE mesa_id = %s", {mid});
        conn.execute("DELETE FROM restaurante_mesa WHERE mesa_id = %s", {mid});
    });
}

// Only two states are left out, so a "pagada" order still counts as the table's active one. With
// order 7 paid and order 9 open, the higher key wins and 9 is returned.
std::optional<Orden> RestaurantRepository::get_mesa_orden_activa(int64_t mesa_id) {
    auto conn = get_connection();
    auto row = conn.execute("SELECT orden_id, mesa_id, usuario_id, cliente_id, orden_fecha, orden_estado, orden_total "
                            "FROM restaurante_orden WHERE mesa_id = %s "
                            "AND orden_estado NOT IN ('finalizada', 'cancelada') ORDER BY orden_id DESC LIMIT 1",
                            {mesa_id})
                   .fetchone();
    if (!row) return std::nullopt;
    Orden o;
    o.orden_id = int_of(*row, "orden_id");
    o.mesa_id = int_of(*row, "mesa_id");
    o.usuario_id = int_of(*row, "usuario_id");
    o.cliente_id = int_of(*row, "cliente_id");
    o.fecha = text_of(*row, "orden_fecha");
    o.estado = text_of(*row, "orden_estado");
    o.total = number_of(*row, "orden_total");
    return o;
}

OrdenResult RestaurantRepository::crear_orden_mesa(int64_t mesa_id, int64_t usuario_id, int64_t cliente_id) {
    // Kept outside the callback, which returns nothing, so that the new key can be handed back
    // once the transaction has ended.
    int64_t orden_id = 0;
    Result r = in_transaction(*this, "", [&](UniversalConnection& conn) {
        // Local time, as every date the program writes: the kitchen board counts the wait from it.
        auto cur = conn.execute("INSERT INTO restaurante_orden (mesa_id, usuario_id, cliente_id, orden_fecha) "
                                "VALUES (%s, %s, %s, %s)",
                                {mesa_id, usuario_id, cliente_id, now_local("%Y-%m-%d %H:%M:%S")});
        // The key is taken from the INSERT's own cursor, before the next statement runs on the
        // connection.
        orden_id = cur.lastrowid();
        conn.execute("UPDATE restaurante_mesa SET mesa_estado = 'ocupada' WHERE mesa_id = %s", {mesa_id});
    });
    // After a failure the key is given as 0 and not as `orden_id`, which may already hold the key
    // of an insert that did not stand.
    if (!r.ok) return {false, 0, r.message};
    return {true, orden_id, ""};
}

Result RestaurantRepository::save_orden_detalle(int64_t orden_id, const std::vector<OrdenItem>& items) {
    // A line that makes no sense never reaches the order (nor, later, the sale that charges it).
    for (const auto& item : items) {
        // The finite test is needed beside the comparison: NaN <= 0 is false, so a NaN would
        // otherwise pass, and so would infinity.
        if (!std::isfinite(item.cantidad) || item.cantidad <= 0) return Result::failure(BAD_QUANTITY);
        // A price of exactly zero is accepted, unlike a quantity of zero.
        if (!std::isfinite(item.precio) || item.precio < 0) return Result::failure(BAD_PRICE);
    }
    return in_transaction(*this, "Ok", [&](UniversalConnection& conn) {
        // What each product's lines carried: their note and what the kitchen already has.
        struct Kept {
            std::string nota;
            double enviada = 0;
        };
        // Keyed by product and not by line, since the old lines are deleted and the new ones get
        // other keys.
        std::map<int64_t, Kept> kept;
        for (const Row& r : conn.execute("SELECT producto_id, nota, cantidad_enviada FROM restaurante_orden_detalle "
                                         "WHERE orden_id = %s ORDER BY detalle_id",
                                         {orden_id})
                                .fetchall()) {
            // Several lines of one product fall into one entry: the first note that is not empty,
            // in line order, and the sum of the sent parts. Lines with 1 and 2 sent give 3.
            Kept& k = kept[r["producto_id"].as_int()];
            if (k.nota.empty() && !r["nota"].is_null()) k.nota = r["nota"].as_text();
            if (!r["cantidad_enviada"].is_null()) k.enviada += r["cantidad_enviada"].as_double();
        }
        // This must follow the read above, because the notes and sent quantities exist nowhere
        // else once the lines are gone.
        conn.execute("DELETE FROM restaurante_orden_detalle WHERE orden_id = %s", {orden_id});
        double total = 0;
        auto cur = conn.cursor();
        for (const auto& item : items) {
            double subtotal = item.cantidad * item.precio;
            total += subtotal;
            // A product that was not on the order before gets a fresh entry here, with no note and
            // nothing sent.
            Kept& k = kept[item.id];
            // Only an absent note falls back to the kept one. A note given as "" clears it.
            const std::string nota = item.nota ? *item.nota : k.nota;
            // The sent part is dealt out over the product's new lines in turn. With 3 sent and new
            // lines of 2 and 4, the first takes 2 and the second the remaining 1. If the product
            // is cut to a single line of 2, that line takes 2 and the rest is dropped.
            const double enviada = std::min(k.enviada, item.cantidad);
            k.enviada -= enviada;
            // An empty note is stored as null, which the read above and linea_from_row both treat
            // as no note.
            cur.execute("INSERT INTO restaurante_orden_detalle (orden_id, producto_id, cantidad, precio_venta, subtotal, "
                        "nota, cantidad_enviada) VALUES (%s, %s, %s, %s, %s, %s, %s)",
                        {orden_id, item.id, item.cantidad, item.precio, subtotal,
                         nota.empty() ? Value() : Value(nota), enviada});
        }
        // With no items the loop adds nothing, and the order stays with no lines and a total of 0.
        conn.execute("UPDATE restaurante_orden SET orden_total = %s WHERE orden_id = %s", {total, orden_id});
    });
}

std::vector<OrdenLinea> RestaurantRepository::get_orden_detalle(int64_t orden_id) {
    auto conn = get_connection();
    Rows rows = conn.execute(std::string(kOrdenLineaSelect) +
                                 "FROM restaurante_orden_detalle d JOIN producto p ON p.producto_id = d.producto_id "
                                 "WHERE d.orden_id = %s ORDER BY d.detalle_id",
                             {orden_id})
                    .fetchall();
    std::vector<OrdenLinea> out;
    out.reserve(rows.size());
    for (const Row& r : rows) out.push_back(linea_from_row(r, orden_id));
    return out;
}

std::vector<OrdenResumen> RestaurantRepository::get_ordenes_por_estado(const std::vector<std::string>& estados) {
    if (estados.empty()) return {};
    Rows rows;
    // Connecting is inside the try as well, so a failed connection also ends in the empty list.
    // The caller cannot tell that from there being no such orders.
    try {
        Params params;
        const std::string marks = state_marks(estados, params);
        auto conn = get_connection();
        // Both joins are inner: an order whose table or waiter no longer has a row is left out.
        rows = conn.execute("SELECT o.orden_id, m.mesa_numero, m.mesa_ubicacion, u.usuario_nombre, o.orden_fecha, "
                            "o.orden_estado, o.orden_total FROM restaurante_orden o "
                            "JOIN restaurante_mesa m ON m.mesa_id = o.mesa_id "
                            "JOIN usuario u ON u.usuario_id = o.usuario_id "
                            "WHERE o.orden_estado IN (" + marks + ") ORDER BY o.orden_id ASC",
                            params)
                   .fetchall();
    } catch (const std::exception&) {
        return {};
    }
    std::vector<OrdenResumen> out;
    out.reserve(rows.size());
    for (const Row& r : rows) {
        OrdenResumen o;
        o.orden_id = int_of(r, "orden_id");
        o.mesa_numero = text_of(r, "mesa_numero");
        o.mesa_ubicacion = text_of(r, "mesa_ubicacion");
        o.usuario_nombre = text_of(r, "usuario_nombre");
        o.fecha = text_of(r, "orden_fecha");
        o.estado = text_of(r, "orden_estado");
        o.total = number_of(r, "orden_total");
        out.push_back(std::move(o));
    }
    return out;
}

std::vector<OrdenLinea> RestaurantRepository::get_lineas_por_estado(const std::vector<std::string>& estados) {
    if (estados.empty()) return {};
    Params params;
    const std::string marks = state_marks(estados, params);
    auto conn = get_connection();
    // Sorting by order first keeps each order's lines together, so a caller can group them in one
    // pass.
    Rows rows = conn.execute(std::string(kOrdenLineaSelect) +
                                 "FROM restaurante_orden o JOIN restaurante_orden_detalle d ON d.orden_id = o.orden_id "
                                 "JOIN producto p ON p.producto_id = d.producto_id "
                                 "WHERE o.orden_estado IN (" + marks + ") ORDER BY d.orden_id, d.detalle_id",
                             params)
                    .fetchall();
    std::vector<OrdenLinea> out;
    out.reserve(rows.size());
    for (const Row& r : rows) out.push_back(linea_from_row(r, int_of(r, "orden_id")));
    return out;
}

ComandaEnvio RestaurantRepository::enviar_a_cocina(int64_t orden_id) {
    ComandaEnvio out;
    std::vector<OrdenLinea> pending;
    Result r = in_transaction(*this, "Comanda enviada", [&](UniversalConnection& conn) {
        // Starts from nothing, so that the lines would not be listed twice if the callback were
        // run again.
        pending.clear();
        // The shared select does not carry the line's own key, which the update below needs, so it
        // is added here.
        Rows rows = conn.execute(std::string(kOrdenLineaSelect) + ", d.detalle_id AS detalle_id "
                                     "FROM restaurante_orden_detalle d JOIN producto p ON p.producto_id = d.producto_id "
                                     "WHERE d.orden_id = %s ORDER BY d.detalle_id",
                                 {orden_id})
                        .fetchall();
        for (const Row& row : rows) {
            OrdenLinea l = linea_from_row(row, orden_id);
            // With 3 ordered and 1 already sent, 2 are new. A line with no more ordered than sent
            // gives zero or less and is skipped below.
            const double nuevo = l.cantidad - l.enviada;
            // Quantities are kept to three decimals: less than that is nothing new.
            if (nuevo < 0.0005) continue;
            // Only this copy for the kitchen is cut down to the new part; the stored quantity does
            // not change.
            l.cantidad = nuevo;
            l.enviada = 0;
            pending.push_back(std::move(l));
            // Set from the stored column and not from l.cantidad, which by now holds only the new
            // part.
            conn.execute("UPDATE restaurante_orden_detalle SET cantidad_enviada = cantidad WHERE detalle_id = %s",
                         {row["detalle_id"]});
        }
        // With nothing new the state is left alone, so sending again does not pull an order that
        // has moved on back to "en_preparacion".
        if (!pending.empty())
            conn.execute("UPDATE restaurante_orden SET orden_estado = 'en_preparacion' WHERE orden_id = %s", {orden_id});
    });
    out.ok = r.ok;
    out.message = r.message;
    // The lines are handed over only when the transaction stood; otherwise the kitchen would get
    // lines that are not stored as sent.
    if (r.ok) out.lineas = std::move(pending);
    return out;
}

OrdenResult RestaurantRepository::dividir_orden(int64_t orden_id, const std::vector<int64_t>& aparte) {
    OrdenResult out;
    int64_t nueva = 0;
    // Tells a split that was made from one that was refused: the callback returns early in the
    // second case, and the transaction still ends well.
    bool split = false;
    Result r = in_transaction(*this, "Cuenta dividida", [&](UniversalConnection& conn) {
        split = false;
        auto orden = conn.execute("SELECT mesa_id, usuario_id, cliente_id, orden_estado FROM restaurante_orden "
                                  "WHERE orden_id = %s",
                                  {orden_id})
                         .fetchone();
        // An unknown order writes nothing and ends with the same message as a choice that cannot
        // be split.
        if (!orden) return;
        Rows lines = conn.execute("SELECT detalle_id, producto_id, subtotal FROM restaurante_orden_detalle "
                                  "WHERE orden_id = %s ORDER BY detalle_id",
                                  {orden_id})
                         .fetchall();
        std::vector<Value> moving;
        double kept_total = 0, moved_total = 0;
        for (const Row& l : lines) {
            // Lines are matched by product, so all lines of a chosen product stay together. Ids in
            // `aparte` that are not on the order have no effect.
            const bool stays = std::find(aparte.begin(), aparte.end(), l["producto_id"].as_int()) != aparte.end();
            // Subtotals of 10, 5 and 8 with only the second product chosen give 5 kept and 18
            // moved.
            const double sub = l["subtotal"].is_null() ? 0.0 : l["subtotal"].as_double();
            if (stays) kept_total += sub;
            else {
                moving.push_back(l["detalle_id"]);
                moved_total += sub;
            }
        }
        // Empty means every line was chosen, or the order has none; equal sizes mean none was
        // chosen. Nothing has been written yet at this point.
        if (moving.empty() || moving.size() == lines.size()) return;
        // Copies the old order's row, its date included, so the moved lines do not start a new
        // wait. Its newer key is what makes get_mesa_orden_activa return this order from now on.
        auto cur = conn.execute("INSERT INTO restaurante_orden (mesa_id, usuario_id, cliente_id, orden_fecha, orden_estado, "
                                "orden_total) SELECT mesa_id, usuario_id, cliente_id, orden_fecha, orden_estado, %s "
                                "FROM restaurante_orden WHERE orden_id = %s",
                                {moved_total, orden_id});
        nueva = cur.lastrowid();
        // The lines are moved by changing their order and not written anew, which is how their
        // note and sent part survive.
        for (const Value& d : moving)
            conn.execute("UPDATE restaurante_orden_detalle SET orden_id = %s WHERE detalle_id = %s", {nueva, d});
        conn.execute("UPDATE restaurante_orden SET orden_total = %s WHERE orden_id = %s", {kept_total, orden_id});
        split = true;
    });
    if (!r.ok) {
        out.message = r.message;
        return out;
    }
    if (!split) {
        out.message = "Elija las líneas que se cobran aparte: algunas, no todas.";
        return out;
    }
    out.ok = true;
    out.orden_id = nueva;
    return out;
}

// The state is stored as given and only the order's row changes; its table is not touched.
Result RestaurantRepository::actualizar_estado_orden(int64_t oid, const std::string& new_state) {
    return single_write(*this, "Estado actualizado", "UPDATE restaurante_orden SET orden_estado = %s WHERE orden_id = %s",
                        {new_state, oid});
}

Result RestaurantRepository::liberar_mesa(int64_t mid) {
    return in_transaction(*this, "Mesa liberada con éxito", [&](UniversalConnection& conn) {
        conn.execute("UPDATE restaurante_mesa SET mesa_estado = 'disponible', mesa_reserva_nombre = NULL "
                     "WHERE mesa_id = %s",
                     {mid});
        // Orders in other states, such as "en_preparacion" or "pagada", keep them.
        conn.execute("UPDATE restaurante_orden SET orden_estado = 'finalizada' "
                     "WHERE mesa_id = %s AND orden_estado = 'abierta'",
                     {mid});
    });
}

// Opens no transaction of its own and lets errors through, so the caller's transaction decides
// whether its two updates stand.
void release_charged_table(UniversalConnection& conn, int64_t orden_id) {
    auto orden = conn.execute("SELECT mesa_id, orden_estado FROM restaurante_orden WHERE orden_id = %s", {orden_id})
                     .fetchone();
    if (!orden || (*orden)["mesa_id"].is_null() || (*orden)["orden_estado"].as_text() != "pagada") return;
    const Value mesa_id = (*orden)["mesa_id"];
    // A table that already serves a newer order stays as it is.
    auto newest = conn.execute("SELECT MAX(orden_id) AS o FROM restaurante_orden WHERE mesa_id = %s "
                               "AND orden_estado NOT IN ('finalizada', 'cancelada')",
                               {mesa_id})
                      .fetchone();
    // The paid order is itself counted by the query, as "pagada" is not left out there. If order
    // 12 is paid and 15 is active on the same table, the maximum is 15 and the table stays
    // occupied; that is the case after dividir_orden.
    if (!newest || (*newest)["o"].is_null() || (*newest)["o"].as_int() != orden_id) return;
    conn.execute("UPDATE restaurante_mesa SET mesa_estado = 'disponible', mesa_reserva_nombre = NULL "
                 "WHERE mesa_id = %s",
                 {mesa_id});
    // The charged order is not affected: it stays "pagada", and only orders still "abierta" are
    // closed.
    conn.execute("UPDATE restaurante_orden SET orden_estado = 'finalizada' "
                 "WHERE mesa_id = %s AND orden_estado = 'abierta'",
                 {mesa_id});
}

// An ok result also covers the case where the order was not paid, or a newer one holds the table,
// and nothing was changed.
Result RestaurantRepository::liberar_mesa_cobrada(int64_t orden_id) {
    return in_transaction(*this, "Mesa liberada con éxito",
                          [&](UniversalConnection& conn) { release_charged_table(conn, orden_id); });
}

Result RestaurantRepository::update_mesa_reserva(int64_t mid, const std::optional<std::string>& name) {
    // Name and state go in one statement, so the table cannot end up with only one of them
    // changed.
    return single_write(*this, "Mesa reservada con éxito",
                        "UPDATE restaurante_mesa SET mesa_reserva_nombre = %s, mesa_estado = 'reservada' "
                        "WHERE mesa_id = %s",
                        {Value(name), mid});
}

}  // namespace vendara
