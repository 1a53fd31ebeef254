/*
 * Lets store tests prepare rows, open a cash session, describe a sale and void it. Products and
 * clients go in as plain SQL and give back the new row's id, which tests pass on to the line and
 * sale builders. Those builders only fill structs in memory, so nothing is sold until a test hands
 * the result to the facade. A sale tied to a session needs open_session first, because the
 * session's id is part of the sale data.
 */
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "database_manager.h"
#include "support/facade_test.h"
#include "support/facade_fixture.h"
#include "support/fixed_clock.h"
#include "util/clock.h"
#include "util/log.h"
#include "util/money.h"

namespace vendara::test {

// A facade over a fresh database of the case's engine. Rows the tests start from are written
// with plain SQL, so a store's own writes are checked against data it did not make.
class StoreTest : public FacadeTest {
protected:
    double cash() { return db->get_efectivo_caja(); }
    double expected_cash(int64_t sesion_id) {
        return scalar("SELECT monto_sistema FROM sesion_caja WHERE sesion_id = %s", {sesion_id}).as_double();
    }

    // With its opening movement, as a product the program adds starts its history.
    int64_t product(const std::string& name, double stock, double price = 1.0, double cost = 0.5) {
        int64_t id = exec("INSERT INTO producto (producto_codigo, producto_nombre, producto_precio_compra, "
                          "producto_precio_venta_1, producto_stock_total) VALUES (%s, %s, %s, %s, %s)",
                          {"C-" + name, name, cost, price, stock});
        // Quantity and resulting stock are both the opening stock, so the history agrees with
        // producto_stock_total from the start: a stock of 100 gives a movement of 100 that leaves
        // 100.
        exec("INSERT INTO inventario_movimiento (producto_id, movimiento_fecha, movimiento_tipo, movimiento_cantidad, "
             "movimiento_stock_resultante, movimiento_costo_unitario) VALUES (%s, '2026-01-01 00:00:00', 'inicial', "
             "%s, %s, %s)",
             {id, stock, stock, cost});
        return id;
    }
    int64_t client(const std::string& name, double limit = 0, const std::string& estado = "Activo") {
        return exec("INSERT INTO cliente (cliente_nombre, cliente_numero_documento, cliente_limite_credito, "
                    "cliente_estado, cliente_dias_credito) VALUES (%s, %s, %s, %s, 30)",
                    {name, "V-" + name, limit, estado});
    }
    int64_t open_session(int64_t user_id = 1, double float_amount = 0) {
        Result r = db->abrir_caja(user_id, float_amount);
        // Throws because the gtest ASSERT macros need a void function and this one returns an id.
        if (!r.ok) throw std::runtime_error(r.message);
        return db->get_caja_abierta(user_id)->sesion_id;
    }

    static SaleLine line(int64_t pid, double qty, double price = 1.0, const std::string& name = "") {
        SaleLine l;
        l.id = pid;
        l.nombre = name.empty() ? "P" + std::to_string(pid) : name;
        l.precio = price;
        l.cantidad = qty;
        return l;
    }
    static SaleData sale(std::vector<SaleLine> items, std::optional<int64_t> cliente = std::nullopt,
                         const std::string& tipo = "Contado", std::optional<int64_t> sesion = std::nullopt) {
        SaleData s;
        s.usuario_id = 1;
        // The total must be added up before the items are moved away on the next line. It stays
        // unrounded: 0.75 × 9.18 goes in as 6.885, not 6.89.
        for (const auto& l : items) s.total += l.cantidad * l.precio;
        s.items = std::move(items);
        s.cliente_id = cliente;
        s.tipo_pago = tipo;
        s.sesion_caja_id = sesion;
        return s;
    }
    int64_t sale_id(const std::string& code) {
        return scalar("SELECT venta_id FROM venta WHERE venta_codigo = %s", {code}).as_int();
    }

    // A void through the facade, acting as the user logged in on it.
    Result void_sale(int64_t venta_id, int64_t as_user = 1, const std::string& motivo = "Error de cobro") {
        // The user stays set on the facade after the void, so later calls in the same test act as
        // this user until another is set.
        db->set_session_user(as_user);
        return db->anular_venta(venta_id, motivo);
    }

    void set_now(std::chrono::system_clock::time_point t) { set_clock(std::make_shared<FixedClock>(t)); }

};

}  // namespace vendara::test
