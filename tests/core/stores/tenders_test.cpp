// Paying as Venezuelans pay: several tenders in dollars and bolívares, change in either, IGTF on
// dollar tenders, a drawer per currency, and voids that reverse exactly the rows of the sale.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "services/tender_math.h"
#include "store_fixture.h"

namespace vendara::test {
namespace {

// Bolívares per dollar for the sales built by paid(). The literal amounts in the cases are worked
// out at this rate, so changing it means recalculating them.
constexpr double kTasa = 40;

// Turns an amount into whole cents so that sums can be compared exactly. Rounding to the nearest
// integer matters, because 23.40 × 100 may come out slightly under 2340 in floating point and a
// plain cast would drop a cent.
long long cents(double v) { return std::llround(round_to(v, 2) * 100); }
// Price of the single unit each sale in these cases is made of. At 40 Bs/$ it is Bs 936, and with
// 3 % IGTF paid in dollars it is 24.10.
constexpr double kPrecio = 23.40;

struct Tender {
    std::string metodo;
    double monto;
    std::optional<std::string> ref = std::nullopt;
};

// A snapshot of the session's recorded amounts and the facade's cash figure. The cases also use it
// for the expected movement, so the order of the fields matters to their brace lists.
struct Drawer {
    double sistema, usd, bs, caja;
};

class TendersTest : public StoreTest {
protected:
    int64_t method_id(const std::string& name) {
        return scalar("SELECT metodo_pago_id FROM metodo_pago WHERE metodo_pago_nombre = %s", {name}).as_int();
    }
    // Builds a one-unit sale with the given tenders, without storing it. Leaving cambio empty
    // means that no change currency was chosen, which is refused when the tenders exceed what is
    // owed.
    SaleData paid(int64_t pid, int64_t sid, const std::vector<Tender>& tenders,
                  std::optional<std::string> cambio = std::nullopt) {
        SaleData s = sale({line(pid, 1, kPrecio)}, std::nullopt, "Contado", sid);
        s.tasa = kTasa;
        for (const Tender& t : tenders) {
            SaleTender p;
            p.metodo_pago_id = method_id(t.metodo);
            p.monto = t.monto;
            p.referencia = t.ref;
            s.pagos.push_back(p);
        }
        s.moneda_cambio = cambio;
        return s;
    }
    Drawer drawer(int64_t sid) {
        // The columns are read by position below, so their order must match the first three fields
        // of Drawer. The at(0) throws if the session does not exist.
        Row r = db->get_raw_data("SELECT monto_sistema, efectivo_usd, efectivo_bs FROM sesion_caja WHERE sesion_id = %s",
                                 {sid})
                    .at(0);
        return {r[0].as_double(), r[1].as_double(), r[2].as_double(), cash()};
    }
    // A failed ASSERT here ends only this helper; the test that called it carries on.
    void set_igtf(bool on) { ASSERT_TRUE(db->update_config("igtf_activo", on ? 1 : 0).ok); }
};

TEST(TenderMath, ExactAndOwedInBothCurrencies) {
    // With no tenders the whole price is still owed, and exact_tender then tells how much of one
    // currency would settle it.
    TenderPlan none = plan_tenders(23.40, 40, 0, {});
    EXPECT_EQ(none.owed_cents, 2340);
    EXPECT_DOUBLE_EQ(exact_tender(none, "USD", 40, 0), 23.40);
    EXPECT_DOUBLE_EQ(exact_tender(none, "VES", 40, 0), 936.00);
    // A dollar tender must also cover its own IGTF: 23.40 × 1.03 = 24.102, rounded to 24.10.
    EXPECT_DOUBLE_EQ(exact_tender(none, "USD", 40, 3), 24.10);
    // Bolívares at an awkward rate that match what is owed settle it to the cent.
    TenderPlan odd = plan_tenders(10.01, 52.37, 0, {{"VES", to_bolivares(10.01, 52.37)}});
    // 10.01 × 52.37 is 524.2237, paid as Bs 524.22. Converted back that is 10.0099 dollars, which
    // must count as 1001 cents and leave neither debt nor change.
    EXPECT_TRUE(odd.settled());
    EXPECT_EQ(odd.change_cents, 0);
    EXPECT_EQ(odd.shares[0].usd_cents, 1001);
    TenderPlan partial = plan_tenders(23.40, 40, 3, {{"USD", 20}});
    // The $20 includes its own IGTF: 20 / 1.03 = 19.42 goes to the goods and the other 0.58 is
    // tax. That leaves 23.40 - 19.42 = 3.98 owed.
    EXPECT_EQ(partial.shares[0].applied_cents, 1942);
    EXPECT_EQ(partial.shares[0].igtf_cents, 58);
    EXPECT_EQ(partial.owed_cents, 398);
}

// Sells and voids the same product once per case in one session, checking the stored rows, the
// sale's totals and the movement of the drawer each time.
TEST_P(TendersTest, TenderMixesAreStoredToTheCentAndCountedInTheirDrawer) {
    // Bolívares in the drawer from the start, so change in bolívares has notes to come from.
    ASSERT_TRUE(db->abrir_caja_monedas(1, 50, 400, kTasa).ok);
    const int64_t sid = db->get_caja_abierta(1)->sesion_id;
    const int64_t pid = product("Queso", 1000);
    struct Case {
        std::string what;
        bool igtf;
        std::vector<Tender> tenders;
        std::optional<std::string> cambio;
        // expected rows: method, currency, amount in it, dollars, igtf, change
        std::vector<std::tuple<std::string, std::string, double, double, double, bool>> rows;
        // What the sale should add to the drawer. Take $25 with change in bolívares: 1.60 is due
        // back, so dollars rise by 25, bolívares fall by 64 and the combined figure rises by
        // 23.40. Pago Móvil gets a payment row but moves no drawer, which is why $20 plus Bs 136
        // adds only 20.
        Drawer moved;  // sistema, usd, bs, caja
    } cases[] = {
        {"$20 cash + Pago Móvil for the rest", false,
         {{"Efectivo Divisa", 20}, {"Pago Móvil", 136.00, "778899"}}, std::nullopt,
         {{"Efectivo Divisa", "USD", 20, 20, 0, false}, {"Pago Móvil", "VES", 136, 3.40, 0, false}},
         {20, 20, 0, 20}},
        {"$25 cash with change in Bs", false, {{"Efectivo Divisa", 25}}, "VES",
         {{"Efectivo Divisa", "USD", 25, 25, 0, false}, {"Efectivo Bolívares", "VES", -64, -1.60, 0, true}},
         {23.40, 25, -64, 23.40}},
        {"$25 cash with change in dollars", false, {{"Efectivo Divisa", 25}}, "USD",
         {{"Efectivo Divisa", "USD", 25, 25, 0, false}, {"Efectivo Divisa", "USD", -1.60, -1.60, 0, true}},
         {23.40, 23.40, 0, 23.40}},
        {"Bs cash only", false, {{"Efectivo Bolívares", 936}}, std::nullopt,
         {{"Efectivo Bolívares", "VES", 936, 23.40, 0, false}}, {23.40, 0, 936, 23.40}},
        {"three tenders", false,
         {{"Efectivo Divisa", 10}, {"Efectivo Bolívares", 200}, {"Pago Móvil", 336, "1"}}, std::nullopt,
         {{"Efectivo Divisa", "USD", 10, 10, 0, false}, {"Efectivo Bolívares", "VES", 200, 5, 0, false},
          {"Pago Móvil", "VES", 336, 8.40, 0, false}},
         {15, 10, 200, 15}},
        {"IGTF on a whole dollar payment", true, {{"Efectivo Divisa", 24.10}}, std::nullopt,
         {{"Efectivo Divisa", "USD", 24.10, 24.10, 0.70, false}}, {24.10, 24.10, 0, 24.10}},
        {"IGTF on $20, Pago Móvil for the rest", true,
         {{"Efectivo Divisa", 20}, {"Pago Móvil", 159.20, "55"}}, std::nullopt,
         {{"Efectivo Divisa", "USD", 20, 20, 0.58, false}, {"Pago Móvil", "VES", 159.20, 3.98, 0, false}},
         {20, 20, 0, 20}},
        {"IGTF on $25 with change in dollars", true, {{"Efectivo Divisa", 25}}, "USD",
         {{"Efectivo Divisa", "USD", 25, 25, 0.70, false}, {"Efectivo Divisa", "USD", -0.90, -0.90, 0, true}},
         {24.10, 24.10, 0, 24.10}},
        {"IGTF leaves bolívares alone", true, {{"Efectivo Bolívares", 936}}, std::nullopt,
         {{"Efectivo Bolívares", "VES", 936, 23.40, 0, false}}, {23.40, 0, 936, 23.40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_igtf(c.igtf);
        // Taken before the sale, because the movement is checked as a difference and the void has
        // to return to exactly this state.
        const Drawer before = drawer(sid);
        auto r = db->process_sale(paid(pid, sid, c.tenders, c.cambio));
        ASSERT_TRUE(r.ok) << r.message;
        // Ordering by pago_id lines the rows up with the expected ones: the tenders as given, then
        // the change.
        Rows rows = db->get_raw_data("SELECT * FROM venta_pago WHERE venta_codigo = %s ORDER BY pago_id", {r.value.codigo});
        // Must stop the test on a mismatch, since the loop indexes the expected rows by the
        // position of the stored ones.
        ASSERT_EQ(rows.size(), c.rows.size());
        long long sum = 0, igtf = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& [metodo, moneda, monto, usd, tax, cambio] = c.rows[i];
            EXPECT_EQ(rows[i]["metodo_pago_nombre"].as_text(), metodo) << i;
            EXPECT_EQ(rows[i]["pago_moneda"].as_text(), moneda) << i;
            EXPECT_DOUBLE_EQ(rows[i]["pago_monto"].as_double(), monto) << i;
            EXPECT_DOUBLE_EQ(rows[i]["pago_monto_usd"].as_double(), usd) << i;
            // A bolívar row keeps the amount as tendered, while a dollar row is converted: 20 × 40
            // = 800. Change rows are negative in both currencies.
            EXPECT_DOUBLE_EQ(rows[i]["pago_monto_bs"].as_double(), moneda == "VES" ? monto : round_to(usd * kTasa, 2))
                << i;
            EXPECT_DOUBLE_EQ(rows[i]["pago_igtf"].as_double(), tax) << i;
            EXPECT_EQ(rows[i]["pago_cambio"].as_int(), cambio ? 1 : 0) << i;
            // Change counts as negative here, so $25 with 1.60 back sums to 2340 cents. With IGTF,
            // 2000 + 398 = 2398, which is the price of 2340 plus 58 of tax.
            sum += cents(rows[i]["pago_monto_usd"].as_double());
            igtf += cents(rows[i]["pago_igtf"].as_double());
        }
        // The rows add up to the total and its IGTF, to the cent.
        EXPECT_EQ(sum, cents(kPrecio) + igtf);
        Row v = db->get_raw_data("SELECT venta_total, venta_igtf, venta_cambio FROM venta WHERE venta_codigo = %s",
                                 {r.value.codigo})
                    .at(0);
        // The sale's total leaves the IGTF out; it is kept apart in venta_igtf.
        EXPECT_DOUBLE_EQ(v["venta_total"].as_double(), kPrecio);
        EXPECT_EQ(cents(v["venta_igtf"].as_double()), igtf);

        const Drawer after = drawer(sid);
        // The expected sums are rounded to two decimals so that floating-point noise from the
        // addition does not fail the comparison.
        EXPECT_DOUBLE_EQ(after.sistema, round_to(before.sistema + c.moved.sistema, 2));
        EXPECT_DOUBLE_EQ(after.usd, round_to(before.usd + c.moved.usd, 2));
        EXPECT_DOUBLE_EQ(after.bs, round_to(before.bs + c.moved.bs, 2));
        EXPECT_DOUBLE_EQ(after.caja, round_to(before.caja + c.moved.caja, 2));

        // The void reverses exactly these rows.
        Result voided = void_sale(sale_id(r.value.codigo));
        ASSERT_TRUE(voided.ok) << voided.message;
        const Drawer back = drawer(sid);
        // All four figures must return to the snapshot, including a drawer that had given out
        // change.
        EXPECT_DOUBLE_EQ(back.sistema, before.sistema);
        EXPECT_DOUBLE_EQ(back.usd, before.usd);
        EXPECT_DOUBLE_EQ(back.bs, before.bs);
        EXPECT_DOUBLE_EQ(back.caja, before.caja);
    }
}

TEST_P(TendersTest, UnderAndOverPaymentAreRefusedWithoutChange) {
    const int64_t sid = open_session(1, 0);
    const int64_t pid = product("Queso", 10);
    db->ensure_public_client();
    // The shortfalls follow from the price: 23.40 - 20 = 3.40, or Bs 136. With IGTF on, 23.40 in
    // dollars pays for only 23.40 / 1.03 = 22.72 of goods, so 0.68 is missing. Bs 1000 by transfer
    // is $25, but no cash came in to give the 1.60 back from. The negative tender sums to exactly
    // 23.40, so only a check on the single amounts can refuse it.
    struct Case {
        std::string what;
        bool igtf;
        std::vector<Tender> tenders;
        std::optional<std::string> cambio;
        std::string message;
    } cases[] = {
        {"under", false, {{"Efectivo Divisa", 20}}, "VES", "Falta por pagar $ 3.40 (Bs 136.00)"},
        {"under by the IGTF", true, {{"Efectivo Divisa", 23.40}}, "VES", "Falta por pagar $ 0.68 (Bs 27.20)"},
        {"over without a change currency", false, {{"Efectivo Divisa", 25}}, std::nullopt,
         "Los pagos exceden el total en $ 1.60: indique la moneda del vuelto"},
        {"change out of a transfer", false, {{"Pago Móvil", 1000, "12"}}, "VES",
         "El vuelto ($ 1.60) no puede ser mayor que el efectivo recibido"},
        {"a negative tender", false, {{"Efectivo Divisa", 30}, {"Efectivo Divisa", -6.60}}, "USD",
         "El monto del pago no es válido: debe ser un monto entre 0 y 1,000,000,000."},
    };
    const int64_t sales = count("venta");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_igtf(c.igtf);
        auto r = db->process_sale(paid(pid, sid, c.tenders, c.cambio));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        // A refusal must leave nothing behind: no sale, no payment row, no cash and no stock
        // taken. The zeros hold because this test never completes a sale and opened its drawer
        // with 0.
        EXPECT_EQ(count("venta"), sales);
        EXPECT_EQ(count("venta_pago"), 0);
        EXPECT_DOUBLE_EQ(cash(), 0);
        EXPECT_DOUBLE_EQ(drawer(sid).usd, 0);
        EXPECT_DOUBLE_EQ(stock_of(pid), 10);
    }
}

// Follows mixed payments through to the closing, where dollars and bolívares are counted
// separately.
TEST_P(TendersTest, ClosingCountsEachCurrencyAgainstItsOwnDrawer) {
    const int64_t sid = open_session(1, 50);
    const int64_t pid = product("Queso", 100);
    ASSERT_TRUE(db->process_sale(paid(pid, sid, {{"Efectivo Divisa", 20}, {"Pago Móvil", 136, "9"}})).ok);
    // The bolívares come in before change is given out of them: the drawer never goes below zero.
    ASSERT_TRUE(db->process_sale(paid(pid, sid, {{"Efectivo Bolívares", 1000}}, "VES")).ok);
    ASSERT_TRUE(db->process_sale(paid(pid, sid, {{"Efectivo Divisa", 25}}, "VES")).ok);
    const Drawer d = drawer(sid);
    EXPECT_DOUBLE_EQ(d.usd, 95);        // 50 + 20 + 25
    EXPECT_DOUBLE_EQ(d.bs, 872);        // 1000 - 64 - 64
    // The same figure follows from the two drawers: 95 + 872 / 40 = 116.80.
    EXPECT_DOUBLE_EQ(d.sistema, 116.8);  // 50 + 20 + 23.40 + 23.40
    auto s = db->get_resumen_sesion(sid);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->efectivo_usd, 95);
    EXPECT_DOUBLE_EQ(s->efectivo_bs, 872);
    // The flag proves that the change line was found at all. Without it, a summary lacking that
    // line would pass with nothing compared.
    bool change_listed = false;
    for (const MethodTotal& m : s->ventas)
        if (m.metodo == "Vuelto (Efectivo Bolívares)") {
            change_listed = true;
            // Two sales each gave Bs 64 in change, listed together as a negative amount.
            EXPECT_DOUBLE_EQ(m.monto, -128);
        }
    EXPECT_TRUE(change_listed);

