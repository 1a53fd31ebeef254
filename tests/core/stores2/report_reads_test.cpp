// The sales reports, the day's closing, the history's filters, totals and pages by key, the ageing
// of receivables and the client statement, each checked against figures the test works out from
// the raw rows it wrote itself.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "db/schema.h"
#include "repositories/report_reads.h"
#include "stores_fixture.h"
#include "util/money.h"

using namespace vendara;
using namespace vendara::test;

namespace {

// The dates are in year-month-day form, so comparing them as text orders them by day, which the
// "desde" history case relies on. The closing test spells this same date out inside its own SQL,
// so the two must change together.
constexpr const char* DAY = "2026-05-14";
constexpr const char* BEFORE = "2026-05-13";
constexpr const char* AFTER = "2026-05-15";

// What one group of a report should hold, summed without rounding; the checks round or allow a
// tolerance. Sales are kept as a set of codes because a sale with two lines in the same group
// counts once: two cheeses on one ticket add to qty twice but to the sale count once.
struct Expected {
    std::set<std::string> sales;
    double qty = 0, usd = 0, bs = 0, cost = 0;
};

}  // namespace

// Runs on a store the tests fill themselves. The report tests call generate() first, since the ids
// below stay 0 and products stays empty until then; the ageing, statement and index tests set up
// their own rows instead.
class ReportReadsTest : public StoresTest {
protected:
    // Ids of the two cashiers that generate() adds; the third cashier is the user with id 1, which
    // generate() uses without adding it.
    int64_t vera = 0, luis = 0;
    std::vector<int64_t> products;
    int64_t cliente_a = 0, cliente_b = 0;

    // The id of the inserted row comes back from exec and is what the sales and filters later
    // refer to.
    int64_t add_user(const std::string& login, const std::string& name) {
        return exec("INSERT INTO usuario (usuario_usuario, usuario_clave, usuario_nombre, rol_id) VALUES (%s, 'x', %s, 2)",
                    {login, name});
    }
    // Writes one payment row with its amount in both currencies at the sale's own rate. The amount
    // is in bolívares for VES and taken as dollars otherwise: 410 VES at 41 is stored as 10.00
    // USD, and 10 USD as 410.00 Bs. Change is passed as a negative amount with cambio set, so
    // summing a method's rows nets it.
    void tender(const std::string& code, const std::string& metodo, const std::string& moneda, double monto, double tasa,
                bool efectivo, bool cambio = false) {
        const double usd = moneda == "VES" ? round_to(monto / tasa, 2) : monto;
        const double bs = moneda == "VES" ? monto : round_to(monto * tasa, 2);
        exec("INSERT INTO venta_pago (venta_codigo, metodo_pago_nombre, pago_moneda, pago_monto, pago_monto_usd, "
             "pago_monto_bs, pago_tasa, pago_efectivo, pago_cambio) VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s)",
             {code, metodo, moneda, monto, usd, bs, tasa, efectivo ? 1 : 0, cambio ? 1 : 0});
    }

