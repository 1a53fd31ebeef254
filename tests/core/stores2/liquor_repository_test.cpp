/*
 * Exercises the liquor deposit store: bought bottles are put on deposit against a sale, handed
 * over in parts, listed, searched and offered as pending items. The tests act through db and then
 * check either its own listings or the raw rows read with scalar, so a refused call can be shown
 * to have written nothing. Most tests start from the same seeded clients and products and build
 * their own sales. Threaded tests share one deposit or one sale line between workers and count the
 * outcomes, and a last test uses a store whose database cannot be opened.
 */
#include <atomic>
#include <cmath>
#include <thread>

#include "db/sqlite_source.h"
#include "stores_fixture.h"

using namespace vendara;
using namespace vendara::test;

// Seeds two clients and a mix of products: two in a liquor category, one service and one plain
// grocery. The pending-item tests rely on that mix, so changing a category or a name here changes
// what they expect.
class LiquorStoreTest : public StoresTest {
protected:
    void SetUp() override {
        StoresTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the helpers below touch the database.
        if (IsSkipped() || HasFatalFailure()) return;
        ana = add_client("Ana");
        luis = add_client("Luis");
        int64_t licores = add_category("Licores Importados");
        int64_t viveres = add_category("Víveres");
        ron = add_product("Ron Añejo", 50, licores);
        whisky = add_product("Whisky", 50, licores);
        // Filed under groceries, so only its name can make it count as a service in the pending
        // list.
        servicio = add_product("Servicio de Hielo", 0, viveres);
        arroz = add_product("Arroz", 50, viveres);
    }
    // A sale of the client holding the product, put on deposit whole.
    int64_t deposit(int64_t cliente, int64_t producto, double cantidad, const std::string& codigo) {
        // The sale and its line are added only when missing, so a test can set up a larger sale
        // first and then deposit part of it. With 2 whisky already sold on V-A, deposit(ana,
        // whisky, 1, "V-A") adds neither and only writes the deposit.
        if (scalar("SELECT COUNT(*) FROM venta WHERE venta_codigo = %s", {codigo}).as_int() == 0)
            add_sale(codigo, "2026-03-01", cantidad, "Contado", cliente);
        if (scalar("SELECT COUNT(*) FROM venta_detalle WHERE venta_codigo = %s AND producto_id = %s", {codigo, producto})
                .as_int() == 0)
            add_sale_line(codigo, producto, cantidad);
        // GoogleTest's fatal assertions need a void function, so a refusal is recorded here and
        // the helper still returns an id, which would then not belong to a new deposit.
        auto r = db->add_liquor_deposit(cliente, producto, cantidad, codigo);
        EXPECT_TRUE(r.ok) << r.message;
        // The highest id is the row just written only while nobody else is adding deposits, so
        // this helper is for setup and not for use inside worker threads.
        return scalar("SELECT MAX(deposito_id) FROM licoreria_deposito").as_int();
    }
    // Finished deposits are included, otherwise a balance of 0 would be reported as a missing
    // deposit.
    double disponible(int64_t id) {
        for (const auto& d : db->get_liquor_deposits("", true))
            if (d.id == id) return d.disponible;
        ADD_FAILURE() << "deposit " << id << " not listed";
        return -1;
    }
    int64_t ana = 0, luis = 0, ron = 0, whisky = 0, servicio = 0, arroz = 0;
};

TEST_P(LiquorStoreTest, DepositIsListedWithItsClientProductAndSale) {
    // The clock is set before the deposit because its date is compared to the second further down.
    set_now(2026, 3, 1, 18, 5);
    add_sale("V-20260301180500", "2026-03-01", 120, "Contado", ana);
    add_sale_line("V-20260301180500", ron, 12);
    auto r = db->add_liquor_deposit(ana, ron, 12, std::string("V-20260301180500"), "nota que no se guarda");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Depósito registrado");
    auto rows = db->get_liquor_deposits();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, scalar("SELECT MAX(deposito_id) FROM licoreria_deposito").as_int());
    EXPECT_EQ(rows[0].cliente, "Ana");
    EXPECT_EQ(rows[0].producto, "Ron Añejo");
    EXPECT_DOUBLE_EQ(rows[0].comprado, 12.0);
    EXPECT_DOUBLE_EQ(rows[0].entregado, 0.0);
    EXPECT_DOUBLE_EQ(rows[0].disponible, 12.0);
    EXPECT_EQ(rows[0].fecha, "2026-03-01 18:05:00");  // local time, written by the store
    EXPECT_EQ(rows[0].ticket, std::optional<std::string>("V-20260301180500"));
    EXPECT_DOUBLE_EQ(stock_of(ron), 50.0);  // deposits never move stock

    EXPECT_TRUE(db->add_liquor_deposit(ana, whisky, 1).ok);  // without a sale code
    // The newest deposit leads the list, so index 0 is the whisky and not the rum above.
    EXPECT_FALSE(db->get_liquor_deposits()[0].ticket.has_value());
}