    // Counting exactly what each drawer should hold shows no difference, whatever today's rate.
    Result closed = db->cerrar_caja_monedas(sid, 95, 872, 55.5);
    EXPECT_EQ(closed.message, "Caja cerrada. Diferencia: $0.00 / Bs 0.00");
    Row row = db->get_raw_data("SELECT * FROM sesion_caja WHERE sesion_id = %s", {sid}).at(0);
    EXPECT_DOUBLE_EQ(row["diferencia"].as_double(), 0);
    // The closing rate of 55.5 must not revalue the bolívares: 872 / 55.5 is about 15.71 and would
    // give 110.71 instead of 116.80.
    EXPECT_DOUBLE_EQ(row["monto_real"].as_double(), 116.8);
    EXPECT_DOUBLE_EQ(row["real_usd"].as_double(), 95);
    EXPECT_DOUBLE_EQ(row["real_bs"].as_double(), 872);

    // A shortage of Bs 80 at 40 Bs/$ is $2.00 short in the equivalent.
    const int64_t sid2 = open_session(1, 0);
    // The new session starts from 0, so its bolívar drawer should hold exactly the 936 of this
    // sale; counting 856 leaves it 80 short.
    ASSERT_TRUE(db->process_sale(paid(pid, sid2, {{"Efectivo Bolívares", 936}})).ok);
    EXPECT_EQ(db->cerrar_caja_monedas(sid2, 0, 856, 40).message, "Caja cerrada. Diferencia: $0.00 / Bs -80.00");
    EXPECT_DOUBLE_EQ(scalar("SELECT diferencia FROM sesion_caja WHERE sesion_id = %s", {sid2}).as_double(), -2);
    EXPECT_FALSE(db->cerrar_caja_monedas(sid2, 0, 856, 40).ok);  // closed already
    // The session is already closed, yet the message is about the amount: the counted figures are
    // checked before the session's state.
    EXPECT_EQ(db->cerrar_caja_monedas(sid2, -1, 0, 40).message,
              "El monto contado en dólares no es válido: debe ser un monto entre 0 y 1,000,000,000.");
}

TEST_P(TendersTest, MethodsKnowTheirCurrency) {
    // Reading a missing name from the map gives an empty string, so a method that was not seeded
    // fails the comparison instead of throwing.
    std::map<std::string, std::string> seeded;
    for (const MetodoPago& m : db->get_metodos_pago()) seeded[m.metodo_pago_nombre] = m.moneda;
    EXPECT_EQ(seeded["Efectivo Divisa"], "USD");
    EXPECT_EQ(seeded["Efectivo Bolívares"], "VES");
    EXPECT_EQ(seeded["Pago Móvil"], "VES");
    ASSERT_TRUE(db->add_metodo_pago("Zelle", 0).ok);
    const int64_t zelle = method_id("Zelle");
    // Relies on the new method being last in the list, and shows that it starts out in dollars
    // when no currency is given.
    EXPECT_EQ(db->get_metodos_pago().back().moneda, "USD");
    ASSERT_TRUE(db->set_metodo_pago_moneda(zelle, "VES").ok);
    EXPECT_EQ(db->get_metodos_pago().back().moneda, "VES");
    // Only the two drawer currencies are accepted for a method.
    EXPECT_EQ(db->set_metodo_pago_moneda(zelle, "EUR").message, "Moneda no válida: use USD o VES");
    // The percentage is checked when the setting is saved, so 150 is turned down while 3 passes.
    EXPECT_EQ(db->update_config("igtf_porcentaje", 150.0).message, "El porcentaje de IGTF debe estar entre 0 y 100.");
    EXPECT_TRUE(db->update_config("igtf_porcentaje", 3.0).ok);
}

// Runs the TEST_P cases above. TenderMath is a plain TEST and needs no instantiation, as it works
// on numbers alone.
VENDARA_ENGINES(TendersTest);

}  // namespace
}  // namespace vendara::test
