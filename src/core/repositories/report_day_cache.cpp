// The sales reports' grouped figures, kept per past day and checked against the day's fingerprint
// before use (see report_day_cache.h).
#include "repositories/report_day_cache.h"

#include <algorithm>
#include <map>

#include "db/commit_hook.h"
#include "db/transaction.h"
#include "repositories/sale_state.h"
#include "util/log.h"

namespace vendara::report_reads {

namespace {

// What is kept apart: the five groupings, and credit sales, which the method grouping adds as
// one more method.
enum class Part { Product, Category, Cashier, Method, Credit, Hour };

const char* part_name(Part p) {
    switch (p) {
        case Part::Product: return "producto";
        case Part::Category: return "categoria";
        case Part::Cashier: return "cajero";
        case Part::Method: return "metodo";
        case Part::Credit: return "credito";
        case Part::Hour: return "hora";
    }
    return "";
}

std::vector<Part> parts_of(ReportGrouping g) {
    switch (g) {
        case ReportGrouping::Product: return {Part::Product};
        case ReportGrouping::Category: return {Part::Category};
        case ReportGrouping::Cashier: return {Part::Cashier};
        case ReportGrouping::Method: return {Part::Method, Part::Credit};
        case ReportGrouping::Hour: return {Part::Hour};
    }
    return {};
}

// A line's stored total, or quantity × price for lines of older versions that kept none.
constexpr const char* kLineTotal =
    "COALESCE(d.venta_detalle_total, ROUND(d.venta_detalle_cantidad * d.venta_detalle_precio_venta, 2))";
constexpr const char* kLineCost = "d.venta_detalle_cantidad * COALESCE(d.venta_detalle_precio_compra, 0)";

std::string as_text(const std::string& engine, const std::string& expr) {
    return "CAST(" + expr + (engine == "sqlite" ? " AS TEXT)" : " AS CHAR)");
}

// The sales a range holds: venta_fecha within from..to and below `before` when given (the first
// day that is never kept), not voided, of one cashier when given.
struct Range {
    std::string from, to;
    std::optional<std::string> at_least, before;
    std::optional<int64_t> usuario_id;

