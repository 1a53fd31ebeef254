// Sales reports by product, category, cashier, payment method and hour, and the day's closing
// summary. Cost comes from the purchase price each sale line stored when it was sold, so a
// later change of a product's cost never rewrites an old margin.
#include "repositories/report_reads.h"

#include <algorithm>

#include "repositories/report_day_cache.h"
#include "repositories/sale_state.h"
#include "util/cash_rule.h"
#include "util/clock.h"
#include "util/money.h"

namespace vendara::report_reads {

namespace {

void finish_line(ReportLine& l) {
    l.revenue_usd = round_to(l.revenue_usd, 2) + 0.0;
    l.revenue_bs = round_to(l.revenue_bs, 2) + 0.0;
    l.quantity = round_to(l.quantity, 3) + 0.0;
    // Lines without a cost stop here; otherwise their margin would come out as the whole revenue.
    if (!l.has_cost) return;
    l.cost = round_to(l.cost, 2) + 0.0;
    l.margin = round_to(l.revenue_usd - l.cost, 2) + 0.0;
    l.margin_pct = l.revenue_usd != 0 ? round_to(l.margin / l.revenue_usd * 100.0, 2) + 0.0 : 0.0;
}

std::string text_of(const Value& v) { return v.is_null() ? std::string() : v.as_text(); }

}  // namespace

// Turns the unrounded groups of grouped_sales into labelled, rounded and sorted lines plus a
// total. The call can also write: kept figures of past days that no longer match are refreshed on
// the way, while days from today on are summed live.
SalesReport sales_report(UniversalConnection& conn, ReportGrouping grouping, const std::string& date_from,
                         const std::string& date_to, std::optional<int64_t> usuario_id) {
    SalesReport report;
    report.grouping = grouping;
    report.date_from = date_from;
    report.date_to = date_to;
    const GroupedSales grouped = grouped_sales(conn, grouping, date_from, date_to, usuario_id, today_ymd());
    for (const GroupFigures& g : grouped.groups) {
        ReportLine l;
        l.key = g.key;
        l.label = g.label;
        // The key is the first two characters of the sale's time, so "09" becomes "09:00 - 09:59".
        if (grouping == ReportGrouping::Hour) l.label = l.key + ":00 - " + l.key + ":59";
        // The method grouping supplies no label, so the key serves as one; credit sales arrive
        // here under the key "Crédito".
        if (grouping == ReportGrouping::Method) l.label = l.key.empty() ? "Sin método" : l.key;
        l.sales = g.sales;
        l.quantity = g.quantity;
        l.revenue_usd = g.revenue_usd;
        l.revenue_bs = g.revenue_bs;
        l.cost = g.cost;
        // Both queries behind the method grouping select a constant 0 as cost, which is no real
        // cost to take a margin from.
        l.has_cost = grouping != ReportGrouping::Method;
        report.lines.push_back(l);
    }
    ReportLine& total = report.total;
    total.label = "TOTAL";
    total.has_cost = grouping != ReportGrouping::Method;
    for (ReportLine& l : report.lines) {
        // The total takes the raw values, so it must be added before finish_line rounds the line.
        // Three lines of 0.004 show 0.00 each but total 0.01, so the shown lines can differ from
        // the total by cents.
        total.quantity += l.quantity;
        total.revenue_usd += l.revenue_usd;
        total.revenue_bs += l.revenue_bs;
        total.cost += l.cost;
        finish_line(l);
    }
    // The sales of the period once each, however many groups a sale touched.
    total.sales = grouped.sales;
    // The total's margin and percentage are worked out from its own revenue and cost, not averaged
    // over the lines.
    finish_line(total);
    // Hours read in clock order, which two-digit keys give as plain text; the other groupings go
    // by revenue, highest first.
    if (grouping == ReportGrouping::Hour)
        std::sort(report.lines.begin(), report.lines.end(),
                  [](const ReportLine& a, const ReportLine& b) { return a.key < b.key; });
    else
        std::stable_sort(report.lines.begin(), report.lines.end(), [](const ReportLine& a, const ReportLine& b) {
            // Revenue is already rounded here, so groups equal to the cent are ordered by label.
            if (a.revenue_usd != b.revenue_usd) return a.revenue_usd > b.revenue_usd;
            return a.label < b.label;
        });
    return report;
}

// Collects one day's sales, voids, tenders, payments on account and cost from separate queries. A
// given usuario_id is matched against the cashier of the sale throughout, so a void or a payment
// on account falls to whoever made the sale, not to whoever recorded it.
DayClosing day_closing(UniversalConnection& conn, const std::string& fecha, std::optional<int64_t> usuario_id) {
    DayClosing d;
    d.fecha = fecha;
    std::string user_cond;
    Params user_param;
    if (usuario_id) {
        user_cond = " AND v.usuario_id = %s";
        user_param.push_back(*usuario_id);
    }
    // Appends the cashier's id, if any, after the query's own values. This fits because user_cond
    // stands last among the conditions in each query; a placeholder added behind it would receive
    // the wrong value.
    auto with = [&](Params p) {
        p.insert(p.end(), user_param.begin(), user_param.end());
        return p;
    };
    const std::string counts = sale_counts("v");
    if (auto r = conn.execute("SELECT COUNT(*), COALESCE(SUM(v.venta_total), 0), "
                              "COALESCE(SUM(v.venta_total * v.tasa_cambio), 0), "
                              "COALESCE(SUM(CASE WHEN v.venta_tipo = 'Crédito' THEN 1 ELSE 0 END), 0), "
                              "COALESCE(SUM(CASE WHEN v.venta_tipo = 'Crédito' THEN v.venta_total ELSE 0 END), 0) "
                              "FROM venta v WHERE v.venta_fecha = %s AND " +
                                  counts + user_cond,
                              with({fecha}))
                     .fetchone()) {
        d.ventas = (*r)[0].as_int();
        d.total_usd = round_to((*r)[1].as_double(), 2) + 0.0;
        d.total_bs = round_to((*r)[2].as_double(), 2) + 0.0;
        d.ventas_credito = (*r)[3].as_int();
        d.total_credito = round_to((*r)[4].as_double(), 2) + 0.0;
        // Everything that is not a credit sale counts as cash, by subtraction, so the two parts
        // add up to the day: 12 sales with 3 on credit leave 9.
        d.ventas_contado = d.ventas - d.ventas_credito;
        d.total_contado = round_to(d.total_usd - d.total_credito, 2) + 0.0;
    }
    // Voids of the day: sales voided on this date, whatever day they were made.
    if (auto r = conn.execute("SELECT COUNT(*), COALESCE(SUM(v.venta_total), 0) FROM venta v "
                              "WHERE COALESCE(v.venta_estado, '') = 'anulada' AND SUBSTR(v.venta_anulacion_fecha, 1, 10) = %s" +
                                  user_cond,
                              with({fecha}))
                     .fetchone()) {
        // Reported on its own; nothing here subtracts it from total_usd.
        d.anuladas = (*r)[0].as_int();
        d.total_anulado = round_to((*r)[1].as_double(), 2) + 0.0;
    }
    // Change rows are left out of the payment count but stay in the sums: a tender of 20 with a
    // change row of -5 is one payment of 15. MIN and MAX reduce currency and cash flag to one
    // value per method, so a single row flagged as cash makes the method cash.
    for (const Row& r : conn.execute("SELECT p.metodo_pago_nombre, MIN(p.pago_moneda), MAX(p.pago_efectivo), "
                                     "SUM(CASE WHEN p.pago_cambio = 0 THEN 1 ELSE 0 END), SUM(p.pago_monto), "
                                     "SUM(p.pago_monto_usd) FROM venta v JOIN venta_pago p ON p.venta_codigo = v.venta_codigo "
                                     "WHERE v.venta_fecha = %s AND " +
                                         counts + user_cond + " GROUP BY p.metodo_pago_nombre ORDER BY p.metodo_pago_nombre",
                                     with({fecha}))
                            .fetchall()) {
        DayClosingMethod m{text_of(r[0]), text_of(r[1]), r[2].as_int() != 0, r[3].as_int(),
                           round_to(r[4].as_double(), 2) + 0.0, round_to(r[5].as_double(), 2) + 0.0};
        // The conditional picks which drawer field to add to: VES goes to efectivo_bs, any other
        // currency to efectivo_usd. The amount is the one in the method's own currency, not its
        // dollar value.
        if (m.efectivo) (m.moneda == "VES" ? d.efectivo_bs : d.efectivo_usd) += m.monto;
        d.metodos.push_back(m);
    }
    // Payments on account received that day, of sales not voided.
    for (const Row& r : conn.execute("SELECT COALESCE(a.pago_metodo, ''), MIN(COALESCE(a.pago_moneda, 'USD')), COUNT(*), "
                                     "SUM(COALESCE(a.pago_monto_moneda, a.pago_monto)), SUM(a.pago_monto) "
                                     "FROM cuenta_por_cobrar_pago a JOIN cuenta_por_cobrar r ON r.cuenta_id = a.cuenta_id "
                                     "JOIN venta v ON v.venta_codigo = r.venta_codigo "
                                     "WHERE a.pago_fecha >= %s AND a.pago_fecha <= %s AND " +
                                         counts + user_cond + " GROUP BY COALESCE(a.pago_metodo, '') ORDER BY 1",
                                     with({fecha + " 00:00:00", fecha + " 23:59:59"}))
                            .fetchall()) {
        DayClosingMethod m;
        m.metodo = text_of(r[0]).empty() ? "Sin método" : text_of(r[0]);
        m.moneda = text_of(r[1]);
        // This query selects no cash flag, so whether the method is cash is decided from its name.
        m.efectivo = is_cash_method(m.metodo);
        m.pagos = r[2].as_int();
        // In the currency paid, or the plain pago_monto where no such amount was stored; monto_usd
        // is always summed from pago_monto.
        m.monto = round_to(r[3].as_double(), 2) + 0.0;
        m.monto_usd = round_to(r[4].as_double(), 2) + 0.0;
        d.abonos += m.pagos;
        d.total_abonos += m.monto_usd;
        // Adds to the same drawers as the sales tenders above, so the cash figures cover both and
        // are rounded after this loop.
        if (m.efectivo) (m.moneda == "VES" ? d.efectivo_bs : d.efectivo_usd) += m.monto;
        d.abonos_por_metodo.push_back(m);
    }
    d.total_abonos = round_to(d.total_abonos, 2) + 0.0;
    d.efectivo_usd = round_to(d.efectivo_usd, 2) + 0.0;
    d.efectivo_bs = round_to(d.efectivo_bs, 2) + 0.0;
    // The cashier grouping is one that carries cost, so its total has a margin. That margin rests
    // on the sale lines' totals, while total_usd sums venta_total, so total_usd minus costo need
    // not equal margen.
    const SalesReport by_cashier = sales_report(conn, ReportGrouping::Cashier, fecha, fecha, usuario_id);
    d.costo = by_cashier.total.cost;
    d.margen = by_cashier.total.margin;
    return d;
}

}  // namespace vendara::report_reads