    // A generated shop's three days: sales of three cashiers at every hour, lines of six
    // products (one without a category) with their stored cost, cash, mobile, split and
    // credit sales, change, and some voided sales.
    void generate() {
        // The fixed seed and plain modulo draws give the same shop on each run and platform, since
        // the standard fixes the output of mt19937, though not that of its distributions. The
        // insertion order matters as well: ids rise with i, and the history tests list sales by
        // id.
        vera = add_user("vera", "Vera Pérez");
        luis = add_user("luis", "Luis Díaz");
        const int64_t viveres = add_category("Víveres"), bebidas = add_category("Bebidas"), charcu = add_category("Charcutería");
        products = {add_product("Harina", 1000, viveres), add_product("Arroz", 1000, viveres),
                    add_product("Refresco", 1000, bebidas), add_product("Queso", 1000, charcu),
                    add_product("Jamón", 1000, charcu), add_product("Hielo", 1000)};
        cliente_a = add_client("Ana Gómez");
        cliente_b = add_client("Bodega 100%_Real");
        std::mt19937 rng(7);
        const int64_t users[] = {1, vera, luis};
        for (int i = 0; i < 60; ++i) {
            const std::string code = "V-" + std::to_string(1000 + i);
            // Sales 0 to 5 fall on the day before, 54 to 59 on the day after, and the 48 between
            // them on DAY, so a report that ignores its range shows too many.
            const char* fecha = i < 6 ? BEFORE : i >= 54 ? AFTER : DAY;
            // Eight characters and the terminating zero. The hours run from 07 to 19, and the
            // leading zero keeps the two-digit hour usable as a key that sorts as text.
            char hora[9];
            std::snprintf(hora, sizeof hora, "%02d:%02d:00", 7 + i % 13, i % 60);
            // The rate differs for each sale, from 40.00 to 54.75, so bolívares must be worked out
            // sale by sale; converting a dollar total at a single rate would not match.
            const double tasa = 40.0 + i * 0.25;
            const bool credito = i % 7 == 0;
            // Credit sales alternate between the two named clients by the parity of i. The others
            // go to Ana when i is a multiple of 5 and to client 1 otherwise, so a search by client
            // name finds both kinds of sale.
            const int64_t cliente = credito ? (i % 2 ? cliente_a : cliente_b) : (i % 5 == 0 ? cliente_a : 1);
            double total = 0;
            struct L { int64_t pid; double qty, price, cost; };
            std::vector<L> lines;
            for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n; ++k) {
                // Members of a braced initializer are evaluated left to right, so the draws from
                // rng happen in a fixed order. Writing this as a call with several arguments would
                // leave that order to the compiler. The quantity is 0.75 about one time in four,
                // which makes lines that need rounding.
                L l{products[rng() % products.size()], (rng() % 4 == 0) ? 0.75 : static_cast<double>(1 + rng() % 3),
                    round_to(1.0 + (rng() % 900) / 100.0, 2), round_to(0.5 + (rng() % 500) / 100.0, 2)};
                // Rounds line by line, as the stored line total below does, so the lines of a sale
                // add up to its venta_total: 0.75 at 1.33 is 0.9975 and counts as 1.00.
                total += round_to(l.qty * l.price, 2);
                lines.push_back(l);
            }
            // Removes the floating-point residue of adding cents, so the total is stored as a
            // clean two-decimal amount.
            total = round_to(total, 2);
            // Voids sales 3, 14, 25, 36, 47 and 58. Four are sales of DAY, one is of the day
            // before and one of the day after, but all six are voided on DAY at 18:00. Sale 14 is
            // also a credit sale, so its receivable is written as "Anulada".
            const bool voided = i % 11 == 3;
            exec("INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_pagado, venta_cambio, "
                 "venta_tipo, usuario_id, cliente_id, tasa_cambio, venta_estado, venta_anulacion_fecha, "
                 "venta_anulacion_motivo) VALUES (%s, %s, %s, %s, %s, 0, %s, %s, %s, %s, %s, %s, %s)",
                 {code, fecha, hora, total, total, credito ? "Crédito" : "Contado", users[i % 3], cliente, tasa,
                  voided ? "anulada" : "completada", voided ? Value(std::string(DAY) + " 18:00:00") : Value(),
                  voided ? Value("Error") : Value()});
            for (const L& l : lines)
                exec("INSERT INTO venta_detalle (venta_detalle_cantidad, venta_detalle_precio_compra, "
                     "venta_detalle_precio_venta, venta_detalle_total, venta_detalle_descripcion, venta_codigo, "
                     "producto_id) VALUES (%s, %s, %s, %s, %s, %s, %s)",
                     {l.qty, l.cost, l.price, round_to(l.qty * l.price, 2), "Prod " + std::to_string(l.pid), code, l.pid});
            // A credit sale gets a receivable for its full total and no payment row. That is why
            // the method report test has to add credit from the sales themselves, and why the
            // closing's methods leave it out.
            if (credito) {
                exec("INSERT INTO cuenta_por_cobrar (venta_codigo, cliente_id, cuenta_monto_total, cuenta_saldo, "
                     "cuenta_fecha_vencimiento, estado) VALUES (%s, %s, %s, %s, %s, %s)",
                     {code, cliente, total, total, add_days_ymd(fecha, 15), voided ? "Anulada" : "Pendiente"});
                continue;
            }
            // The same i % 3 picks the cashier, so user 1 takes cash, Vera mobile payments and
            // Luis split ones, apart from their credit sales.
            switch (i % 3) {
                case 0: tender(code, "Efectivo Divisa", "USD", total, tasa, true); break;
                case 1: tender(code, "Pago Móvil", "VES", round_to(total * tasa, 2), tasa, false); break;
                default: {
                    const double half = round_to(total / 2, 2);
                    // The client hands over 5 dollars too much and gets them back as the last row.
                    // For a total of 12.00: 11 in cash, 6 by mobile and -5 in change, which nets
                    // to 12. Taking the mobile part as total - half keeps an odd cent from being
                    // lost.
                    tender(code, "Efectivo Divisa", "USD", half + 5, tasa, true);
                    tender(code, "Pago Móvil", "VES", round_to((total - half) * tasa, 2), tasa, false);
                    tender(code, "Efectivo Divisa", "USD", -5, tasa, true, true);  // change given back
                }
            }
        }
    }

    // Each line of the counted sales of DAY, with what the groupings key it by, read plainly.
    std::map<std::string, Expected> expected(ReportGrouping g, std::optional<int64_t> user = std::nullopt) {
        std::map<std::string, Expected> out;
        auto conn = db->get_connection();
        Rows rows = conn.execute("SELECT v.venta_codigo, v.venta_estado, v.venta_fecha, v.usuario_id, v.venta_hora, "
                                 "v.tasa_cambio, d.producto_id, p.categoria_id, d.venta_detalle_cantidad, "
                                 "d.venta_detalle_total, d.venta_detalle_precio_compra FROM venta_detalle d "
                                 "JOIN venta v ON v.venta_codigo = d.venta_codigo "
                                 "LEFT JOIN producto p ON p.producto_id = d.producto_id")
                         .fetchall();
        for (const Row& r : rows) {
            if (r[1].as_text() == "anulada" || r[2].as_text() != DAY) continue;
            if (user && r[3].as_int() != *user) continue;
            std::string key;
            switch (g) {
                case ReportGrouping::Product: key = r[6].as_text(); break;
                // A product without a category is keyed "0", the key the report is expected to use
                // for its "Sin categoría" group.
                case ReportGrouping::Category: key = r[7].is_null() ? "0" : r[7].as_text(); break;
                case ReportGrouping::Cashier: key = r[3].as_text(); break;
                case ReportGrouping::Hour: key = r[4].as_text().substr(0, 2); break;
                // Payments belong to a sale and not to its lines, so this grouping has no key
                // here; the test for methods builds its own expectation from the payment rows.
                case ReportGrouping::Method: break;
            }
            Expected& e = out[key];
            e.sales.insert(r[0].as_text());
            e.qty += r[8].as_double();
            e.usd += r[9].as_double();
            // Each line is converted at the rate of its own sale and left unrounded, so the report
            // may round once at the end.
            e.bs += r[9].as_double() * r[5].as_double();
            e.cost += r[8].as_double() * r[10].as_double();
        }
        return out;
    }

    // Walks a list newest first and returns its codes, passing the last id of one page as the
    // bound of the next. Sales added after upto stay out. page_size must be positive: at 0 an
    // empty page would not end the loop and page.back() would be called on it.
    std::vector<std::string> history_codes(const HistoryFilter& f, int64_t upto, int page_size) {
        std::vector<std::string> codes;
        HistoryCursor c;
        c.upto_id = upto;
        for (;;) {
            Rows page = db->get_sales_history(f, c, page_size);
            for (const Row& r : page) codes.push_back(r["venta_codigo"].as_text());
            // A short page is the end. When the count is an exact multiple of the page size, one
            // further read comes back empty and stops here, before page.back() is reached.
            if (static_cast<int>(page.size()) < page_size) break;
            c.before_id = page.back()["venta_id"].as_int();
        }
        return codes;
    }
};

