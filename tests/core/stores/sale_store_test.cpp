/*
 * Exercises a sale from the cart to the tables and back out when it is voided, on a real database
 * supplied by the StoreTest fixture. Most tests go through process_sale, while a few call
 * registrar_venta directly to prove that the store repeats the stock and credit checks inside its
 * own transaction. The tests follow the traces a sale leaves in stock, cash register, session,
 * receivable and restaurant order, and compare them with each other. Failures are provoked with
 * triggers, after which those traces must be as they were before. Fixing the clock with set_now
 * makes sale codes and due dates predictable.
 */
#include <gtest/gtest.h>

#include "db/schema.h"
#include "store_fixture.h"

namespace vendara::test {
namespace {

// Separate fixture name, so that the sale tests form a suite that is instantiated on its own.
class SaleStoreTest : public StoreTest {};

TEST_P(SaleStoreTest, ACashSaleIsRecordedWhole) {
    // The sale code is built from this moment down to the second, so a fixed clock is what allows
    // the exact code, date and time to be asserted.
    set_now(local_time(2026, 3, 2, 9, 5, 7));
    // The session opens with 10 in the drawer; the cash checks at the end add the sale to that
    // amount.
    int64_t sid = open_session(1, 10);
    int64_t pan = product("Pan", 10);
    int64_t queso = product("Queso", 2.5);
    SaleData s = sale({line(pan, 2, 1.255, "Pan"), line(queso, 0.755, 4.0, "Queso")}, std::nullopt, "Contado", sid);
    s.tasa = 36.5;
    auto r = db->process_sale(s);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.value.codigo, "V-20260302090507");
    EXPECT_EQ(r.message, "Venta V-20260302090507 registrada");

    Row v = db->get_raw_data("SELECT * FROM venta").at(0);
    EXPECT_EQ(v["venta_codigo"].as_text(), r.value.codigo);
    EXPECT_EQ(v["venta_fecha"].as_text(), "2026-03-02");
    EXPECT_EQ(v["venta_hora"].as_text(), "09:05:07");
    // The sum of the lines as stored (2 × 1.26 + 0.755 × 4.00), not the 5.53 the cart summed.
    EXPECT_DOUBLE_EQ(v["venta_total"].as_double(), 5.54);
    // The sale named no tenders, so it counts as paid exactly: the amount paid equals the stored
    // total and there is no change.
    EXPECT_DOUBLE_EQ(v["venta_pagado"].as_double(), 5.54);
    EXPECT_DOUBLE_EQ(v["venta_cambio"].as_double(), 0);
    EXPECT_EQ(v["venta_tipo"].as_text(), "Contado");
    EXPECT_EQ(v["venta_estado"].as_text(), "completada");
    EXPECT_DOUBLE_EQ(v["tasa_cambio"].as_double(), 36.5);
    EXPECT_EQ(v["sesion_id"].as_int(), sid);
    EXPECT_TRUE(v["fecha_vencimiento"].is_null());

    Rows lines = db->get_raw_data("SELECT * FROM venta_detalle ORDER BY detalle_id");
    ASSERT_EQ(lines.size(), 2u);
    // The price is rounded before it is multiplied: 1.255 becomes 1.26, and two of them make 2.52,
    // not 2.51.
    EXPECT_DOUBLE_EQ(lines[0]["venta_detalle_precio_venta"].as_double(), 1.26);
    EXPECT_DOUBLE_EQ(lines[0]["venta_detalle_total"].as_double(), 2.52);
    EXPECT_DOUBLE_EQ(lines[1]["venta_detalle_cantidad"].as_double(), 0.755);
    EXPECT_DOUBLE_EQ(lines[1]["venta_detalle_total"].as_double(), 3.02);
    EXPECT_EQ(lines[1]["venta_detalle_descripcion"].as_text(), "Queso");

