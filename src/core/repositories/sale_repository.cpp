#include "repositories/sale_repository.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "repositories/caja_repository.h"
#include "repositories/client_repository.h"
#include "util/clock.h"
#include "util/money.h"
#include "util/pynum.h"

namespace vendara {

namespace {

bool is_duplicate_key(const std::string& message) {
    return message.find("UNIQUE constraint failed") != std::string::npos || message.rfind("1062 ", 0) == 0;
}

// Codes still named by lines or receivables count as taken even after their sale was voided,
// so a new sale never inherits the lines of an old one.
std::set<std::string> codes_in_use(UniversalConnection& conn, const std::string& base) {
    // The suffixed codes (base-2, base-3, ...) are found as a range on the indexed code column:
    // SQLite cannot use an index for LIKE, MySQL does for a prefix pattern. '.' is the
    // character after '-', so the range holds exactly the codes that start with "base-".
    std::string cond = conn.engine() == "sqlite" ? "venta_codigo = %s OR (venta_codigo >= %s AND venta_codigo < %s)"
                                                 : "venta_codigo = %s OR venta_codigo LIKE %s";
    Params one = conn.engine() == "sqlite" ? Params{base, base + "-", base + "."} : Params{base, base + "-%"};
    Params params;
    for (int i = 0; i < 3; ++i) params.insert(params.end(), one.begin(), one.end());
    std::set<std::string> out;
    for (const Row& r : conn.execute("SELECT venta_codigo FROM venta WHERE " + cond +
                                     " UNION SELECT venta_codigo FROM venta_detalle WHERE " + cond +
                                     " UNION SELECT venta_codigo FROM cuenta_por_cobrar WHERE " + cond,
                                     params)
                             .fetchall())
        out.insert(r[0].as_text());
    return out;
}

// Inserts the sale row under the first free code: the base, then base-2, base-3, ...
std::string insert_sale_row(UniversalConnection& conn, const std::string& base, const SaleData& sale,
                            const Value& due_date) {
    std::set<std::string> taken = codes_in_use(conn, base);
    for (int n = 1; n <= 1000; ++n) {
        std::string code = n == 1 ? base : base + "-" + std::to_string(n);
        if (taken.count(code)) continue;
        try {
            conn.execute(
                "INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_pagado, venta_cambio, "
                "venta_tipo, usuario_id, cliente_id, caja_id, tasa_cambio, fecha_vencimiento, sesion_id) "
                "VALUES (%s, %s, %s, %s, %s, 0, %s, %s, %s, 1, %s, %s, %s)",
                {code, today_ymd(), now_hms(), sale.total, sale.total, sale.tipo_pago, sale.usuario_id,
                 Value(sale.cliente_id), sale.tasa, due_date, Value(sale.sesion_caja_id)});
            return code;
        } catch (const DbError& e) {
            // Another writer took this code between the look-up and the insert.
            if (!is_duplicate_key(e.what())) throw;
        }
    }
    throw DbError("No hay código de venta libre para " + base);
}

std::string two_decimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", round_to(v, 2) + 0.0);
    return buf;
}

}  // namespace

std::string SaleRepository::make_sale_code() { return "V-" + now_local("%Y%m%d%H%M%S"); }