TEST_P(ReportReadsTest, EachGroupingAddsUpTheLinesOfTheCountedSalesOfThePeriod) {
    generate();
    for (ReportGrouping g : {ReportGrouping::Product, ReportGrouping::Category, ReportGrouping::Cashier, ReportGrouping::Hour}) {
        for (std::optional<int64_t> user : {std::optional<int64_t>(), std::optional<int64_t>(vera)}) {
            SCOPED_TRACE(static_cast<int>(g));
            SCOPED_TRACE(user ? "one cashier" : "all cashiers");
            const SalesReport r = db->get_sales_report(g, DAY, DAY, user);
            const auto want = expected(g, user);
            ASSERT_EQ(r.lines.size(), want.size());
            double usd = 0, cost = 0;
            for (const ReportLine& l : r.lines) {
                ASSERT_TRUE(want.count(l.key)) << l.key;
                const Expected& e = want.at(l.key);
                EXPECT_EQ(l.sales, static_cast<int64_t>(e.sales.size())) << l.key;
                EXPECT_NEAR(l.quantity, e.qty, 1e-9) << l.key;
                // Line totals are whole cents, so their sum rounds to one exact figure. Bolívares
                // and cost are products with more decimals, hence the half cent that a single
                // rounding can move, plus a little for the order of the additions.
                EXPECT_DOUBLE_EQ(l.revenue_usd, round_to(e.usd, 2)) << l.key;
                EXPECT_NEAR(l.revenue_bs, e.bs, 0.005 + 1e-6) << l.key;
                EXPECT_NEAR(l.cost, e.cost, 0.005 + 1e-6) << l.key;
                // The margin must agree with the two rounded figures printed beside it, and the
                // next check holds it within a cent of the unrounded one too.
                EXPECT_DOUBLE_EQ(l.margin, round_to(l.revenue_usd - l.cost, 2)) << l.key;
                EXPECT_NEAR(l.margin, e.usd - e.cost, 0.01) << l.key;
                // Dividing is possible because generated prices start at 1.00 and quantities at
                // 0.75, so no group has zero revenue. The tolerance lets the percentage be rounded
                // to two decimals.
                EXPECT_NEAR(l.margin_pct, l.margin / l.revenue_usd * 100, 0.006) << l.key;
                usd += e.usd;
                cost += e.cost;
            }
            // Allows a cent per group, so the total may be summed from lines that were already
            // rounded.
            EXPECT_NEAR(r.total.revenue_usd, usd, 0.01 * r.lines.size());
            EXPECT_NEAR(r.total.cost, cost, 0.01 * r.lines.size());
            // The total counts each sale once, however many groups its lines fell in.
            const int64_t sales = scalar("SELECT COUNT(*) FROM venta WHERE venta_fecha = %s AND venta_estado <> 'anulada'" +
                                             std::string(user ? " AND usuario_id = %s" : ""),
                                         user ? Params{DAY, *user} : Params{DAY})
                                      .as_int();
            EXPECT_EQ(r.total.sales, sales);
        }
    }
    // Labels: the category's name, "Sin categoría" for a product without one, the hour's span.
    const SalesReport by_cat = db->get_sales_report(ReportGrouping::Category, DAY, DAY);
    std::set<std::string> labels;
    for (const ReportLine& l : by_cat.lines) labels.insert(l.label);
    EXPECT_TRUE(labels.count("Víveres") && labels.count("Sin categoría")) << by_cat.lines.size();
    const SalesReport by_hour = db->get_sales_report(ReportGrouping::Hour, DAY, DAY);
    ASSERT_FALSE(by_hour.lines.empty());
    // The label is built from the two-digit key: "07" reads "07:00 - 07:59".
    EXPECT_EQ(by_hour.lines.front().label, by_hour.lines.front().key + ":00 - " + by_hour.lines.front().key + ":59");
    EXPECT_TRUE(std::is_sorted(by_hour.lines.begin(), by_hour.lines.end(),
                               [](const ReportLine& a, const ReportLine& b) { return a.key < b.key; }));
    // A range of the three days holds more than the one day.
    EXPECT_GT(db->get_sales_report(ReportGrouping::Cashier, BEFORE, AFTER).total.sales,
              db->get_sales_report(ReportGrouping::Cashier, DAY, DAY).total.sales);
}

TEST_P(ReportReadsTest, ByMethodNetsTheChangeAndAddsCreditSales) {
    generate();
    const SalesReport r = db->get_sales_report(ReportGrouping::Method, DAY, DAY);
    std::map<std::string, std::pair<double, double>> want;
    auto conn = db->get_connection();
    for (const Row& t : conn.execute("SELECT p.metodo_pago_nombre, p.pago_monto_usd, p.pago_monto_bs FROM venta_pago p "
                                     "JOIN venta v ON v.venta_codigo = p.venta_codigo "
                                     "WHERE v.venta_fecha = %s AND v.venta_estado <> 'anulada'",
                                     {DAY})
                            .fetchall()) {
        // Change rows carry negative amounts, so plain addition nets them: a split sale with 11 in
        // cash and 5 given back adds 6 to "Efectivo Divisa".
        want[t[0].as_text()].first += t[1].as_double();
        want[t[0].as_text()].second += t[2].as_double();
    }
    for (const Row& s : conn.execute("SELECT venta_total, tasa_cambio FROM venta WHERE venta_fecha = %s AND "
                                     "venta_estado <> 'anulada' AND venta_tipo = 'Crédito'",
                                     {DAY})
                            .fetchall()) {
        // Credit sales have no payment rows, so they enter under a method name of their own,
        // converted at each sale's rate.
        want["Crédito"].first += s[0].as_double();
        want["Crédito"].second += s[0].as_double() * s[1].as_double();
    }
    ASSERT_EQ(r.lines.size(), want.size());
    for (const ReportLine& l : r.lines) {
        ASSERT_TRUE(want.count(l.key)) << l.key;
        EXPECT_DOUBLE_EQ(l.revenue_usd, round_to(want[l.key].first, 2)) << l.key;
        EXPECT_NEAR(l.revenue_bs, want[l.key].second, 0.005 + 1e-6) << l.key;
        // A payment is not tied to particular lines, so there is no cost to set against a method.
        EXPECT_FALSE(l.has_cost);
    }
    // Every dollar of the counted sales is in some method.
    const double sold = scalar("SELECT SUM(venta_total) FROM venta WHERE venta_fecha = %s AND venta_estado <> 'anulada'",
                               {DAY})
                            .as_double();
    EXPECT_NEAR(r.total.revenue_usd, sold, 0.011 * r.lines.size());
}