    EXPECT_DOUBLE_EQ(stock_of(pan), 8);
    // Quantities keep three decimals, so 2.5 - 0.755 leaves 1.745.
    EXPECT_DOUBLE_EQ(stock_of(queso), 1.745);
    double total = 5.54;  // 2.52 + 3.02
    // The register's cash and the session's expected cash are kept in different places, and both
    // must rise by the sale to 10 + 5.54 = 15.54.
    EXPECT_DOUBLE_EQ(cash(), round_to(10 + total, 2));
    EXPECT_DOUBLE_EQ(expected_cash(sid), round_to(10 + total, 2));
    EXPECT_EQ(count("cuenta_por_cobrar"), 0);
}

// Lines and sales are stored to the cent, half away from zero, and a sale is the sum of its
// stored lines, so the drawer, the receivable, the history and the summary all agree.
TEST_P(SaleStoreTest, LinesAndSalesAreStoredInCents) {
    // One sale with the amounts it must leave behind. The last case shows why lines are rounded
    // singly: 1.0455, 3.0545 and 1.0035 are stored as 1.05, 3.05 and 1.00, and the total is their
    // sum, 5.10.
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> lines;  // quantity, price
        std::vector<double> stored;                    // each line as stored
        double total;
        bool credito;
    } cases[] = {
        {"0.75 kg at 9.18 is 6.885", {{0.75, 9.18}}, {6.89}, 6.89, false},
        {"two such lines are 13.78, not the 13.77 of their sum", {{0.75, 9.18}, {0.75, 9.18}}, {6.89, 6.89}, 13.78, false},
        {"1.5 at 2.26", {{1.5, 2.26}}, {3.39}, 3.39, false},
        {"a third of a kilo", {{0.333, 3.0}}, {1.00}, 1.00, false},
        {"half a cent rounds up", {{0.125, 0.10}, {1.005, 1.0}}, {0.01, 1.01}, 1.02, false},
        {"on credit too", {{0.75, 9.18}, {2.5, 1.11}}, {6.89, 2.78}, 9.67, true},
        {"three weights", {{0.255, 4.10}, {0.745, 4.10}, {1.115, 0.90}}, {1.05, 3.05, 1.00}, 5.10, false},
    };
    const int64_t sid = open_session(1, 0);
    const int64_t pid = product("Granel", 1000);
    const int64_t ana = client("Ana");
    // Sets the credit limit explicitly, so the case on credit is not refused for lack of it.
    exec("UPDATE cliente SET cliente_limite_credito = 1000 WHERE cliente_id = %s", {ana});
    // Running totals of the expected amounts: drawer for cash sales, owed for credit sales, and
    // all for both together.
    double drawer = 0, owed = 0, all = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SaleLine> lines;
        for (auto [q, p] : c.lines) lines.push_back(line(pid, q, p, "Granel"));
        // Credit sales go in without a session, so the session's expected cash is compared with
        // the cash sales alone.
        SaleData s = sale(lines, c.credito ? std::optional<int64_t>(ana) : std::nullopt,
                          c.credito ? "Crédito" : "Contado", c.credito ? std::nullopt : std::optional<int64_t>(sid));
        auto r = db->process_sale(s);
        ASSERT_TRUE(r.ok) << r.message;
        const std::string& code = r.value.codigo;
        Rows stored = db->get_raw_data("SELECT venta_detalle_total FROM venta_detalle WHERE venta_codigo = %s "
                                       "ORDER BY detalle_id",
                                       {code});
        ASSERT_EQ(stored.size(), c.stored.size());
        for (size_t i = 0; i < stored.size(); ++i) EXPECT_DOUBLE_EQ(stored[i][0].as_double(), c.stored[i]) << i;
        EXPECT_DOUBLE_EQ(scalar("SELECT venta_total FROM venta WHERE venta_codigo = %s", {code}).as_double(), c.total);
        // The total is checked in the returned value, the sale row and the document read back,
        // because each could be summed separately from unrounded lines.
        EXPECT_DOUBLE_EQ(r.value.total, c.total);
        EXPECT_DOUBLE_EQ(db->get_sale_document(code)->total, c.total);
        if (c.credito) {
            EXPECT_DOUBLE_EQ(
                scalar("SELECT cuenta_monto_total FROM cuenta_por_cobrar WHERE venta_codigo = %s", {code}).as_double(),
                c.total);
            // Rounding after each addition keeps binary error from building up in the totals used
            // for comparison.
            owed = round_to(owed + c.total, 2);
        } else {
            // This SaleData carries no tenders, yet a payment row for the full total must be
            // there.
            EXPECT_DOUBLE_EQ(
                scalar("SELECT pago_monto_usd FROM venta_pago WHERE venta_codigo = %s", {code}).as_double(), c.total);
            drawer = round_to(drawer + c.total, 2);
        }
        all = round_to(all + c.total, 2);
    }
    // Over the seven cases the cash sales come to 31.18 and the one on credit to 9.67.
    EXPECT_DOUBLE_EQ(expected_cash(sid), drawer);
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(cuenta_saldo) FROM cuenta_por_cobrar").as_double(), owed);
    // The summary is the sum of the rows the history lists.
    double rows = 0;
    // A window of 100 rows holds the seven sales, so their sum is the whole history: 31.18 + 9.67
    // = 40.85, which the summary must also report.
    for (const Row& r : db->get_sales_window(0, 100, db->count_sales())) rows += r["venta_total"].as_double();
    EXPECT_DOUBLE_EQ(round_to(rows, 2), all);
    EXPECT_DOUBLE_EQ(db->get_sales_summary().total_usd, all);
}

