#include "repositories/stats_repository.h"

#include "repositories/low_stock.h"

#include "db/fault.h"
#include "repositories/sale_state.h"
#include "util/strings.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "util/clock.h"
#include "util/money.h"

namespace vendara {

namespace {

const std::shared_ptr<const std::vector<std::string>>& daily_columns() {
    static const auto cols = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{
        "total_usd", "total_bs", "ventas_count", "stock_alerta", "cxc_hoy", "abonos_hoy_usd"});
    return cols;
}

Row daily_row(double total_usd, double total_bs, int64_t ventas, int64_t stock, int64_t cxc, double abonos) {
    return make_row(daily_columns(), {Value(total_usd), Value(total_bs), Value(static_cast<long long>(ventas)),
                                      Value(static_cast<long long>(stock)), Value(static_cast<long long>(cxc)),
                                      Value(abonos)});
}

}  // namespace

namespace {
// " AND <alias>usuario_id = N" for one cashier's sales; nothing for the whole shop. The key is an
// integer, written as digits.
std::string cashier_clause(std::optional<int64_t> cajero, const std::string& alias = "") {
    if (!cajero) return "";
    return " AND " + (alias.empty() ? std::string() : alias + ".") + "usuario_id = " + std::to_string(*cajero);
}
}  // namespace

Row StatsRepository::get_daily_stats(double tasa, std::optional<int64_t> cajero) {
    try {
        const std::string today = today_ymd();
        const std::string tomorrow = add_days_ymd(today, 1);
        auto conn = get_connection();

        auto sales = conn.execute("SELECT ROUND(SUM(venta_total), 2) AS total, COUNT(*) AS cantidad "
                                  "FROM venta WHERE venta_fecha = %s AND " + sale_counts() + cashier_clause(cajero),
                                  {today})
                         .fetchone();
        double total_usd = sales ? (*sales)[0].as_double() : 0.0;
        int64_t ventas = sales ? (*sales)[1].as_int() : 0;

        auto low = conn.execute("SELECT COUNT(*) FROM producto WHERE " + low_stock_condition("producto")).fetchone();
        int64_t stock_alerta = low ? (*low)[0].as_int() : 0;

        // Payments of today's local calendar day, as a range so the index on pago_fecha serves.
        // SQLite's CURRENT_TIMESTAMP writes UTC, so the local day's bounds are turned into UTC;
        // MySQL writes the session's local time, which is compared as it stands.
        const char* abonos_sql =
            engine_ == "sqlite"
                ? "SELECT ROUND(SUM(pago_monto), 2) FROM cuenta_por_cobrar_pago "
                  "WHERE pago_fecha >= datetime(%s, 'utc') AND pago_fecha < datetime(%s, 'utc')"
                : "SELECT ROUND(SUM(pago_monto), 2) FROM cuenta_por_cobrar_pago "
                  "WHERE pago_fecha >= %s AND pago_fecha < %s";
        auto abonos_row = conn.execute(abonos_sql, {today + " 00:00:00", tomorrow + " 00:00:00"}).fetchone();
        double abonos = abonos_row ? (*abonos_row)[0].as_double() : 0.0;

        auto cxc = conn.execute("SELECT COUNT(*) FROM cuenta_por_cobrar "
                                "WHERE cuenta_fecha_vencimiento = %s AND estado = 'Pendiente'",
                                {today})
                       .fetchone();
        int64_t cxc_hoy = cxc ? (*cxc)[0].as_int() : 0;

        total_usd = round_to(total_usd, 2);
        return daily_row(total_usd, round_to(total_usd * tasa, 2), ventas, stock_alerta, cxc_hoy, round_to(abonos, 2));
    } catch (const std::exception& e) {
        logger_.error(std::string("Error en get_daily_stats: ") + e.what());
        return daily_row(0.0, 0.0, 0, 0, 0, 0.0);
    }
}