TEST_P(ReportReadsTest, DayClosingMatchesTheDaysRows) {
    generate();
    const int64_t cuenta = scalar("SELECT MIN(cuenta_id) FROM cuenta_por_cobrar WHERE estado = 'Pendiente'").as_int();
    // pago_monto is the dollar value taken off the debt, while pago_monto_moneda is what was
    // handed over in pago_moneda. The next payment shows the difference: 2 dollars paid with 90
    // bolívares.
    exec("INSERT INTO cuenta_por_cobrar_pago (cuenta_id, pago_monto, pago_fecha, pago_metodo, pago_moneda, pago_monto_moneda) "
         "VALUES (%s, 3.5, %s, 'Efectivo Divisa', 'USD', 3.5)",
         {cuenta, std::string(DAY) + " 11:00:00"});
    exec("INSERT INTO cuenta_por_cobrar_pago (cuenta_id, pago_monto, pago_fecha, pago_metodo, pago_moneda, pago_monto_moneda) "
         "VALUES (%s, 2, %s, 'Pago Móvil', 'VES', 90)",
         {cuenta, std::string(DAY) + " 12:00:00"});
    // Dated the day after, so its 9 dollars must not reach this closing although the account is
    // the same one.
    exec("INSERT INTO cuenta_por_cobrar_pago (cuenta_id, pago_monto, pago_fecha, pago_metodo) VALUES (%s, 9, %s, 'Efectivo Divisa')",
         {cuenta, std::string(AFTER) + " 09:00:00"});
    const DayClosing d = db->get_day_closing(DAY);
    const std::string counted = " FROM venta WHERE venta_fecha = '2026-05-14' AND venta_estado <> 'anulada'";
    EXPECT_EQ(d.ventas, scalar("SELECT COUNT(*)" + counted).as_int());
    EXPECT_DOUBLE_EQ(d.total_usd, round_to(scalar("SELECT SUM(venta_total)" + counted).as_double(), 2));
    EXPECT_EQ(d.ventas_credito, scalar("SELECT COUNT(*)" + counted + " AND venta_tipo = 'Crédito'").as_int());
    EXPECT_DOUBLE_EQ(d.total_credito, round_to(scalar("SELECT SUM(venta_total)" + counted + " AND venta_tipo = 'Crédito'").as_double(), 2));
    // Counts the voided sales of the three days with no date condition, because all of them were
    // voided on DAY. The closing goes by the date of voiding, so it shows 6 and not the 4 that
    // were also sold that day.
    EXPECT_EQ(d.anuladas, scalar("SELECT COUNT(*) FROM venta WHERE venta_estado = 'anulada'").as_int());
    EXPECT_EQ(d.abonos, 2);
    // The two payments dated DAY, 3.5 and 2, both in dollar value.
    EXPECT_DOUBLE_EQ(d.total_abonos, 5.5);
    const double cash_tenders = scalar("SELECT SUM(p.pago_monto) FROM venta_pago p JOIN venta v ON v.venta_codigo = p.venta_codigo "
                                       "WHERE v.venta_fecha = %s AND v.venta_estado <> 'anulada' AND p.pago_efectivo = 1",
                                       {DAY})
                                    .as_double();
    // The drawer holds the cash tenders, with change already subtracted by its negative rows, plus
    // the 3.5 collected in cash on a receivable. The 2 paid by mobile do not belong in it. Summing
    // pago_monto directly works because the generated cash is all in dollars.
    EXPECT_DOUBLE_EQ(d.efectivo_usd, round_to(cash_tenders + 3.5, 2));
    EXPECT_DOUBLE_EQ(d.efectivo_bs, 0.0);  // no cash in bolívares that day
    double methods = 0;
    for (const DayClosingMethod& m : d.metodos) methods += m.monto_usd;
    // The methods cover what the day's sales were paid with, so credit is taken off the total
    // first, and the payments on receivables are not among them.
    EXPECT_NEAR(methods, d.total_usd - d.total_credito, 0.011 * d.metodos.size());
    const SalesReport all = db->get_sales_report(ReportGrouping::Product, DAY, DAY);
    // The closing and the product report must give the same cost and margin for the same day.
    EXPECT_DOUBLE_EQ(d.costo, all.total.cost);
    EXPECT_DOUBLE_EQ(d.margen, all.total.margin);
}

