// A seller without "reportes.ver_todos" reads only their own sales wherever the figures come
// from the core (the dashboard's, the history's, the day's closing), whatever the view asks
// for; an administrator, the program itself and a seller given the permission read the shop's.
#include <gtest/gtest.h>

#include "support/facade_test.h"
#include "util/clock.h"

namespace vendara::test {
namespace {

// Seeds one day's sales for two cashiers, reads the shop's figures back through the facade, and
// compares them with a table of expected values per identity. SetUp() writes rows straight into
// the tables; seen() makes one call per figure and packs the answers into a Seen. The identity
// lives in db's session, so set_session_user() has to come before seen(). The expected tables are
// worked out by hand from the seeded totals, so changing a sale in SetUp() means changing them
// too.
class OwnSalesTest : public FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        // A skip or fatal failure in the base SetUp() returns from that function alone. Without
        // this check the lines below would go on with a fixture that was not set up.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(db->add_user("vera", "clave-vera", "Vera", "", "", "vendedor").ok);
        vera = scalar("SELECT usuario_id FROM usuario WHERE usuario_usuario = 'vera'").as_int();
        // The test later switches a permission on this role, so it is read from Vera's own row
        // instead of being assumed.
        seller_role = scalar("SELECT rol_id FROM usuario WHERE usuario_id = %s", {vera}).as_int();
        // The rows carry today's date because get_daily_stats() and get_sales_last_7_days() take
        // no date to ask for.
        const std::string today = today_ymd();
        // Today: the administrator sold 10 + 20 and had a sale of 7 voided; Vera sold 5.
        struct Sale {
            const char* code;
            double total;
            int64_t user;
            const char* estado;
        } sales[] = {{"V-A1", 10, 1, "completada"}, {"V-A2", 20, 1, "completada"}, {"V-V1", 5, vera, "completada"},
                     {"V-A3", 7, 1, "anulada"}};
        // The total is passed twice, as venta_total and venta_pagado, so each sale is fully paid
        // with no change.
        for (const Sale& s : sales)
            exec("INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_pagado, venta_cambio, "
                 "venta_tipo, usuario_id, cliente_id, venta_estado) VALUES (%s, %s, '10:00:00', %s, %s, 0, 'Contado', "
                 "%s, 1, %s)",
                 {s.code, today, s.total, s.total, s.user, s.estado});
        // The IVA figures of the three that stand (the void's pair nets out, as a void does).
        for (const Sale& s : sales)
            if (std::string(s.estado) == "completada")
                exec("INSERT INTO venta_impuesto (venta_codigo, documento, fecha, hora, total, exento) "
                     "VALUES (%s, 'venta', %s, '10:00:00', %s, %s)",
                     {s.code, today, s.total, s.total});
        // The voided sale gets a line as well. A report that adds up lines must therefore leave it
        // out by its state, or the shop would show 42 instead of 35.
        for (const Sale& s : sales)
            exec("INSERT INTO venta_detalle (venta_codigo, producto_id, venta_detalle_cantidad, "
                 "venta_detalle_precio_venta, venta_detalle_total, venta_detalle_descripcion) VALUES (%s, 1, 1, %s, %s, 'x')",
                 {s.code, s.total, s.total});
    }
    // The expected values below fill this struct by position. A field added anywhere but at the
    // end shifts the numbers after it, so seen(), both tables and the checks must change together.
    struct Seen {
        double today_total;
        int64_t today_count;
        double week_total;
        double by_method_total;
        int64_t history_rows;
        double history_total;
        // The dashboard's "Reporte" window: its list, its totals and its IVA page.
        int64_t report_rows;
        double report_rows_total;
        int64_t summary_count;
        double summary_total;
        double tax_total;
        // The reports view: grouped by cashier, and the day's closing.
        double by_cashier_total;
        double closing_total;
        // The month's sales book.
        size_t book_rows;
        double book_total;
    };
    Seen seen() {
        // The braces zero every field. week_total, by_method_total and report_rows_total are built
        // with += and need that start.
        Seen s{};
        Row d = db->get_daily_stats();
        s.today_total = d["total_usd"].as_double();
        s.today_count = d["ventas_count"].as_int();
        for (const Row& r : db->get_sales_last_7_days()) s.week_total += r["total"].as_double();
        for (const Row& r : db->get_payment_methods_dist()) s.by_method_total += r["monto"].as_double();
        HistoryFilter all;  // the view asks for everyone's
        // The count and the totals get the same upper id, so both describe the same stretch of
        // history.
        const int64_t upto = db->newest_sale_id();
        s.history_rows = db->count_sales_history(all, upto);
        s.history_total = db->get_sales_history_totals(all, upto).total_usd;
        const std::string today = today_ymd();
        const Rows listed = db->get_sales_with_methods(today, today);
        s.report_rows = static_cast<int64_t>(listed.size());
        for (const Row& r : listed) s.report_rows_total += r["venta_total"].as_double();
        const SalesSummary sum = db->get_sales_summary(today, today);
        s.summary_count = sum.count;
        s.summary_total = sum.total_usd;
        const std::vector<DailyTaxTotals> tax = db->get_tax_totals_by_day(today, today);
        // With no tax day, back() on the empty vector would be undefined. The -1 also makes a
        // missing day fail differently from a day that adds up to 0.
        s.tax_total = tax.empty() ? -1 : tax.back().montos.total;
        s.by_cashier_total = db->get_sales_report(ReportGrouping::Cashier, today, today).total.revenue_usd;
        s.closing_total = db->get_day_closing(today).total_usd;
        // The year and month are cut out of the date by position: "2026-03-02" gives "2026" and
        // "03", which stoi() turns into 2026 and 3.
        const SalesBook book = db->get_sales_book(std::stoi(today.substr(0, 4)), std::stoi(today.substr(5, 2)));
        s.book_rows = book.filas.size();
        s.book_total = book.totales.total;
        return s;
    }
    int64_t vera = 0, seller_role = 0;
};

