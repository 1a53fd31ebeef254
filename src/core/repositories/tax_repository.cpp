/*
 * Stores the tax rates and options and builds the tax figures of sales from the rows of
 * venta_impuesto. The setters validate first, write inside a transaction, and turn an exception
 * into a logged failure, while the reading methods let exceptions reach the caller. The sales
 * book, the daily totals and the session totals select the same document columns, turn each row
 * into a breakdown and add it to running sums. IGTF is summed beside the breakdown and rounded to
 * cents at each addition.
 */
#include "repositories/tax_repository.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "db/fault.h"
#include "db/schema.h"
#include "db/transaction.h"
#include "repositories/sale_tax_rows.h"
#include "services/tax_math.h"
#include "util/money.h"

namespace vendara {

namespace {

// The digits are checked before std::stoi, which throws on text it cannot convert. The fixed width
// with leading zeros makes the text order of dates match their calendar order.
bool valid_ymd(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (s[i] < '0' || s[i] > '9') return false;
    const int m = std::stoi(s.substr(5, 2)), d = std::stoi(s.substr(8, 2));
    return m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

// Queries using this list must alias venta_impuesto as i. The rows are then read by column name,
// so a column dropped here breaks the readers below.
const char* const kDocColumns =
    "i.total, i.exento, i.base_general, i.iva_general, i.alicuota_general, i.base_reducida, i.iva_reducida, "
    "i.alicuota_reducida, i.base_adicional, i.iva_adicional, i.alicuota_adicional, i.igtf";

// Adding 0.0 turns a negative zero into a plain one, so no amount shows as -0.00. Null counts as
// 0.
double money(const Row& r, const char* c) { return r[c].is_null() ? 0.0 : round_to(r[c].as_double(), 2) + 0.0; }

}  // namespace

TaxSettings TaxRepository::get_tax_settings(const std::string& today) {
    auto conn = get_connection();
    TaxSettings s;
    s.vigentes = rates_in_force(conn, today);
    s.precios_incluyen_iva = prices_include_tax(conn);
    s.categoria_defecto = default_tax_category(conn);
    // The newest start date comes first, and rates with the same date are ordered by the highest
    // id.
    for (const Row& r : conn.execute("SELECT clave, alicuota, vigente_desde FROM iva_alicuota "
                                     "ORDER BY vigente_desde DESC, alicuota_id DESC")
                            .fetchall())
        s.historial.push_back({r[0].as_text(), r[1].as_double(), r[2].as_text()});
    return s;
}

Result TaxRepository::set_tax_rate(const std::string& clave, double alicuota, const std::string& vigente_desde) {
    if (clave != "iva_general" && clave != "iva_reducida" && clave != "iva_adicional")
        return Result::failure("Alícuota no válida: " + clave);
    // NaN makes both comparisons false, so without isfinite it would pass as a valid rate.
    if (!std::isfinite(alicuota) || alicuota <= 0 || alicuota >= 100)
        return Result::failure("La alícuota debe ser mayor que 0 y menor que 100.");
    if (!valid_ymd(vigente_desde)) return Result::failure("La fecha de vigencia no es válida (AAAA-MM-DD).");
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        // Deleting first leaves one rate per key and start day. Both statements share the
        // transaction, so a failed insert does not lose the rate being replaced.
        conn.execute("DELETE FROM iva_alicuota WHERE clave = %s AND vigente_desde = %s", {clave, vigente_desde});
        conn.execute("INSERT INTO iva_alicuota (clave, alicuota, vigente_desde) VALUES (%s, %s, %s)",
                     {clave, round_to(alicuota, 2), vigente_desde});
        tx.commit();
        return Result::success("Alícuota guardada");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al guardar la alícuota: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

Result TaxRepository::set_tax_options(bool precios_incluyen_iva, char categoria_defecto) {
    if (!is_tax_category(categoria_defecto)) return Result::failure("Categoría de IVA no válida.");
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        conn.execute("UPDATE empresa_config SET precios_incluyen_iva = %s, iva_categoria_defecto = %s "
                     "WHERE empresa_config_id = 1",
                     {precios_incluyen_iva ? 1 : 0, std::string(1, categoria_defecto)});
        tx.commit();
        // Dropped only after the commit: earlier, a reader could fill the cache again with the old
        // settings.
        if (cache_) cache_->remove("empresa_config");
        return Result::success("Configuración de IVA guardada");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al guardar la configuración de IVA: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

Result TaxRepository::set_product_tax_category(int64_t producto_id, char categoria) {
    if (!is_tax_category(categoria)) return Result::failure("Categoría de IVA no válida.");
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        // Looked up after the update: MariaDB counts only rows that changed.
        conn.execute("UPDATE producto SET producto_impuesto = %s, exento_iva = %s WHERE producto_id = %s",
                     {std::string(1, categoria), categoria == IVA_EXENTO ? 1 : 0, producto_id});
        // Saving the category a product already has is therefore a success, not a missing product.
        // When the product does not exist the update matched nothing, so returning without a
        // commit loses nothing.
        if (!conn.execute("SELECT 1 FROM producto WHERE producto_id = %s", {producto_id}).fetchone())
            return Result::failure("El producto no existe.");
        tx.commit();
        return Result::success("Ok");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al guardar el IVA del producto: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

double TaxRepository::sale_total_due(const std::vector<SaleLine>& items, const std::string& today) {
    auto conn = get_connection();
    return sale_breakdown(cart_line_taxes(conn, items, today)).total;
}

SalesBook TaxRepository::get_sales_book(int anio, int mes, bool resumen_diario, std::optional<int64_t> usuario_id) {
    SalesBook book;
    book.anio = anio;
    book.mes = mes;
    char from[16], to[16];
    std::snprintf(from, sizeof from, "%04d-%02d-01", anio, mes);
    // Compared as text, day 31 is an upper bound for every month, so shorter months need no
    // calendar.
    std::snprintf(to, sizeof to, "%04d-%02d-31", anio, mes);
    auto conn = get_connection();
    // The order follows the placeholders in the query: first day, last day, then the cashier if
    // there is one.
    Params params{std::string(from), std::string(to)};
    if (usuario_id) params.push_back(*usuario_id);
    // The left join keeps sales that have no client. The order by day, hour and id matters to the
    // daily summary, which takes the first and last sale of a day from the order of the rows.
    const Rows rows = conn.execute(std::string("SELECT i.venta_codigo, i.documento, i.fecha, i.numero_control, ") +
                                       kDocColumns +
                                       ", v.tasa_cambio, c.cliente_nombre, c.cliente_numero_documento FROM venta_impuesto i "
                                       "JOIN venta v ON v.venta_codigo = i.venta_codigo LEFT JOIN cliente c ON "
                                       "c.cliente_id = v.cliente_id WHERE i.fecha >= %s AND i.fecha <= %s" +
                                       (usuario_id ? " AND v.usuario_id = %s" : "") +
                                       " ORDER BY i.fecha, i.hora, i.impuesto_id",
                                   params)
                           .fetchall();
    std::map<std::string, size_t> summary_of_day;  // day -> index of its summary row
    std::map<std::string, std::string> last_of_day;  // day -> the last sale its summary holds
    for (const Row& r : rows) {
        SalesBookRow row;
        row.fecha = r["fecha"].as_text();
        row.documento = r["venta_codigo"].as_text();
        const bool anulacion = r["documento"].as_text() == "anulacion";
        row.tipo = anulacion ? "Anulación" : "Venta";
        row.numero_control = r["numero_control"].is_null() ? "" : r["numero_control"].as_text();
        const std::string doc = r["cliente_numero_documento"].is_null() ? "" : r["cliente_numero_documento"].as_text();
        const bool consumidor_final = doc.empty() || doc == WALK_IN_CLIENT_DOCUMENT;
        if (!consumidor_final) {
            row.cliente_rif = doc;
            row.cliente_nombre = r["cliente_nombre"].is_null() ? "" : r["cliente_nombre"].as_text();
        } else {
            row.cliente_nombre = "Consumidor final";
        }
        row.montos = tax_breakdown_from_row(r);
        row.igtf = money(r, "igtf");
        // A sale without an exchange rate counts at 1, so its amounts in bolívares equal the
        // originals.
        row.tasa = r["tasa_cambio"].is_null() ? 1.0 : r["tasa_cambio"].as_double();
        row.montos_bs = in_bolivares(row.montos, row.tasa);
        // Each row is converted and rounded before it is summed, so the total matches the rows.
        // Two rows of 0.10 at 36.54 give 3.65 each and a total of 7.30, while converting 0.20 at
        // once would give 7.31.
        row.igtf_bs = round_to(row.igtf * row.tasa, 2) + 0.0;
        // The totals are added before any grouping, so they are the same with or without the daily
        // summary.
        accumulate(book.totales, row.montos);
        accumulate(book.totales_bs, row.montos_bs);
        book.igtf = round_to(book.igtf + row.igtf, 2) + 0.0;
        book.igtf_bs = round_to(book.igtf_bs + row.igtf_bs, 2) + 0.0;
        // Voids and sales to identified clients keep their own rows even in summary mode.
        if (resumen_diario && consumidor_final && !anulacion) {
            // The day's first sale becomes the summary row and stays at its place in the book, and
            // later ones are added to it. The map holds an index because push_back can move the
            // rows and leave a pointer dangling. Each sale is converted at its own rate before
            // being added, while the row's tasa stays that of the first sale.
            auto it = summary_of_day.find(row.fecha);
            if (it != summary_of_day.end()) {
                SalesBookRow& s = book.filas[it->second];
                accumulate(s.montos, row.montos);
                accumulate(s.montos_bs, row.montos_bs);
                s.igtf = round_to(s.igtf + row.igtf, 2) + 0.0;
                s.igtf_bs = round_to(s.igtf_bs + row.igtf_bs, 2) + 0.0;
                s.ventas += 1;
                // Set only from the day's second sale on, so a day with a single sale keeps its
                // plain code without the "a" part.
                last_of_day[row.fecha] = row.documento;
                continue;
            }
            row.tipo = "Resumen diario";
            summary_of_day[row.fecha] = book.filas.size();
        }
        book.filas.push_back(std::move(row));
    }
    // A summary row names its first and last sale: "V-… a V-…".
    for (const auto& [day, last] : last_of_day) book.filas[summary_of_day[day]].documento += " a " + last;
    return book;
}

std::vector<DailyTaxTotals> TaxRepository::get_tax_totals_by_day(const std::string& desde, const std::string& hasta,
                                                                 std::optional<int64_t> usuario_id) {
    auto conn = get_connection();
    std::vector<DailyTaxTotals> out;
    DailyTaxTotals period;
    Params params{desde, hasta};
    std::string cashier;
    // The cashier is matched through the sale, so a void counts for whoever made the sale, not for
    // whoever voided it.
    if (usuario_id) {
        cashier = " AND i.venta_codigo IN (SELECT venta_codigo FROM venta WHERE usuario_id = %s)";
        params.push_back(*usuario_id);
    }
    for (const Row& r : conn.execute(std::string("SELECT i.fecha, ") + kDocColumns +
                                         " FROM venta_impuesto i WHERE i.fecha >= %s AND i.fecha <= %s" + cashier +
                                         " ORDER BY i.fecha, i.impuesto_id",
                                     params)
                            .fetchall()) {
        const std::string day = r["fecha"].as_text();
        // Comparing with the last entry is enough only because the rows come ordered by date. In
        // another order, a day would be split over several entries.
        if (out.empty() || out.back().fecha != day) out.push_back({day, {}, 0});
        const TaxBreakdown b = tax_breakdown_from_row(r);
        accumulate(out.back().montos, b);
        accumulate(period.montos, b);
        out.back().igtf = round_to(out.back().igtf + money(r, "igtf"), 2) + 0.0;
        period.igtf = round_to(period.igtf + money(r, "igtf"), 2) + 0.0;
    }
    // The total is added even when no row matched, so the result has at least this one entry. Its
    // fecha is never set here, and its position at the end is what marks it.
    out.push_back(period);
    return out;
}

DailyTaxTotals TaxRepository::get_session_tax_totals(int64_t sesion_id) {
    auto conn = get_connection();
    // The session id is bound twice, once for each kind of document. A sale made in session 3 and
    // voided in session 5 adds its sale row to 3 and its void row to 5.
    DailyTaxTotals t;
    // A sale counts in its own session; its void in the session it was booked to.
    for (const Row& r : conn.execute(std::string("SELECT ") + kDocColumns +
                                         " FROM venta_impuesto i JOIN venta v ON v.venta_codigo = i.venta_codigo "
                                         "WHERE (i.documento = 'venta' AND v.sesion_id = %s) OR (i.documento = "
                                         "'anulacion' AND v.venta_anulacion_sesion_id = %s)",
                                     {sesion_id, sesion_id})
                            .fetchall()) {
        accumulate(t.montos, tax_breakdown_from_row(r));
        t.igtf = round_to(t.igtf + money(r, "igtf"), 2) + 0.0;
    }
    return t;
}

}  // namespace vendara