TEST_P(ReportReadsTest, HistoryFiltersShowWhatThePlainConditionSelects) {
    generate();
    // Pairs a filter with a plain condition in C++ that must select the same sales; a new case
    // needs both, and keep may read just the columns selected into "all" below.
    struct Case {
        const char* name;
        HistoryFilter filter;
        std::function<bool(const Row&)> keep;  // over the plain row below
    };
    // Lets a case be written in one expression: it starts from a default filter, has the given
    // function change it and returns the result.
    auto f = [](auto fill) {
        HistoryFilter h;
        fill(h);
        return h;
    };
    const std::string vera_id = std::to_string(vera);
    // The searches pin down several rules: spaces around the text are ignored, "V-101" matches by
    // prefix and finds V-1010 to V-1019, and letter case does not matter for "ana g". The method
    // "Crédito" selects by sale type, since such sales have no payment row to match.
    std::vector<Case> cases = {
        {"todo", {}, [](const Row&) { return true; }},
        {"un día", f([](HistoryFilter& h) { h.date_from = DAY; h.date_to = DAY; }),
         [](const Row& r) { return r["venta_fecha"].as_text() == DAY; }},
        {"desde", f([](HistoryFilter& h) { h.date_from = DAY; }), [](const Row& r) { return r["venta_fecha"].as_text() >= DAY; }},
        {"sin anuladas", f([](HistoryFilter& h) { h.include_voided = false; }),
         [](const Row& r) { return r["venta_estado"].as_text() != "anulada"; }},
        {"crédito", f([](HistoryFilter& h) { h.tipo = "Crédito"; }), [](const Row& r) { return r["venta_tipo"].as_text() == "Crédito"; }},
        {"método crédito", f([](HistoryFilter& h) { h.metodo = "Crédito"; }),
         [](const Row& r) { return r["venta_tipo"].as_text() == "Crédito"; }},
        {"pago móvil", f([](HistoryFilter& h) { h.metodo = "Pago Móvil"; }), [](const Row& r) { return r["movil"].as_int() > 0; }},
        {"código", f([](HistoryFilter& h) { h.search = "  V-101 "; }),
         [](const Row& r) { return r["venta_codigo"].as_text().rfind("V-101", 0) == 0; }},
        {"cliente", f([](HistoryFilter& h) { h.search = "ana g"; }), [](const Row& r) { return r["cliente_nombre"].as_text() == "Ana Gómez"; }},
        {"documento", f([](HistoryFilter& h) { h.search = "V-Ana"; }), [](const Row& r) { return r["cliente_nombre"].as_text() == "Ana Gómez"; }},
        // The wildcards a user types are taken literally.
        {"comodines", f([](HistoryFilter& h) { h.search = "100%_"; }),
         [](const Row& r) { return r["cliente_nombre"].as_text() == "Bodega 100%_Real"; }},
        {"comodín solo", f([](HistoryFilter& h) { h.search = "%"; }),
         [](const Row& r) { return r["cliente_nombre"].as_text() == "Bodega 100%_Real"; }},
        {"cajero", f([](HistoryFilter& h) { h.search = "Vera"; }), [vera_id](const Row& r) { return r["usuario_id"].as_text() == vera_id; }},
        {"solo mis ventas", f([this](HistoryFilter& h) { h.usuario_id = vera; h.date_from = DAY; h.date_to = DAY; h.include_voided = false; }),
         [vera_id](const Row& r) {
             return r["usuario_id"].as_text() == vera_id && r["venta_fecha"].as_text() == DAY && r["venta_estado"].as_text() != "anulada";
         }},
        {"nada", f([](HistoryFilter& h) { h.search = "no existe"; }), [](const Row&) { return false; }},
    };
    auto conn = db->get_connection();
    // Sorted by id from the newest, the order in which the history lists sales, because the
    // comparison below checks order as well as content. The "movil" count skips change rows, so it
    // tells whether a sale was paid by mobile at all.
    const Rows all = conn.execute("SELECT v.venta_id, v.venta_codigo, v.venta_fecha, v.venta_estado, v.venta_tipo, v.usuario_id, "
                                  "v.venta_total, v.tasa_cambio, c.cliente_nombre, (SELECT COUNT(*) FROM venta_pago p WHERE "
                                  "p.venta_codigo = v.venta_codigo AND p.metodo_pago_nombre = 'Pago Móvil' AND p.pago_cambio = 0) AS movil "
                                  "FROM venta v LEFT JOIN cliente c ON c.cliente_id = v.cliente_id ORDER BY v.venta_id DESC")
                          .fetchall();
    // Fixed once, so the lists and the totals of each case speak of the same set of sales.
    const int64_t upto = db->newest_sale_id();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> want;
        double usd = 0, bs = 0;
        int64_t counted = 0;
        for (const Row& r : all)
            if (c.keep(r)) {
                want.push_back(r["venta_codigo"].as_text());
                // A voided sale is still listed, so its code is pushed first, but it adds nothing
                // to the count or the money.
                if (r["venta_estado"].as_text() == "anulada") continue;
                ++counted;
                usd += r["venta_total"].as_double();
                bs += r["venta_total"].as_double() * r["tasa_cambio"].as_double();
            }
        // Pages of 7 make the longer lists cross several page boundaries: 60 sales are eight full
        // pages and one of 4.
        EXPECT_EQ(history_codes(c.filter, upto, 7), want);
        const HistoryTotals t = db->get_sales_history_totals(c.filter, upto);
        EXPECT_EQ(t.shown, static_cast<int64_t>(want.size()));
        EXPECT_EQ(t.counted, counted);
        EXPECT_EQ(t.voided, t.shown - counted);
        EXPECT_DOUBLE_EQ(t.total_usd, round_to(usd, 2));
        EXPECT_NEAR(t.total_bs, bs, 0.005 + 1e-6);  // rounded once, whatever order the sum ran in
    }
}

