// The money of a sale, followed into the drawer and back: tenders kept per sale, only cash
// counted as cash (at sale, void and payment on account), the closure's sums, and the amounts
// and texts the facade refuses whatever a view sends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "store_fixture.h"
#include "util/cash_rule.h"
#include "util/search_text.h"

namespace vendara::test {
namespace {

// Exchange rate put on sales built by cash_sale. It is not a round number, so the bolívar amount
// needs real rounding: 24.25 at this rate is 1269.4875, kept as 1269.49.
constexpr double kTasa = 52.35;

// Writes an amount with exactly two decimals, as the void's message shows it: 40 becomes "40.00".
// The expected texts are built with it, so a change of format in the message shows up as a failed
// comparison.
std::string two(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Each test works on its own figures through the store: the register's cash (cash()), the
// session's expected cash (expected_cash()) and the rows behind them. A movement of money has to
// agree in both figures, so the tests read them in pairs.
class MoneyTest : public StoreTest {
protected:
    // Looks the method up by its exact name and adds it only when no row has that name, then reads
    // the id back by calling itself. A method already stored therefore keeps its own settings,
    // such as asking for a reference. A refused add throws, which fails the test at once instead
    // of letting it go on with a wrong id.
    int64_t method_id(const std::string& name) {
        auto rows = db->get_raw_data("SELECT metodo_pago_id FROM metodo_pago WHERE metodo_pago_nombre = %s", {name});
        if (!rows.empty()) return rows[0][0].as_int();
        Result r = db->add_metodo_pago(name, 0);
        if (!r.ok) throw std::runtime_error(r.message);
        return method_id(name);
    }
    // A "Contado" sale of one line with no client, at kTasa. Leaving metodo empty makes a sale
    // that names no payment method, and leaving ref empty one without a reference; both are cases
    // the tests rely on, so neither gets a default value here.
    SaleData cash_sale(int64_t pid, double qty, double price, std::optional<int64_t> sid,
                       std::optional<int64_t> metodo = std::nullopt, std::optional<std::string> ref = std::nullopt) {
        SaleData s = sale({line(pid, qty, price)}, std::nullopt, "Contado", sid);
        s.tasa = kTasa;
        s.metodo_pago_id = metodo;
        s.referencia = ref;
        return s;
    }
    // Everything money-related the database holds, to prove a refusal wrote nothing.
    std::string books() {
        std::string out;
        // Row counts catch anything inserted or deleted. They do not see an UPDATE, which is why
        // amounts are added to the text below.
        for (const char* t : {"venta", "venta_detalle", "venta_pago", "cuenta_por_cobrar", "cuenta_por_cobrar_pago",
                              "cliente", "producto", "sesion_caja", "categoria", "usuario"})
            out += std::to_string(count(t)) + ",";
        // to_string writes six decimals, far finer than a cent, so a drawer moved by the smallest
        // amount of money changes the text.
        out += std::to_string(cash()) + ",";
        // A refused opening, closure or payment could change a session's sums without adding a
        // row. The ORDER BY keeps the text the same between two readings of the same data.
        for (const Row& r : db->get_raw_data("SELECT monto_sistema, efectivo_usd FROM sesion_caja ORDER BY sesion_id"))
            out += r[0].as_text() + "/" + r[1].as_text() + ",";
        // Stock and price cover refused sales, stock adjustments and price changes, which would
        // touch an existing product and leave the counts alone.
        for (const Row& r : db->get_raw_data("SELECT producto_stock_total, producto_precio_venta_1 FROM producto"))
            out += r[0].as_text() + "/" + r[1].as_text() + ",";
        // The credit limit is here for the refused update of a client, which adds no row either.
        for (const Row& r : db->get_raw_data("SELECT cliente_limite_credito FROM cliente")) out += r[0].as_text() + ",";
        return out;
    }
};

// The rule goes by the name alone: the word has to appear unbroken, so "Efect ivo" is not cash,
// while "efectivo (zelle)" is cash although it also names another method. An empty name is not
// cash here; a sale without a method is handled apart, as the sales test shows.
TEST(CashRule, EfectivoAnywhereInTheNameWhateverCaseAndAccents) {
    struct Case {
        const char* name;
        bool cash;
    } cases[] = {{"Efectivo Divisa", true},     {"Efectivo Bolívares", true}, {"efectivo (zelle)", true},
                 {"EFECTIVO", true},            {"Efectívo €", true},          {"Pago en efectivo", true},
                 {"Pago Móvil", false},         {"Zelle", false},              {"Efect ivo", false},
                 {"Transferencia", false},      {"", false}};
    for (const auto& c : cases) EXPECT_EQ(is_cash_method(c.name), c.cash) << c.name;
    // The comparison rests on this folding: lower case, accents removed, ñ to n and ü to u.
    // Letters are replaced one for one and the spaces stay.
    EXPECT_EQ(fold_search_text("ÁÉÍÓÚÑÜ áéíóúñü Bolívares"), "aeiounu aeiounu bolivares");
}

// Each case sells one unit, checks the tender row and both cash figures, then voids the sale and
// checks that everything is back. Since a case leaves nothing behind, the order of the cases does
// not matter and the totals after the loop must equal the opening ones.
TEST_P(MoneyTest, SalesKeepTheirTenderAndOnlyCashMovesTheDrawer) {
    const int64_t sid = open_session(1, 20);
    const int64_t pid = product("Harina", 1000);
    struct Case {
        std::string metodo;  // empty: the sale names no method
        std::optional<std::string> ref;
        double price;
        bool cash;
        std::string other;  // the void's words on what did not come out of the drawer
    } cases[] = {
        {"Efectivo Divisa", std::nullopt, 24.25, true, ""},
        {"Pago Móvil", "0123456789", 24.25, false, "24.25 (Pago Móvil 24.25)"},
        {"Efectivo Bolívares", std::nullopt, 3.335, true, ""},
        {"efectivo (zelle)", std::nullopt, 40, true, ""},
        {"Zelle", std::nullopt, 40, false, "40.00 (Zelle 40.00)"},
        {"", std::nullopt, 1.1, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metodo);
        // Read before the sale, so the checks look at what this sale moved and not at absolute
        // sums.
        const double cash_before = cash(), expected_before = expected_cash(sid);
        std::optional<int64_t> mid;
        if (!c.metodo.empty()) mid = method_id(c.metodo);
        auto r = db->process_sale(cash_sale(pid, 1, c.price, sid, mid, c.ref));
        ASSERT_TRUE(r.ok) << r.message;
        // The price 3.335 has a half cent. The expected total goes through round_to as well, so
        // the test asks that tender and drawer hold the same rounded amount.
        const double total = round_to(c.price, 2);

        // Found by the sale's code, because tenders of the earlier cases may share the table.
        // Exactly one row is required: the checks below read only the first.
        Rows pagos = db->get_raw_data("SELECT * FROM venta_pago WHERE venta_codigo = %s", {r.value.codigo});
        ASSERT_EQ(pagos.size(), 1u);
        const Row& p = pagos[0];
        // A sale that names no method is kept as "Efectivo" with a null method id, so it still has
        // a tender and counts as cash.
        EXPECT_EQ(p["metodo_pago_nombre"].as_text(), c.metodo.empty() ? "Efectivo" : c.metodo);
        EXPECT_EQ(p["metodo_pago_id"].is_null(), !mid.has_value());
        if (mid) EXPECT_EQ(p["metodo_pago_id"].as_int(), *mid);
        EXPECT_DOUBLE_EQ(p["pago_monto_usd"].as_double(), total);
        // The bolívares come from the total already rounded to cents, not from the raw price.
        // Rounding in the other order could differ by a cent.
        EXPECT_DOUBLE_EQ(p["pago_monto_bs"].as_double(), round_to(total * kTasa, 2));
        EXPECT_DOUBLE_EQ(p["pago_tasa"].as_double(), kTasa);
        EXPECT_EQ(p["pago_referencia"].is_null(), !c.ref.has_value());
        if (c.ref) EXPECT_EQ(p["pago_referencia"].as_text(), *c.ref);
        // The tender itself carries whether it was cash, and this must agree with what happened to
        // the drawer below.
        EXPECT_EQ(p["pago_efectivo"].as_int(), c.cash ? 1 : 0);

        // For a method that is not cash the expected movement is 0, so the same two checks prove
        // that the drawer stayed still.
        const double moved = c.cash ? total : 0;
        EXPECT_DOUBLE_EQ(cash(), round_to(cash_before + moved, 2));
        EXPECT_DOUBLE_EQ(expected_cash(sid), round_to(expected_before + moved, 2));

        Result v = void_sale(sale_id(r.value.codigo));
        ASSERT_TRUE(v.ok) << v.message;
        // "Saldo reintegrado" names only cash. A voided cash sale of 24.25 reads "24.25" and ends
        // there; the same sale by Pago Móvil reads "0.00", followed by the explanation and "24.25
        // (Pago Móvil 24.25)" to be returned by that method.
        std::string want = "Venta " + r.value.codigo + " anulada. Saldo reintegrado: " + (c.cash ? two(total) : "0.00");
        if (!c.other.empty())
            want += " (efectivo sacado de la caja). Pagado por otros métodos, a devolver por la misma vía: " + c.other;
        EXPECT_EQ(v.message, want);
        // A void takes back exactly what its sale put in, no more.
        EXPECT_DOUBLE_EQ(cash(), cash_before);
        EXPECT_DOUBLE_EQ(expected_cash(sid), expected_before);
    }
    // Six sales and six voids later the drawer holds its opening 20 and the stock its 1000, so no
    // rounding remainder has piled up, not even from 3.335.
    EXPECT_DOUBLE_EQ(cash(), 20);
    EXPECT_DOUBLE_EQ(expected_cash(sid), 20);
    EXPECT_DOUBLE_EQ(stock_of(pid), 1000);
}

// Two kinds of sale have no tender row and must not be confused: a credit sale, which put nothing
// in the drawer, and a cash sale without its row, which put in its whole total.
TEST_P(MoneyTest, CreditSalesWriteNoTenderAndOlderSalesStillVoidWhole) {
    const int64_t sid = open_session(1, 0);
    const int64_t pid = product("TV", 10);
    const int64_t ana = client("Ana", 1000);
    auto credit = db->process_sale(sale({line(pid, 1, 300)}, ana, "Crédito", sid));
    ASSERT_TRUE(credit.ok) << credit.message;
    EXPECT_EQ(count("venta_pago"), 0);
    EXPECT_DOUBLE_EQ(cash(), 0);

    // A cash sale recorded before tenders were kept: its whole total went into the drawer.
    auto old = db->process_sale(sale({line(pid, 1, 12.5)}, std::nullopt, "Contado", sid));
    ASSERT_TRUE(old.ok);
    // Removing only the tender gives that older state: the sale and the 12.50 in the drawer
    // remain, with nothing saying how it was paid.
    exec("DELETE FROM venta_pago WHERE venta_codigo = %s", {old.value.codigo});
    EXPECT_DOUBLE_EQ(cash(), 12.5);
    auto summary = db->get_resumen_sesion(sid);
    ASSERT_TRUE(summary);
    // One entry, not two: the sale without a tender is summed as "Efectivo", and the credit sale
    // of 300 does not appear among the payments.
    ASSERT_EQ(summary->ventas.size(), 1u);
    EXPECT_EQ(summary->ventas[0].metodo, "Efectivo");
    EXPECT_DOUBLE_EQ(summary->ventas[0].monto_usd, 12.5);
    EXPECT_EQ(void_sale(sale_id(old.value.codigo)).message, "Venta " + old.value.codigo + " anulada. Saldo reintegrado: 12.50");
    EXPECT_DOUBLE_EQ(cash(), 0);
    EXPECT_DOUBLE_EQ(expected_cash(sid), 0);
}

TEST_P(MoneyTest, AMethodWithTheReferenceFlagNeedsDigits) {
    const int64_t sid = open_session(1, 0);
    const int64_t pid = product("Pan", 10);
    const int64_t movil = method_id("Pago Móvil");
    // The public client is created before the snapshot, because books() counts clients and its row
    // would otherwise look like something a refused sale had written.
    db->ensure_public_client();
    const std::string before = books();
    struct Case {
        std::optional<std::string> ref;
        std::string message;
    } cases[] = {{std::nullopt, "Falta la referencia del pago por Pago Móvil"},
                 {"   ", "Falta la referencia del pago por Pago Móvil"},
                 {"12a45", "La referencia del pago por Pago Móvil solo admite dígitos"},
                 {"-1234", "La referencia del pago por Pago Móvil solo admite dígitos"},
                 {std::string(65, '1'), "La referencia del pago es demasiado largo: máximo 64 caracteres."}};
    // Blank text counts as a missing reference, a sign is not a digit, and 65 digits are one over
    // the limit. Every refusal is compared with the same snapshot, so a write is reported at the
    // case that made it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = db->process_sale(cash_sale(pid, 1, 5, sid, movil, c.ref));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(books(), before);
    }
    // Spaces around the reference are dropped before the digits are checked, and the zeros in
    // front survive because it is kept as text.
    auto ok = db->process_sale(cash_sale(pid, 1, 5, sid, movil, " 004512 "));
    ASSERT_TRUE(ok.ok) << ok.message;
    // No WHERE is needed: the refused sales left no tender, so this is the only one.
    EXPECT_EQ(scalar("SELECT pago_referencia FROM venta_pago").as_text(), "004512");
}

// Each method pays part of its own credit sale of 50, so every case has a fresh account. The sale
// is voided at the end of the case, which returns the drawer to its opening 10 before the next
// one.
TEST_P(MoneyTest, PaymentsOnAccountInEveryMethod) {
    const int64_t sid = open_session(1, 10);
    const int64_t pid = product("TV", 100);
    const int64_t ana = client("Ana", 10000);
    // The day's rate turns a payment in bolívares into what that drawer receives: 5 at 40 gives
    // the 200 of the "Efectivo Bolívares" case.
    exec("INSERT INTO tasa_dia (tasa) VALUES (40)");
    struct Case {
        std::string metodo;
        double monto;
        bool cash;
        double bs;  // what the bolívar drawer gets
    } cases[] = {{"Efectivo Divisa", 10, true, 0},  {"Efectivo Bolívares", 5, true, 200},
                 {"Pago Móvil", 7.5, false, 0},     {"efectivo (zelle)", 4, true, 0},
                 {"EFECTIVO", 2.25, true, 0},       {"Zelle", 3, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metodo);
        auto r = db->process_sale(sale({line(pid, 1, 50)}, ana, "Crédito", sid));
        ASSERT_TRUE(r.ok) << r.message;
        int64_t cuenta = scalar("SELECT cuenta_id FROM cuenta_por_cobrar WHERE venta_codigo = %s", {r.value.codigo}).as_int();
        // Called so that the method exists; its id is not used, since the payment names the method
        // by its text.
        method_id(c.metodo);
        const double cash0 = cash(), exp0 = expected_cash(sid);
        const double bs0 = scalar("SELECT efectivo_bs FROM sesion_caja WHERE sesion_id = %s", {sid}).as_double();
        ASSERT_TRUE(db->registrar_abono(cuenta, c.monto, 1, c.metodo, sid).ok);
        const double moved = c.cash ? c.monto : 0;
        // A payment in "Efectivo Bolívares" raises these dollar figures by 5 as well as the
        // bolívar column by 200. Pago Móvil and Zelle move none of the three.
        EXPECT_DOUBLE_EQ(cash(), round_to(cash0 + moved, 2));
        EXPECT_DOUBLE_EQ(expected_cash(sid), round_to(exp0 + moved, 2));
        EXPECT_DOUBLE_EQ(scalar("SELECT efectivo_bs FROM sesion_caja WHERE sesion_id = %s", {sid}).as_double(),
                         round_to(bs0 + c.bs, 2));
        // The payment remembers its session, so the money can be traced to the drawer that
        // received it.
        EXPECT_EQ(scalar("SELECT sesion_id FROM cuenta_por_cobrar_pago WHERE cuenta_id = %s", {cuenta}).as_int(), sid);

        // Voiding the sale takes the cash payment back out of the drawer it went into.
        Result v = void_sale(sale_id(r.value.codigo));
        ASSERT_TRUE(v.ok) << v.message;
        EXPECT_DOUBLE_EQ(cash(), cash0);
        EXPECT_DOUBLE_EQ(expected_cash(sid), exp0);
        EXPECT_DOUBLE_EQ(scalar("SELECT efectivo_bs FROM sesion_caja WHERE sesion_id = %s", {sid}).as_double(), bs0);
    }
    // A payment handed a closed session's id is refused: that session's figures are final, and
    // nothing reaches the register either.
    auto r = db->process_sale(sale({line(pid, 1, 50)}, ana, "Crédito"));
    int64_t cuenta = scalar("SELECT cuenta_id FROM cuenta_por_cobrar WHERE venta_codigo = %s", {r.value.codigo}).as_int();
    // The voids have brought the drawer back to 10, so that is the amount counted. The figures are
    // read after closing, so the later comparison sees only what the refused payment might change.
    ASSERT_TRUE(db->cerrar_caja(sid, 10).ok);
    const double closed = expected_cash(sid);
    const double register_cash = cash();
    Result refused = db->registrar_abono(cuenta, 6, 1, "Efectivo Divisa", sid);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "La sesión de caja " + std::to_string(sid) + " está cerrada.");
    EXPECT_DOUBLE_EQ(expected_cash(sid), closed);
    EXPECT_DOUBLE_EQ(cash(), register_cash);
}

// Mixes what must count with what must not: another user's session, a credit sale, payments by
// Pago Móvil and a voided sale. Each amount is different, so a wrong total points to the entry
// that slipped in.
TEST_P(MoneyTest, TheClosureExpectsCashOnlyAndTotalsEachMethod) {
    const int64_t sid = open_session(1, 20);
    // A second session needs an owner of its own; the id of the inserted user is used both to open
    // it and to sign its sale.
    const int64_t other_user =
        exec("INSERT INTO usuario (usuario_usuario, usuario_clave, usuario_nombre, rol_id) VALUES ('b', 'x', 'B', 2)");
    const int64_t other_sid = open_session(other_user, 5);
    const int64_t pid = product("Pan", 100);
    const int64_t ana = client("Ana", 1000);
    ASSERT_TRUE(db->process_sale(cash_sale(pid, 1, 10, sid, method_id("Efectivo Divisa"))).ok);
    ASSERT_TRUE(db->process_sale(cash_sale(pid, 1, 24.25, sid, method_id("Pago Móvil"), "1234")).ok);
    ASSERT_TRUE(db->process_sale(cash_sale(pid, 2, 2.5, sid, method_id("Efectivo Divisa"))).ok);
    SaleData theirs = cash_sale(pid, 1, 99, other_sid, method_id("Efectivo Divisa"));  // not ours
    theirs.usuario_id = other_user;
    ASSERT_TRUE(db->process_sale(theirs).ok);
    auto credit = db->process_sale(sale({line(pid, 1, 30)}, ana, "Crédito", sid));
    ASSERT_TRUE(credit.ok);
    int64_t cuenta = scalar("SELECT cuenta_id FROM cuenta_por_cobrar").as_int();
    ASSERT_TRUE(db->registrar_abono(cuenta, 5, 1, "Efectivo Divisa", sid).ok);
    ASSERT_TRUE(db->registrar_abono(cuenta, 3, 1, "Pago Móvil", sid).ok);
    // Voided before the closure is read: its 7 must be missing from the cash, from the method's
    // total and from the number of sales.
    auto voided = db->process_sale(cash_sale(pid, 1, 7, sid, method_id("Efectivo Divisa")));
    ASSERT_TRUE(void_sale(sale_id(voided.value.codigo)).ok);

    auto s = db->get_resumen_sesion(sid);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->monto_inicial, 20);
    EXPECT_DOUBLE_EQ(s->monto_sistema, 40);  // 20 + 10 + 5 + 5 on account
    EXPECT_DOUBLE_EQ(s->efectivo_usd, 40);
    EXPECT_DOUBLE_EQ(db->get_caja_total(sid), 40);
    // Sales are grouped by method, so three sales give two entries: 10 + 5 = 15 in two payments,
    // and 24.25 in one. The 99 of the other session is in neither.
    ASSERT_EQ(s->ventas.size(), 2u);
    EXPECT_EQ(s->ventas[0].metodo, "Efectivo Divisa");
    EXPECT_TRUE(s->ventas[0].efectivo);
    EXPECT_DOUBLE_EQ(s->ventas[0].monto_usd, 15);
    EXPECT_EQ(s->ventas[0].pagos, 2);
    EXPECT_EQ(s->ventas[1].metodo, "Pago Móvil");
    EXPECT_FALSE(s->ventas[1].efectivo);
    EXPECT_DOUBLE_EQ(s->ventas[1].monto_usd, 24.25);
    // Payments on account have their own list, so the 5 in cash raises the expected drawer without
    // inflating the day's sales.
    ASSERT_EQ(s->abonos.size(), 2u);
    EXPECT_DOUBLE_EQ(s->abonos[0].monto_usd, 5);
    EXPECT_EQ(s->abonos[1].metodo, "Pago Móvil");
    EXPECT_DOUBLE_EQ(s->abonos[1].monto_usd, 3);
    // Counts cash-down sales in any method: 10 + 24.25 + 5 = 39.25. This is why it differs from
    // the cash expected in the drawer.
    EXPECT_EQ(s->ventas_contado, 3);
    EXPECT_DOUBLE_EQ(s->total_contado, 39.25);
    EXPECT_EQ(s->ventas_credito, 1);
    EXPECT_DOUBLE_EQ(s->total_credito, 30);

