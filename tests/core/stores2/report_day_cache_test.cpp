// The reports keep each past day's figures and add a day up again when it changed: after every
// change a shop really makes (a void of an old sale, a sale stored late with a past date, a
// product moved to another category, names changed, sales on both sides of midnight) every
// grouping must still equal what plain SQL over the raw rows gives.
#include <map>
#include <set>

#include "stores_fixture.h"
#include "util/money.h"

using namespace vendara;
using namespace vendara::test;

namespace {

// Two neighbouring days that must lie before today, since the test expects the figures of D2 to be
// kept.
constexpr const char* D1 = "2026-05-13";
constexpr const char* D2 = "2026-05-14";

// One expected report line. Sale codes are held in a set so that a sale with two lines or two
// payments in the same group counts once, and the sums stay unrounded until they are compared.
struct Want {
    std::set<std::string> sales;
    double qty = 0, usd = 0, bs = 0, cost = 0;
    std::string label;
};

const ReportGrouping kGroupings[] = {ReportGrouping::Product, ReportGrouping::Category, ReportGrouping::Cashier,
                                     ReportGrouping::Method, ReportGrouping::Hour};

}  // namespace

// Compares the reports with an independent reckoning: shop() writes the sales, want() adds up the
// raw rows for one grouping, and check_every_report() sets both side by side. Sales are written
// with plain SQL, so nothing tells the reports directly that a day changed.
class ReportDayCacheTest : public StoresTest {
protected:
    int64_t vera = 0, viveres = 0, bebidas = 0;
    std::vector<int64_t> products;
    // Codes follow the order of the sale() calls, and the test voids VC-3 and VC-6 by name. Adding
    // or moving a sale in shop() changes which sales those are.
    int next_code = 0;
    std::string yesterday, today;

    // A sale with its lines (product, quantity, price, cost) and tenders (method, currency, amount,
    // change); credit sales have no tenders.
    struct Tender {
        const char* metodo;
        const char* moneda;
        double monto;
        bool cambio = false;
    };
    std::string sale(const std::string& fecha, const std::string& hora, int64_t user, bool credito,
                     std::vector<std::tuple<int64_t, double, double, double>> lines, std::vector<Tender> tenders = {}) {
        const std::string code = "VC-" + std::to_string(++next_code);
        // Every sale has its own rate, 40.5 for VC-1 and 41.0 for VC-2, so an amount converted at
        // another sale's rate shows up as a difference.
        const double tasa = 40.0 + next_code * 0.5;
        double total = 0;
        // Lines are rounded before they are summed, as they are stored below. VC-2 has 1.25, then
        // 0.75 x 1.25 = 0.9375 stored as 0.94, then 1.50, which makes 3.69.
        for (auto& [pid, q, price, cost] : lines) total += round_to(q * price, 2);
        total = round_to(total, 2);
        exec("INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_pagado, venta_cambio, "
             "venta_tipo, usuario_id, cliente_id, tasa_cambio, venta_estado) VALUES (%s, %s, %s, %s, %s, 0, %s, %s, 1, %s, "
             "'completada')",
             {code, fecha, hora, total, total, credito ? "Crédito" : "Contado", user, tasa});
        // The description is made from the id and differs from the product's name, so the product
        // report is checked against the text on the sale line.
        for (auto& [pid, q, price, cost] : lines)
            exec("INSERT INTO venta_detalle (venta_detalle_cantidad, venta_detalle_precio_compra, venta_detalle_precio_venta, "
                 "venta_detalle_total, venta_detalle_descripcion, venta_codigo, producto_id) VALUES (%s, %s, %s, %s, %s, %s, %s)",
                 {q, cost, price, round_to(q * price, 2), "Prod " + std::to_string(pid), code, pid});
        for (const Tender& t : tenders) {
            // Wrapped in a std::string because comparing two char pointers with == would compare
            // addresses.
            const bool ves = std::string(t.moneda) == "VES";
            // Each tender is stored in both currencies at the sale's rate: 40 VES at 41.0 becomes
            // 0.98 USD, and 5.00 USD becomes 205.00 bolívares.
            exec("INSERT INTO venta_pago (venta_codigo, metodo_pago_nombre, pago_moneda, pago_monto, pago_monto_usd, "
                 "pago_monto_bs, pago_tasa, pago_efectivo, pago_cambio) VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s)",
                 {code, t.metodo, t.moneda, t.monto, ves ? round_to(t.monto / tasa, 2) : t.monto,
                  ves ? t.monto : round_to(t.monto * tasa, 2), tasa, ves ? 0 : 1, t.cambio ? 1 : 0});
        }
        return code;
    }