Result SaleRepository::registrar_venta(const SaleData& sale, std::optional<std::string> sale_code) {
    const bool credito = sale.tipo_pago == "Crédito";
    if (!credito && sale.tipo_pago != "Contado") return Result::failure("Tipo de pago no válido: " + sale.tipo_pago);
    if (!std::isfinite(sale.total) || !std::isfinite(sale.tasa)) return Result::failure("Total no válido");
    for (const SaleLine& line : sale.items) {
        if (!std::isfinite(line.cantidad) || round_to(line.cantidad, 3) <= 0 || !std::isfinite(line.precio))
            return Result::failure("Cantidad no válida para " + line.nombre);
    }
    const double total = round_to(sale.total, 2);
    Value due_date = sale.fecha_vencimiento && !sale.fecha_vencimiento->empty() ? Value(*sale.fecha_vencimiento)
                                                                                : Value();
    try {
        auto conn = get_connection();
        conn.execute("BEGIN TRANSACTION");
        lock_register_row(conn);

        // Checked again here, under the lock: two terminals selling on credit to the same
        // client cannot both spend the same room.
        if (credito) {
            Result credit = ClientRepository::credit_decision(conn, sale.cliente_id.value_or(0), total);
            if (!credit.ok) return Result::failure("Límite de crédito excedido: " + credit.message);
        }

        std::string code = insert_sale_row(conn, sale_code.value_or(make_sale_code()), sale, due_date);

        for (const SaleLine& line : sale.items) {
            double q = round_to(line.cantidad, 3);
            double p = round_to(line.precio, 2);
            conn.execute(
                "INSERT INTO venta_detalle (venta_detalle_cantidad, venta_detalle_precio_compra, "
                "venta_detalle_precio_venta, venta_detalle_total, venta_detalle_descripcion, venta_codigo, "
                "producto_id) VALUES (%s, 0, %s, %s, %s, %s, %s)",
                {q, p, round_to(q * p, 2), line.nombre, code, line.id});
        }

        // Stock is taken only where it still covers the line, so two terminals cannot
        // oversell; products in id order, so concurrent writers lock them in one order.
        std::vector<const SaleLine*> by_product;
        for (const SaleLine& line : sale.items) by_product.push_back(&line);
        std::stable_sort(by_product.begin(), by_product.end(),
                         [](const SaleLine* a, const SaleLine* b) { return a->id < b->id; });
        for (const SaleLine* line : by_product) {
            double q = round_to(line->cantidad, 3);
            auto cur = conn.execute(
                "UPDATE producto SET producto_stock_total = ROUND(producto_stock_total - %s, 3) "
                "WHERE producto_id = %s AND producto_stock_total >= %s",
                {q, line->id, q});
            if (cur.rowcount() != 1) {
                auto row = conn.execute("SELECT producto_stock_total FROM producto WHERE producto_id = %s",
                                        {line->id})
                               .fetchone();
                double disponible = row ? (*row)[0].as_double() : 0.0;
                return Result::failure("Stock insuficiente para " + line->nombre + ": Disponible " + pynum(disponible));
            }
        }

        if (credito) {
            std::string due = due_date.is_null() ? add_days_ymd(today_ymd(), 15) : due_date.as_text();
            conn.execute(
                "INSERT INTO cuenta_por_cobrar (venta_codigo, cliente_id, cuenta_monto_total, cuenta_saldo, "
                "cuenta_fecha_vencimiento) VALUES (%s, %s, %s, %s, %s)",
                {code, Value(sale.cliente_id), total, total, due});
        } else {
            conn.execute("UPDATE caja SET caja_efectivo = ROUND(caja_efectivo + %s, 2) WHERE caja_id = 1", {total});
            if (sale.sesion_caja_id)
                conn.execute("UPDATE sesion_caja SET monto_sistema = ROUND(monto_sistema + %s, 2) WHERE sesion_id = %s",
                             {total, *sale.sesion_caja_id});
        }
        if (sale.restaurante_orden_id)
            conn.execute("UPDATE restaurante_orden SET orden_estado = 'pagada' WHERE orden_id = %s",
                         {*sale.restaurante_orden_id});
        conn.commit();
        return Result::success(code);
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al registrar venta: ") + e.what());
        return Result::failure(e.what());
    }
}