Rows StatsRepository::get_sales_last_7_days(std::optional<int64_t> cajero) {
    try {
        // A literal percent sign must be doubled where the MySQL client substitutes parameters.
        // Voided sales are left out: a day whose every sale was voided has no point.
        const std::string where = " WHERE " + sale_counts() + cashier_clause(cajero);
        const std::string sql = engine_ == "sqlite"
                                    ? "SELECT strftime('%d/%m', venta_fecha) AS dia, SUM(venta_total) AS total FROM venta" +
                                          where + " GROUP BY venta_fecha ORDER BY venta_fecha DESC LIMIT 7"
                                    : "SELECT DATE_FORMAT(venta_fecha, '%%d/%%m') AS dia, SUM(venta_total) AS total "
                                      "FROM venta" + where + " GROUP BY venta_fecha ORDER BY venta_fecha DESC LIMIT 7";
        auto conn = get_connection();
        Rows rows = conn.execute(sql).fetchall();
        std::reverse(rows.begin(), rows.end());
        return rows;
    } catch (const std::exception& e) {
        logger_.error(std::string("Error en get_sales_last_7_days: ") + e.what());
        return {};
    }
}

namespace {

// How the sales between two dates were paid: each tender method with its number of sales and
// the dollars it settled, credit sales as "Crédito", and sales kept without tenders by their
// type. Two grouped reads over the date range, whatever the number of sales.
Rows tender_distribution(UniversalConnection& conn, const std::string& desde, const std::string& hasta,
                         const std::string& only) {
    struct Entry {
        std::string metodo;
        int64_t cantidad = 0;
        long long cents = 0;
        bool efectivo = false;
    };
    std::vector<Entry> entries;
    auto entry = [&entries](const std::string& metodo) -> Entry& {
        for (Entry& e : entries)
            if (e.metodo == metodo) return e;
        entries.push_back({metodo});
        return entries.back();
    };
    long long change_cents = 0;
    // What a tender settles is its dollar value less the IGTF it paid; the change given back
    // comes out of the cash that was handed over.
    for (const Row& r : conn.execute("SELECT p.metodo_pago_nombre, p.pago_cambio, MAX(p.pago_efectivo), "
                                     "COUNT(DISTINCT p.venta_codigo), SUM(p.pago_monto_usd), SUM(p.pago_igtf) "
                                     "FROM venta v JOIN venta_pago p ON p.venta_codigo = v.venta_codigo "
                                     "WHERE v.venta_fecha BETWEEN %s AND %s AND v.venta_tipo <> 'Crédito' AND " + sale_counts("v") +
                                         only + " "
                                     "GROUP BY p.metodo_pago_nombre, p.pago_cambio",
                                     {desde, hasta})
                            .fetchall()) {
        const double usd = r[4].is_null() ? 0 : r[4].as_double();
        const double igtf = r[5].is_null() ? 0 : r[5].as_double();
        if (r[1].as_int() != 0) {
            change_cents += std::llround(-usd * 100);
            continue;
        }
        Entry& e = entry(r[0].as_text());
        e.cantidad += r[3].as_int();
        e.cents += std::llround((usd - igtf) * 100);
        e.efectivo = e.efectivo || (!r[2].is_null() && r[2].as_int() != 0);
    }
    // Change is taken from the cash methods, the largest first, never below zero.
    std::vector<Entry*> cash;
    for (Entry& e : entries)
        if (e.efectivo) cash.push_back(&e);
    std::sort(cash.begin(), cash.end(), [](const Entry* a, const Entry* b) { return a->cents > b->cents; });
    for (Entry* e : cash) {
        const long long take = std::min(change_cents, e->cents);
        e->cents -= take;
        change_cents -= take;
    }
    for (const Row& r : conn.execute("SELECT v.venta_tipo, COUNT(*), SUM(v.venta_total) FROM venta v "
                                     "WHERE v.venta_fecha BETWEEN %s AND %s AND " + sale_counts("v") + only +
                                         " AND (v.venta_tipo = 'Crédito' OR NOT EXISTS "
                                     "(SELECT 1 FROM venta_pago p WHERE p.venta_codigo = v.venta_codigo)) "
                                     "GROUP BY v.venta_tipo",
                                     {desde, hasta})
                            .fetchall()) {
        Entry& e = entry(r[0].is_null() ? "Contado" : r[0].as_text());
        e.cantidad += r[1].as_int();
        e.cents += std::llround((r[2].is_null() ? 0 : r[2].as_double()) * 100);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.cents != b.cents ? a.cents > b.cents : a.metodo < b.metodo;
    });
    auto columns = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"metodo", "cantidad", "monto"});
    Rows out;
    for (const Entry& e : entries)
        if (e.cantidad > 0) out.emplace_back(columns, std::vector<Value>{Value(e.metodo), Value(e.cantidad),
                                                                          Value(static_cast<double>(e.cents) / 100)});
    return out;
}

}  // namespace