    void shop() {
        // Both dates are taken once, so the sales, the ranges and the later changes agree on them.
        yesterday = add_days_ymd(today_ymd(), -1);
        today = today_ymd();
        vera = exec("INSERT INTO usuario (usuario_usuario, usuario_clave, usuario_nombre, rol_id) VALUES ('vera', 'x', "
                    "'Vera Pérez', 2)");
        viveres = add_category("Víveres");
        bebidas = add_category("Bebidas");
        // Hielo is added without a category on purpose, to have sales outside the two named ones.
        products = {add_product("Harina", 1000, viveres), add_product("Refresco", 1000, bebidas), add_product("Hielo", 1000)};
        const auto [p1, p2, p3] = std::tuple{products[0], products[1], products[2]};
        // The same four sales are written on each day, VC-1 to VC-4 on the first and VC-5 to VC-8
        // on the second.
        for (const std::string& day : {std::string(D1), std::string(D2)}) {
            sale(day, "08:15:00", 1, false, {{p1, 2, 1.25, 0.8}, {p2, 1, 3.10, 2.0}}, {{"Efectivo Divisa", "USD", 5.60}});
            // Two lines of one product in one sale, paid two ways with change given back.
            sale(day, "09:40:00", vera, false, {{p1, 1, 1.25, 0.8}, {p1, 0.75, 1.25, 0.8}, {p3, 3, 0.50, 0.1}},
                 {{"Efectivo Divisa", "USD", 5.00}, {"Pago Móvil", "VES", 40.0}, {"Efectivo Divisa", "USD", -2.00, true}});
            // A credit sale has no payment rows, so the report by method can only learn of it from
            // the sale itself.
            sale(day, "12:05:00", vera, true, {{p2, 2, 3.10, 2.0}});
            sale(day, "18:30:00", 1, false, {{p3, 4, 0.50, 0.1}}, {{"Pago Móvil", "VES", 85.0}});
        }
        // Both sides of midnight: the last sale of yesterday and the first of today.
        sale(yesterday, "23:59:30", vera, false, {{p2, 1, 3.10, 2.0}}, {{"Efectivo Divisa", "USD", 3.10}});
        // Only 40 seconds separate this sale from the one before, yet one belongs to a day whose
        // figures are kept and the other to today.
        sale(today, "00:00:10", vera, false, {{p1, 1, 1.25, 0.8}}, {{"Pago Móvil", "VES", 60.0}});
        sale(today, "00:30:00", 1, true, {{p3, 2, 0.50, 0.1}});
    }