Rows SaleRepository::get_sales(std::optional<std::string> date_from, std::optional<std::string> date_to,
                               std::optional<int64_t> limit) {
    std::string sql =
        "SELECT v.venta_codigo, CONCAT(v.venta_fecha, ' ', v.venta_hora) AS fecha_completa, u.usuario_nombre, "
        "v.venta_total, v.venta_total * v.tasa_cambio AS total_bs, v.venta_tipo, v.tasa_cambio "
        "FROM venta v JOIN usuario u ON v.usuario_id = u.usuario_id";
    Params params;
    if (date_from && date_to) {
        sql += " WHERE v.venta_fecha BETWEEN %s AND %s";
        params = {*date_from, *date_to};
    }
    sql += " ORDER BY v.venta_id DESC";
    if (limit) {
        sql += " LIMIT %s";
        params.push_back(std::max<int64_t>(*limit, 0));
    }
    auto conn = get_connection();
    return conn.execute(sql, params).fetchall();
}

Rows SaleRepository::get_sales_window(int64_t offset, int64_t limit, int64_t total) {
    if (offset < 0) offset = 0;
    if (limit <= 0 || offset >= total) return {};
    // The user may have been removed: a sale still counts, with an empty cashier name.
    const std::string select =
        "SELECT v.venta_id, v.venta_codigo, CONCAT(v.venta_fecha, ' ', v.venta_hora) AS fecha_completa, "
        "COALESCE(u.usuario_nombre, '') AS usuario_nombre, v.venta_total, "
        "v.venta_total * v.tasa_cambio AS total_bs, v.venta_tipo, v.tasa_cambio "
        "FROM venta v LEFT JOIN usuario u ON v.usuario_id = u.usuario_id";
    const int64_t last = std::min(offset + limit, total) - 1;  // position of the window's oldest sale
    const int64_t from_oldest = total - 1 - last;
    auto conn = get_connection();
    if (offset <= from_oldest) {
        auto bound = conn.execute("SELECT venta_id FROM venta ORDER BY venta_id DESC LIMIT 1 OFFSET %s", {offset})
                         .fetchone();
        if (!bound) return {};
        return conn.execute(select + " WHERE v.venta_id <= %s ORDER BY v.venta_id DESC LIMIT %s",
                            {(*bound)[0], last - offset + 1})
            .fetchall();
    }
    auto bound = conn.execute("SELECT venta_id FROM venta ORDER BY venta_id ASC LIMIT 1 OFFSET %s", {from_oldest})
                     .fetchone();
    if (!bound) return {};
    Rows rows = conn.execute(select + " WHERE v.venta_id >= %s ORDER BY v.venta_id ASC LIMIT %s",
                             {(*bound)[0], last - offset + 1})
                    .fetchall();
    std::reverse(rows.begin(), rows.end());
    return rows;
}

int64_t SaleRepository::count_sales() {
    auto conn = get_connection();
    auto row = conn.execute("SELECT COUNT(*) FROM venta").fetchone();
    return row ? (*row)[0].as_int() : 0;
}

SalesSummary SaleRepository::get_sales_summary(std::optional<std::string> date_from,
                                               std::optional<std::string> date_to) {
    std::string sql =
        "SELECT COUNT(*), ROUND(COALESCE(SUM(venta_total), 0), 2), "
        "ROUND(COALESCE(SUM(venta_total * tasa_cambio), 0), 2) FROM venta";
    Params params;
    if (date_from && date_to) {
        sql += " WHERE venta_fecha BETWEEN %s AND %s";
        params = {*date_from, *date_to};
    }
    auto conn = get_connection();
    auto row = conn.execute(sql, params).fetchone();
    if (!row) return {};
    return {(*row)[0].as_int(), (*row)[1].as_double() + 0.0, (*row)[2].as_double() + 0.0};
}

std::optional<Row> SaleRepository::get_sale_by_code(const std::string& code) {
    auto conn = get_connection();
    return conn
        .execute(
            "SELECT v.venta_id, v.venta_codigo, v.venta_fecha, u.usuario_nombre, v.venta_total, v.tasa_cambio, "
            "v.venta_total * v.tasa_cambio AS venta_total_bs, v.venta_tipo, c.cliente_nombre, c.cliente_telefono, "
            "v.fecha_vencimiento FROM venta v JOIN usuario u ON v.usuario_id = u.usuario_id "
            "LEFT JOIN cliente c ON v.cliente_id = c.cliente_id WHERE v.venta_codigo = %s",
            {code})
        .fetchone();
}