TEST_P(SaleStoreTest, StockIsCheckedLineByLineAndARefusalWritesNothing) {
    int64_t a = product("Harina", 3);
    int64_t b = product("Aceite", 0.75);
    // Selling the entire stock is allowed; the comparison is inclusive. This sale's single line is
    // the one still counted in the loop below.
    ASSERT_TRUE(db->process_sale(sale({line(a, 3)})).ok);  // exactly the stock
    EXPECT_DOUBLE_EQ(stock_of(a), 0);

    ASSERT_TRUE(db->adjust_stock(a, 2).ok);
    // A cart that must be refused and its exact message. The shortage may sit in a later line or
    // arise from lines of the same product added together, so checking the first line, or each
    // line alone, is not enough.
    struct Case {
        std::vector<SaleLine> lines;
        std::string message;
    } cases[] = {
        {{line(a, 2.001, 1, "Harina")}, "Stock insuficiente para Harina: Disponible 2.0"},
        {{line(a, 1, 1, "Harina"), line(b, 1, 1, "Aceite")}, "Stock insuficiente para Aceite: Disponible 0.75"},
        // Each line fits on its own; together they do not, and the message shows the real stock.
        {{line(a, 1.5, 1, "Harina"), line(a, 1.5, 1, "Harina")}, "Stock insuficiente para Harina: Disponible 2.0"},
        {{line(b, 0.5, 1, "Aceite"), line(a, 1, 1, "Harina"), line(a, 1.001, 1, "Harina")},
         "Stock insuficiente para Harina: Disponible 2.0"},
        {{line(9999, 1, 1, "Fantasma")}, "Stock insuficiente para Fantasma: Disponible 0.0"},
        {{line(a, 0, 1, "Harina")}, "La cantidad de Harina no es válida: debe ser mayor que 0 y no pasar de 1,000,000."},
    };
    int64_t sales_before = count("venta");
    double cash_before = cash();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Cases share one database without a reset between them, which works because a refusal
        // changes nothing; a partial write would also upset the cases that follow.
        auto r = db->process_sale(sale(c.lines));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(count("venta"), sales_before);
        EXPECT_EQ(count("venta_detalle"), 1);
        EXPECT_DOUBLE_EQ(stock_of(a), 2);
        // In the case that lists Aceite first, its 0.5 would fit and the refusal comes from a
        // later line, so this catches a line taken from stock too early.
        EXPECT_DOUBLE_EQ(stock_of(b), 0.75);
        EXPECT_DOUBLE_EQ(cash(), cash_before);
    }
}

TEST_P(SaleStoreTest, StockTakenAfterTheServiceLookedIsStillRefused) {
    // The store alone, as when another terminal sold between the service's look and the write.
    int64_t a = product("Harina", 1);
    // registrar_venta is called directly, bypassing the checks of process_sale, so this refusal
    // has to come from the store's own write.
    auto r = db->registrar_venta(sale({line(a, 2, 1, "Harina")}));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Stock insuficiente para Harina: Disponible 1.0");
    // Two lines of 3 against a stock of 5: the store says 5, not what the first line left.
    ASSERT_TRUE(db->adjust_stock(a, 4).ok);
    r = db->registrar_venta(sale({line(a, 3, 1, "Harina"), line(a, 3, 1, "Harina")}));
    // Inside the transaction the first line has already left 2, but the cashier needs the stock as
    // it was before this sale.
    EXPECT_EQ(r.message, "Stock insuficiente para Harina: Disponible 5.0");
    // The first line's deduction was undone together with the refused sale.
    EXPECT_DOUBLE_EQ(stock_of(a), 5);
    EXPECT_EQ(count("venta"), 0);
}

TEST_P(SaleStoreTest, CreditSalesLeaveAReceivable) {
    // A date late in December makes the 15 days cross the year: 20 December 2026 plus 15 days is 4
    // January 2027.
    set_now(local_time(2026, 12, 20, 15));
    int64_t sid = open_session(1, 0);
    int64_t pid = product("TV", 10);
    int64_t ana = client("Ana", 1000);
    // A client without credit days of its own gets the customary 15.
    exec("UPDATE cliente SET cliente_dias_credito = NULL WHERE cliente_id = %s", {ana});

    auto r1 = db->process_sale(sale({line(pid, 1, 300.004)}, ana, "Crédito", sid));
    ASSERT_TRUE(r1.ok) << r1.message;
    Row c1 = db->get_raw_data("SELECT * FROM cuenta_por_cobrar WHERE venta_codigo = %s", {r1.value.codigo}).at(0);
    EXPECT_EQ(c1["cliente_id"].as_int(), ana);
    // The price of 300.004 is rounded to 300.00 before the receivable is written, so total and
    // balance start out equal in cents.
    EXPECT_DOUBLE_EQ(c1["cuenta_monto_total"].as_double(), 300);
    EXPECT_DOUBLE_EQ(c1["cuenta_saldo"].as_double(), 300);
    EXPECT_EQ(c1["cuenta_fecha_vencimiento"].as_text(), "2027-01-04");  // 15 days on
    EXPECT_EQ(c1["estado"].as_text(), "Pendiente");
    // A session was given, but a credit sale brings in no money, so neither the register nor the
    // expected cash moves.
    EXPECT_DOUBLE_EQ(cash(), 0);
    EXPECT_DOUBLE_EQ(expected_cash(sid), 0);

    SaleData s2 = sale({line(pid, 1, 200)}, ana, "Crédito", sid);
    // A due date set on the sale replaces the one computed from the client's days, and must reach
    // both the sale and its receivable.
    s2.fecha_vencimiento = "2027-02-01";
    auto r2 = db->process_sale(s2);
    ASSERT_TRUE(r2.ok) << r2.message;
    EXPECT_EQ(scalar("SELECT fecha_vencimiento FROM venta WHERE venta_codigo = %s", {r2.value.codigo}).as_text(),
              "2027-02-01");
    EXPECT_EQ(scalar("SELECT cuenta_fecha_vencimiento FROM cuenta_por_cobrar WHERE venta_codigo = %s", {r2.value.codigo})
                  .as_text(),
              "2027-02-01");
    EXPECT_NE(r1.value.codigo, r2.value.codigo);  // same second, still two sales
}