TEST_P(ReportReadsTest, PagesByKeyNeitherSkipNorRepeatWhileSalesAreAdded) {
    generate();
    for (bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "solo contado" : "todo");
        HistoryFilter f;
        if (filtered) f.tipo = "Contado";
        // Taken again for each round, so the second one also has the sales that the first round
        // added in its range. Those added later get higher ids and stay out.
        const int64_t upto = db->newest_sale_id();
        // A page larger than the list reads it in one go, before any new sale lands, and serves as
        // the reference for the paged reads.
        const std::vector<std::string> before = history_codes(f, upto, 1000);
        // Page by page, newest first, with new sales landing between the pages.
        std::vector<std::string> seen;
        HistoryCursor c;
        c.upto_id = upto;
        for (int n = 0;; ++n) {
            Rows page = db->get_sales_history(f, c, 9);
            for (const Row& r : page) seen.push_back(r["venta_codigo"].as_text());
            // The letter keeps the codes of the two rounds apart. The sale is added before the
            // loop may end, so one lands after the last page too.
            add_sale("N-" + std::string(filtered ? "f" : "a") + std::to_string(n), DAY, 1.0);
            if (page.size() < 9) break;
            c.before_id = page.back()["venta_id"].as_int();
        }
        EXPECT_EQ(seen, before);
        // Backwards from the oldest end, page by page (after_id), gives the same sales.
        std::vector<std::string> back;
        HistoryCursor b;
        b.upto_id = upto;
        // Asks for the oldest page without knowing any id. It is switched off after that first
        // read, when after_id takes over as the starting point.
        b.from_oldest = true;
        for (;;) {
            Rows page = db->get_sales_history(f, b, 8);
            std::vector<std::string> codes;
            for (const Row& r : page) codes.push_back(r["venta_codigo"].as_text());
            // Each read returns newer sales than the one before it, while rows inside a page still
            // run from the newest, so whole pages go in front.
            back.insert(back.begin(), codes.begin(), codes.end());
            if (page.size() < 8) break;
            b.from_oldest = false;
            // The first row is the newest of the page, and the next page lies just above it. The
            // page is known to be full here, so front() exists.
            b.after_id = page.front()["venta_id"].as_int();
        }
        EXPECT_EQ(back, before);
        // A jump into the middle lands where the list says.
        HistoryCursor mid;
        mid.upto_id = upto;
        // The offset counts from 0, so skipping 20 sales must land on before.at(20).
        mid.offset = 20;
        Rows page = db->get_sales_history(f, mid, 5);
        ASSERT_EQ(page.size(), 5u);
        EXPECT_EQ(page.front()["venta_codigo"].as_text(), before.at(20));
        // The sales added meanwhile are there for the next list, above the old key.
        EXPECT_GT(db->newest_sale_id(), upto);
        // With the old bound, the totals still describe the list as it was when it was opened.
        EXPECT_EQ(db->get_sales_history_totals(f, upto).shown, static_cast<int64_t>(before.size()));
    }
    // Each history row carries the methods it was paid with.
    HistoryCursor c;
    c.upto_id = db->newest_sale_id();
    HistoryFilter split;
    // Sale 2 is a split one with three payment rows, two of them "Efectivo Divisa" because of the
    // change; the method must appear once in the text.
    split.search = "V-1002";
    Rows rows = db->get_sales_history(split, c, 10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["metodo"].as_text(), "Efectivo Divisa + Pago Móvil");
}