    std::string where(Params& params) const {
        std::string sql = "v.venta_fecha >= %s AND v.venta_fecha <= %s";
        params.push_back(at_least ? std::max(from, *at_least) : from);
        params.push_back(to);
        if (before) {
            sql += " AND v.venta_fecha < %s";
            params.push_back(*before);
        }
        if (usuario_id) {
            sql += " AND v.usuario_id = %s";
            params.push_back(*usuario_id);
        }
        return sql + " AND " + sale_counts("v");
    }
};

// SELECT [venta_fecha, cashier,] key, label, sales, quantity, $, Bs, cost of one part over a range,
// grouped by key (and by day and cashier when `by_day`).
std::string grouped_sql(Part part, bool by_day, const std::string& engine, const std::string& where) {
    const std::string line_sums = std::string("COUNT(DISTINCT v.venta_id), SUM(d.venta_detalle_cantidad), SUM(") +
                                  kLineTotal + "), SUM(" + kLineTotal + " * v.tasa_cambio), SUM(" + kLineCost + ")";
    const std::string lines = " FROM venta v JOIN venta_detalle d ON d.venta_codigo = v.venta_codigo";
    std::string key, label = "''", sums = line_sums, from = lines, extra, group;
    switch (part) {
        case Part::Product:
            key = "COALESCE(" + as_text(engine, "d.producto_id") + ", '')";
            label = "MIN(d.venta_detalle_descripcion)";
            group = "d.producto_id";  // the sort by a number, not by its text
            break;
        case Part::Category:
            key = as_text(engine, "COALESCE(p.categoria_id, 0)");
            from = lines + " LEFT JOIN producto p ON p.producto_id = d.producto_id";
            break;
        case Part::Cashier: key = "COALESCE(" + as_text(engine, "v.usuario_id") + ", '')"; break;
        case Part::Hour: key = "COALESCE(SUBSTR(v.venta_hora, 1, 2), '')"; break;
        case Part::Method:
            // Tenders by method, the change given back netted into its method.
            key = "COALESCE(p.metodo_pago_nombre, '')";
            sums = "COUNT(DISTINCT v.venta_id), SUM(CASE WHEN p.pago_cambio = 0 THEN 1 ELSE 0 END), "
                   "SUM(p.pago_monto_usd), SUM(p.pago_monto_bs), 0";
            from = " FROM venta v JOIN venta_pago p ON p.venta_codigo = v.venta_codigo";
            break;
        case Part::Credit:
            // Credit sales at their total, as one more "method".
            key = "v.venta_tipo";
            sums = "COUNT(*), COUNT(*), SUM(v.venta_total), SUM(v.venta_total * v.tasa_cambio), 0";
            from = " FROM venta v";
            extra = " AND v.venta_tipo = 'Crédito'";
            break;
    }
    const std::string day = by_day ? "v.venta_fecha, COALESCE(v.usuario_id, 0), " : "";
    return "SELECT " + day + key + ", " + label + ", " + sums + from + " WHERE " + where + extra + " GROUP BY " + day +
           (group.empty() ? key : group);
}

std::string text_of(const Value& v) { return v.is_null() ? std::string() : v.as_text(); }

GroupFigures figures_of(const Row& r, size_t at) {
    GroupFigures g;
    g.key = text_of(r[at]);
    g.label = text_of(r[at + 1]);
    g.sales = r[at + 2].is_null() ? 0 : r[at + 2].as_int();
    g.quantity = r[at + 3].is_null() ? 0 : r[at + 3].as_double();
    g.revenue_usd = r[at + 4].is_null() ? 0 : r[at + 4].as_double();
    g.revenue_bs = r[at + 5].is_null() ? 0 : r[at + 5].as_double();
    g.cost = r[at + 6].is_null() ? 0 : r[at + 6].as_double();
    return g;
}

void add_into(std::map<std::string, GroupFigures>& into, const GroupFigures& g) {
    auto [it, fresh] = into.emplace(g.key, g);
    if (fresh) return;
    GroupFigures& t = it->second;
    if (t.label.empty() || (!g.label.empty() && g.label < t.label)) t.label = g.label;
    t.sales += g.sales;
    t.quantity += g.quantity;
    t.revenue_usd += g.revenue_usd;
    t.revenue_bs += g.revenue_bs;
    t.cost += g.cost;
}

// Which product sits in which category, in a few numbers: a product added, removed or moved
// changes them.
std::string category_print(UniversalConnection& conn) {
    auto r = conn.execute("SELECT COUNT(*), COALESCE(SUM(producto_id), 0), COALESCE(SUM(COALESCE(categoria_id, 0)), 0), "
                          "COALESCE(SUM(COALESCE(categoria_id, 0) * (producto_id % 9973 + 1)), 0) FROM producto")
                 .fetchone();
    if (!r) return "";
    return "|" + text_of((*r)[0]) + ":" + text_of((*r)[1]) + ":" + text_of((*r)[2]) + ":" + text_of((*r)[3]);
}

// Adds up again the kept days of `part` whose fingerprint changed, in one transaction.
// Writes `rows` of `columns` values each into `table`, a few hundred rows a statement.
void insert_rows(UniversalConnection& conn, const std::string& table, const std::string& columns, size_t width,
                 const std::vector<Params>& rows) {
    const size_t per_statement = 200;
    std::string one = "(";
    for (size_t i = 0; i < width; ++i) one += i ? ", %s" : "%s";
    one += ")";
    for (size_t at = 0; at < rows.size(); at += per_statement) {
        const size_t end = std::min(rows.size(), at + per_statement);
        std::string sql = "INSERT INTO " + table + " (" + columns + ") VALUES ";
        Params params;
        for (size_t r = at; r < end; ++r) {
            sql += (r > at ? ", " : "") + one;
            params.insert(params.end(), rows[r].begin(), rows[r].end());
        }
        conn.execute(sql, params);
    }
}

// Adds up again the kept days of `part` whose fingerprint changed. The sums are read first, as
// any report reads; only writing them takes the store's write lock, for a moment, so a till
// selling meanwhile never waits for a year to be added up.
void refill(UniversalConnection& conn, Part part, const std::vector<std::pair<std::string, std::string>>& runs,
            const std::map<std::string, std::string>& prints, const std::string& today) {
    const std::string name = part_name(part);
    std::vector<Params> figures, marks;
    for (const auto& [first, last] : runs) {
        Params params;
        Range range{first, last, std::nullopt, today, std::nullopt};
        const std::string where = range.where(params);
        for (const Row& r : conn.execute(grouped_sql(part, true, conn.engine(), where), params).fetchall()) {
            Params row = {name};
            for (size_t i = 0; i < 9; ++i) row.push_back(r[i]);
            figures.push_back(std::move(row));
        }
        for (auto it = prints.lower_bound(first); it != prints.end() && it->first <= last; ++it)
            marks.push_back({name, it->first, it->second});
    }
    ScopedCommitHook::Pause no_hook;
    Transaction tx(conn);
    for (const auto& [first, last] : runs) {
        const Params span = {name, first, last, today};
        const std::string kept = " WHERE agrupacion = %s AND fecha >= %s AND fecha <= %s AND fecha < %s";
        conn.execute("DELETE FROM informe_dia" + kept, span);
        conn.execute("DELETE FROM informe_dia_huella" + kept, span);
    }
    insert_rows(conn, "informe_dia", "agrupacion, fecha, usuario_id, clave, etiqueta, ventas, cantidad, monto_usd, monto_bs, costo",
                10, figures);
    insert_rows(conn, "informe_dia_huella", "agrupacion, fecha, huella", 3, marks);
    tx.commit();
}

// The day prints a part's kept figures must match: the sales' own, and for categories which
// product sits in which category as well.
std::map<std::string, std::string> with_mapping(UniversalConnection& conn, Part part,
                                                std::map<std::string, std::string> prints) {
    if (part != Part::Category) return prints;
    const std::string mapping = category_print(conn);
    for (auto& [day, print] : prints) print += mapping;
    return prints;
}

// The kept days of `part` in from..to whose figures no longer match `expected`: runs of them in
// date order, with no good day inside a run.
std::vector<std::pair<std::string, std::string>> stale_runs(UniversalConnection& conn, Part part,
                                                            const std::map<std::string, std::string>& expected,
                                                            const std::string& date_from, const std::string& date_to,
                                                            const std::string& today) {
    std::map<std::string, std::string> stored;
    for (const Row& r : conn.execute("SELECT fecha, huella FROM informe_dia_huella WHERE agrupacion = %s AND "
                                     "fecha >= %s AND fecha <= %s AND fecha < %s",
                                     {part_name(part), date_from, date_to, today})
                            .fetchall())
        stored[text_of(r[0])] = text_of(r[1]);
    std::map<std::string, bool> stale;  // every day either side knows, in order
    for (const auto& [day, print] : expected) stale[day] = true;
    for (const auto& [day, print] : stored) stale[day] = true;
    for (auto& [day, bad] : stale) {
        auto e = expected.find(day);
        auto s = stored.find(day);
        bad = (e == expected.end() ? std::string() : e->second) != (s == stored.end() ? std::string() : s->second);
    }
    std::vector<std::pair<std::string, std::string>> runs;
    bool open = false;
    for (const auto& [day, bad] : stale) {
        if (bad && open) runs.back().second = day;
        else if (bad) runs.emplace_back(day, day);
        open = bad;
    }
    return runs;
}

}  // namespace

GroupedSales grouped_sales(UniversalConnection& conn, ReportGrouping grouping, const std::string& date_from,
                           const std::string& date_to, std::optional<int64_t> usuario_id, const std::string& today) {
    GroupedSales out;
    // Each kept day's fingerprint, and the sales the report counts.
    std::map<std::string, std::string> prints;
    {
        Params params;
        const Range all{date_from, date_to, std::nullopt, std::nullopt, std::nullopt};
        const std::string where = all.where(params);
        struct Print {
            int64_t count = 0, sum = 0, max = 0;
        };
        std::map<std::string, Print> days;
        for (const Row& r : conn.execute("SELECT v.venta_fecha, v.usuario_id, COUNT(*), SUM(v.venta_id), MAX(v.venta_id) "
                                         "FROM venta v WHERE " +
                                             where + " GROUP BY v.venta_fecha, v.usuario_id",
                                         params)
                                .fetchall()) {
            const int64_t n = r[2].as_int();
            if (!usuario_id || (!r[1].is_null() && r[1].as_int() == *usuario_id)) out.sales += n;
            if (r[0].is_null() || r[0].as_text() >= today) continue;
            Print& p = days[r[0].as_text()];
            p.count += n;
            p.sum += r[3].as_int();
            p.max = std::max(p.max, r[4].as_int());
        }
        for (const auto& [day, p] : days)
            prints[day] = std::to_string(p.count) + ":" + std::to_string(p.sum) + ":" + std::to_string(p.max);
    }

    for (Part part : parts_of(grouping)) {
        const std::string name = part_name(part);
        // A product's day holds about one line: keeping it would copy the lines, not sum them.
        bool kept = part != Part::Product;
        std::map<std::string, std::string> expected;
        std::vector<std::pair<std::string, std::string>> runs;
        if (kept) {
            expected = with_mapping(conn, part, prints);
            runs = stale_runs(conn, part, expected, date_from, date_to, today);
        }
        if (kept && !runs.empty()) {
            try {
                refill(conn, part, runs, expected, today);
            } catch (const DbError& e) {
                // Another terminal adding up the same days, a busy store: this report sums the
                // lines itself and leaves the kept figures for the next one.
                Logger("ROV_Ivo").warning(std::string("Informe sin cifras guardadas: ") + e.what());
                kept = false;
            }
        }
        std::map<std::string, GroupFigures> groups;
        if (kept) {
            Params params = {name, date_from, date_to, today};
            std::string sql =
                "SELECT clave, MIN(etiqueta), SUM(ventas), SUM(cantidad), SUM(monto_usd), SUM(monto_bs), SUM(costo) "
                "FROM informe_dia WHERE agrupacion = %s AND fecha >= %s AND fecha <= %s AND fecha < %s";
            if (usuario_id) {
                sql += " AND usuario_id = %s";
                params.push_back(*usuario_id);
            }
            for (const Row& r : conn.execute(sql + " GROUP BY clave", params).fetchall()) add_into(groups, figures_of(r, 0));
        }
        // Today (and whatever lies after it) is always read from the sales themselves.
        Params params;
        const Range live{date_from, date_to, kept ? std::optional<std::string>(today) : std::nullopt, std::nullopt,
                         usuario_id};
        if (!kept || std::max(date_from, today) <= date_to) {
            const std::string where = live.where(params);
            for (const Row& r : conn.execute(grouped_sql(part, false, conn.engine(), where), params).fetchall())
                add_into(groups, figures_of(r, 0));
        }
        for (auto& [key, g] : groups) out.groups.push_back(std::move(g));
    }

    // The names of categories and cashiers as they are now.
    if (grouping == ReportGrouping::Category || grouping == ReportGrouping::Cashier) {
        const bool cat = grouping == ReportGrouping::Category;
        std::map<std::string, std::string> names;
        for (const Row& r : conn.execute(cat ? "SELECT categoria_id, categoria_nombre FROM categoria"
                                             : "SELECT usuario_id, usuario_nombre FROM usuario")
                                .fetchall())
            names[text_of(r[0])] = r[1].is_null() && cat ? "Sin categoría" : text_of(r[1]);
        for (GroupFigures& g : out.groups) {
            auto it = names.find(g.key);
            g.label = it != names.end() ? it->second : (cat ? "Sin categoría" : "");
        }
    }
    return out;
}

}  // namespace vendara::report_reads