TEST_P(SaleStoreTest, CreditIsRefusedBeyondWhatIsLeftAndForBlockedClients) {
    int64_t pid = product("TV", 10);
    int64_t ana = client("Ana", 500);
    int64_t bloq = client("Bloq", 5000, "Bloqueado");
    // Uses 400 of the limit of 500, so the refusals below are measured against the remaining 100,
    // not the full limit.
    ASSERT_TRUE(db->process_sale(sale({line(pid, 1, 400)}, ana, "Crédito")).ok);
    // A credit sale that must be refused. The blocked client has a limit of 5000 and tries to
    // spend 1, so the block itself, not the amount, stops it; a sale without a client has no
    // credit to draw on.
    struct Case {
        std::optional<int64_t> cliente;
        double price;
        std::string message;
    } cases[] = {
        {ana, 100.01, "Límite de crédito excedido: Cupo disponible $ 100.00 de $ 500.00"},
        {bloq, 1, "Límite de crédito excedido: El cliente está bloqueado"},
        {std::nullopt, 1, "Límite de crédito excedido: Cupo disponible $ 0.00 de $ 0.00"},  // walk-in
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = db->process_sale(sale({line(pid, 1, c.price)}, c.cliente, "Crédito"));
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(count("venta"), 1);
        // One unit left with the accepted sale; a refused attempt must not take another.
        EXPECT_DOUBLE_EQ(stock_of(pid), 9);
    }
    // The store checks again inside its transaction.
    EXPECT_EQ(db->registrar_venta(sale({line(pid, 1, 100.01)}, ana, "Crédito")).message,
              "Límite de crédito excedido: Cupo disponible $ 100.00 de $ 500.00");
    EXPECT_TRUE(db->process_sale(sale({line(pid, 1, 100)}, ana, "Crédito")).ok);  // exactly what is left
    // The balance is the 400 and the 100 together, which uses up the limit to the cent.
    EXPECT_DOUBLE_EQ(db->get_clients("Ana").at(0).saldo, 500);
}

TEST_P(SaleStoreTest, WalkInSalesUseThePublicoClient) {
    int64_t pid = product("Agua", 100);
    // A decoy whose name begins with Publico, to catch a lookup of the walk-in client by prefix.
    client("Publico Centro");
    ASSERT_TRUE(db->process_sale(sale({line(pid, 1)})).ok);
    auto publico = db->get_raw_data("SELECT cliente_id FROM cliente WHERE cliente_nombre = 'Publico'");
    ASSERT_EQ(publico.size(), 1u);
    int64_t id = publico[0][0].as_int();
    // A client key of 0 is to be handled like no client at all, since a form may send either.
    SaleData zero = sale({line(pid, 1)}, 0);
    ASSERT_TRUE(db->process_sale(zero).ok);
    // One distinct client over both sales, with the key found above, means that neither the
    // missing client nor the 0 led anywhere else.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT cliente_id) FROM venta").as_int(), 1);
    EXPECT_EQ(scalar("SELECT MIN(cliente_id) FROM venta").as_int(), id);

    // The one made with the database, under its key; a client whose name merely starts the
    // same is not it.
    EXPECT_EQ(scalar("SELECT cliente_numero_documento FROM cliente WHERE cliente_id = %s", {id}).as_text(),
              WALK_IN_CLIENT_DOCUMENT);
}

TEST_P(SaleStoreTest, ARestaurantOrderIsMarkedPaid) {
    int64_t pid = product("Pasta", 10);
    // The order is inserted with raw SQL, so this test covers just the order's state; the release
    // of its table is tested further down.
    int64_t orden = exec("INSERT INTO restaurante_orden (mesa_id, usuario_id, orden_estado) VALUES (1, 1, 'abierta')");
    SaleData s = sale({line(pid, 2)});
    s.restaurante_orden_id = orden;
    ASSERT_TRUE(db->process_sale(s).ok);
    EXPECT_EQ(scalar("SELECT orden_estado FROM restaurante_orden WHERE orden_id = %s", {orden}).as_text(), "pagada");
}

TEST_P(SaleStoreTest, SalesInTheSameSecondGetSuffixes) {
    // The clock stands still for the whole test, so each sale after the first collides with an
    // earlier code and needs a suffix.
    set_now(local_time(2026, 5, 1, 8, 0, 0));
    int64_t pid = product("Pan", 100);
    std::vector<std::string> codes;
    for (int i = 0; i < 3; ++i) codes.push_back(db->process_sale(sale({line(pid, 1)})).value.codigo);
    EXPECT_EQ(codes, (std::vector<std::string>{"V-20260501080000", "V-20260501080000-2", "V-20260501080000-3"}));

    // A voided sale's code stays taken: its lines are kept under it.
    ASSERT_TRUE(void_sale(sale_id(codes[1])).ok);
    auto next = db->process_sale(sale({line(pid, 1)}));
    EXPECT_EQ(next.value.codigo, "V-20260501080000-4");
    // The new sale has just its own line, none inherited from the voided one.
    EXPECT_EQ(db->get_sale_items(sale_id(next.value.codigo)).size(), 1u);
}

