// Reading sales: lists, windows, summaries, counts, one sale, its lines, tenders and receipt.
#include "repositories/sale_repository.h"

#include <algorithm>
#include <map>

#include "db/schema.h"
#include "records/sale_receipt.h"
#include "repositories/sale_state.h"
#include "repositories/sale_tax_rows.h"
#include "util/money.h"

namespace vendara {

namespace {

// The joined tender methods of each sale code that has tenders, in a few grouped reads (a
// bounded list of codes each), never one read per sale.
std::map<std::string, std::string> tender_methods_of(UniversalConnection& conn, const std::vector<std::string>& codes) {
    // Bounds the placeholders of one statement: 1200 codes are read as 500, 500 and 200.
    constexpr size_t kChunk = 500;
    // Each code should be given once. One repeated in two blocks would be read twice and have its
    // names collected twice.
    std::map<std::string, std::vector<std::string>> names;
    for (size_t from = 0; from < codes.size(); from += kChunk) {
        std::string marks;
        Params params;
        for (size_t i = from; i < std::min(codes.size(), from + kChunk); ++i) {
            marks += marks.empty() ? "%s" : ", %s";
            params.push_back(codes[i]);
        }
        // Rows of change given back are left out, so only what the client paid with is named. The
        // order by key keeps the methods as they were recorded.
        for (const Row& r : conn.execute("SELECT venta_codigo, metodo_pago_nombre FROM venta_pago WHERE pago_cambio = 0 "
                                         "AND venta_codigo IN (" + marks + ") ORDER BY pago_id",
                                         params)
                                .fetchall())
            names[r[0].as_text()].push_back(r[1].as_text());
    }
    std::map<std::string, std::string> out;
    // The type is fixed here, because with_tender_methods puts a credit sale's own type in place
    // of this text. A code without tenders gets no entry at all.
    for (auto& [code, list] : names) out[code] = tender_methods_text("Contado", list);
    return out;
}

}  // namespace

// The dates filter only when both are given; one alone is ignored. Sales are joined to their user
// with an inner join, so one whose user has no row is not listed.
Rows SaleRepository::get_sales(std::optional<std::string> date_from, std::optional<std::string> date_to,
                               std::optional<int64_t> limit, std::optional<int64_t> usuario_id) {
    std::string sql =
        "SELECT v.venta_codigo, CONCAT(v.venta_fecha, ' ', v.venta_hora) AS fecha_completa, u.usuario_nombre, "
        "v.venta_total, v.venta_total * v.tasa_cambio AS total_bs, v.venta_tipo, v.tasa_cambio "
        "FROM venta v JOIN usuario u ON v.usuario_id = u.usuario_id WHERE " +
        sale_counts("v");
    Params params;
    if (date_from && date_to) {
        sql += " AND v.venta_fecha BETWEEN %s AND %s";
        // This replaces the whole list, so it has to come before the other values are added. Those
        // follow in the order of their placeholders: user, then limit.
        params = {*date_from, *date_to};
    }
    if (usuario_id) {
        sql += " AND v.usuario_id = %s";
        params.push_back(*usuario_id);
    }
    sql += " ORDER BY v.venta_id DESC";
    if (limit) {
        sql += " LIMIT %s";
        // A negative limit is taken as 0 and gives no rows.
        params.push_back(std::max<int64_t>(*limit, 0));
    }
    auto conn = get_connection();
    return conn.execute(sql, params).fetchall();
}

namespace {
// Adds "metodo" to each row (read by venta_codigo and venta_tipo): the methods it was paid with.
Rows with_tender_methods(UniversalConnection& conn, Rows rows) {
    std::vector<std::string> codes;
    for (const Row& r : rows) codes.push_back(r["venta_codigo"].as_text());
    // All codes are gathered first, so the tenders are read in blocks and not once per row.
    const std::map<std::string, std::string> methods = tender_methods_of(conn, codes);
    for (Row& r : rows) {
        auto it = methods.find(r["venta_codigo"].as_text());
        const std::string tipo = r["venta_tipo"].is_null() ? "Contado" : r["venta_tipo"].as_text();
        // A credit sale shows "Crédito" even when it has tenders, and a sale without tenders shows
        // its type. Only the others show their methods.
        r.set("metodo", Value(tipo == "Crédito" || it == methods.end() ? tipo : it->second));
    }
    return rows;
}
}  // namespace

Rows SaleRepository::get_sales_with_methods(std::optional<std::string> date_from, std::optional<std::string> date_to,
                                            std::optional<int64_t> limit, std::optional<int64_t> usuario_id) {
    Rows rows = get_sales(std::move(date_from), std::move(date_to), limit, usuario_id);
    // Without rows there is nothing to look up, so no further connection is asked for.
    if (rows.empty()) return rows;
    auto conn = get_connection();
    return with_tender_methods(conn, std::move(rows));
}

// Position 0 is the newest sale. `total` must count every sale, voided ones too, as count_sales
// does, because the positions below are taken over the whole table.
Rows SaleRepository::get_sales_window(int64_t offset, int64_t limit, int64_t total) {
    if (offset < 0) offset = 0;
    if (limit <= 0 || offset >= total) return {};
    // The user may have been removed: a sale still counts, with an empty cashier name.
    const std::string select =
        "SELECT v.venta_id, v.venta_codigo, CONCAT(v.venta_fecha, ' ', v.venta_hora) AS fecha_completa, "
        "COALESCE(u.usuario_nombre, '') AS usuario_nombre, v.venta_total, "
        "v.venta_total * v.tasa_cambio AS total_bs, v.venta_tipo, v.tasa_cambio, "
        "COALESCE(v.venta_estado, 'completada') AS venta_estado, v.venta_anulacion_motivo "
        "FROM venta v LEFT JOIN usuario u ON v.usuario_id = u.usuario_id";
    // With a total of 1000, offset 900 and limit 50, the last position is 949 and 50 sales are
    // older than the window. A window past the end is cut: offset 980 gives 20 rows.
    const int64_t last = std::min(offset + limit, total) - 1;  // position of the window's oldest sale
    const int64_t from_oldest = total - 1 - last;
    auto conn = get_connection();
    // The window is reached from the nearer end, so that OFFSET skips fewer rows. In the example
    // 900 is more than 50, so the search starts from the oldest sale.
    if (offset <= from_oldest) {
        // Only the key is looked up by offset, on the sales table alone; the joined read then
        // starts from that key.
        auto bound = conn.execute("SELECT venta_id FROM venta ORDER BY venta_id DESC LIMIT 1 OFFSET %s", {offset})
                         .fetchone();
        // No row means there are now fewer sales than `total` said.
        if (!bound) return {};
        return with_tender_methods(conn, conn.execute(select + " WHERE v.venta_id <= %s ORDER BY v.venta_id DESC LIMIT %s",
                                                      {(*bound)[0], last - offset + 1})
                                             .fetchall());
    }
    auto bound = conn.execute("SELECT venta_id FROM venta ORDER BY venta_id ASC LIMIT 1 OFFSET %s", {from_oldest})
                     .fetchone();
    if (!bound) return {};
    Rows rows = conn.execute(select + " WHERE v.venta_id >= %s ORDER BY v.venta_id ASC LIMIT %s",
                             {(*bound)[0], last - offset + 1})
                    .fetchall();
    // Read from oldest to newest, so the rows are turned round to match the newest-first order of
    // the other branch.
    std::reverse(rows.begin(), rows.end());
    return with_tender_methods(conn, std::move(rows));
}

// Counts voided sales as well, unlike get_sales_summary, whose condition comes from sale_counts.
int64_t SaleRepository::count_sales() {
    auto conn = get_connection();
    auto row = conn.execute("SELECT COUNT(*) FROM venta").fetchone();
    return row ? (*row)[0].as_int() : 0;
}

SalesSummary SaleRepository::get_sales_summary(std::optional<std::string> date_from,
                                               std::optional<std::string> date_to,
                                               std::optional<int64_t> usuario_id) {
    // Each sale is converted at its own rate before summing: 10 at 36 and 10 at 40 give 760.
    // Rounding comes after the sum, and COALESCE turns the null sum of no sales into 0.
    std::string sql =
        "SELECT COUNT(*), ROUND(COALESCE(SUM(venta_total), 0), 2), "
        "ROUND(COALESCE(SUM(venta_total * tasa_cambio), 0), 2) FROM venta WHERE " +
        sale_counts();
    Params params;
    // The same rule as in get_sales: both dates or no date filter.
    if (date_from && date_to) {
        sql += " AND venta_fecha BETWEEN %s AND %s";
        params = {*date_from, *date_to};
    }
    if (usuario_id) {
        sql += " AND usuario_id = %s";
        params.push_back(*usuario_id);
    }
    auto conn = get_connection();
    auto row = conn.execute(sql, params).fetchone();
    if (!row) return {};
    // Adding 0.0 turns a negative zero into a plain zero, so a total is not shown as "-0".
    return {(*row)[0].as_int(), (*row)[1].as_double() + 0.0, (*row)[2].as_double() + 0.0};
}

// The cashier is joined with an inner join, so a sale whose user has no row gives none here, while
// get_sale_receipt still finds it. The client and the voiding user may be missing.
std::optional<Row> SaleRepository::get_sale_by_code(const std::string& code) {
    auto conn = get_connection();
    return conn
        .execute(
            "SELECT v.venta_id, v.venta_codigo, v.venta_fecha, u.usuario_nombre, v.venta_total, v.tasa_cambio, "
            "v.venta_total * v.tasa_cambio AS venta_total_bs, v.venta_tipo, c.cliente_nombre, c.cliente_telefono, "
            "v.fecha_vencimiento, COALESCE(v.venta_estado, 'completada') AS venta_estado, v.venta_anulacion_motivo, "
            "v.venta_anulacion_fecha, a.usuario_nombre AS anulacion_usuario_nombre "
            "FROM venta v JOIN usuario u ON v.usuario_id = u.usuario_id "
            "LEFT JOIN cliente c ON v.cliente_id = c.cliente_id "
            "LEFT JOIN usuario a ON a.usuario_id = v.venta_anulacion_usuario_id WHERE v.venta_codigo = %s",
            {code})
        .fetchone();
}

// Lines are stored under the sale's code, so the key is translated first; an unknown key gives no
// rows. The unit is a fixed text here, whereas get_sale_receipt reads the product's own.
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

namespace {

// Columns are read by position, so their order in the SELECT must match the fields filled below.
// Change rows are included and marked by their flag, unlike in tender_methods_of.
std::vector<TicketTender> read_tenders(UniversalConnection& conn, const std::string& venta_codigo) {
    std::vector<TicketTender> out;
    for (const Row& r : conn.execute("SELECT metodo_pago_nombre, pago_moneda, pago_monto, pago_referencia, "
                                     "pago_cambio, pago_igtf FROM venta_pago WHERE venta_codigo = %s ORDER BY pago_id",
                                     {venta_codigo})
                            .fetchall())
        out.push_back({r[0].as_text(), r[1].as_text(), r[2].as_double(),
                       r[3].is_null() ? std::nullopt : std::optional<std::string>(r[3].as_text()), r[4].as_int() != 0,
                       r[5].as_double()});
    return out;
}

// The fallback is returned as given, without rounding. Adding 0.0 clears a negative zero.
double money_or(const Value& v, double fallback) { return v.is_null() ? fallback : round_to(v.as_double(), 2) + 0.0; }

}  // namespace

std::vector<TicketTender> SaleRepository::get_sale_tenders(const std::string& venta_codigo) {
    auto conn = get_connection();
    return read_tenders(conn, venta_codigo);
}

std::optional<SaleReceipt> SaleRepository::get_sale_receipt(const std::string& code) {
    auto conn = get_connection();
    // A credit sale recorded without a due date is due when its receivable is.
    auto row = conn.execute(
                       "SELECT v.venta_id, v.venta_codigo, v.venta_fecha, v.venta_hora, v.venta_tipo, v.venta_total, "
                       "v.venta_pagado, v.venta_cambio, v.venta_igtf, v.tasa_cambio, v.cliente_id, c.cliente_nombre, "
                       "c.cliente_numero_documento, COALESCE(v.fecha_vencimiento, (SELECT MIN(r.cuenta_fecha_vencimiento) "
                       "FROM cuenta_por_cobrar r WHERE r.venta_codigo = v.venta_codigo)) AS vence, v.usuario_id, "
                       "u.usuario_nombre, v.sesion_id, v.venta_estado, v.venta_anulacion_motivo, v.venta_anulacion_fecha, "
                       "a.usuario_nombre AS anulacion_usuario_nombre FROM venta v "
                       "LEFT JOIN usuario u ON v.usuario_id = u.usuario_id "
                       "LEFT JOIN cliente c ON v.cliente_id = c.cliente_id "
                       "LEFT JOIN usuario a ON a.usuario_id = v.venta_anulacion_usuario_id WHERE v.venta_codigo = %s",
                       {code})
                   .fetchone();
    // An unknown code ends here, before the taxes, lines and tenders are read on the same
    // connection.
    if (!row) return std::nullopt;
    const Row& v = *row;
    SaleReceipt r;
    r.venta_id = v["venta_id"].as_int();
    r.codigo = v["venta_codigo"].as_text();
    r.fecha = v["venta_fecha"].is_null() ? "" : v["venta_fecha"].as_text();
    r.hora = v["venta_hora"].is_null() ? "" : v["venta_hora"].as_text();
    r.tipo = v["venta_tipo"].is_null() ? "Contado" : v["venta_tipo"].as_text();
    r.total = money_or(v["venta_total"], 0);
    // A sale without a stored paid amount counts as paid in full, so the total has to be set
    // before this line.
    r.pagado = money_or(v["venta_pagado"], r.total);
    r.cambio = money_or(v["venta_cambio"], 0);
    r.igtf = money_or(v["venta_igtf"], 0);
    // Without a stored rate 1.0 is used, which leaves amounts unchanged when they are converted.
    r.tasa = v["tasa_cambio"].is_null() ? 1.0 : v["tasa_cambio"].as_double();
    if (!v["cliente_id"].is_null()) r.cliente_id = v["cliente_id"].as_int();
    r.cliente_nombre = v["cliente_nombre"].is_null() ? "" : v["cliente_nombre"].as_text();
    // The walk-in client is known by its document and not by its key or name; a sale without a
    // client is not marked as one.
    r.cliente_ocasional = !v["cliente_numero_documento"].is_null() &&
                          v["cliente_numero_documento"].as_text() == WALK_IN_CLIENT_DOCUMENT;
    // An empty text is treated like a null: the receipt then has no due date set.
    if (!v["vence"].is_null() && !v["vence"].as_text().empty()) r.fecha_vencimiento = v["vence"].as_text();
    r.usuario_id = v["usuario_id"].is_null() ? 0 : v["usuario_id"].as_int();
    r.usuario_nombre = v["usuario_nombre"].is_null() ? "" : v["usuario_nombre"].as_text();
    if (!v["sesion_id"].is_null()) r.sesion_id = v["sesion_id"].as_int();
    auto text = [&v](const char* column) { return v[column].is_null() ? std::string() : v[column].as_text(); };
    // Only the voided state is copied. Any other text, or a null from the column, leaves the
    // record's default state.
    if (text("venta_estado") == SALE_VOIDED) r.estado = SALE_VOIDED;
    r.anulacion_motivo = text("venta_anulacion_motivo");
    r.anulacion_usuario_nombre = text("anulacion_usuario_nombre");
    r.anulacion_fecha = text("venta_anulacion_fecha");
    r.cliente_documento = v["cliente_numero_documento"].is_null() ? "" : v["cliente_numero_documento"].as_text();
    r.impuestos = stored_tax_breakdown(conn, r.codigo);
    // The product is joined with a left join, so a line whose product has been removed still
    // appears on the receipt, with the record's default unit.
    for (const Row& l : conn.execute("SELECT d.producto_id AS producto_id, d.venta_detalle_descripcion AS "
                                     "venta_detalle_descripcion, d.venta_detalle_cantidad AS venta_detalle_cantidad, "
                                     "d.venta_detalle_precio_venta AS venta_detalle_precio_venta, d.venta_detalle_total "
                                     "AS venta_detalle_total, d.venta_detalle_impuesto AS venta_detalle_impuesto, "
                                     "d.venta_detalle_alicuota AS venta_detalle_alicuota, d.venta_detalle_base AS "
                                     "venta_detalle_base, d.venta_detalle_iva AS venta_detalle_iva, "
                                     "p.producto_tipo_unidad AS unidad FROM venta_detalle d LEFT JOIN producto p "
                                     "ON p.producto_id = d.producto_id WHERE d.venta_codigo = %s ORDER BY d.detalle_id",
                                     {r.codigo})
                            .fetchall()) {
        SaleReceiptLine line;
        line.producto_id = l["producto_id"].is_null() ? 0 : l["producto_id"].as_int();
        line.descripcion = l["venta_detalle_descripcion"].is_null() ? "" : l["venta_detalle_descripcion"].as_text();
        // The stored value is kept as it is, not converted to a number, so its own form is not
        // lost.
        line.cantidad = l["venta_detalle_cantidad"];
        if (!l["unidad"].is_null() && !l["unidad"].as_text().empty()) line.unidad = l["unidad"].as_text();
        line.precio = l["venta_detalle_precio_venta"].is_null() ? 0 : l["venta_detalle_precio_venta"].as_double();
        // A line stored without a total gets one worked out from quantity and price, so both must
        // be set before this. A stored total is only rounded.
        line.total = l["venta_detalle_total"].is_null()
                         ? stored_line_total(line.cantidad.as_double(), line.precio)
                         : round_to(l["venta_detalle_total"].as_double(), 2) + 0.0;
        const Value& cat = l["venta_detalle_impuesto"];
        // The category is a single character. A null, empty or longer text leaves the default.
        if (!cat.is_null() && cat.as_text().size() == 1) line.impuesto = cat.as_text()[0];
        auto money = [&l](const char* c) { return l[c].is_null() ? 0.0 : round_to(l[c].as_double(), 2) + 0.0; };
        line.alicuota = l["venta_detalle_alicuota"].is_null() ? 0 : l["venta_detalle_alicuota"].as_double();
        line.base = money("venta_detalle_base");
        line.iva = money("venta_detalle_iva");
        r.lineas.push_back(std::move(line));
    }
    r.pagos = read_tenders(conn, r.codigo);
    return r;
}

// Codes without tenders are missing from the result, so the caller must allow for a failed lookup.
// An empty list returns before a connection is taken.
std::map<std::string, std::string> SaleRepository::get_tender_methods(const std::vector<std::string>& codes) {
    if (codes.empty()) return {};
    auto conn = get_connection();
    return tender_methods_of(conn, codes);
}

}  // namespace vendara