TEST_P(LiquorStoreTest, DispatchingCountsDownUntilTheDepositIsFinished) {
    int64_t id = deposit(ana, ron, 12, "V-1");
    auto r = db->dispatch_liquor(id, 5);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Despacho procesado");
    EXPECT_DOUBLE_EQ(disponible(id), 7.0);

    EXPECT_TRUE(db->dispatch_liquor(id, 7).ok);  // exactly what is left
    EXPECT_DOUBLE_EQ(disponible(id), 0.0);
    EXPECT_TRUE(db->get_liquor_deposits().empty());            // finished: hidden by default
    EXPECT_EQ(db->get_liquor_deposits("", true).size(), 1u);  // shown with the completed ones

    // A finished deposit still exists, so the refusal speaks of the amount and not of a missing
    // record.
    r = db->dispatch_liquor(id, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "La cantidad a despachar excede el disponible");
    EXPECT_DOUBLE_EQ(db->get_liquor_deposits("", true)[0].entregado, 12.0);
}

TEST_P(LiquorStoreTest, DispatchRefusals) {
    // In binary doubles 0.1 + 0.2 gives 0.30000000000000004, slightly above 0.3. A strict
    // comparison of the running total would refuse the second dispatch.
    int64_t id = deposit(ana, ron, 0.3, "V-1");
    EXPECT_TRUE(db->dispatch_liquor(id, 0.1).ok);
    EXPECT_TRUE(db->dispatch_liquor(id, 0.2).ok);  // 0.1 + 0.2 is the whole 0.3, not more
    EXPECT_DOUBLE_EQ(disponible(id), 0.0);

    int64_t other = deposit(ana, whisky, 12, "V-2");
    EXPECT_EQ(db->dispatch_liquor(other, 13).message, "La cantidad a despachar excede el disponible");
    EXPECT_EQ(db->dispatch_liquor(999, 1).message, "No se encontró el registro");
    for (double bad : {0.0, -1.0}) EXPECT_EQ(db->dispatch_liquor(other, bad).message, "Ingrese un número válido.");
    EXPECT_DOUBLE_EQ(disponible(other), 12.0);
    EXPECT_FALSE(db->add_liquor_deposit(ana, ron, -5).ok);
    // This also exceeds the 12 held, yet the answer is the invalid-number one: the size of the
    // number is judged before the balance.
    EXPECT_EQ(db->dispatch_liquor(other, 1e9).message, "Ingrese un número válido.");
}

TEST_P(LiquorStoreTest, ASaleLineGoesOnDepositOnceAndNeverForMoreThanWasSold) {
    add_sale("V-A", "2026-03-01", 30, "Contado", ana);
    add_sale_line("V-A", ron, 4);
    add_sale_line("V-A", ron, 2);  // the same product twice on one sale counts as 6
    add_sale_line("V-A", arroz, 1);
    struct Case { int64_t cliente, producto; double cantidad; const char* codigo; std::string message; };
    // Each row gives the exact message expected. NaN needs its own case because every ordering
    // comparison with it is false, so a plain "not above zero" test would let it through. The 1e9
    // row is more than the 6 sold but must be turned down as an invalid quantity first.
    const Case refused[] = {
        {luis, ron, 1, "V-A", "La factura V-A no es de este cliente."},
        {ana, whisky, 1, "V-A", "La factura V-A no tiene ese producto."},
        {ana, ron, 1, "V-NADA", "La factura V-NADA no existe."},
        {ana, ron, 6.5, "V-A", "La cantidad excede lo vendido en la factura (6.0)."},
        {ana, ron, 0, "V-A", "Cantidad inválida."},
        {ana, ron, std::nan(""), "V-A", "Cantidad inválida."},
        {ana, ron, 1e9, "V-A", "Cantidad inválida."},
    };
    for (const auto& c : refused) {
        auto r = db->add_liquor_deposit(c.cliente, c.producto, c.cantidad, std::string(c.codigo));
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_EQ(r.message, c.message);
    }
    // The refusals must leave no row behind, or the full deposit that follows would be turned down
    // as a duplicate.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM licoreria_deposito").as_int(), 0);

    EXPECT_TRUE(db->add_liquor_deposit(ana, ron, 6, std::string("V-A")).ok);  // all of it
    // A quantity of 1 is within the 6 sold, so only the existing deposit can be the reason for
    // this refusal.
    auto again = db->add_liquor_deposit(ana, ron, 1, std::string("V-A"));
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, "Ese producto de la factura ya está en depósito.");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM licoreria_deposito").as_int(), 1);
}