// Pages read from their own keys, as the history view reads them: each page's key from the
// list's blocks, whichever page is asked for first, with sales (several in the same second)
// landing and a shown sale voided between the reads.
TEST_P(ReportReadsTest, KeyedPagesNeitherSkipNorRepeatWhileSalesAreAdded) {
    generate();
    struct Case {
        const char* name;
        HistoryFilter filter;
        bool oldest_first;
        int64_t page;
    };
    HistoryFilter all, contado, ana, day, live;
    contado.tipo = "Contado";
    ana.search = "ana";
    day.date_from = DAY;
    day.date_to = DAY;
    live.include_voided = false;
    const std::vector<Case> cases = {
        {"todo", all, false, 7},        {"todo, antiguas primero", all, true, 7}, {"contado", contado, false, 5},
        {"cliente", ana, false, 4},     {"un día", day, true, 6},                 {"sin anuladas", live, false, 9},
        {"página de una", all, false, 1}, {"una sola página", day, false, 1000},
    };
    // Kept outside the loop so the codes of added sales stay distinct from one case to the next.
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t upto = db->newest_sale_id();
        // Read before the case adds any sale. history_codes lists newest first, hence the reversal
        // for the lists that start with the oldest.
        std::vector<std::string> want = history_codes(c.filter, upto, 1000);
        if (c.oldest_first) std::reverse(want.begin(), want.end());
        // The whole list counted by blocks of ids (small blocks here, so a list spans several),
        // and every page's key found from them.
        HistoryBlocks blocks = db->get_sales_history_blocks(c.filter, upto, c.oldest_first);
        ASSERT_EQ(blocks.shown, static_cast<int64_t>(want.size()));
        EXPECT_EQ(blocks.shown, db->get_sales_history_totals(c.filter, upto).shown);
        // Division rounded up: 60 sales in pages of 7 give 66 / 7 = 9 pages. The cases all match
        // some sale, so pages is at least 1 and pages - 1 below does not wrap around.
        const size_t pages = (want.size() + c.page - 1) / c.page;
        std::vector<int64_t> keys;
        for (size_t p = 0; p < pages; ++p) {
            // The key of a page is the id of the sale at its first position, so page 2 of 7 rows
            // starts at position 14.
            const auto key = db->get_sales_history_key_at(c.filter, blocks, static_cast<int64_t>(p) * c.page);
            ASSERT_TRUE(key.has_value());
            keys.push_back(*key);
        }
        // Positions run from 0 to shown - 1; one past the end and a negative one must both give no
        // key.
        EXPECT_FALSE(db->get_sales_history_key_at(c.filter, blocks, blocks.shown).has_value());
        EXPECT_FALSE(db->get_sales_history_key_at(c.filter, blocks, -1).has_value());
        // The same keys through blocks of 16 ids, so the list spans several blocks.
        HistoryBlocks small;
        {
            auto conn = db->get_connection();
            // Calls the reader directly because this is where the block size can be given. The
            // keys must not depend on how the ids were cut into blocks.
            small = report_reads::history_blocks(conn, c.filter, upto, c.oldest_first, 16);
        }
        // With a single block the comparison that follows would not exercise the step from one
        // block to the next.
        ASSERT_GT(small.blocks.size(), 1u);
        EXPECT_EQ(small.shown, blocks.shown);
        for (size_t p = 0; p < pages; ++p)
            EXPECT_EQ(db->get_sales_history_key_at(c.filter, small, static_cast<int64_t>(p) * c.page), keys[p]);
        // Reads one page by its own key, independent of the pages read before it. The next page's
        // key is where it stops, without including that sale; the last page has no such key and
        // runs to the end of the list, held by upto.
        auto read = [&](size_t p) {
            HistoryCursor k;
            k.upto_id = upto;
            k.oldest_first = c.oldest_first;
            k.from_id = keys[p];
            if (p + 1 < pages) k.stop_id = keys[p + 1];
            std::vector<std::string> codes;
            for (const Row& r : db->get_sales_history(c.filter, k, c.page)) codes.push_back(r["venta_codigo"].as_text());
            return codes;
        };
        // The last page, then the first, then the rest from the middle outwards.
        std::vector<size_t> order = {pages - 1};
        // With one page the first is also the last and is already in the order.
        if (pages > 1) order.push_back(0);
        std::vector<size_t> rest;
        for (size_t p = 1; p + 1 < pages; ++p) rest.push_back(p);
        // Subtracts the smaller from the larger because the page numbers are unsigned. For 9 pages
        // the whole order is 8, 0, 4, 3, 5, 2, 6, 1, 7, with the stable sort keeping the lower
        // page first at equal distance.
        const auto from_mid = [mid = pages / 2](size_t p) { return p > mid ? p - mid : mid - p; };
        std::stable_sort(rest.begin(), rest.end(), [&](size_t a, size_t b) { return from_mid(a) < from_mid(b); });
        order.insert(order.end(), rest.begin(), rest.end());
        // An ordered map, so joining its entries below gives the pages in list order whatever
        // order they were read in.
        std::map<size_t, std::vector<std::string>> got;
        for (size_t p : order) {
            got[p] = read(p);
            for (int i = 0; i < 2; ++i) add_sale("K-" + std::to_string(++added), DAY, 2.0);
        }
        ASSERT_EQ(got.size(), pages);
        std::vector<std::string> seen;
        for (auto& [p, codes] : got) {
            // Every page but the last must be full; a short one in the middle would mean a key was
            // misplaced.
            if (p + 1 < pages) EXPECT_EQ(static_cast<int64_t>(codes.size()), c.page) << "page " << p;
            seen.insert(seen.end(), codes.begin(), codes.end());
        }
        EXPECT_EQ(seen, want);
        // The first and the last page hold the list's two ends.
        EXPECT_EQ(got[0].front(), want.front());
        EXPECT_EQ(got[pages - 1].back(), want.back());
        // Needs a filter that hides voided sales, so that voiding one removes it from the list,
        // and at least three pages, so that page 1 has another after it.
        if (!c.filter.include_voided && pages > 2) {
            // A sale voided after the keys were read leaves its page one short; none is listed twice.
            exec("UPDATE venta SET venta_estado = 'anulada' WHERE venta_codigo = %s", {got[1].front()});
            // The voided sale is the very one whose id is the key of page 1, so the key must work
            // as a position and not require its sale to be listed. The stop key keeps page 1 from
            // filling up with the first sale of page 2, which would then appear twice.
            const std::vector<std::string> p1 = read(1), p2 = read(2);
            EXPECT_EQ(p1.size() + 1, got[1].size());
            EXPECT_EQ(p2, got[2]);
            EXPECT_EQ(std::find(p1.begin(), p1.end(), got[1].front()), p1.end());
        }
    }
    // No sales under the key, or no key at all: nothing.
    HistoryFilter none;
    none.search = "no existe";
    EXPECT_EQ(db->get_sales_history_blocks(none, db->newest_sale_id()).shown, 0);
    // No id is 0 or below, so there is nothing to divide into blocks.
    EXPECT_TRUE(db->get_sales_history_blocks(all, 0).blocks.empty());
}

TEST_P(ReportReadsTest, AgeingPutsEachOpenBalanceInItsBucket) {
    const int64_t a = add_client("Ana"), b = add_client("Beto");
    // days_overdue is turned into a due date by counting back from 2026-06-30, so -5 is due on
    // 2026-07-05, still to come.
    struct Cxc { int64_t cliente; int days_overdue; double saldo; const char* estado; };
    // Days past due on 2026-06-30: 0 and below is current; 1..30, 31..60, 61..90, over 90.
    const std::vector<Cxc> rows = {{a, -5, 10, "Pendiente"}, {a, 0, 1, "Pendiente"},   {a, 1, 2, "Pendiente"},
                                   {a, 30, 4, "Pendiente"},  {a, 31, 8, "Pendiente"},  {b, 60, 16, "Pendiente"},
                                   {b, 61, 32, "Pendiente"}, {b, 90, 64, "Pendiente"}, {b, 91, 128, "Pendiente"},
                                   {b, 400, 256, "Pendiente"}, {b, 100, 999, "Pagada"}, {a, 100, 0, "Pendiente"}};
    int n = 0;
    for (const Cxc& c : rows) {
        const std::string code = "C-" + std::to_string(++n);
        add_sale(code, "2026-01-01", c.saldo, "Crédito", c.cliente);
        exec("INSERT INTO cuenta_por_cobrar (venta_codigo, cliente_id, cuenta_monto_total, cuenta_saldo, "
             "cuenta_fecha_vencimiento, estado) VALUES (%s, %s, %s, %s, %s, %s)",
             {code, c.cliente, c.saldo, c.saldo, add_days_ymd("2026-06-30", -c.days_overdue), c.estado});
    }
    const ReceivablesAgeing g = db->get_receivables_ageing("2026-06-30");
    // Clients are grouped with their open accounts: the paid one of 999 and the one with a zero
    // balance must not show anywhere.
    ASSERT_EQ(g.clientes.size(), 2u);
    const AgeingRow& beto = g.clientes[0];  // the larger balance first
    const AgeingRow& ana = g.clientes[1];
    EXPECT_EQ(beto.cliente_nombre, "Beto");
    // Five of Ana's six accounts; the sixth has nothing left to pay.
    EXPECT_EQ(ana.cuentas, 5);
    // 10 due in five days plus 1 due that same day. The other open balances are powers of two, so
    // a wrong sum tells which account went to the wrong bucket: 6 is 2 + 4, from days 1 and 30.
    EXPECT_DOUBLE_EQ(ana.corriente, 11);
    EXPECT_DOUBLE_EQ(ana.d1_30, 6);
    EXPECT_DOUBLE_EQ(ana.d31_60, 8);
    EXPECT_DOUBLE_EQ(beto.d31_60, 16);
    // 32 + 64, from days 61 and 90, the two edges of the bucket; day 91 already counts in the next
    // one.
    EXPECT_DOUBLE_EQ(beto.d61_90, 96);
    EXPECT_DOUBLE_EQ(beto.mas_90, 384);
    // Ana's 25 and Beto's 496.
    EXPECT_DOUBLE_EQ(g.total.total, 521);
    EXPECT_DOUBLE_EQ(g.total.d31_60, 24);
}