Rows SaleRepository::get_sale_items(int64_t venta_id) {
    auto conn = get_connection();
    return conn
        .execute(
            "SELECT venta_detalle_descripcion, venta_detalle_cantidad, venta_detalle_precio_venta, "
            "'Unidad' AS unidad FROM venta_detalle "
            "WHERE venta_codigo = (SELECT venta_codigo FROM venta WHERE venta_id = %s) ORDER BY detalle_id",
            {venta_id})
        .fetchall();
}

Result SaleRepository::delete_sale(int64_t venta_id) {
    try {
        auto conn = get_connection();
        conn.execute("BEGIN TRANSACTION");
        lock_register_row(conn);
        auto sale = conn.execute(
                            "SELECT venta_codigo, venta_total, venta_tipo, caja_id, sesion_id FROM venta "
                            "WHERE venta_id = %s",
                            {venta_id})
                        .fetchone();
        if (!sale) return Result::failure("No se encontró la venta");
        const Row& v = *sale;
        std::string code = v["venta_codigo"].as_text();
        int64_t caja_id = v["caja_id"].is_null() ? 1 : v["caja_id"].as_int();
        double monto = 0;
        if (v["venta_tipo"].as_text() == "Crédito") {
            // What the client paid on account in cash goes back out of the register (payments of
            // unknown method, recorded before the method was kept, count as cash, as they always
            // did); the debt itself is settled.
            auto paid = conn.execute(
                                "SELECT COALESCE(SUM(p.pago_monto), 0) FROM cuenta_por_cobrar_pago p "
                                "JOIN cuenta_por_cobrar r ON p.cuenta_id = r.cuenta_id WHERE r.venta_codigo = %s "
                                "AND (p.pago_metodo IS NULL OR p.pago_metodo LIKE %s)",
                                {code, "%" + std::string(CASH_METHOD_MARK) + "%"})
                            .fetchone();
            monto = round_to(paid ? (*paid)[0].as_double() : 0.0, 2);
            conn.execute("UPDATE cuenta_por_cobrar SET cuenta_saldo = 0, estado = 'Anulada' WHERE venta_codigo = %s",
                         {code});
        } else {
            monto = round_to(v["venta_total"].as_double(), 2);
            if (!v["sesion_id"].is_null())
                conn.execute("UPDATE sesion_caja SET monto_sistema = ROUND(monto_sistema - %s, 2) WHERE sesion_id = %s",
                             {monto, v["sesion_id"]});
        }
        if (monto > 0)
            conn.execute("UPDATE caja SET caja_efectivo = ROUND(caja_efectivo - %s, 2) WHERE caja_id = %s",
                         {monto, caja_id});

        Rows lines = conn.execute("SELECT producto_id, venta_detalle_cantidad FROM venta_detalle "
                                  "WHERE venta_codigo = %s ORDER BY producto_id, detalle_id",
                                  {code})
                         .fetchall();
        for (const Row& line : lines)
            conn.execute("UPDATE producto SET producto_stock_total = ROUND(producto_stock_total + %s, 3) "
                         "WHERE producto_id = %s",
                         {line["venta_detalle_cantidad"], line["producto_id"]});

        conn.execute("DELETE FROM licoreria_deposito WHERE venta_codigo = %s", {code});
        conn.execute("DELETE FROM venta WHERE venta_id = %s", {venta_id});
        conn.commit();
        return Result::success("Venta " + code + " anulada. Saldo reintegrado: " + two_decimals(monto));
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al anular venta: ") + e.what());
        return Result::failure(e.what());
    }
}

}  // namespace vendara