// A sale writes each of its rows once, whole: the sale row with what was paid and the change,
// each line with the product's cost. Triggers count every UPDATE the sale makes on its own rows.
TEST_P(SaleStoreTest, EachRowOfASaleIsWrittenOnceWhole) {
    // A log that the triggers fill: a row appears here whenever one of the watched tables is
    // updated and not merely inserted into.
    exec(is_mysql() ? "CREATE TABLE escrituras (id INT AUTO_INCREMENT PRIMARY KEY, tabla VARCHAR(32))"
                    : "CREATE TABLE escrituras (id INTEGER PRIMARY KEY, tabla TEXT)");
    // The trigger body differs by engine: MariaDB needs FOR EACH ROW before a single statement,
    // while SQLite wraps it in BEGIN and END.
    for (const char* table : {"venta", "venta_detalle", "venta_pago", "venta_impuesto"}) {
        const std::string name = std::string("cuenta_") + table;
        exec(is_mysql() ? "CREATE TRIGGER " + name + " AFTER UPDATE ON " + table +
                              " FOR EACH ROW INSERT INTO escrituras (tabla) VALUES ('" + table + "')"
                        : "CREATE TRIGGER " + name + " AFTER UPDATE ON " + table +
                              " BEGIN INSERT INTO escrituras (tabla) VALUES ('" + table + "'); END");
    }
    const int64_t sid = open_session(1, 10);
    const int64_t pan = product("Pan", 10, 1.25, 0.8);
    const int64_t queso = product("Queso", 5, 4.0, 2.75);
    const int64_t ana = client("Ana", 100);
    // What is expected of each kind of sale: pagado is the amount handed over, not the total, and
    // cambio is what was given back.
    struct Case {
        const char* what;
        std::string tipo;
        double pagado, cambio;
    };
    for (const Case& c : {Case{"cash with change in dollars", "Contado", 10.0, 3.5},
                          Case{"on credit", "Crédito", 0.0, 0.0}}) {
        SCOPED_TRACE(c.what);
        SaleData s = sale({line(pan, 2, 1.25, "Pan"), line(queso, 1, 4.0, "Queso")},
                          c.tipo == "Crédito" ? std::optional<int64_t>(ana) : std::nullopt, c.tipo, sid);
        // A tender of 10 for a total of 2 × 1.25 + 4.00 = 6.50 leaves 3.50 of change, to be given
        // in dollars. The credit sale has no tender and records 0 paid.
        if (c.tipo == "Contado") {
            SaleTender t;
            t.metodo_nombre = "Efectivo Divisa";
            t.moneda = "USD";
            t.monto = 10;
            s.pagos.push_back(t);
            s.moneda_cambio = "USD";
        }
        auto r = db->process_sale(s);
        ASSERT_TRUE(r.ok) << r.message;
        Row v = db->get_raw_data("SELECT venta_total, venta_pagado, venta_cambio, venta_igtf FROM venta WHERE "
                                 "venta_codigo = %s",
                                 {r.value.codigo})
                    .at(0);
        EXPECT_DOUBLE_EQ(v["venta_total"].as_double(), 6.5);
        EXPECT_DOUBLE_EQ(v["venta_pagado"].as_double(), c.pagado);
        EXPECT_DOUBLE_EQ(v["venta_cambio"].as_double(), c.cambio);
        EXPECT_DOUBLE_EQ(v["venta_igtf"].as_double(), 0);
        Rows lines = db->get_raw_data("SELECT producto_id, venta_detalle_precio_compra FROM venta_detalle WHERE "
                                      "venta_codigo = %s ORDER BY detalle_id",
                                      {r.value.codigo});
        ASSERT_EQ(lines.size(), 2u);
        // The lines passed in carry no cost; it is taken from the product, and must already be
        // there on insert because a later UPDATE would show up in the log.
        EXPECT_DOUBLE_EQ(lines[0]["venta_detalle_precio_compra"].as_double(), 0.8);
        EXPECT_DOUBLE_EQ(lines[1]["venta_detalle_precio_compra"].as_double(), 2.75);
        // The log has to be empty after each sale; on failure the message names one of the tables
        // that was written twice.
        EXPECT_EQ(count("escrituras"), 0) << scalar("SELECT MIN(tabla) FROM escrituras").as_text();
    }
    // Two sales of the same cart: 10 - 2 × 2 leaves 6 and 5 - 2 × 1 leaves 3. Stock is outside the
    // watched tables, as it has to be updated.
    EXPECT_DOUBLE_EQ(stock_of(pan), 6);
    EXPECT_DOUBLE_EQ(stock_of(queso), 3);
}