TEST_P(OwnSalesTest, SellerReadsOwnSalesUnlessAllowedToSeeEveryCashiers) {
    struct Case {
        const char* who;
        // nullopt means that no one is logged in, which is how the program itself acts.
        std::optional<int64_t> acting;
        bool see_all_switched_on;
        // The shop's money is 10 + 20 + 5 = 35 over 3 standing sales, while history_rows is 4
        // because the voided 7 is listed there. Vera alone has one sale of 5, so her amounts are 5
        // and her counts 1.
        Seen expected;
    } cases[] = {
        {"program", std::nullopt, false, {35, 3, 35, 35, 4, 35, 3, 35, 3, 35, 35, 35, 35, 3, 35}},
        {"administrator", 1, false, {35, 3, 35, 35, 4, 35, 3, 35, 3, 35, 35, 35, 35, 3, 35}},
        {"seller", vera, false, {5, 1, 5, 5, 1, 5, 1, 5, 1, 5, 5, 5, 5, 1, 5}},
        {"seller allowed", vera, true, {35, 3, 35, 35, 4, 35, 3, 35, 3, 35, 35, 35, 35, 3, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        // The previous round may have left a seller in session, who could not change permissions.
        // The administrator sets the switch first, then the identity under test takes over.
        db->set_session_user(1);
        ASSERT_TRUE(db->set_role_permission(seller_role, perm::reportes_ver_todos, c.see_all_switched_on).ok);
        db->set_session_user(c.acting);
        // Comes after the switch and the identity are in place, so that a figure cached in the
        // previous round cannot answer for this one.
        db->clear_cache();
        const Seen s = seen();
        EXPECT_DOUBLE_EQ(s.today_total, c.expected.today_total);
        EXPECT_EQ(s.today_count, c.expected.today_count);
        EXPECT_DOUBLE_EQ(s.week_total, c.expected.week_total);
        EXPECT_DOUBLE_EQ(s.by_method_total, c.expected.by_method_total);
        EXPECT_EQ(s.history_rows, c.expected.history_rows);  // the voided sale is listed, not totalled
        EXPECT_DOUBLE_EQ(s.history_total, c.expected.history_total);
        EXPECT_EQ(s.report_rows, c.expected.report_rows);
        EXPECT_DOUBLE_EQ(s.report_rows_total, c.expected.report_rows_total);
        EXPECT_EQ(s.summary_count, c.expected.summary_count);
        EXPECT_DOUBLE_EQ(s.summary_total, c.expected.summary_total);
        EXPECT_DOUBLE_EQ(s.tax_total, c.expected.tax_total);
        EXPECT_DOUBLE_EQ(s.by_cashier_total, c.expected.by_cashier_total);
        EXPECT_DOUBLE_EQ(s.closing_total, c.expected.closing_total);
        EXPECT_EQ(s.book_rows, c.expected.book_rows);
        EXPECT_DOUBLE_EQ(s.book_total, c.expected.book_total);
    }
    // A seller asking for another cashier's closing gets her own.
    db->set_session_user(1);
    // The last case left the permission on; the checks below need Vera restricted again.
    ASSERT_TRUE(db->set_role_permission(seller_role, perm::reportes_ver_todos, false).ok);
    db->set_session_user(vera);
    HistoryFilter theirs;
    theirs.usuario_id = 1;
    // User 1 has three sales in the history, the void included. A count of 1 shows that the filter
    // was replaced by Vera's own id.
    EXPECT_EQ(db->count_sales_history(theirs, db->newest_sale_id()), 1);
    const SalesReport asked_for_admin =
        db->get_sales_report(ReportGrouping::Cashier, today_ymd(), today_ymd(), int64_t{1});
    // Fatal on purpose, since front() on an empty vector would be undefined.
    ASSERT_EQ(asked_for_admin.lines.size(), 1u);
    EXPECT_EQ(asked_for_admin.lines.front().label, "Vera");
    // The administrator's closing would be 10 + 20 = 30; Vera's is 5.
    EXPECT_DOUBLE_EQ(db->get_day_closing(today_ymd(), int64_t{1}).total_usd, 5);
    for (const Row& r : db->get_sales_with_methods()) EXPECT_EQ(r["usuario_nombre"].as_text(), "Vera");
}

// TEST_P bodies run only once their suite is instantiated, so the fixture has to be named here.
VENDARA_ENGINES(OwnSalesTest);

}  // namespace
}  // namespace vendara::test