TEST_P(LiquorStoreTest, EveryHandOverIsKeptInTheHistory) {
    int64_t id = deposit(ana, ron, 12, "V-1");
    int64_t other = deposit(luis, whisky, 3, "V-2");
    set_now(2026, 3, 2, 9, 30);
    ASSERT_TRUE(db->dispatch_liquor(id, 5).ok);
    set_now(2026, 3, 3, 17, 0);
    ASSERT_TRUE(db->dispatch_liquor(other, 1).ok);
    // Both of these dispatches fall under the same clock setting, which is why the order is
    // checked by id as well as by content.
    ASSERT_TRUE(db->dispatch_liquor(id, 2.5).ok);
    // After 5 and 2.5 only 4.5 of the 12 are left.
    EXPECT_FALSE(db->dispatch_liquor(id, 5).ok);  // refused: not in the history

    auto all = db->get_liquor_dispatches();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_GT(all[0].id, all[1].id);
    EXPECT_DOUBLE_EQ(all[0].cantidad, 2.5);  // newest first
    EXPECT_EQ(all[0].deposito_id, id);
    EXPECT_EQ(all[1].cliente, "Luis");
    EXPECT_EQ(all[2].fecha, "2026-03-02 09:30:00");
    EXPECT_EQ(all[2].ticket, std::optional<std::string>("V-1"));
    EXPECT_EQ(all[2].producto, "Ron Añejo");

    auto mine = db->get_liquor_dispatches(id);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_DOUBLE_EQ(mine[0].cantidad + mine[1].cantidad, 7.5);
    // Without a deposit id the second argument bounds the number of rows over all deposits.
    EXPECT_EQ(db->get_liquor_dispatches(std::nullopt, 1).size(), 1u);
    EXPECT_DOUBLE_EQ(disponible(id), 4.5);
}

TEST_P(LiquorStoreTest, SearchMatchesClientProductOrSaleCode) {
    deposit(ana, ron, 2, "V-20260301100000");
    deposit(luis, whisky, 3, "V-20260302110000");
    deposit(luis, ron, 4, "V-20260302120000");
    // Client 999 does not exist. The row holds rum, so it would turn up for the empty search and
    // for "ron" if a deposit without a client could be listed.
    exec("INSERT INTO licoreria_deposito (cliente_id, producto_id, cantidad_total) VALUES (999, %s, 1)", {ron});

    struct Case { const char* search; std::vector<double> comprado; };
    // Every deposit has a different quantity, so the list of quantities shows both which rows
    // matched and their order. "ron" finds "Ron Añejo" despite the capital, and "0302" matches
    // inside two of the sale codes.
    for (const Case& c : {Case{"", {4, 3, 2}}, Case{"Luis", {4, 3}}, Case{"ron", {4, 2}},
                          Case{"0302", {4, 3}}, Case{"nadie", {}}}) {
        std::vector<double> got;
        for (const auto& d : db->get_liquor_deposits(c.search)) got.push_back(d.comprado);
        EXPECT_EQ(got, c.comprado) << c.search;  // newest first; the orphan deposit is never listed
    }
}

TEST_P(LiquorStoreTest, PendingItemsAreLiquorOrServiceLinesNotYetOnDeposit) {
    add_sale("V-A", "2026-03-01", 30, "Contado", ana);
    add_sale_line("V-A", ron, 6);
    add_sale_line("V-A", whisky, 2);
    add_sale_line("V-A", arroz, 1);
    add_sale("V-B", "2026-03-05", 5, "Contado", ana);
    add_sale_line("V-B", servicio, 1);
    add_sale("V-C", "2026-03-06", 5, "Contado", luis);  // another client's sale
    add_sale_line("V-C", ron, 1);
    deposit(ana, whisky, 1, "V-A");  // part of the line is enough to take it off the list

    auto items = db->get_client_pending_items(ana);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].factura, "V-B");  // newest sale first
    // The id of a pending item is the product's, not that of the sale line.
    EXPECT_EQ(items[0].id, servicio);
    EXPECT_EQ(items[0].fecha, "2026-03-05");
    EXPECT_EQ(items[1].nombre, "Ron Añejo");
    EXPECT_DOUBLE_EQ(items[1].cantidad, 6.0);
    EXPECT_EQ(items[1].factura, "V-A");

    EXPECT_TRUE(db->get_client_pending_items(999).empty());

    auto newest = db->get_client_pending_items(ana, 1);  // bounded, newest first
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0].factura, "V-B");

    // The bound counts lines, not sales; a sale's lines keep their order.
    add_sale("V-D", "2026-03-07", 9, "Contado", ana);
    add_sale_line("V-D", ron, 1);
    add_sale_line("V-D", arroz, 1);
    add_sale_line("V-D", whisky, 1);
    add_sale_line("V-D", servicio, 1);
    // Turns each item into "sale product-id", so one comparison covers the content and the order.
    auto lines = [&](int64_t bound) {
        std::vector<std::string> out;
        for (const auto& r : db->get_client_pending_items(ana, bound))
            out.push_back(r.factura + " " + std::to_string(r.id));
        return out;
    };
    auto line = [](const char* sale, int64_t id) { return std::string(sale) + " " + std::to_string(id); };
    // Rice stands second on V-D but is neither liquor nor service. It must be dropped before the
    // bound is applied, or a bound of 2 would return the rum alone.
    EXPECT_EQ(lines(2), (std::vector<std::string>{line("V-D", ron), line("V-D", whisky)}));
    EXPECT_EQ(lines(4), (std::vector<std::string>{line("V-D", ron), line("V-D", whisky), line("V-D", servicio),
                                                  line("V-B", servicio)}));
    // Three lines of V-D, the service of V-B and the rum of V-A; the whisky of V-A is already on
    // deposit.
    EXPECT_EQ(lines(0).size(), 5u);  // no bound given: the default one
}