    // Counting the cash that is really there shows no difference.
    Result closed = db->cerrar_caja(sid, 40);
    EXPECT_EQ(closed.message, "Caja cerrada. Diferencia: $0.00");
    // A session that does not exist gives an empty result, not a summary full of zeros.
    EXPECT_FALSE(db->get_resumen_sesion(987654).has_value());
}

// Each case is one call with one bad value and the exact sentence the user gets. The amounts go
// through the facade directly, as no screen stands between to filter them.
TEST_P(MoneyTest, TheFacadeRefusesAmountsAndTextsThatMakeNoSense) {
    const int64_t sid = open_session(1, 10);
    const int64_t pid = product("Pan", 100, 2);
    const int64_t ana = client("Ana", 100);
    // Filled from the credit sale below before any case runs; the payment cases capture it by
    // reference and need an account that exists, so that the amount is what gets refused.
    int64_t cuenta = 0;
    {
        auto r = db->process_sale(sale({line(pid, 1, 20)}, ana, "Crédito"));
        ASSERT_TRUE(r.ok) << r.message;
        cuenta = scalar("SELECT cuenta_id FROM cuenta_por_cobrar").as_int();
    }
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with everything, so a check written only as "below 0 or above the
    // maximum" would let it pass. It has cases of its own for that reason.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Works on a copy and replaces the total, which gives a sale whose total disagrees with its
    // lines: 2.01 against 2.00, for instance.
    auto with_total = [&](SaleData s, double total) {
        s.total = total;
        return s;
    };
    // One character over the 255 allowed for product and client names.
    const std::string long_name(256, 'x');
    struct Case {
        std::string what;
        std::function<Result()> call;
        std::string message;
    } cases[] = {
        {"total -100 for lines of $2", [&] { return db->process_sale(with_total(sale({line(pid, 1, 2)}, {}, "Contado", sid), -100)); },
         "El total de la venta no es válido: debe ser un monto entre 0 y 1,000,000,000."},
        {"total that is not the sum", [&] { return db->process_sale(with_total(sale({line(pid, 1, 2)}, {}, "Contado", sid), 2.01)); },
         "El total de la venta ($ 2.01) no es la suma de sus líneas ($ 2.00)."},
        {"negative price", [&] { return db->process_sale(sale({line(pid, 1, -5, "Pan")}, {}, "Contado", sid)); },
         "El precio de Pan no es válido: debe ser un monto entre 0 y 1,000,000,000."},
        {"negative credit sale", [&] { return db->process_sale(sale({line(pid, 1, -50, "Pan")}, ana, "Crédito")); },
         "El precio de Pan no es válido: debe ser un monto entre 0 y 1,000,000,000."},
        {"1e308", [&] { return db->process_sale(sale({line(pid, 1, 1e308, "Pan")}, {}, "Contado", sid)); },
         "El precio de Pan no es válido: debe ser un monto entre 0 y 1,000,000,000."},
        {"infinite price", [&] { return db->registrar_venta(sale({line(pid, 1, inf, "Pan")}, {}, "Contado", sid)); },
         "El precio de Pan no es válido: debe ser un monto entre 0 y 1,000,000,000."},
        {"NaN quantity", [&] { return db->process_sale(sale({line(pid, nan, 1, "Pan")})); },
         "La cantidad de Pan no es válida: debe ser mayor que 0 y no pasar de 1,000,000."},
        {"huge quantity", [&] { return db->process_sale(sale({line(pid, 2e6, 0.01, "Pan")})); },
         "La cantidad de Pan no es válida: debe ser mayor que 0 y no pasar de 1,000,000."},
        {"negative quantity", [&] { return db->process_sale(sale({line(pid, -1, 1, "Pan")})); },
         "La cantidad de Pan no es válida: debe ser mayor que 0 y no pasar de 1,000,000."},
        {"zero rate", [&] { SaleData s = sale({line(pid, 1, 1)}); s.tasa = 0; return db->process_sale(s); },
         "La tasa de cambio no es válida."},
        {"negative opening", [&] { return db->abrir_caja(2, -5); },
         "El monto inicial no es válido: debe ser un monto entre 0 y 1,000,000,000."},
        {"infinite opening", [&] { return db->abrir_caja(2, inf); },
         "El monto inicial no es válido: debe ser un monto entre 0 y 1,000,000,000."},
        {"NaN count", [&] { return db->cerrar_caja(sid, nan); },
         "El monto contado no es válido: debe ser un monto entre 0 y 1,000,000,000."},
        {"absurd count", [&] { return db->cerrar_caja(sid, 2e9); },
         "El monto contado no es válido: debe ser un monto entre 0 y 1,000,000,000."},
        {"negative payment", [&] { return db->registrar_abono(cuenta, -5, 1, "Efectivo Divisa", sid); },
         "El monto del abono no es válido: debe ser un monto entre 0 y 1,000,000,000."},
        {"NaN payment", [&] { return db->registrar_abono(cuenta, nan, 1, "Efectivo Divisa", sid); },
         "El monto del abono no es válido: debe ser un monto entre 0 y 1,000,000,000."},
        {"negative credit limit", [&] { return db->add_client("Luis", "V-9", "", -1); },
         "El límite de crédito no es válido: debe ser un monto entre 0 y 1,000,000,000."},
        {"absurd credit limit", [&] { return db->update_client(ana, "Ana", "V-Ana", "", 1e12, 30, "Activo"); },
         "El límite de crédito no es válido: debe ser un monto entre 0 y 1,000,000,000."},
        {"negative product price", [&] { return db->add_product("X1", "X", 1, -1, 1, "Unidad"); },
         "El precio de venta no es válido: debe ser un monto entre 0 y 1,000,000,000."},
        {"NaN selling price", [&] { return db->update_selling_price(pid, nan); },
         "El precio de venta no es válido: debe ser un monto entre 0 y 1,000,000,000."},
        {"absurd stock", [&] { return db->update_product_stock_only(pid, 2e6); },
         "El stock no es válido: no puede pasar de 1,000,000 unidades."},
        {"NaN stock", [&] { return db->add_product("X4", "Z", 1, 1, nan, "Unidad"); },
         "El stock no es válido: no puede pasar de 1,000,000 unidades."},
        {"infinite adjustment", [&] { return db->adjust_stock(pid, -inf); },
         "El ajuste de stock no es válido: no puede pasar de 1,000,000 unidades."},
        {"long product name", [&] { return db->add_product("X2", long_name, 1, 1, 1, "Unidad"); },
         "El nombre del producto es demasiado largo: máximo 255 caracteres."},
        {"long client name", [&] { return db->add_client(long_name, "V-10", ""); },
         "El nombre del cliente es demasiado largo: máximo 255 caracteres."},
        {"long code", [&] { return db->add_product(std::string(192, '7'), "Y", 1, 1, 1, "Unidad"); },
         "El código del producto es demasiado largo: máximo 191 caracteres."},
        {"invalid UTF-8", [&] { return db->add_client("Jos\xe9", "V-11", ""); },
         "El nombre del cliente tiene caracteres no válidos."},
        {"invalid UTF-8 in a sale line", [&] { return db->process_sale(sale({line(pid, 1, 1, "Pan\xc3")})); },
         "El nombre del producto tiene caracteres no válidos."},
        {"long category", [&] { return db->add_category(std::string(70000, 'c'), ""); },
         "El nombre de la categoría es demasiado largo: máximo 65535 bytes."},
    };
    // Taken after the credit sale above, so the account and stock that sale changed are part of
    // the starting point.
    const std::string before = books();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = c.call();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(books(), before);
    }
    // What fits is taken: 255 characters of which some take four bytes.
    std::string fits;
    // 51 of these make 51 characters but 204 bytes. With the 204 letters that follow, the name has
    // 255 characters in 408 bytes, so it is accepted only if the limit counts characters.
    for (int i = 0; i < 51; ++i) fits += "\xF0\x9F\x8D\x9E";  // a bread emoji
    fits += std::string(204, 'p');
    ASSERT_TRUE(db->add_product("X3", fits, 1, 1, 1, "Unidad").ok);
    // Read back whole, which shows that the column keeps four-byte characters without cutting or
    // replacing them.
    EXPECT_EQ(scalar("SELECT producto_nombre FROM producto WHERE producto_codigo = 'X3'").as_text(), fits);
    // Half a cent of difference between the total and its lines is the order of the additions.
    EXPECT_TRUE(db->process_sale(with_total(sale({line(pid, 3, 0.1)}, {}, "Contado", sid), 0.3)).ok);
}

// The TEST_P cases run only through this instantiation, once for each engine it names; CashRule is
// a plain TEST and needs no store.
VENDARA_ENGINES(MoneyTest);

}  // namespace
}  // namespace vendara::test