// A code another terminal's clock already took (or a row written by another program) is left
// to the unique index: the sale takes the next free suffix and only its own lines.
TEST_P(SaleStoreTest, ACodeAlreadyTakenGoesToTheNextSuffix) {
    set_now(local_time(2026, 5, 1, 8, 0, 0));
    const int64_t pid = product("Pan", 100);
    // Leaves a gap at suffix 3 and puts 4 in the way, so counting existing codes or adding one to
    // the highest would not give the expected result.
    for (const char* taken : {"V-20260501080000", "V-20260501080000-2", "V-20260501080000-4"})
        exec("INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_tipo, usuario_id) "
             "VALUES (%s, '2026-05-01', '08:00:00', 1, 'Contado', 1)",
             {std::string(taken)});
    std::vector<std::string> codes;
    for (int i = 0; i < 2; ++i) {
        auto r = db->process_sale(sale({line(pid, 1)}));
        ASSERT_TRUE(r.ok) << r.message;
        codes.push_back(r.value.codigo);
        EXPECT_EQ(db->get_sale_items(sale_id(r.value.codigo)).size(), 1u);
    }
    // The first sale fills the gap at 3; the second finds 3 and 4 taken and moves on to 5.
    EXPECT_EQ(codes, (std::vector<std::string>{"V-20260501080000-3", "V-20260501080000-5"}));
    // Three rows inserted by hand plus two sales; a retry after a collision must leave nothing
    // extra.
    EXPECT_EQ(count("venta"), 5);
}