TEST_P(LiquorStoreTest, PendingMatchIgnoresLetterCase) {
    // The category is in capitals and the service below has no category at all, so one line can
    // match by category name and the other only by product name.
    int64_t cat = add_category("LICORES");
    int64_t vodka = add_product("Vodka", 5, cat);
    int64_t hielo = add_product("SERVICIO de barra", 5);
    add_sale("V-A", "2026-03-01", 30, "Contado", luis);
    add_sale_line("V-A", vodka, 1);
    add_sale_line("V-A", hielo, 1);
    EXPECT_EQ(db->get_client_pending_items(luis).size(), 2u);
}

// GoogleTest applies an instantiation to the whole suite, including tests defined after it, so the
// concurrent ones below run as well.
VENDARA_ENGINES(LiquorStoreTest);

// Dispatches from several terminals at once hand out exactly what is held, never more.
TEST_P(LiquorStoreTest, ConcurrentDispatchesNeverExceedTheDeposit) {
    int64_t id = deposit(ana, ron, 10, "V-1");
    // The third counter catches any other message, such as a locking error, which would otherwise
    // pass for a proper refusal.
    std::atomic<int> ok{0}, refused{0}, other{0};
    std::vector<std::thread> workers;
    // Four workers with four tries each ask for 16 units of the 10 held, so 10 must succeed and 6
    // be refused whatever the interleaving.
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < 4; ++i) {
                Result r = db->dispatch_liquor(id, 1);
                if (r.ok) ++ok;
                else if (r.message == "La cantidad a despachar excede el disponible") ++refused;
                else ++other;
            }
        });
    // The workers hold references to the locals, and destroying a thread that was not joined ends
    // the program, so all are joined before the counters are read.
    for (auto& t : workers) t.join();
    EXPECT_EQ(ok.load(), 10);
    EXPECT_EQ(refused.load(), 6);
    EXPECT_EQ(other.load(), 0);
    EXPECT_DOUBLE_EQ(disponible(id), 0.0);
}

// Two terminals putting the same sale line on deposit at once: exactly one deposit is written.
TEST_P(LiquorStoreTest, ConcurrentDepositsOfOneLineWriteOne) {
    add_sale("V-A", "2026-03-01", 30, "Contado", ana);
    add_sale_line("V-A", ron, 6);
    std::atomic<int> ok{0}, refused{0}, other{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            // Each worker asks for the full 6 sold, which is valid on its own. Only the rule of
            // one deposit per sale line can refuse the other three.
            Result r = db->add_liquor_deposit(ana, ron, 6, std::string("V-A"));
            if (r.ok) ++ok;
            else if (r.message == "Ese producto de la factura ya está en depósito.") ++refused;
            else ++other;
        });
    for (auto& t : workers) t.join();
    EXPECT_EQ(ok.load(), 1);
    EXPECT_EQ(refused.load(), 3);
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM licoreria_deposito").as_int(), 1);
}

TEST(LiquorStoreFailure, UnreachableDatabase) {
    TempDir dir;
    // SQLite creates a missing file but not a missing folder, so opening fails. Building the store
    // must still succeed, since the failure is expected from the calls below.
    LiquorRepository store(std::make_shared<SQLiteSource>(dir / "no-such-folder/x.db"), test_logger(), nullptr, "sqlite");
    EXPECT_THROW(store.get_liquor_deposits(), std::exception);
    EXPECT_THROW(store.get_liquor_dispatches(), std::exception);
    // Unlike the two listings above, the pending list does not throw: it prints the error and
    // returns nothing. The rfind from position 0 checks that the output starts with that text.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(store.get_client_pending_items(1).empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Error liquor pending items: ", 0), 0u);
    // Writes report the failure in their result instead of throwing.
    EXPECT_FALSE(store.add_liquor_deposit(1, 1, 2).ok);
    EXPECT_FALSE(store.dispatch_liquor(1, 1).ok);
}
