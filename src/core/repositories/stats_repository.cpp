#include "repositories/stats_repository.h"

#include "db/fault.h"
#include "repositories/sale_state.h"
#include "util/strings.h"

#include <algorithm>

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

Row StatsRepository::get_daily_stats(double tasa) {
    try {
        const std::string today = today_ymd();
        const std::string tomorrow = add_days_ymd(today, 1);
        auto conn = get_connection();

        auto sales = conn.execute("SELECT ROUND(SUM(venta_total), 2) AS total, COUNT(*) AS cantidad "
                                  "FROM venta WHERE venta_fecha = %s AND " + sale_counts(),
                                  {today})
                         .fetchone();
        double total_usd = sales ? (*sales)[0].as_double() : 0.0;
        int64_t ventas = sales ? (*sales)[1].as_int() : 0;

        auto low = conn.execute("SELECT COUNT(*) FROM producto WHERE producto_stock_total < 5").fetchone();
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

Rows StatsRepository::get_sales_last_7_days() {
    try {
        // A literal percent sign must be doubled where the MySQL client substitutes parameters.
        // Voided sales are left out: a day whose every sale was voided has no point.
        const std::string where = " WHERE " + sale_counts();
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

Rows StatsRepository::get_payment_methods_dist() {
    try {
        auto conn = get_connection();
        // The 7 latest sale days, as a range closed at both ends: then the planner reads the
        // date index over that range, not the whole table grouped by type. With fewer days
        // every sale counts.
        auto days = conn.execute("SELECT venta_fecha FROM venta WHERE " + sale_counts() +
                                 " GROUP BY venta_fecha ORDER BY venta_fecha DESC LIMIT 7")
                        .fetchall();
        if (days.empty()) return {};
        const std::string hasta = days.front()[0].as_text();
        const std::string desde = days.back()[0].as_text();
        return conn
            .execute("SELECT venta_tipo, COUNT(*) AS cantidad FROM venta WHERE venta_fecha BETWEEN %s AND %s AND " +
                         sale_counts() + " GROUP BY venta_tipo ORDER BY venta_tipo",
                     {desde, hasta})
            .fetchall();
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