    // What each grouping shows over from..to, read plainly from the rows.
    std::map<std::string, Want> want(ReportGrouping g, const std::string& from, const std::string& to,
                                     std::optional<int64_t> user) {
        std::map<std::string, Want> out;
        auto conn = db->get_connection();
        // Both ends of the range are included and voided sales are left out. The text starts with
        // WHERE, so callers may only append further conditions with AND, and the parameters must
        // stay in the order from, to, user.
        const std::string in_range = " WHERE v.venta_fecha >= %s AND v.venta_fecha <= %s AND v.venta_estado <> 'anulada'" +
                                     std::string(user ? " AND v.usuario_id = %s" : "");
        Params params = {from, to};
        if (user) params.push_back(*user);
        // Payments are read on their own rather than joined to the sale lines, which would repeat
        // each payment once per line.
        if (g == ReportGrouping::Method) {
            for (const Row& r : conn.execute("SELECT p.metodo_pago_nombre, v.venta_codigo, p.pago_monto_usd, p.pago_monto_bs, "
                                             "p.pago_cambio FROM venta_pago p JOIN venta v ON v.venta_codigo = p.venta_codigo" +
                                                 in_range,
                                             params)
                                    .fetchall()) {
                Want& w = out[r[0].as_text()];
                w.label = r[0].as_text();
                w.sales.insert(r[1].as_text());
                // Change given back is not a payment of its own, but its negative amount still
                // lowers the takings. On VC-2 the dollar cash comes to one payment and 5.00 - 2.00
                // = 3.00.
                w.qty += r[4].as_int() == 0 ? 1 : 0;
                w.usd += r[2].as_double();
                w.bs += r[3].as_double();
            }
            // Credit sales form a group of their own, with the whole total converted at the rate
            // of each sale.
            for (const Row& r : conn.execute("SELECT v.venta_codigo, v.venta_total, v.tasa_cambio FROM venta v" + in_range +
                                                 " AND v.venta_tipo = 'Crédito'",
                                             params)
                                    .fetchall()) {
                Want& w = out["Crédito"];
                w.label = "Crédito";
                w.sales.insert(r[0].as_text());
                w.qty += 1;
                w.usd += r[1].as_double();
                w.bs += r[1].as_double() * r[2].as_double();
            }
            return out;
        }
        // The left joins keep lines whose product has no category; an inner join would drop their
        // amounts from every grouping.
        for (const Row& r : conn.execute("SELECT v.venta_codigo, v.usuario_id, u.usuario_nombre, v.venta_hora, v.tasa_cambio, "
                                         "d.producto_id, d.venta_detalle_descripcion, p.categoria_id, k.categoria_nombre, "
                                         "d.venta_detalle_cantidad, d.venta_detalle_total, d.venta_detalle_precio_compra "
                                         "FROM venta_detalle d JOIN venta v ON v.venta_codigo = d.venta_codigo "
                                         "LEFT JOIN usuario u ON u.usuario_id = v.usuario_id "
                                         "LEFT JOIN producto p ON p.producto_id = d.producto_id "
                                         "LEFT JOIN categoria k ON k.categoria_id = p.categoria_id" +
                                             in_range,
                                         params)
                                .fetchall()) {
            std::string key, label;
            switch (g) {
                case ReportGrouping::Product: key = r[5].as_text(); label = r[6].as_text(); break;
                case ReportGrouping::Category:
                    // Lines without a category are gathered under key "0", which the report has to
                    // use as well.
                    key = r[7].is_null() ? "0" : r[7].as_text();
                    label = r[8].is_null() ? "Sin categoría" : r[8].as_text();
                    break;
                case ReportGrouping::Cashier: key = r[1].as_text(); label = r[2].as_text(); break;
                case ReportGrouping::Hour:
                    // A sale at 08:15:00 gets the key "08" and the label "08:00 - 08:59".
                    key = r[3].as_text().substr(0, 2);
                    label = key + ":00 - " + key + ":59";
                    break;
                // Answered by the early return above; the case is here so that the switch names
                // this value too.
                case ReportGrouping::Method: break;
            }
            Want& w = out[key];
            w.label = label;
            w.sales.insert(r[0].as_text());
            w.qty += r[9].as_double();
            w.usd += r[10].as_double();
            // Converted line by line at the rate of its own sale, since a group mixes sales with
            // different rates.
            w.bs += r[10].as_double() * r[4].as_double();
            w.cost += r[9].as_double() * r[11].as_double();
        }
        return out;
    }

    // The grand total counts each sale once. Adding up the report lines would not do, as VC-1
    // sells two products and appears in two lines of the product report.
    int64_t counted_sales(const std::string& from, const std::string& to, std::optional<int64_t> user) {
        Params params = {from, to};
        if (user) params.push_back(*user);
        return scalar("SELECT COUNT(*) FROM venta WHERE venta_fecha >= %s AND venta_fecha <= %s AND venta_estado <> "
                      "'anulada'" + std::string(user ? " AND usuario_id = %s" : ""),
                      params)
            .as_int();
    }

