#pragma once
#include <optional>
#include <vector>

#include "records/restaurant.h"
#include "repositories/base_repository.h"

namespace vendara {

// Frees the table of a charged ("pagada") order on `conn`, inside the caller's transaction: the
// table becomes available and its reservation and open orders end, unless a newer order already
// serves it. Any other order changes nothing.
void release_charged_table(UniversalConnection& conn, int64_t orden_id);

// Dining tables, their orders and the order lines. Writes never throw: they return the engine's
// text on failure, and the multi-statement ones leave nothing behind. get_mesas,
// get_mesa_orden_activa and get_orden_detalle let a failure through (DbError).
class RestaurantRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // The tables in storage order; a search keeps those whose label or location contains it.
    std::vector<Mesa> get_mesas(const std::string& search = "");
    // A new table is always "disponible", even with a reservation name.
    Result add_mesa(const std::string& numero, const std::string& ubicacion,
                    const std::optional<std::string>& reserva_nombre = std::nullopt);
    Result update_mesa(int64_t mid, const std::string& numero, const std::string& ubicacion,
                       const std::string& estado, const std::optional<std::string>& reserva_nombre = std::nullopt);
    // The table, its orders and their lines, in one step.
    Result delete_mesa(int64_t mid);

    // The newest order of the table that is neither "finalizada" nor "cancelada".
    std::optional<Orden> get_mesa_orden_activa(int64_t mesa_id);
    // Opens an "abierta" order with total 0 and marks the table "ocupada".
    OrdenResult crear_orden_mesa(int64_t mesa_id, int64_t usuario_id, int64_t cliente_id = 1);
    // Replaces every line of the order and sets its total to the sum of cantidad × precio. A line
    // whose quantity is not above zero or whose price is negative (or either not finite) refuses
    // the whole save.
    // A product's note and the part of it already sent to the kitchen stay with the product's new
    // line (the sent part never above the new quantity).
    Result save_orden_detalle(int64_t orden_id, const std::vector<OrdenItem>& items);
    // Sends the kitchen what it was not sent yet: in one transaction the order becomes
    // "en_preparacion" and every line counts as sent; the lines handed back carry only the part
    // that was new. Sending twice gives nothing the second time (ok, no lines).
    ComandaEnvio enviar_a_cocina(int64_t orden_id);
    // Splits a table's bill in two: the lines of `aparte` (product ids) stay in this order, to be
    // charged now; every other line moves, with its note and sent part, to a new order of the
    // same table, waiter and state, which becomes the table's order. Refused when `aparte` holds
    // none of the order's lines or all of them. ok with the new order's key.
    OrdenResult dividir_orden(int64_t orden_id, const std::vector<int64_t>& aparte);
    // The lines whose product still exists, in storage order.
    std::vector<OrdenLinea> get_orden_detalle(int64_t orden_id);
    // The orders in those states with their table and waiter, oldest first; empty on any failure.
    std::vector<OrdenResumen> get_ordenes_por_estado(const std::vector<std::string>& estados);
    // The lines of every order in those states, in one read, by order and then in storage order.
    // A failure is let through (DbError).
    std::vector<OrdenLinea> get_lineas_por_estado(const std::vector<std::string>& estados);
    Result actualizar_estado_orden(int64_t oid, const std::string& new_state);
    // The table becomes "disponible" without reservation; its "abierta" orders become "finalizada".
    Result liberar_mesa(int64_t mid);
    // After a sale charged the order (now "pagada"): frees its table as liberar_mesa does, unless
    // the table already serves a newer order. Nothing changes for an order that is not paid.
    Result liberar_mesa_cobrada(int64_t orden_id);
    // Sets the reservation name (none allowed) and the state "reservada".
    Result update_mesa_reserva(int64_t mid, const std::optional<std::string>& name);
};

}  // namespace vendara