TEST_P(SaleStoreTest, AFailureHalfWayRollsEverythingBack) {
    int64_t sid = open_session(1, 0);
    int64_t pid = product("Pan", 10);
    // A cash sale in a session must update that session, so refusing the update makes the sale
    // fail from within. In both engines the error undoes just the failing statement, so the rest
    // disappears only if the store rolls back the transaction.
    if (is_mysql())
        exec("CREATE TRIGGER no_session BEFORE UPDATE ON sesion_caja FOR EACH ROW "
             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'fallo provocado'");
    else
        exec("CREATE TRIGGER no_session BEFORE UPDATE ON sesion_caja BEGIN SELECT RAISE(ABORT, 'fallo provocado'); END");
    auto r = db->process_sale(sale({line(pid, 4, 2.5)}, std::nullopt, "Contado", sid));
    EXPECT_FALSE(r.ok);
    // The engine's own text must reach the caller, or the cause of the failure would be lost.
    EXPECT_NE(r.message.find("fallo provocado"), std::string::npos) << r.message;
    EXPECT_EQ(count("venta"), 0);
    EXPECT_EQ(count("venta_detalle"), 0);
    EXPECT_DOUBLE_EQ(stock_of(pid), 10);
    EXPECT_DOUBLE_EQ(cash(), 0);
}

// A sale that charges a table's order frees the table in its own transaction: a table that
// cannot be freed leaves no sale behind, and a sale that stands always leaves the table free.
TEST_P(SaleStoreTest, TheSaleThatChargesAnOrderFreesItsTableWithIt) {
    int64_t sid = open_session(1, 0);
    int64_t pid = product("Arepa", 10, 2.5);
    ASSERT_TRUE(db->add_mesa("5", "Terraza").ok);
    // The table just added has the highest key, which is how the test learns it from the plain
    // Result.
    const int64_t mesa = scalar("SELECT MAX(mesa_id) FROM restaurante_mesa").as_int();
    // Reads the state afresh on each call, so the same check serves before, after a refusal and
    // after the real sale.
    auto table_state = [&] {
        return scalar("SELECT mesa_estado FROM restaurante_mesa WHERE mesa_id = %s", {mesa}).as_text();
    };
    auto order_state = [&](int64_t oid) {
        return scalar("SELECT orden_estado FROM restaurante_orden WHERE orden_id = %s", {oid}).as_text();
    };
    OrdenResult orden = db->crear_orden_mesa(mesa, 1);
    ASSERT_TRUE(orden.ok) << orden.message;
    // Opening the order is what occupies the table; without this check the later return to
    // "disponible" would prove nothing.
    ASSERT_EQ(table_state(), "ocupada");
    SaleData charge = sale({line(pid, 2, 2.5, "Arepa")}, std::nullopt, "Contado", sid);
    charge.restaurante_orden_id = orden.orden_id;

    // Placed after the order is opened, since opening it also updates the table row and this
    // trigger would refuse that too.
    if (is_mysql())
        exec("CREATE TRIGGER no_table BEFORE UPDATE ON restaurante_mesa FOR EACH ROW "
             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'fallo provocado'");
    else
        exec("CREATE TRIGGER no_table BEFORE UPDATE ON restaurante_mesa BEGIN SELECT RAISE(ABORT, 'fallo provocado'); END");
    auto refused = db->process_sale(charge);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(count("venta"), 0);
    EXPECT_DOUBLE_EQ(stock_of(pid), 10);
    // The order must still be open, or it would count as paid with no sale behind it and could not
    // be charged again.
    EXPECT_EQ(order_state(orden.orden_id), "abierta");
    EXPECT_EQ(table_state(), "ocupada");
    exec("DROP TRIGGER no_table");

    // The same charge goes through once the trigger is gone, which shows that the refusal left
    // nothing that blocks a second try.
    auto r = db->process_sale(charge);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(order_state(orden.orden_id), "pagada");
    EXPECT_EQ(table_state(), "disponible");
    EXPECT_DOUBLE_EQ(stock_of(pid), 8);
}

TEST_P(SaleStoreTest, VoidingACashSale) {
    int64_t sid = open_session(1, 20);
    int64_t a = product("A", 10);
    int64_t b = product("B", 5);
    auto r = db->process_sale(sale({line(a, 2, 5.0), line(b, 0.5, 5.0)}, std::nullopt, "Contado", sid));
    ASSERT_TRUE(r.ok);
    // A deposit tied to the sale by its code, inserted by hand, so that voiding has something of
    // that kind to close.
    exec("INSERT INTO licoreria_deposito (venta_codigo, cliente_id, producto_id, cantidad_total) VALUES (%s, 1, %s, 2)",
         {r.value.codigo, a});
    // The session opened with 20 and the sale adds 2 × 5 + 0.5 × 5 = 12.50.
    EXPECT_DOUBLE_EQ(cash(), 32.5);

    Result v = void_sale(sale_id(r.value.codigo));
    EXPECT_EQ(v.message, "Venta " + r.value.codigo + " anulada. Saldo reintegrado: 12.50");
    // Voiding takes the 12.50 back out of both the register and the session's expected cash, so
    // the drawer still balances at its opening amount.
    EXPECT_DOUBLE_EQ(cash(), 20);
    EXPECT_DOUBLE_EQ(expected_cash(sid), 20);
    EXPECT_DOUBLE_EQ(stock_of(a), 10);
    EXPECT_DOUBLE_EQ(stock_of(b), 5);
    // The sale stays, marked, with its lines and tenders; its deposit is closed, not erased.
    EXPECT_EQ(count("venta"), 1);
    EXPECT_EQ(scalar("SELECT venta_estado FROM venta").as_text(), "anulada");
    EXPECT_EQ(scalar("SELECT deposito_estado FROM licoreria_deposito").as_text(), "anulado");
    EXPECT_EQ(count("venta_detalle"), 2);  // lines stay
    // A key with no sale behind it gets a plain message and not an exception.
    EXPECT_EQ(void_sale(sale_id(r.value.codigo) + 100).message, "No se encontró la venta");
}

TEST_P(SaleStoreTest, VoidingACreditSaleSettlesItsReceivable) {
    int64_t pid = product("TV", 10);
    int64_t ana = client("Ana", 1000);
    // Only what was paid in cash went into the register, so only that comes back out of it; a
    // payment recorded before its method was kept (none) counts as cash.
    const std::string other = " (efectivo sacado de la caja). Pagado por otros métodos, a devolver por la misma vía: ";
    // returned is both text and number: it is matched in the message and then parsed for the cash
    // check. An absent method stands for an old payment. Payments by the same method are added up,
    // so 2 and 1.5 appear as one 3.50, and a lower-case name beginning with "efectivo" still
    // counts as cash.
    struct Case {
        std::vector<std::pair<double, std::optional<std::string>>> payments;
        std::string returned;
        std::string rest;
    } cases[] = {{{{10, "Efectivo Divisa"}, {5, "Efectivo Bolívares"}}, "15.00", ""},
                 {{{10, "Efectivo Divisa"}, {5, "Pago Móvil"}}, "10.00", other + "5.00 (Pago Móvil 5.00)"},
                 {{{7, std::nullopt}, {2, "Pago Móvil"}, {1, "Zelle"}, {1.5, "Pago Móvil"}}, "7.00",
                  other + "4.50 (Pago Móvil 3.50, Zelle 1.00)"},
                 {{{4, "efectivo (zelle)"}}, "4.00", ""},
                 {{}, "0.00", ""}};
    // Methods the business added itself; a payment names an existing, active one.
    exec("INSERT INTO metodo_pago (metodo_pago_nombre, metodo_pago_referencia, metodo_pago_activo) VALUES ('Zelle', 0, 1)");
    exec("INSERT INTO metodo_pago (metodo_pago_nombre, metodo_pago_referencia, metodo_pago_activo) "
         "VALUES ('efectivo (zelle)', 0, 1)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.returned);
        auto r = db->process_sale(sale({line(pid, 1, 100)}, ana, "Crédito"));
        ASSERT_TRUE(r.ok) << r.message;
        int64_t cuenta =
            scalar("SELECT cuenta_id FROM cuenta_por_cobrar WHERE venta_codigo = %s", {r.value.codigo}).as_int();
        for (const auto& [amount, method] : c.payments) {
            if (method) {
                ASSERT_TRUE(db->registrar_abono(cuenta, amount, 1, *method).ok);
            } else {
                // An old payment without a method cannot be made through registrar_abono here, so
                // its row and its effect on the register are written by hand.
                exec("INSERT INTO cuenta_por_cobrar_pago (cuenta_id, pago_monto) VALUES (%s, %s)", {cuenta, amount});
                exec("UPDATE caja SET caja_efectivo = caja_efectivo + %s", {amount});
            }
        }
        // Taken after the payments, so the difference measured below is the effect of voiding
        // alone.
        double before = cash();
        Result v = void_sale(sale_id(r.value.codigo));
        EXPECT_EQ(v.message, "Venta " + r.value.codigo + " anulada. Saldo reintegrado: " + c.returned + c.rest);
        EXPECT_DOUBLE_EQ(cash(), round_to(before - std::stod(c.returned), 2));
        Row rec = db->get_raw_data("SELECT cuenta_saldo, estado FROM cuenta_por_cobrar WHERE cuenta_id = %s", {cuenta})
                      .at(0);
        EXPECT_DOUBLE_EQ(rec["cuenta_saldo"].as_double(), 0);
        EXPECT_EQ(rec["estado"].as_text(), "Anulada");
        EXPECT_DOUBLE_EQ(db->get_clients("Ana").at(0).saldo, 0);  // no debt left behind
        // A voided receivable accepts no further payment, or money would be taken against a sale
        // that no longer stands.
        EXPECT_EQ(db->registrar_abono(cuenta, 1, 1, "Efectivo Divisa").ok, false);
        // The unit returns on each pass, so the next case starts from the same stock.
        EXPECT_DOUBLE_EQ(stock_of(pid), 10);
    }
}

TEST_P(SaleStoreTest, ListingAndReadingSales) {
    exec("INSERT INTO usuario (usuario_usuario, usuario_clave, usuario_nombre, rol_id) VALUES ('ido', 'x', 'Ido', 2)");
    int64_t pid = product("Pan", 100);
    int64_t ana = client("Ana", 100);
    // The sales fall on 10, 12 and 15 January, which lets the date filters below separate them.
    set_now(local_time(2026, 1, 10, 10));
    SaleData s1 = sale({line(pid, 2, 1.5, "Pan")});
    s1.tasa = 40;
    std::string c1 = db->process_sale(s1).value.codigo;
    set_now(local_time(2026, 1, 12, 11));
    SaleData s2 = sale({line(pid, 1, 3)}, ana, "Crédito");
    std::string c2 = db->process_sale(s2).value.codigo;
    set_now(local_time(2026, 1, 15, 12));
    std::string c3 = db->process_sale(sale({line(pid, 1, 3)})).value.codigo;
    exec("UPDATE venta SET usuario_id = 99 WHERE venta_codigo = %s", {c3});  // a user that is gone

    Rows all = db->get_sales();
    // The third sale is missing because its user no longer exists: the listing shows only sales
    // whose user can be found.
    ASSERT_EQ(all.size(), 2u);
    // Names and order of the columns are both part of what callers receive, so adding or moving
    // one fails here.
    EXPECT_EQ(all[0].columns(), (std::vector<std::string>{"venta_codigo", "fecha_completa", "usuario_nombre",
                                                          "venta_total", "total_bs", "venta_tipo", "tasa_cambio"}));
    EXPECT_EQ(all[0]["venta_codigo"].as_text(), c2);  // newest first
    EXPECT_EQ(all[1]["fecha_completa"].as_text(), "2026-01-10 10:00:00");
    EXPECT_EQ(all[1]["usuario_nombre"].as_text(), "Administrador");
    // The amount in bolívares uses the rate stored with the sale: 2 × 1.50 = 3.00 at 40 gives 120.
    EXPECT_DOUBLE_EQ(all[1]["total_bs"].as_double(), 120);
    // The sale of 15 January is inside the range but stays hidden for lack of its user, so one row
    // remains.
    EXPECT_EQ(db->get_sales("2026-01-11", "2026-01-15").size(), 1u);
    // Both ends of the range are inclusive, so a single day can be asked for by giving it twice.
    EXPECT_EQ(db->get_sales("2026-01-10", "2026-01-10").size(), 1u);
    EXPECT_EQ(db->get_sales("2026-01-11", std::nullopt).size(), 2u);  // one date alone filters nothing

    auto d = db->get_sale_by_code(c2);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ((*d)["cliente_nombre"].as_text(), "Ana");
    EXPECT_EQ((*d)["venta_tipo"].as_text(), "Crédito");
    // No due date was set on this sale, and the sale row keeps it empty even though its receivable
    // gets a computed one.
    EXPECT_TRUE((*d)["fecha_vencimiento"].is_null());
    exec("DELETE FROM cliente WHERE cliente_id = %s", {ana});
    auto gone = db->get_sale_by_code(c2);
    ASSERT_TRUE(gone.has_value());
    // A deleted client leaves the sale readable with an empty name, unlike a deleted user, who
    // removes the sale from the listing.
    EXPECT_TRUE((*gone)["cliente_nombre"].is_null());
    EXPECT_FALSE(db->get_sale_by_code("V-0").has_value());

    // The first sale was made just before this one, so its key is one lower.
    Rows items = db->get_sale_items((*d)["venta_id"].as_int() - 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["venta_detalle_descripcion"].as_text(), "Pan");
    EXPECT_DOUBLE_EQ(items[0]["venta_detalle_cantidad"].as_double(), 2);
    EXPECT_DOUBLE_EQ(items[0]["venta_detalle_precio_venta"].as_double(), 1.5);
    EXPECT_EQ(items[0]["unidad"].as_text(), "Unidad");

    exec("DROP TABLE venta_detalle");
    // A failed read must throw; an empty list would look like a sale without lines.
    EXPECT_THROW(db->get_sale_items(1), DbError);
}

// Runs the sale tests for the engines; the TEST_P bodies above produce no cases by themselves.
VENDARA_ENGINES(SaleStoreTest);

}  // namespace
}  // namespace vendara::test