    // Every grouping, for every cashier filter and range, against the plain figures.
    void check_every_report(const std::string& step) {
        SCOPED_TRACE(step);
        // The ranges cover past days only, a single past day, kept figures joined with today's,
        // and the whole span with empty days in between.
        const std::pair<std::string, std::string> ranges[] = {{D1, D2}, {D2, D2}, {yesterday, today}, {D1, today}};
        for (ReportGrouping g : kGroupings)
            for (std::optional<int64_t> user : {std::optional<int64_t>(), std::optional<int64_t>(vera)})
                for (const auto& [from, to] : ranges) {
                    SCOPED_TRACE(std::to_string(static_cast<int>(g)) + (user ? " vera " : " todos ") + from + ".." + to);
                    const SalesReport r = db->get_sales_report(g, from, to, user);
                    const auto w = want(g, from, to, user);
                    // A fatal assertion leaves only this function, so a mismatch skips the
                    // remaining reports of this step while the test goes on to the next change.
                    ASSERT_EQ(r.lines.size(), w.size());
                    for (const ReportLine& l : r.lines) {
                        // Checked first because at() throws on an unknown key, which would hide
                        // which line was unexpected.
                        ASSERT_TRUE(w.count(l.key)) << l.key;
                        const Want& e = w.at(l.key);
                        EXPECT_EQ(l.label, e.label) << l.key;
                        EXPECT_EQ(l.sales, static_cast<int64_t>(e.sales.size())) << l.key;
                        EXPECT_NEAR(l.quantity, e.qty, 1e-9) << l.key;
                        EXPECT_DOUBLE_EQ(l.revenue_usd, round_to(e.usd, 2)) << l.key;
                        // The expected sum is not rounded, so a figure rounded to cents may differ
                        // by up to half a cent; the extra 1e-6 absorbs floating-point noise.
                        EXPECT_NEAR(l.revenue_bs, e.bs, 0.005 + 1e-6) << l.key;
                        // Not every report line carries a cost, and want() gathers none for
                        // payment methods.
                        if (l.has_cost) {
                            EXPECT_NEAR(l.cost, e.cost, 0.005 + 1e-6) << l.key;
                        }
                    }
                    EXPECT_EQ(r.total.sales, counted_sales(from, to, user));
                }
    }
};

TEST_P(ReportDayCacheTest, EveryReportFollowsEachChangeOfAPastDay) {
    shop();
    // This first reading is what fills the kept figures, so the row counts below only make sense
    // after it.
    check_every_report("primera lectura");
    // The past days' figures were kept, today's were not, and products are never kept.
    EXPECT_GT(scalar("SELECT COUNT(*) FROM informe_dia WHERE fecha = %s AND agrupacion = 'categoria'", {D2}).as_int(), 0);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM informe_dia_huella WHERE fecha = %s", {yesterday}).as_int(), 0);
    // Today can still receive sales, so nothing may be kept for it or for later dates.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM informe_dia WHERE fecha >= %s", {today}).as_int(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM informe_dia WHERE agrupacion = 'producto'").as_int(), 0);
    check_every_report("segunda lectura, de lo guardado");

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // The changes build on each other, so their order matters. VC-6 has two lines of one product
    // and change given back; VC-3 is a credit sale. Harina is moved into bebidas before that
    // category is renamed, so the new name must appear on past sales of it.
    const Step steps[] = {
        {"venta de un día pasado anulada",
         [this] { exec("UPDATE venta SET venta_estado = 'anulada' WHERE venta_codigo = 'VC-6'"); }},
        {"venta a crédito anulada",
         [this] { exec("UPDATE venta SET venta_estado = 'anulada' WHERE venta_codigo = 'VC-3'"); }},
        {"venta guardada tarde con fecha pasada, pagada de dos formas",
         [this] {
             // Besides new amounts, this brings the first day an hour and a payment method it did
             // not have, so whole new lines must appear in its reports.
             sale(D1, "23:59:59", vera, false, {{products[2], 1, 0.50, 0.1}, {products[1], 1, 3.10, 2.0}},
                  {{"Zelle", "USD", 2.00}, {"Pago Móvil", "VES", 75.0}});
         }},
        {"producto movido a otra categoría",
         [this] { exec("UPDATE producto SET categoria_id = %s WHERE producto_id = %s", {bebidas, products[0]}); }},
        {"producto sin categoría", [this] { exec("UPDATE producto SET categoria_id = NULL WHERE producto_id = %s", {products[1]}); }},
        {"categoría y cajero renombrados",
         [this] {
             // Neither name is stored on the sale rows, so past days must show the new ones
             // although no sale was touched.
             exec("UPDATE categoria SET categoria_nombre = 'Bebidas y Jugos' WHERE categoria_id = %s", {bebidas});
             exec("UPDATE usuario SET usuario_nombre = 'Vera P. de Díaz' WHERE usuario_id = %s", {vera});
         }},
        {"venta de ayer anulada hoy", [this] { exec("UPDATE venta SET venta_estado = 'anulada' WHERE venta_fecha = %s", {yesterday}); }},
        {"otra venta de hoy", [this] { sale(today, "10:00:00", 1, false, {{products[0], 5, 1.25, 0.8}}, {{"Efectivo Divisa", "USD", 6.25}}); }},
    };
    for (const Step& s : steps) {
        s.change();
        // Reading after every single change also renews what is kept, so each step starts from
        // figures that were up to date until that change.
        check_every_report(s.name);
    }
}

VENDARA_ENGINES(ReportDayCacheTest);
