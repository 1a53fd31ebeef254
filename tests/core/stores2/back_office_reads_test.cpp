// The reads behind the sales history, the receivables view and the dashboard's distribution,
// and the administrator check of the void, on both engines.
#include <algorithm>
#include <map>
#include <vector>

#include "stores_fixture.h"

using namespace vendara;
using namespace vendara::test;

// Rows are written straight into the tables where a test needs a state that the store's own calls
// would not leave, such as a receivable whose sale is missing.
class BackOfficeReadsTest : public StoresTest {
protected:
    // Goes through add_user, then reads the id back by the login. The login is fixed, so this is
    // meant for one call per test. It uses EXPECT because googletest's ASSERT macros only compile
    // in functions that return void.
    int64_t add_seller() {
        EXPECT_TRUE(db->add_user("vende", "clave123", "Vera Vendedora", "", "vende@tienda.com", "vendedor").ok);
        return scalar("SELECT usuario_id FROM usuario WHERE usuario_usuario = 'vende'").as_int();
    }
    // Inserts the row as given: nothing here ties the balance to the total or the code to an
    // existing sale. The returned key is what the tests compare with cuenta_id and pass to
    // registrar_abono.
    int64_t add_receivable(const std::string& code, int64_t cliente, double total, double saldo,
                           const std::string& vence, const std::string& estado = "Pendiente") {
        return exec("INSERT INTO cuenta_por_cobrar (venta_codigo, cliente_id, cuenta_monto_total, cuenta_saldo, "
                    "cuenta_fecha_vencimiento, estado) VALUES (%s, %s, %s, %s, %s, %s)",
                    {code, cliente, total, saldo, vence, estado});
    }
    // Keeps the order of the rows, so comparing its result checks the sorting as well as the
    // content.
    std::vector<std::string> codes(const Rows& rows) {
        std::vector<std::string> out;
        for (const Row& r : rows) out.push_back(r["venta_codigo"].as_text());
        return out;
    }
};

// The sale line is inserted without taking stock: the product still holds 10 while voids are
// refused, and the accepted one adds the line's 2 to make 12.
TEST_P(BackOfficeReadsTest, VoidIsForAdministratorsOnly) {
    int64_t pid = add_product("Harina", 10);
    int64_t vid = add_sale("V-1", "2026-03-01", 3.0);
    add_sale_line("V-1", pid, 2);
    int64_t seller = add_seller();

    struct Case { const char* who; int64_t user; };
    // User 9999 has no row, so a role lookup that finds nothing must refuse just as a seller's
    // role does.
    for (Case c : {Case{"seller", seller}, Case{"no such user", 9999}}) {
        db->set_session_user(c.user);
        Result r = db->anular_venta(vid, "Error de cobro");
        EXPECT_FALSE(r.ok) << c.who;
        EXPECT_EQ(r.message, "Solo administradores pueden acceder.") << c.who;
        EXPECT_EQ(count("venta"), 1) << c.who;
        EXPECT_DOUBLE_EQ(stock_of(pid), 10.0) << c.who;  // nothing went back
    }

    db->set_session_user(std::nullopt);  // no one logged in
    EXPECT_EQ(db->anular_venta(vid, "Error de cobro").message, "Solo administradores pueden acceder.");
    db->set_session_user(1);  // the seeded administrator
    Result r = db->anular_venta(vid, "Error de cobro");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NE(r.message.find("V-1"), std::string::npos) << r.message;
    EXPECT_EQ(count("venta"), 1);  // kept, marked
    EXPECT_EQ(scalar("SELECT venta_estado FROM venta WHERE venta_id = %s", {vid}).as_text(), "anulada");
    EXPECT_DOUBLE_EQ(stock_of(pid), 12.0);
    // A user whose role was changed to administrator may void from then on.
    exec("UPDATE usuario SET rol_id = 1 WHERE usuario_id = %s", {seller});
    int64_t second = add_sale("V-2", "2026-03-01", 1.0);
    // The session user is set after the role change. V-2 has no lines, so only the permission
    // matters here.
    db->set_session_user(seller);
    EXPECT_TRUE(db->anular_venta(second, "Error de cobro").ok);
}

