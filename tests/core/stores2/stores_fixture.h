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

namespace vendara::test {

// A facade over a fresh database of the case's engine, plus the few rows the store tests need,
// written with plain SQL so that a store's own writes are checked against independent data.
class StoresTest : public FacadeTest {
protected:

    int64_t add_category(const std::string& name) {
        return exec("INSERT INTO categoria (categoria_nombre) VALUES (%s)", {name});
    }
    int64_t add_product(const std::string& name, double stock, std::optional<int64_t> categoria = std::nullopt,
                        double precio_venta = 1.0, double precio_compra = 0.5, const std::string& unidad = "Unidad") {
        return exec("INSERT INTO producto (producto_codigo, producto_nombre, categoria_id, producto_precio_compra, "
                    "producto_precio_venta_1, producto_stock_total, producto_tipo_unidad) "
                    "VALUES (%s, %s, %s, %s, %s, %s, %s)",
                    {"C-" + name, name, Value(categoria), precio_compra, precio_venta, stock, unidad});
    }
    int64_t add_client(const std::string& name) {
        return exec("INSERT INTO cliente (cliente_nombre, cliente_numero_documento) VALUES (%s, %s)",
                    {name, "V-" + name});
    }
    int64_t add_sale(const std::string& code, const std::string& fecha, double total,
                     const std::string& tipo = "Contado", int64_t cliente_id = 1) {
        return exec("INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_pagado, "
                    "venta_cambio, venta_tipo, usuario_id, cliente_id) VALUES (%s, %s, '10:00:00', %s, %s, 0, %s, 1, %s)",
                    {code, fecha, total, total, tipo, cliente_id});
    }
    void add_sale_line(const std::string& code, int64_t pid, double cantidad, double precio = 1.0) {
        exec("INSERT INTO venta_detalle (venta_detalle_cantidad, venta_detalle_precio_venta, venta_detalle_total, "
             "venta_codigo, producto_id) VALUES (%s, %s, %s, %s, %s)",
             {cantidad, precio, cantidad * precio, code, pid});
    }

    // Makes every `event` ("INSERT", "UPDATE", "DELETE") on `table` fail while `condition` (over
    // NEW./OLD.) holds, on either engine, to check that a write leaves nothing half done.
    // Returns the trigger's name, for drop_trigger.
    std::string fail_on(const std::string& table, const std::string& event, const std::string& condition = "1 = 1") {
        static int n = 0;
        std::string name = "fallo_" + std::to_string(++n);
        if (is_mysql())
            exec("CREATE TRIGGER " + name + " BEFORE " + event + " ON " + table + " FOR EACH ROW BEGIN IF " +
                 condition + " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'fallo provocado'; END IF; END");
        else
            exec("CREATE TRIGGER " + name + " BEFORE " + event + " ON " + table + " WHEN " + condition +
                 " BEGIN SELECT RAISE(ABORT, 'fallo provocado'); END");
        return name;
    }
    void drop_trigger(const std::string& name) { exec("DROP TRIGGER " + name); }

    // Fixes "now" at a local date and time.
    void set_now(int y, int mo, int d, int h = 12, int mi = 0) {
        set_clock(std::make_shared<FixedClock>(local_time(y, mo, d, h, mi)));
    }

};

}  // namespace vendara::test