TEST_P(ReportReadsTest, StatementRunsTheBalanceFromTheOneBroughtForward) {
    const int64_t a = add_client("Ana");
    add_sale("S-1", "2026-04-20", 100, "Crédito", a);
    add_sale("S-2", "2026-05-03", 50, "Crédito", a);
    add_sale("S-3", "2026-05-10", 70, "Crédito", a);
    add_sale("S-4", "2026-05-11", 30, "Contado", a);  // paid at the till: not on the statement
    // The sale is voided while its receivable, inserted below, stays "Pendiente", so it is the
    // state of the sale that must keep it off the statement.
    exec("UPDATE venta SET venta_estado = 'anulada' WHERE venta_codigo = 'S-3'");
    int64_t cuenta[4];
    int i = 0;
    // The index is raised before use, so cuenta[1] belongs to S-1, and so on. The accounts are
    // stored with an amount and balance of 1, so the statement must take its charges from the
    // sales and its balance from the movements.
    for (const char* code : {"S-1", "S-2", "S-3"})
        cuenta[++i] = exec("INSERT INTO cuenta_por_cobrar (venta_codigo, cliente_id, cuenta_monto_total, cuenta_saldo, estado) "
                           "VALUES (%s, %s, 1, 1, 'Pendiente')",
                           {code, a});
    auto pay = [&](int64_t c, double m, const std::string& when) {
        exec("INSERT INTO cuenta_por_cobrar_pago (cuenta_id, pago_monto, pago_fecha, pago_metodo) VALUES (%s, %s, %s, 'Efectivo Divisa')",
             {c, m, when});
    };
    pay(cuenta[1], 40, "2026-04-25 10:00:00");  // before the period
    pay(cuenta[1], 25, "2026-05-05 09:30:00");
    pay(cuenta[3], 70, "2026-05-12 09:30:00");  // on the voided sale: left out
    pay(cuenta[2], 10, "2026-06-02 09:30:00");  // after the period
    auto s = db->get_client_statement(a, "2026-05-01", "2026-05-31");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->cliente_nombre, "Ana");
    // What was owed before the first day: 100 charged on S-1 less the 40 paid in April.
    EXPECT_DOUBLE_EQ(s->saldo_inicial, 60);
    ASSERT_EQ(s->movimientos.size(), 2u);
    EXPECT_EQ(s->movimientos[0].documento, "S-2");
    EXPECT_DOUBLE_EQ(s->movimientos[0].cargo, 50);
    // 60 + 50; the payment of 25 then brings it to 85, so movements must be run in date order.
    EXPECT_DOUBLE_EQ(s->movimientos[0].saldo, 110);
    EXPECT_EQ(s->movimientos[1].concepto, "Abono a S-1 (Efectivo Divisa)");
    EXPECT_DOUBLE_EQ(s->movimientos[1].saldo, 85);
    // The totals cover the movements of the period, without the 60 brought forward; opening
    // balance plus charges less payments gives the closing one, 60 + 50 - 25 = 85.
    EXPECT_DOUBLE_EQ(s->total_cargos, 50);
    EXPECT_DOUBLE_EQ(s->total_abonos, 25);
    EXPECT_DOUBLE_EQ(s->saldo_final, 85);
    // An id with no client gives an empty result, not a statement with zeros.
    EXPECT_FALSE(db->get_client_statement(999999, "2026-05-01", "2026-05-31"));
}

TEST_P(ReportReadsTest, AnOlderStoreGetsTheReportIndexWhenItOpens) {
    // Takes the store back to before the index: both the index and the recorded version have to go
    // back, since the version is what tells the opening code which steps are still due. MySQL
    // keeps it in a table, SQLite in its user_version.
    if (is_mysql()) {
        exec("DROP INDEX idx_venta_detalle_informe ON venta_detalle");
        exec("UPDATE vendara_schema_version SET version = 7");
    } else {
        exec("DROP INDEX idx_venta_detalle_informe");
        exec("PRAGMA user_version = 7");
    }
    // The old facade is destroyed before the new one is made, so the store is really opened again
    // by make_facade.
    db.reset();
    db = make_facade(config, data_dir->path());
    const std::string sql = is_mysql() ? "SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = DATABASE() "
                                         "AND index_name = 'idx_venta_detalle_informe'"
                                       : "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_venta_detalle_informe'";
    // Compared with 0 and not with 1 because MySQL's statistics view has one row for each column
    // of an index.
    EXPECT_GT(scalar(sql).as_int(), 0);
}

VENDARA_ENGINES(ReportReadsTest);