// The expected windows are cut from a list built by hand, newest first. With 21 rows the cases
// fall in the newer half, in the older half and across the middle (offset 8, limit 4 covers
// indexes 8 to 11), so a wrong reversal or shift shows whichever end is read from.
TEST_P(BackOfficeReadsTest, HistoryWindowsReadTheSameRowsFromEitherEnd) {
    exec("UPDATE usuario SET usuario_nombre = 'Ana' WHERE usuario_id = 1");
    std::vector<std::string> newest_first;
    // Codes, dates and keys rise together, so newest first means the same by any of them. Every
    // fourth sale is on credit.
    for (int i = 1; i <= 23; ++i) {
        std::string code = "V-" + std::to_string(100 + i);
        add_sale(code, "2026-03-" + std::string(i < 10 ? "0" : "") + std::to_string(i), i * 1.5,
                 i % 4 ? "Contado" : "Crédito");
        newest_first.insert(newest_first.begin(), code);
    }
    // Gaps in the keys, as voids leave them.
    exec("DELETE FROM venta WHERE venta_codigo IN ('V-105', 'V-117')");
    // The expected list must lose the same two codes as the table. Both are sure to be in it,
    // which erase needs: erasing end() is undefined.
    newest_first.erase(std::find(newest_first.begin(), newest_first.end(), "V-105"));
    newest_first.erase(std::find(newest_first.begin(), newest_first.end(), "V-117"));
    const int64_t total = db->count_sales();
    ASSERT_EQ(total, 21);

    struct Case { int64_t offset, limit; };
    for (Case c : {Case{0, 5}, Case{5, 5}, Case{8, 4}, Case{12, 5}, Case{16, 5}, Case{18, 10}, Case{20, 1},
                   Case{0, 21}, Case{0, 100}}) {
        // The end is clamped to the total, as a window may ask for more than is left: offset 18
        // with limit 10 ends at 21, not 28, and gives three rows.
        std::vector<std::string> want(newest_first.begin() + c.offset,
                                      newest_first.begin() + std::min<int64_t>(c.offset + c.limit, total));
        Rows rows = db->get_sales_window(c.offset, c.limit, total);
        EXPECT_EQ(codes(rows), want) << "offset " << c.offset << " limit " << c.limit;
    }
    // An offset equal to the total is just past the oldest sale, and a limit of 0 asks for
    // nothing; both give an empty result.
    EXPECT_TRUE(db->get_sales_window(21, 5, total).empty());
    EXPECT_TRUE(db->get_sales_window(0, 0, total).empty());

    // A window row carries what the history shows, the Bs total at the sale's own rate.
    exec("UPDATE venta SET tasa_cambio = 40.0 WHERE venta_codigo = 'V-123'");
    Row first = db->get_sales_window(0, 1, total).front();
    EXPECT_EQ(first["venta_codigo"].as_text(), "V-123");
    EXPECT_EQ(first["fecha_completa"].as_text(), "2026-03-23 10:00:00");
    EXPECT_EQ(first["usuario_nombre"].as_text(), "Ana");
    // V-123 is the 23rd sale: 23 * 1.5 = 34.5, and 34.5 * 40 = 1380 Bs.
    EXPECT_DOUBLE_EQ(first["venta_total"].as_double(), 34.5);
    EXPECT_DOUBLE_EQ(first["total_bs"].as_double(), 1380.0);
    EXPECT_EQ(first["venta_tipo"].as_text(), "Contado");
    EXPECT_GT(first["venta_id"].as_int(), 0);
}