Rows StatsRepository::get_payment_methods_dist(std::optional<int64_t> cajero) {
    try {
        auto conn = get_connection();
        // The 7 latest sale days, as a range closed at both ends: then the planner reads the
        // date index over that range, not the whole table grouped by type. With fewer days
        // every sale counts.
        auto days = conn.execute("SELECT venta_fecha FROM venta WHERE " + sale_counts() + cashier_clause(cajero) +
                                 " GROUP BY venta_fecha ORDER BY venta_fecha DESC LIMIT 7")
                        .fetchall();
        if (days.empty()) return {};
        const std::string hasta = days.front()[0].as_text();
        const std::string desde = days.back()[0].as_text();
        return tender_distribution(conn, desde, hasta, cashier_clause(cajero, "v"));
    } catch (const std::exception& e) {
        logger_.error(std::string("Error en get_payment_methods_dist: ") + e.what());
        return {};
    }
}

double StatsRepository::free_page_ratio() {
    if (engine_ != "sqlite") return 0.0;
    auto conn = get_connection();
    double pages = static_cast<double>(conn.execute("PRAGMA page_count").fetchone()->operator[](0).as_int());
    double free_pages = static_cast<double>(conn.execute("PRAGMA freelist_count").fetchone()->operator[](0).as_int());
    return pages > 0 ? free_pages / pages : 0.0;
}

bool StatsRepository::close_maintenance() {
    if (engine_ != "sqlite") return true;
    try {
        auto conn = get_connection();
        conn.execute("PRAGMA optimize").fetchall();
        auto mode = conn.execute("PRAGMA journal_mode").fetchone();
        if (mode && to_lower((*mode)[0].as_text()) == "wal") conn.execute("PRAGMA wal_checkpoint(TRUNCATE)").fetchall();
        logger_.info("Mantenimiento al cerrar completado: PRAGMA optimize.");
        return true;
    } catch (const std::exception& e) {
        logger_.error(std::string("Error en optimización de DB: ") + e.what());
        return false;
    }
}

bool StatsRepository::optimize_database() {
    try {
        if (engine_ != "sqlite") {
            logger_.info("Optimización de base de datos: nada que hacer en MySQL.");
            return true;
        }
        double ratio = free_page_ratio();
        {
            auto conn = get_connection();
            conn.execute("PRAGMA optimize").fetchall();
        }
        std::string done = "PRAGMA optimize";
        if (ratio > VACUUM_FREE_RATIO) {
            auto conn = get_connection();
            conn.execute("VACUUM");
            done += " y VACUUM";
        }
        {
            // In WAL the latest sales may still sit in the -wal file beside the database: they go
            // into the file itself, so that a copy of the file alone holds everything.
            auto conn = get_connection();
            auto mode = conn.execute("PRAGMA journal_mode").fetchone();
            if (mode && to_lower((*mode)[0].as_text()) == "wal") conn.execute("PRAGMA wal_checkpoint(TRUNCATE)").fetchall();
        }
        logger_.info("Optimización de base de datos completada: " + done + " (" +
                     std::to_string(static_cast<int>(ratio * 100 + 0.5)) + "% de páginas libres).");
        return true;
    } catch (const std::exception& e) {
        logger_.error(std::string("Error en optimización de DB: ") + e.what());
        return false;
    }
}

Result StatsRepository::vacuum_database() {
    try {
        auto conn = get_connection();
        if (engine_ == "sqlite") {
            conn.execute("VACUUM");
            logger_.info("Base de datos compactada (VACUUM).");
            return Result::success("Base de datos compactada.");
        }
        conn.execute("OPTIMIZE TABLE venta, venta_detalle, producto, cliente, usuario").fetchall();
        conn.commit();
        logger_.info("Base de datos optimizada (OPTIMIZE TABLE).");
        return Result::success("Base de datos optimizada.");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error en optimización de DB: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

}  // namespace vendara
