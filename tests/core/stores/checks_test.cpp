/*
 * Sends requests that must be refused to the store and compares a text snapshot of the books
 * before and after, so a refusal that still wrote something is caught. Cases are kept as callables
 * and run one at a time between two snapshots, with the exact message checked as well. Near the
 * refusals, the tests also run values at the accepted edge, which shows that the limits do not
 * shut out sound input. The last test follows payments on account in bolívares down to a zero
 * balance, where the order of payments matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "store_fixture.h"

namespace vendara::test {
namespace {

// What the facade and the stores refuse whatever a view sends: sessions that cannot take money,
// fields that make no sense, rates out of bounds. Every refusal leaves the books as they were.
class ChecksTest : public StoreTest {
protected:
    // Flattens the books into one string, so a single comparison covers them all. Row counts catch
    // inserts and deletes; the values after them catch changes made in place. A failed comparison
    // prints both strings, and the position of the difference tells which part moved. A table or
    // column that a new refusal could touch has to be added here to be watched.
    std::string books() {
        std::string out;
        for (const char* t : {"venta", "venta_detalle", "venta_pago", "cuenta_por_cobrar", "cuenta_por_cobrar_pago",
                              "producto", "sesion_caja", "tasa_dia", "metodo_pago"})
            out += std::to_string(count(t)) + ",";
        // The register's cash is kept apart from the session rows, so it needs its own entry.
        out += std::to_string(cash()) + ",";
        // Ordered by id so that two snapshots of unchanged sessions read the same. Both drawers
        // are included besides the expected total, since a bolívar payment can move them
        // separately.
        for (const Row& r : db->get_raw_data("SELECT monto_sistema, efectivo_usd, efectivo_bs, estado FROM sesion_caja "
                                             "ORDER BY sesion_id"))
            out += r[0].as_text() + "/" + r[1].as_text() + "/" + r[2].as_text() + "/" + r[3].as_text() + ",";
        for (const Row& r : db->get_raw_data("SELECT producto_stock_total, producto_precio_venta_1 FROM producto"))
            out += r[0].as_text() + "/" + r[1].as_text() + ",";
        // A payment on account changes the balance in place, which a row count alone would not
        // show.
        for (const Row& r : db->get_raw_data("SELECT cuenta_saldo FROM cuenta_por_cobrar")) out += r[0].as_text() + ",";
        // Covers some of the settings that the update_config cases try to change.
        for (const Row& r : db->get_raw_data("SELECT igtf_activo, preferencia_tasa, empresa_nombre FROM empresa_config"))
            out += r[0].as_text() + "/" + r[1].as_text() + "/" + r[2].as_text() + ",";
        return out;
    }
    // Inserts the row directly and returns its new id. The login doubles as the display name, so
    // it has to differ between calls within a test.
    int64_t user(const std::string& login) {
        return exec("INSERT INTO usuario (usuario_usuario, usuario_clave, usuario_nombre, rol_id) VALUES (%s, 'x', %s, 2)",
                    {login, login});
    }
    int64_t method_id(const std::string& name) {
        return scalar("SELECT metodo_pago_id FROM metodo_pago WHERE metodo_pago_nombre = %s", {name}).as_int();
    }
    // Writes a credit sale and its receivable straight into the tables, so no stock, session or
    // cash moves while a test is being set up. The sale goes in first because the receivable
    // refers to its code. Returns the receivable's id, which the payment calls take.
    int64_t receivable(int64_t cliente, double amount) {
        // The number of sales before the insert keeps the codes apart: V-R0 on an empty table,
        // V-R1 for the next one.
        const std::string code = "V-R" + std::to_string(count("venta"));
        exec("INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_pagado, venta_cambio, "
             "venta_tipo, usuario_id, cliente_id, caja_id, tasa_cambio) "
             "VALUES (%s, '2026-01-01', '10:00:00', %s, 0, 0, 'Crédito', 1, %s, 1, 1)",
             {code, amount, cliente});
        // Balance and total start equal: nothing has been paid yet.
        return exec("INSERT INTO cuenta_por_cobrar (venta_codigo, cliente_id, cuenta_monto_total, cuenta_saldo, "
                    "cuenta_fecha_vencimiento) VALUES (%s, %s, %s, %s, '2026-02-01')",
                    {code, cliente, amount, amount});
    }
    // A sale that is valid by itself, so tests can spoil one thing at a time. The session and the
    // user are independent arguments, which is how a sale in someone else's session is built. It
    // sets the sale's single method and leaves the list of tenders alone.
    SaleData cash_sale(int64_t pid, std::optional<int64_t> sesion, int64_t usuario = 1) {
        SaleData s = sale({line(pid, 1, 5, "Pan")}, std::nullopt, "Contado", sesion);
        s.usuario_id = usuario;
        s.metodo_pago_id = method_id("Efectivo Divisa");
        return s;
    }
};

TEST_P(ChecksTest, SessionsThatCannotTakeMoneyAreRefusedAndNothingIsWritten) {
    const int64_t pid = product("Pan", 100, 5);
    const int64_t ana = client("Ana", 1000);
    const int64_t cuenta = receivable(ana, 50);
    const int64_t mine = open_session(1, 10);
    // Other users are needed because one user can hold only one open session: user 1 owns the
    // valid one, luis an open one that is not user 1's, and maria the closed one.
    const int64_t luis = user("luis");
    const int64_t theirs = open_session(luis, 10);
    const int64_t maria = user("maria");
    const int64_t closed = open_session(maria, 0);
    ASSERT_TRUE(db->cerrar_caja(closed, 0).ok);
    // Well above the ids just handed out, the closed session's included, so it matches no session.
    const int64_t missing = theirs + 100;
    const std::string name = "La sesión de caja ";

    struct Case {
        std::string what;
        // Kept as a callable so that nothing runs while the table is being built, only after the
        // snapshot for its own case.
        std::function<Result()> run;
        std::string message;
    };
    // Returns a callable for one session. The inner lambda copies sid, because the parameter is
    // gone by the time the case runs; pid outlives the loop and is held by reference. The sale's
    // richer result is reduced to a plain Result so that sales and payments fit one table.
    auto sale_in = [&](int64_t sid) {
        return [&, sid] {
            auto r = db->process_sale(cash_sale(pid, sid));
            return r.ok ? Result::success(r.message) : Result::failure(r.message);
        };
    };
    // The same sale through registrar_venta called directly: the session rules must hold there
    // too, not just on the way in through process_sale.
    auto registered_in = [&](int64_t sid) {
        return [&, sid] {
            auto r = db->registrar_venta(cash_sale(pid, sid));
            return r.ok ? Result::success(r.message) : Result::failure(r.message);
        };
    };
    // Sales and payments share the wording for each session fault: closed, missing, or owned by
    // another user. The payment calls pass user 1 as the operator, so luis's session counts as
    // foreign. The last two cases use ids past maria's, the newest user.
    const Case cases[] = {
        {"sale in a closed session", sale_in(closed), name + std::to_string(closed) + " está cerrada."},
        {"sale in a session that does not exist", sale_in(missing), name + std::to_string(missing) + " no existe."},
        {"sale in another user's session", sale_in(theirs), name + std::to_string(theirs) + " pertenece a otro usuario."},
        {"store write in a closed session", registered_in(closed), name + std::to_string(closed) + " está cerrada."},
        {"store write in another user's session", registered_in(theirs),
         name + std::to_string(theirs) + " pertenece a otro usuario."},
        {"payment in a closed session", [&] { return db->registrar_abono(cuenta, 5, 1, "Efectivo Divisa", closed); },
         name + std::to_string(closed) + " está cerrada."},
        {"payment in a session that does not exist",
         [&] { return db->registrar_abono(cuenta, 5, 1, "Efectivo Divisa", missing); },
         name + std::to_string(missing) + " no existe."},
        {"payment in another user's session",
         [&] { return db->registrar_abono(cuenta, 5, 1, "Efectivo Divisa", theirs); },
         name + std::to_string(theirs) + " pertenece a otro usuario."},
        {"payment in bolívares in a closed session",
         [&] { return db->registrar_abono_moneda(cuenta, 5, 1, method_id("Efectivo Bolívares"), closed, std::nullopt); },
         name + std::to_string(closed) + " está cerrada."},
        {"opening for a user that does not exist", [&] { return db->abrir_caja(maria + 50, 10); },
         "El usuario " + std::to_string(maria + 50) + " no existe."},
        {"opening in two currencies for a user that does not exist",
         [&] { return db->abrir_caja_monedas(maria + 51, 10, 100, 40); },
         "El usuario " + std::to_string(maria + 51) + " no existe."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, so a failure points at the case that moved the books and does
        // not spill over into the following ones.
        const std::string before = books();
        Result r = c.run();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(books(), before);
    }
    // The operator's own open session still takes both.
    EXPECT_TRUE(db->process_sale(cash_sale(pid, mine)).ok);
    // After this payment the session expects 10 at opening + 5 from the sale + 5 from the payment
    // = 20, both made in cash dollars.
    EXPECT_TRUE(db->registrar_abono(cuenta, 5, 1, "Efectivo Divisa", mine).ok);
    EXPECT_DOUBLE_EQ(expected_cash(mine), 20);
    // And the session of a user that exists opens.
    EXPECT_TRUE(db->abrir_caja(maria, 3).ok);
}

TEST_P(ChecksTest, FieldsThatMakeNoSenseAreRefusedAndNothingIsWritten) {
    const int64_t pid = product("Pan", 100, 5);
    const int64_t ana = client("Ana", 1000);
    const int64_t cuenta = receivable(ana, 50);
    const int64_t sid = open_session(1, 10);
    // Inserted as inactive and asking for no reference, so a refusal can only be about its being
    // inactive, not about a missing reference.
    const int64_t zelle =
        exec("INSERT INTO metodo_pago (metodo_pago_nombre, metodo_pago_referencia, metodo_pago_activo) VALUES ('Zelle', 0, 0)");
    // The limits on due dates move with the calendar, so the cases near them are computed from
    // today, not written as fixed dates.
    const std::string today = today_ymd();
    // The shared tail of the message starts with the parenthesis that closes the rejected date.
    const std::string bad_date = ") no es válida: debe ser una fecha real entre hoy y un año después.";
    // Gives a credit sale with the due date under test. The text is copied into the callable
    // because many callers pass a temporary string.
    auto credit = [&](const std::string& due) {
        return [&, due] {
            SaleData s = sale({line(pid, 1, 5, "Pan")}, ana, "Crédito", sid);
            s.fecha_vencimiento = due;
            auto r = db->process_sale(s);
            return r.ok ? Result::success(r.message) : Result::failure(r.message);
        };
    };
    // Takes an otherwise valid cash sale and lets the caller spoil it just before it is sent, so
    // the refusal can be traced to that one change. The change is copied, since it must outlive
    // this call.
    auto paid = [&](std::function<void(SaleData&)> change) {
        return [&, change] {
            SaleData s = cash_sale(pid, sid);
            change(s);
            auto r = db->process_sale(s);
            return r.ok ? Result::success(r.message) : Result::failure(r.message);
        };
    };
    struct Case {
        std::string what;
        std::function<Result()> run;
        std::string message;
    };
    // Dates that do not exist and dates out of range get the same message; 2027 is not a leap
    // year, so 29 February fails as surely as 30 February. Length limits differ in unit: 16
    // characters for preferencia_tasa but 65535 bytes for empresa_nombre. For the switches, a
    // word, a fraction, a negative number and an empty value are all refused alike.
    const Case cases[] = {
        {"due date yesterday", credit(add_days_ymd(today, -1)), "La fecha de vencimiento (" + add_days_ymd(today, -1) + bad_date},
        {"due date beyond a year", credit(add_days_ymd(today, 367)),
         "La fecha de vencimiento (" + add_days_ymd(today, 367) + bad_date},
        {"due date 30 February", credit("2027-02-30"), "La fecha de vencimiento (2027-02-30" + bad_date},
        {"due date 29 February of a common year", credit("2027-02-29"), "La fecha de vencimiento (2027-02-29" + bad_date},
        {"due date in another format", credit("15/01/2027"), "La fecha de vencimiento (15/01/2027" + bad_date},
        {"due date with text", credit("2027-0a-01"), "La fecha de vencimiento (2027-0a-01" + bad_date},
        {"a method that does not exist", paid([](SaleData& s) { s.metodo_pago_id = 999; }),
         "El método de pago 999 no existe."},
        {"an inactive method", paid([&](SaleData& s) { s.metodo_pago_id = zelle; }),
         "El método de pago «Zelle» no está activo."},
        {"an inactive method among the tenders",
         paid([&](SaleData& s) {
             // The sale's own method is still the active Efectivo Divisa, so this refusal has to
             // come from checking the list of tenders.
             SaleTender t;
             t.metodo_pago_id = zelle;
             t.monto = 5;
             s.pagos = {t};
         }),
         "El método de pago «Zelle» no está activo."},
        {"a tender in euros",
         paid([&](SaleData& s) {
             // The method exists and is active, which leaves the currency as the one wrong field.
             SaleTender t;
             t.metodo_pago_id = method_id("Efectivo Divisa");
             t.moneda = "EUR";
             t.monto = 5;
             s.pagos = {t};
         }),
         "La moneda del pago no es válida: debe ser USD o VES."},
        {"change in euros", paid([](SaleData& s) { s.moneda_cambio = "EUR"; }),
         "La moneda del vuelto no es válida: debe ser USD o VES."},
        {"an empty cart", paid([](SaleData& s) { s.items.clear(); s.total = 0; }), "La venta no tiene productos."},
        {"payment by an inactive method", [&] { return db->registrar_abono(cuenta, 5, 1, "Zelle", sid); },
         "El método de pago «Zelle» no está activo."},
        {"payment by a method that does not exist", [&] { return db->registrar_abono(cuenta, 5, 1, "Bitcoin", sid); },
         "El método de pago «Bitcoin» no existe."},
        {"payment by an inactive method id",
         [&] { return db->registrar_abono(cuenta, 5, 1, "Efectivo Divisa", sid, zelle); },
         "El método de pago «Zelle» no está activo."},
        {"payment in the method's currency by an unknown id",
         [&] { return db->registrar_abono_moneda(cuenta, 5, 1, 999, sid, std::nullopt); },
         "El método de pago 999 no existe."},
        {"a new product with negative stock", [&] { return db->add_product("P-9", "Queso", 1, 2, -3, "Unidad"); },
         "El stock inicial no puede ser negativo."},
        {"the price of a product that does not exist", [&] { return db->update_selling_price(pid + 40, 3); },
         "El producto " + std::to_string(pid + 40) + " no existe."},
        {"igtf_activo 2", [&] { return db->update_config("igtf_activo", 2); }, "El valor de igtf_activo debe ser 0 o 1."},
        {"igtf_activo as a word", [&] { return db->update_config("igtf_activo", "sí"); },
         "El valor de igtf_activo debe ser 0 o 1."},
        {"igtf_activo one half", [&] { return db->update_config("igtf_activo", 0.5); },
         "El valor de igtf_activo debe ser 0 o 1."},
        {"a module switch of -1", [&] { return db->update_config("mod_restaurante", -1); },
         "El valor de mod_restaurante debe ser 0 o 1."},
        {"setup flag empty", [&] { return db->update_config("setup_completado", Value()); },
         "El valor de setup_completado debe ser 0 o 1."},
        {"a rate preference longer than its column", [&] { return db->update_config("preferencia_tasa", std::string(17, 'B')); },
         "El valor de preferencia_tasa es demasiado largo: máximo 16 caracteres."},
        {"a business name longer than its column",
         [&] { return db->update_config("empresa_nombre", std::string(70000, 'x')); },
         "El valor de empresa_nombre es demasiado largo: máximo 65535 bytes."},
        {"a business name that is not UTF-8", [&] { return db->update_config("empresa_nombre", std::string("Caf\xe9")); },
         "El valor de empresa_nombre tiene caracteres no válidos."},
        {"a method name longer than its column", [&] { return db->add_metodo_pago(std::string(70000, 'm'), 0); },
         "El nombre del método de pago es demasiado largo: máximo 65535 bytes."},
        {"a method's reference flag of 2", [&] { return db->add_metodo_pago("Binance", 2); },
         "La referencia del método de pago debe ser 0 o 1."},
        {"a payment's reference longer than its column",
         [&] {
             // One digit over the limit of 64. Digits are used because Pago Móvil refuses letters,
             // and that message would hide the one about length.
             return db->registrar_abono_moneda(cuenta, 5, 1, method_id("Pago Móvil"), sid, std::string(65, '1'));
         },
         "La referencia del pago es demasiado largo: máximo 64 caracteres."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The snapshot comes after the shared setup, so the receivable and the open session are
        // part of what must stay unchanged.
        const std::string before = books();
        Result r = c.run();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(books(), before);
    }
    // What is sound is still taken: a due date today and a year ahead, the switches as 0 and 1.
    EXPECT_TRUE(credit(today)().ok);
    // The first call builds the sale and the second runs it. A year ahead is still accepted at 365
    // days, while 367 was refused above.
    EXPECT_TRUE(credit(add_days_ymd(today, 365))().ok);
    EXPECT_TRUE(db->update_config("igtf_activo", 1).ok);
    EXPECT_TRUE(db->update_config("igtf_activo", 0).ok);
    // Exactly 16 characters fit; the refused value above has 17.
    EXPECT_TRUE(db->update_config("preferencia_tasa", std::string(16, 'B')).ok);
    EXPECT_TRUE(db->update_selling_price(pid, 6).ok);
    // Zero is a valid starting stock; only a negative one is refused.
    EXPECT_TRUE(db->add_product("P-10", "Queso", 1, 2, 0, "Unidad").ok);
}

TEST_P(ChecksTest, TheRateIsBounded) {
    // Stores a rate first, so that the refused cases have a known value that must survive them.
    ASSERT_TRUE(db->update_tasa_dolar(36.5).ok);
    // Infinity gets the "not a number above zero" message, while the finite 1e308 gets the one
    // about the ceiling, so the two have to be told apart before the size is compared.
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double tasa;
        bool ok;
        const char* message;
    };
    // NaN compares false with everything, so a plain test for zero or less would let it through.
    // The ceiling is inclusive: 1,000,000,000 passes and one hundredth more does not.
    const Case cases[] = {
        {0, false, "La tasa debe ser un número mayor a cero"},
        {-36.5, false, "La tasa debe ser un número mayor a cero"},
        {std::nan(""), false, "La tasa debe ser un número mayor a cero"},
        {inf, false, "La tasa debe ser un número mayor a cero"},
        {1e308, false, "La tasa no puede pasar de 1,000,000,000 Bs/$"},
        {1'000'000'000.01, false, "La tasa no puede pasar de 1,000,000,000 Bs/$"},
        {1'000'000'000, true, "Ok"},
        {0.01, true, "Ok"},
        {301.37, true, "Ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tasa);
        // Accepted rates add a row each instead of overwriting the last one; refused rates add
        // none.
        const int64_t rows = count("tasa_dia");
        // Read before the update because the current rate changes as cases are accepted; a refused
        // one must leave this value in force.
        const double before = db->get_tasa_dolar();
        Result r = db->update_tasa_dolar(c.tasa);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(count("tasa_dia"), rows + (c.ok ? 1 : 0));
        // The rate is compared after rounding to two decimals, the precision at which it is kept.
        if (c.ok) EXPECT_DOUBLE_EQ(db->get_tasa_dolar(), round_to(c.tasa, 2));
        else EXPECT_DOUBLE_EQ(db->get_tasa_dolar(), before);
    }
}

TEST_P(ChecksTest, APaymentOnAccountInBolivaresWithItsReference) {
    // The payment calls below pass no rate, so the conversion rests on the rate stored here.
    ASSERT_TRUE(db->update_tasa_dolar(301.37).ok);
    const int64_t ana = client("Ana", 1000);
    const int64_t cuenta = receivable(ana, 26.50);  // Bs 7,986.31 at 301.37
    const int64_t sid = open_session(1, 10);
    // Both methods take bolívares, but only Efectivo Bolívares is cash. The pair separates what
    // converts the amount from what reaches the drawer.
    const int64_t movil = method_id("Pago Móvil"), bolivares = method_id("Efectivo Bolívares");
    // A lambda and not a value, so the balance is read again after every payment.
    auto saldo = [&] { return scalar("SELECT cuenta_saldo FROM cuenta_por_cobrar WHERE cuenta_id = %s", {cuenta}).as_double(); };
    auto bs_drawer = [&] { return scalar("SELECT efectivo_bs FROM sesion_caja WHERE sesion_id = %s", {sid}).as_double(); };

    // Refusals first: nothing moves.
    struct Refusal {
        const char* what;
        int64_t metodo;
        // In bolívares, as the client hands it over. Bs 7,986.32 is one cent over 26.50 × 301.37 =
        // 7,986.305, rounded to 7,986.31. Bs 1 is worth $0.0033, which rounds to no dollar cent at
        // all and would leave a payment of nothing.
        double bs;
        std::optional<std::string> ref;
        std::string message;
    };
    // A reference made only of blanks counts as missing, not as one with wrong characters.
    const Refusal refusals[] = {
        {"no reference", movil, 500, std::nullopt, "Falta la referencia del pago por Pago Móvil"},
        {"blank reference", movil, 500, std::string("  "), "Falta la referencia del pago por Pago Móvil"},
        {"reference with letters", movil, 500, std::string("12AB"), "La referencia del pago por Pago Móvil solo admite dígitos"},
        {"one cent above the balance", bolivares, 7986.32, std::nullopt,
         "El monto (Bs 7,986.32) no puede exceder el saldo actual (Bs 7,986.31)"},
        {"less than a dollar cent", bolivares, 1, std::nullopt,
         "El monto (Bs 1.00) equivale a menos de $0.01 a la tasa del día"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.what);
        const std::string before = books();
        Result r = db->registrar_abono_moneda(cuenta, c.bs, 1, c.metodo, sid, c.ref);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(books(), before);
    }

    // Worked by hand at 301.37 Bs/$: Bs 500 -> $1.66, Bs 1,000 -> $3.32, the rest
    // $21.52 = Bs 6,485.48 settles it exactly.
    struct Payment {
        // The rows are consecutive payments on one receivable, so saldo is the balance left after
        // all of them so far: 26.50 − 1.66 = 24.84, then − 3.32 = 21.52, then 0. Reordering or
        // adding a row changes the later ones.
        int64_t metodo;
        double bs;
        std::optional<std::string> ref;
        double usd;
        double saldo;
        // True when the payment is cash and has to show up in the drawer and in the expected cash.
        bool cash;
    };
    // The blanks around the reference are dropped when it is stored, but its leading zeros stay,
    // so it has to be handled as text.
    const Payment payments[] = {
        {movil, 500, std::string(" 004512 "), 1.66, 24.84, false},
        {bolivares, 1000, std::nullopt, 3.32, 21.52, true},
        {bolivares, 6485.48, std::nullopt, 21.52, 0, true},
    };
    for (const Payment& p : payments) {
        SCOPED_TRACE(p.bs);
        // Read just before each payment, because the cash payments add up over the loop.
        const double cash0 = cash(), exp0 = expected_cash(sid), bs0 = bs_drawer();
        Result r = db->registrar_abono_moneda(cuenta, p.bs, 1, p.metodo, sid, p.ref);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.message, "Abono registrado exitosamente");
        EXPECT_DOUBLE_EQ(saldo(), p.saldo);
        // The highest pago_id is the payment just made. Each row keeps the amount twice: in
        // dollars, which lowers the balance, and in the currency that was handed over.
        Row last = db->get_raw_data("SELECT pago_monto, pago_moneda, pago_monto_moneda, pago_referencia, sesion_id "
                                    "FROM cuenta_por_cobrar_pago ORDER BY pago_id DESC LIMIT 1")
                       .at(0);
        EXPECT_DOUBLE_EQ(last["pago_monto"].as_double(), p.usd);
        EXPECT_EQ(last["pago_moneda"].as_text(), "VES");
        EXPECT_DOUBLE_EQ(last["pago_monto_moneda"].as_double(), p.bs);
        // A payment without a reference is expected to be stored as NULL; it is turned into an
        // empty string here so that one comparison serves both kinds.
        EXPECT_EQ(last["pago_referencia"].is_null() ? std::string() : last["pago_referencia"].as_text(),
                  p.ref ? std::string("004512") : std::string());
        // The session is recorded even for the Pago Móvil payment, which puts nothing in its
        // drawer.
        EXPECT_EQ(last["sesion_id"].as_int(), sid);
        // Only bolívar cash reaches the drawer, in bolívares; its dollars count as expected cash.
        EXPECT_DOUBLE_EQ(cash(), round_to(cash0 + (p.cash ? p.usd : 0), 2));
        // The expected total is kept in dollars, so Bs 1,000 in cash raises it by 3.32, while the
        // bolívar drawer checked next gains the full 1,000.
        EXPECT_DOUBLE_EQ(expected_cash(sid), round_to(exp0 + (p.cash ? p.usd : 0), 2));
        EXPECT_DOUBLE_EQ(bs_drawer(), round_to(bs0 + (p.cash ? p.bs : 0), 2));
    }
    // Reaching a zero balance also changes the receivable's state. The last payment gets there
    // exactly because 21.52 × 301.37 = 6,485.4824 rounds to the Bs 6,485.48 paid.
    EXPECT_EQ(scalar("SELECT estado FROM cuenta_por_cobrar WHERE cuenta_id = %s", {cuenta}).as_text(), "Pagada");

    // The client's history: method, currency, amount in it and reference, newest first.
    Rows history = db->get_client_payments(ana);
    // A fatal check, since the lines below index the rows. Position 2 is the first payment made
    // and position 0 the one that settled the debt.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[2]["pago_metodo"].as_text(), "Pago Móvil");
    EXPECT_EQ(history[2]["pago_moneda"].as_text(), "VES");
    EXPECT_DOUBLE_EQ(history[2]["pago_monto_moneda"].as_double(), 500);
    EXPECT_EQ(history[2]["pago_referencia"].as_text(), "004512");
    EXPECT_EQ(history[0]["pago_metodo"].as_text(), "Efectivo Bolívares");
    EXPECT_TRUE(history[0]["pago_referencia"].is_null());

    // A dollar method through the same operation takes dollars.
    const int64_t otra = receivable(ana, 10);
    ASSERT_TRUE(db->registrar_abono_moneda(otra, 4, 1, method_id("Efectivo Divisa"), sid, std::nullopt).ok);
    // 10 − 4 = 6 shows that the 4 was taken as dollars; read as bolívares at 301.37 it would have
    // been worth only $0.01.
    EXPECT_DOUBLE_EQ(scalar("SELECT cuenta_saldo FROM cuenta_por_cobrar WHERE cuenta_id = %s", {otra}).as_double(), 6);
    // The history spans the client's receivables, so the newest payment comes first even though it
    // belongs to another debt.
    EXPECT_EQ(db->get_client_payments(ana)[0]["pago_moneda"].as_text(), "USD");
}

VENDARA_ENGINES(ChecksTest);

}  // namespace
}  // namespace vendara::test