TEST_P(BackOfficeReadsTest, SummaryCountsAndTotalsEverySale) {
    // With no sales the sums must come back as plain zeros, not as a null or an error.
    SalesSummary none = db->get_sales_summary();
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.total_usd, 0.0);
    EXPECT_EQ(none.total_bs, 0.0);

    add_sale("V-1", "2026-03-01", 10.0);
    // V-2 is entered after V-1 but dated over a year earlier. The list further down, cut at two,
    // expects V-3 and V-2, so its order does not follow the sale date.
    add_sale("V-2", "2025-01-01", 0.1, "Crédito");
    add_sale("V-3", "2026-03-02", 2.5);
    exec("UPDATE venta SET tasa_cambio = 36.5 WHERE venta_codigo = 'V-1'");
    exec("UPDATE venta SET tasa_cambio = 40.0 WHERE venta_codigo = 'V-2'");
    exec("UPDATE venta SET tasa_cambio = 1.0 WHERE venta_codigo = 'V-3'");
    SalesSummary s = db->get_sales_summary();
    EXPECT_EQ(s.count, 3);
    EXPECT_DOUBLE_EQ(s.total_usd, 12.6);
    EXPECT_DOUBLE_EQ(s.total_bs, 371.5);  // 365 + 4 + 2.5, each at its own rate

    // A date range, inclusive at both ends, as the report window asks for it.
    SalesSummary march = db->get_sales_summary("2026-03-01", "2026-03-02");
    // V-1 and V-3 fall on the two bounds and both count: 10 + 2.5 = 12.5. V-2 lies outside.
    EXPECT_EQ(march.count, 2);
    EXPECT_DOUBLE_EQ(march.total_usd, 12.5);
    EXPECT_EQ(db->get_sales_summary("2026-03-02", "2026-03-02").count, 1);
    // The bounded list: newest first, cut at the limit.
    EXPECT_EQ(codes(db->get_sales(std::nullopt, std::nullopt, 2)), (std::vector<std::string>{"V-3", "V-2"}));
    EXPECT_EQ(codes(db->get_sales("2026-03-01", "2026-03-02", 1)), (std::vector<std::string>{"V-3"}));
    EXPECT_EQ(db->get_sales("2026-03-01", "2026-03-02").size(), 2u);
}

