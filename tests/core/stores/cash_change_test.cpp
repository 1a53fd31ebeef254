// Change comes out of the drawer that holds it, bolívares are counted in bolívar cents, a bank
// reference pays one sale, and a credit sale falls due on the client's own terms.
#include <gtest/gtest.h>

#include <cmath>

#include "store_fixture.h"

namespace vendara::test {
namespace {

// Bolívares per dollar, shared by openings, sales and closings here. The expected amounts in the
// tables are worked out by hand from this value, so changing it means recomputing them.
constexpr double kTasa = 301.37;

// Helpers for sales paid with one tender, in a session that keeps a separate drawer for dollars
// and for bolívares.
class CashChangeTest : public StoreTest {
protected:
    // Looks the id up by name so that the tables can name methods without relying on the order in
    // which they were seeded.
    int64_t method_id(const std::string& name) {
        return scalar("SELECT metodo_pago_id FROM metodo_pago WHERE metodo_pago_nombre = %s", {name}).as_int();
    }
    // Opens for user 1 and reads the session back to learn its id, since the Result carries only
    // the outcome. It throws on failure because a helper that returns a value cannot use
    // ASSERT_TRUE. User 1 must have no open session when it is called.
    int64_t open(double usd, double bs) {
        Result r = db->abrir_caja_monedas(1, usd, bs, kTasa);
        if (!r.ok) throw std::runtime_error(r.message);
        return db->get_caja_abierta(1)->sesion_id;
    }
    // Builds a cash sale of one unit with a single tender. The amount is in the method's own
    // currency: 500 by Efectivo Bolívares means Bs 500, although the tender itself names no
    // currency. Leaving cambio empty states no currency for the change.
    SaleData paid(int64_t pid, double price, int64_t sid, const std::string& metodo, double monto,
                  std::optional<std::string> cambio = std::nullopt, std::optional<std::string> ref = std::nullopt) {
        SaleData s = sale({line(pid, 1, price)}, std::nullopt, "Contado", sid);
        s.tasa = kTasa;
        SaleTender t;
        t.metodo_pago_id = method_id(metodo);
        t.monto = monto;
        t.referencia = ref;
        s.pagos.push_back(t);
        s.moneda_cambio = cambio;
        return s;
    }
    // Returns dollars first, then bolívares; the columns are read by position, so the order in the
    // SELECT matters.
    std::pair<double, double> drawer(int64_t sid) {
        Row r = db->get_raw_data("SELECT efectivo_usd, efectivo_bs FROM sesion_caja WHERE sesion_id = %s", {sid}).at(0);
        return {r[0].as_double(), r[1].as_double()};
    }
};

TEST_P(CashChangeTest, ChangeInEachCurrencyAgainstEachDrawer) {
    const int64_t pid = product("Harina", 1000);
    // $13.40 at 301.37 is Bs 4,038.36: $20 leaves $6.60 (Bs 1,989.04) of change; Bs 5,000 leaves
    // Bs 961.64 ($3.19).
    struct Case {
        const char* what;
        // What each drawer holds at opening. Cases differ mainly in whether the drawer that pays
        // the change can cover it, counting the tender just received.
        double open_usd, open_bs;
        std::string metodo;
        double monto;
        std::string cambio;
        // The part of the change to hand back in dollars when it is split; the rest goes out in
        // the currency named by cambio. Empty means no split.
        std::optional<double> vuelto_usd;
        std::string refusal;  // empty: recorded
        // Drawer contents once the sale has been tried. For a refused sale they equal the opening
        // amounts, so the tender must not stay in the drawer either.
        double usd_after, bs_after;
        // Change is recorded as negative payments, listed here in the order they are written:
        // dollars before bolívares when it is split.
        std::vector<std::pair<std::string, double>> change_rows;  // currency, amount
    } cases[] = {
        {"$20, change in Bs from a drawer that holds it", 0, 2000, "Efectivo Divisa", 20, "VES", std::nullopt, "",
         20, 10.96, {{"VES", -1989.04}}},
        {"$20, change in Bs beyond the Bs 1,500 there", 0, 1500, "Efectivo Divisa", 20, "VES", std::nullopt,
         "No hay suficientes bolívares en caja para el vuelto (disponible: Bs 1,500.00)", 0, 1500, {}},
        {"$20, change in dollars out of the $20 just received", 0, 1500, "Efectivo Divisa", 20, "USD", std::nullopt, "",
         13.40, 1500, {{"USD", -6.60}}},
        {"Bs 5,000, change in Bs out of the Bs just received", 0, 0, "Efectivo Bolívares", 5000, "VES", std::nullopt, "",
         0, 4038.36, {{"VES", -961.64}}},
        {"Bs 5,000, change in dollars from an empty dollar drawer", 2.50, 0, "Efectivo Bolívares", 5000, "USD",
         std::nullopt, "No hay suficientes dólares en caja para el vuelto (disponible: $ 2.50)", 2.50, 0, {}},
        {"Bs 5,000, change in dollars from a drawer that holds them", 10, 0, "Efectivo Bolívares", 5000, "USD",
         std::nullopt, "", 6.81, 5000, {{"USD", -3.19}}},
        // $4 of it in dollars; 1989.04 − 4 × 301.37 (1205.48) = Bs 783.56 in bolívares.
        {"$20, change split between the drawers", 0, 1000, "Efectivo Divisa", 20, "VES", 4.0, "", 16, 216.44,
         {{"USD", -4}, {"VES", -783.56}}},
        {"$20, a split whose bolívares still do not fit", 0, 1000, "Efectivo Divisa", 20, "VES", 1.0,
         "No hay suficientes bolívares en caja para el vuelto (disponible: Bs 1,000.00)", 0, 1000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t sid = open(c.open_usd, c.open_bs);
        // Both readings come after opening, which itself adds to the cash, so any later difference
        // would come from the sale.
        const int64_t sales = count("venta");
        const double cash_before = cash();
        SaleData s = paid(pid, 13.40, sid, c.metodo, c.monto, c.cambio);
        s.vuelto_usd = c.vuelto_usd;
        auto r = db->process_sale(s);
        if (c.refusal.empty()) {
            ASSERT_TRUE(r.ok) << r.message;
            // Tender and change share one table; pago_cambio = 1 picks out the change, and
            // ordering by pago_id makes comparison by index meaningful.
            Rows change = db->get_raw_data("SELECT pago_moneda, pago_monto, pago_monto_usd FROM venta_pago WHERE "
                                           "venta_codigo = %s AND pago_cambio = 1 ORDER BY pago_id",
                                           {r.value.codigo});
            // A fatal check, because the loop below indexes change_rows by the same position.
            ASSERT_EQ(change.size(), c.change_rows.size());
            // Summed in whole cents so that binary fractions cannot spoil the comparison. For the
            // split, −$4.00 and −Bs 783.56 (−$2.60) give −660, matching a change of $6.60.
            long long usd = 0;
            for (size_t i = 0; i < change.size(); ++i) {
                EXPECT_EQ(change[i]["pago_moneda"].as_text(), c.change_rows[i].first);
                EXPECT_DOUBLE_EQ(change[i]["pago_monto"].as_double(), c.change_rows[i].second);
                usd += std::llround(change[i]["pago_monto_usd"].as_double() * 100);
            }
            // The change's dollar value is the sale's change, however it was handed back.
            EXPECT_EQ(-usd, std::llround(scalar("SELECT venta_cambio FROM venta WHERE venta_codigo = %s", {r.value.codigo})
                                             .as_double() *
                                         100));
        } else {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.message, c.refusal);
            EXPECT_EQ(count("venta"), sales);
            EXPECT_DOUBLE_EQ(cash(), cash_before);
        }
        // In the first case the bolívar drawer goes from 2,000 to 2,000 − 1,989.04 = 10.96, while
        // the $20 bill stays whole in the dollar drawer.
        const auto [usd, bs] = drawer(sid);
        EXPECT_DOUBLE_EQ(usd, c.usd_after);
        EXPECT_DOUBLE_EQ(bs, c.bs_after);
        EXPECT_GE(usd, 0);
        EXPECT_GE(bs, 0);
        // Closing with exactly what the drawers hold frees user 1; otherwise the next round's
        // opening would be refused.
        ASSERT_TRUE(db->cerrar_caja_monedas(sid, usd, bs, kTasa).ok);
    }
}

TEST_P(CashChangeTest, BolivarPaymentsAreExactToTheBolivarCent) {
    const int64_t pid = product("Pan", 1000);
    // Change is worked out in the tender's currency first. A bolívar tender subtracts the price in
    // bolívares: 500 − 452.06 = 47.94. A dollar tender converts the dollar change: 0.50 × 301.37 =
    // 150.685, giving Bs 150.69, a cent more than 602.74 − 452.06 would give.
    struct Case {
        const char* what;
        double price;
        std::string metodo;
        double monto;
        double tender_usd;  // the tender's dollar value
        double change_bs;   // change handed back in bolívares
        double change_usd;  // its dollar value
        double bs_in;       // what the bolívar drawer gains
    } cases[] = {
        // 1.50 × 301.37 = Bs 452.06: Bs 500 gives Bs 47.94 ($0.16), not Bs 48.22.
        {"Bs 500 for Bs 452.06", 1.50, "Efectivo Bolívares", 500, 1.66, 47.94, 0.16, 452.06},
        {"the exact bolívares", 1.50, "Efectivo Bolívares", 452.06, 1.50, 0, 0, 452.06},
        {"Bs 5,000 for $13.40", 13.40, "Efectivo Bolívares", 5000, 16.59, 961.64, 3.19, 4038.36},
        // 0.99 × 301.37 = 298.3563 → Bs 298.36; 300 − 298.36 = Bs 1.64, not a dollar cent.
        {"Bs 300 for $0.99", 0.99, "Efectivo Bolívares", 300, 1.00, 1.64, 0.01, 298.36},
        {"$2 for $1.50, change in Bs", 1.50, "Efectivo Divisa", 2, 2, 150.69, 0.50, -150.69},
    };
    // One session serves all the cases, so the drawer accumulates and each case is judged by how
    // much it moves. The opening Bs 1,000 gives the drawer a float for change.
    const int64_t sid = open(0, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = drawer(sid);
        auto r = db->process_sale(paid(pid, c.price, sid, c.metodo, c.monto, "VES"));
        ASSERT_TRUE(r.ok) << r.message;
        Rows rows = db->get_raw_data("SELECT pago_moneda, pago_monto, pago_monto_usd, pago_monto_bs, pago_cambio FROM "
                                     "venta_pago WHERE venta_codigo = %s ORDER BY pago_id",
                                     {r.value.codigo});
        // An exact payment writes no change row at all, not a row of zero; with change there is
        // one tender row and one change row.
        ASSERT_EQ(rows.size(), c.change_bs > 0 ? 2u : 1u);
        // The tender's dollar value is rounded to cents: 500 / 301.37 = 1.659 gives 1.66, and 300
        // / 301.37 = 0.995 gives 1.00.
        EXPECT_DOUBLE_EQ(rows[0]["pago_monto_usd"].as_double(), c.tender_usd);
        if (c.change_bs > 0) {
            EXPECT_EQ(rows[1]["pago_moneda"].as_text(), "VES");
            EXPECT_DOUBLE_EQ(rows[1]["pago_monto"].as_double(), -c.change_bs);
            EXPECT_DOUBLE_EQ(rows[1]["pago_monto_bs"].as_double(), -c.change_bs);
            EXPECT_DOUBLE_EQ(rows[1]["pago_monto_usd"].as_double(), -c.change_usd);
        }
        EXPECT_DOUBLE_EQ(scalar("SELECT venta_cambio FROM venta WHERE venta_codigo = %s", {r.value.codigo}).as_double(),
                         c.change_usd);
        EXPECT_DOUBLE_EQ(drawer(sid).second, round_to(before.second + c.bs_in, 2));
    }
}

TEST_P(CashChangeTest, ARepeatedReferenceIsRefusedNamingTheEarlierSale) {
    // The clock is fixed because the refusal message carries the date of the first sale and the
    // cases measure days from it.
    set_now(local_time(2026, 5, 4, 10));
    const int64_t pid = product("Queso", 1000);
    const int64_t sid = open(0, 0);
    // The 1 makes the method ask for a reference. Setting its currency to VES lets the same Bs
    // 452.06 pay the $1.50 price, so only the method differs from Pago Móvil.
    ASSERT_TRUE(db->add_metodo_pago("Transferencia", 1).ok);
    ASSERT_TRUE(db->set_metodo_pago_moneda(method_id("Transferencia"), "VES").ok);
    ASSERT_TRUE(db->add_user("vende", "secreto12", "Vera", "Díaz", "", "vendedor").ok);
    const int64_t seller = scalar("SELECT usuario_id FROM usuario WHERE usuario_usuario = 'vende'").as_int();
    auto first = db->process_sale(paid(pid, 1.50, sid, "Pago Móvil", 452.06, std::nullopt, "778899"));
    ASSERT_TRUE(first.ok) << first.message;
    // The text uses the stored reference without blanks and writes the date day first, so the
    // padded case below expects the same message.
    const std::string used = "La referencia 778899 ya se usó en la venta " + first.value.codigo + " del 04/05/2026.";

    struct Case {
        const char* what;
        // Counted from the first sale, not from the preceding case.
        int days_later;
        std::string metodo;
        std::string ref;
        // The user said to have accepted the repeat. Naming someone is not enough: the seller and
        // the unknown id 9999 get the same refusal as nobody.
        std::optional<int64_t> approved_by;
        std::string refusal;  // empty: recorded
    } cases[] = {
        {"the same reference the same day", 0, "Pago Móvil", "778899", std::nullopt, used},
        {"with blanks around it", 3, "Pago Móvil", "  778899 ", std::nullopt, used},
        {"89 days on", 89, "Pago Móvil", "778899", std::nullopt, used},
        {"a seller cannot accept it", 1, "Pago Móvil", "778899", seller, used},
        {"an unknown user cannot either", 1, "Pago Móvil", "778899", 9999, used},
        {"another method's reference", 0, "Transferencia", "778899", std::nullopt, ""},
        {"another reference", 0, "Pago Móvil", "778900", std::nullopt, ""},
        {"more than 90 days on", 91, "Pago Móvil", "778899", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The clock is set afresh from the first sale's date, so it may move backwards between
        // cases. Refused cases write nothing, which keeps the first sale the one named in the
        // later messages.
        set_now(local_time(2026, 5, 4, 10) + std::chrono::hours(24 * c.days_later));
        const int64_t sales = count("venta");
        SaleData s = paid(pid, 1.50, sid, c.metodo, 452.06, std::nullopt, c.ref);
        s.referencia_repetida_aprobada_por = c.approved_by;
        auto r = db->process_sale(s);
        if (c.refusal.empty()) {
            EXPECT_TRUE(r.ok) << r.message;
            EXPECT_EQ(count("venta"), sales + 1);
        } else {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.message, c.refusal);
            EXPECT_EQ(count("venta"), sales);
        }
    }
    // The seam for an administrator's approval on the spot: the store takes it from an administrator.
    set_now(local_time(2026, 5, 5, 10));
    // The loop recorded 778900 on 4 May, so on 5 May it is a repeat well inside the window and
    // passes only through the approval by user 1.
    SaleData approved = paid(pid, 1.50, sid, "Pago Móvil", 452.06, std::nullopt, "778900");
    approved.referencia_repetida_aprobada_por = 1;
    EXPECT_TRUE(db->process_sale(approved).ok);
}

TEST_P(CashChangeTest, ACreditSaleFallsDueOnTheClientsTerms) {
    // A date late in December makes the due dates cross the year: 30 days from 20 December is 19
    // January 2027, and 45 days is 3 February.
    set_now(local_time(2026, 12, 20, 15));
    const int64_t pid = product("TV", 100);
    const int64_t sid = open(0, 0);
    struct Case {
        const char* what;
        // An empty column and a stored 0 both fall back to 15 days, which gives 4 January 2027;
        // zero does not mean due the same day.
        std::optional<int64_t> dias;  // none: the column left empty
        std::optional<std::string> typed;
        std::string due;
    } cases[] = {
        {"30 days", 30, std::nullopt, "2027-01-19"},
        {"45 days", 45, std::nullopt, "2027-02-03"},
        {"no days stored", std::nullopt, std::nullopt, "2027-01-04"},
        {"0 days stored", 0, std::nullopt, "2027-01-04"},
        {"a date typed wins", 30, std::string("2027-03-01"), "2027-03-01"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t cli = client("Cliente" + std::to_string(++n), 10000);
        // Each case has a client of its own, and the terms are written before the sale because the
        // due date is fixed when the sale is recorded. An empty optional is stored as NULL.
        exec("UPDATE cliente SET cliente_dias_credito = %s WHERE cliente_id = %s", {Value(c.dias), cli});
        SaleData s = sale({line(pid, 1, 120)}, cli, "Crédito", sid);
        // A date given on the sale takes precedence over the client's days; left empty, the store
        // computes it.
        s.fecha_vencimiento = c.typed;
        auto r = db->process_sale(s);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(scalar("SELECT cuenta_fecha_vencimiento FROM cuenta_por_cobrar WHERE venta_codigo = %s", {r.value.codigo})
                      .as_text(),
                  c.due);
        // Nothing is paid at the sale: the receivable holds it all.
        EXPECT_DOUBLE_EQ(scalar("SELECT venta_pagado FROM venta WHERE venta_codigo = %s", {r.value.codigo}).as_double(), 0);
        EXPECT_DOUBLE_EQ(
            scalar("SELECT cuenta_saldo FROM cuenta_por_cobrar WHERE venta_codigo = %s", {r.value.codigo}).as_double(), 120);
    }
}

VENDARA_ENGINES(CashChangeTest);

}  // namespace
}  // namespace vendara::test