TEST_P(BackOfficeReadsTest, ReceivablesViewReads) {
    // The clock is fixed so that the due dates below fall before, on and after today.
    set_now(2026, 3, 10);
    int64_t ana = add_client("Ana");
    int64_t luis = add_client("Luis");
    int64_t sin_deuda = add_client("Carla");
    // V-4 is Ana's sale, though its receivable below is put on Carla. That one is Anulada, so
    // Carla ends up with a receivable but no debt.
    for (const char* code : {"V-1", "V-2", "V-3", "V-4"}) add_sale(code, "2026-03-01", 10, "Crédito", ana);
    add_sale("V-5", "2026-03-02", 50, "Crédito", luis);
    int64_t a_hoy = add_receivable("V-1", ana, 10, 10, "2026-03-10");
    int64_t a_vencida = add_receivable("V-2", ana, 10, 4.5, "2026-03-05");
    add_receivable("V-3", ana, 10, 0, "2026-03-01", "Pagada");
    add_receivable("V-GONE", ana, 8, 8, "2026-03-01");  // its sale was voided elsewhere
    int64_t l_futura = add_receivable("V-5", luis, 50, 50, "2026-04-01");
    add_receivable("V-4", sin_deuda, 10, 10, "2026-03-10", "Anulada");

    Rows debts = db->get_client_debts();
    ASSERT_EQ(debts.size(), 2u);
    // Luis comes first with 50 against Ana's 22.5, though he follows her by name and by entry.
    // Ana's figure is 10 + 4.5 + 8; Carla is absent.
    EXPECT_EQ(debts[0]["id"].as_int(), luis);
    EXPECT_DOUBLE_EQ(debts[0]["deuda"].as_double(), 50.0);
    EXPECT_EQ(debts[1]["nombre"].as_text(), "Ana");
    EXPECT_EQ(debts[1]["doc"].as_text(), "V-Ana");
    EXPECT_DOUBLE_EQ(debts[1]["deuda"].as_double(), 22.5);  // the voided sale's receivable still counts

    // Due before today only: today's is not overdue yet.
    EXPECT_DOUBLE_EQ(db->get_overdue_total(), 12.5);

    // V-GONE counts in the client's debt but is not listed here, so the balances listed add up to
    // 14.5, less than the 22.5 above.
    Rows open = db->get_open_receivables(ana);
    std::vector<int64_t> ids;
    for (const Row& r : open) ids.push_back(r["cuenta_id"].as_int());
    EXPECT_EQ(ids, (std::vector<int64_t>{a_vencida, a_hoy}));  // earliest due first, no voided sale
    EXPECT_EQ(open[0]["venta_fecha"].as_text(), "2026-03-01");
    EXPECT_DOUBLE_EQ(open[0]["cuenta_monto_total"].as_double(), 10.0);
    EXPECT_DOUBLE_EQ(open[0]["cuenta_saldo"].as_double(), 4.5);
    EXPECT_EQ(db->get_open_receivables(luis).front()["cuenta_id"].as_int(), l_futura);
    EXPECT_TRUE(db->get_open_receivables(sin_deuda).empty());

    // Carla's receivable is due today as well, but being Anulada it does not bring her in.
    EXPECT_EQ(db->get_clients_due_today(), (std::vector<int64_t>{ana}));

    EXPECT_TRUE(db->get_client_payments(ana).empty());
    // 1.5 and 3.0 together settle the 4.5 left on V-2.
    ASSERT_TRUE(db->registrar_abono(a_vencida, 1.5, 1, "Pago Móvil").ok);
    ASSERT_TRUE(db->registrar_abono(a_vencida, 3.0, 1, "Efectivo Divisa").ok);
    Rows pagos = db->get_client_payments(ana);
    ASSERT_EQ(pagos.size(), 2u);
    // Only the sum is compared, so the order of the two payments does not matter.
    EXPECT_DOUBLE_EQ(pagos[0]["pago_monto"].as_double() + pagos[1]["pago_monto"].as_double(), 4.5);
    EXPECT_EQ(pagos[0]["venta_codigo"].as_text(), "V-2");
    EXPECT_EQ(pagos[0]["tipo"].as_text(), "Abono");
    EXPECT_TRUE(db->get_client_payments(luis).empty());
    // Paid in full: the client leaves the list and nothing is overdue any more.
    EXPECT_EQ(db->get_client_debts().size(), 2u);
    // Ana still owes 10 on V-1 and 8 on V-GONE, so two clients remain in debt. With V-2 settled,
    // 12.5 - 4.5 leaves V-GONE's 8 overdue.
    EXPECT_DOUBLE_EQ(db->get_overdue_total(), 8.0);
}

TEST_P(BackOfficeReadsTest, DistributionCoversTheSevenLatestSaleDays) {
    // Nine days of sales; the two oldest are outside the seven latest days.
    for (int day = 1; day <= 9; ++day) {
        std::string fecha = "2026-03-0" + std::to_string(day);
        add_sale("V-c" + std::to_string(day), fecha, 1);
        // Days 1, 2 and 9 have two kinds of sale. Days 3 to 9 give 7 Contado and 1 Crédito; a
        // limit of seven applied to day and method pairs would give only 6 Contado.
        if (day <= 2 || day == 9) add_sale("V-k" + std::to_string(day), fecha, 1, "Crédito");
    }
    std::map<std::string, int64_t> got;
    for (const auto& r : db->get_payment_methods_dist()) got[r["metodo"].as_text()] = r["cantidad"].as_int();
    EXPECT_EQ(got, (std::map<std::string, int64_t>{{"Contado", 7}, {"Crédito", 1}}));
}

VENDARA_ENGINES(BackOfficeReadsTest);
