/*
 * Runs the client operations of the store on the engines listed at the end: listing and editing
 * clients, the credit decision, payments on account and due dates. Tests create receivables with
 * plain SQL, call the store through db, then check both its answer and the stored rows. Counts and
 * sums taken over whole tables hold only if a test starts with the walk-in client alone and no
 * payments. Tests that drop a table do so last, since nothing after that can use it.
 */
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace vendara::test {
namespace {

// The helpers go to cuenta_por_cobrar with plain SQL, so a test sees the stored row rather than
// what the store reports about it.
class ClientStoreTest : public StoreTest {
protected:
    // A receivable written directly, as a credit sale leaves it.
    int64_t receivable(int64_t cliente, double amount, const std::string& due = "2026-03-01",
                       const std::string& estado = "Pendiente") {
        // Shared by every test in the process, so sale codes never repeat within a run, but the
        // number a test gets depends on what ran before it.
        static int n = 0;
        // A paid account keeps its full total with a balance of 0: 99 as "Pagada" stores total 99,
        // saldo 0. The tests use the value returned here as the cuenta_id.
        return exec("INSERT INTO cuenta_por_cobrar (venta_codigo, cliente_id, cuenta_monto_total, cuenta_saldo, "
                    "cuenta_fecha_vencimiento, estado) VALUES (%s, %s, %s, %s, %s, %s)",
                    {"V-T" + std::to_string(++n), cliente, amount, estado == "Pagada" ? 0.0 : amount, due, estado});
    }
    double balance(int64_t cuenta) {
        return scalar("SELECT cuenta_saldo FROM cuenta_por_cobrar WHERE cuenta_id = %s", {cuenta}).as_double();
    }
    std::string status(int64_t cuenta) {
        return scalar("SELECT estado FROM cuenta_por_cobrar WHERE cuenta_id = %s", {cuenta}).as_text();
    }
};

TEST_P(ClientStoreTest, ListShowsRealBalanceAndCreditDays) {
    ASSERT_TRUE(db->add_client("Ana Perez", "V-123", "0414", 100, 20).ok);
    ASSERT_TRUE(db->add_client("Luis", "", "", 0).ok);
    ASSERT_TRUE(db->add_client("Marta", "", "0212").ok);  // two clients without a document
    int64_t ana = db->get_clients("Ana").at(0).cliente_id;
    receivable(ana, 30);
    receivable(ana, 12.5);
    receivable(ana, 99, "2026-03-01", "Pagada");

    auto all = db->get_clients("");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].cliente_nombre, "Publico");  // the walk-in client, made with the database
    // With the walk-in client removed, index 0 is Ana and the clients without debt follow.
    all.erase(all.begin());
    EXPECT_EQ(all[0].cliente_nombre, "Ana Perez");
    EXPECT_EQ(all[0].cliente_numero_documento, "V-123");
    EXPECT_EQ(all[0].cliente_telefono, "0414");
    EXPECT_DOUBLE_EQ(all[0].cliente_limite_credito, 100);
    // 30 + 12.5. Adding up account totals instead of balances would give 141.5, because of the
    // paid 99.
    EXPECT_DOUBLE_EQ(all[0].saldo, 42.5);
    EXPECT_EQ(all[0].dias, 20);
    EXPECT_EQ(all[0].cliente_estado, "Activo");
    EXPECT_DOUBLE_EQ(all[1].saldo, 0);
    EXPECT_EQ(all[1].dias, 30);  // the default of a new client
    EXPECT_EQ(db->get_clients("123").size(), 1u);  // by document
    EXPECT_TRUE(db->get_clients("nadie").empty());

    Result dup = db->add_client("Otra Ana", "V-123", "", 0);
    EXPECT_FALSE(dup.ok);
    EXPECT_FALSE(dup.message.empty());
    // The walk-in client plus three: the refused duplicate left no row.
    EXPECT_EQ(count("cliente"), 4);
}

TEST_P(ClientStoreTest, EditAndDelete) {
    int64_t id = client("Pedro", 50);
    ASSERT_TRUE(db->update_client(id, "Pedro Gil", "J-9", "0424", 75, 45, "Bloqueado").ok);
    auto row = db->get_clients("Pedro").at(0);
    EXPECT_EQ(row.cliente_nombre, "Pedro Gil");
    EXPECT_EQ(row.cliente_numero_documento, "J-9");
    EXPECT_DOUBLE_EQ(row.cliente_limite_credito, 75);
    EXPECT_EQ(row.dias, 45);
    EXPECT_EQ(row.cliente_estado, "Bloqueado");

    int64_t other = client("Rosa");
    EXPECT_FALSE(db->update_client(other, "Rosa", "J-9", "", 0, 0, "Activo").ok);  // document in use

    receivable(id, 10);
    EXPECT_TRUE(db->delete_client(id).ok);  // nothing refers-checks on delete
    EXPECT_TRUE(db->get_clients("Pedro").empty());

    // Without the table a failed listing comes back empty, just like a search with no match, while
    // a failed add is reported through ok.
    exec("DROP TABLE cliente");
    EXPECT_TRUE(db->get_clients().empty());
    EXPECT_FALSE(db->add_client("X", "", "").ok);
}

TEST_P(ClientStoreTest, CreditDecision) {
    int64_t cien = client("Cien", 100);
    int64_t debe = client("Debe", 100);
    receivable(debe, 70.1);
    // Paid, so it must not weigh on the credit: counting its 50 would put the debt at 120.1 and
    // refuse the 29.9 below.
    receivable(debe, 50, "2026-03-01", "Pagada");
    // The limit is far above the amount asked for, so only the client's state can cause the
    // refusal.
    int64_t bloqueado = client("Bloq", 1000, "Bloqueado");
    int64_t cero = client("Cero", 0);
    struct Case {
        int64_t cliente;
        double amount;
        bool approved;
        std::string message;
    } cases[] = {
        {cien, 100, true, "Crédito aprobado"},
        {cien, 100.01, false, "Cupo disponible $ 100.00 de $ 100.00"},
        {debe, 29.9, true, "Crédito aprobado"},  // limit minus what is owed, to the cent
        {debe, 29.91, false, "Cupo disponible $ 29.90 de $ 100.00"},
        {bloqueado, 1, false, "El cliente está bloqueado"},
        {cero, 0.01, false, "Cupo disponible $ 0.00 de $ 0.00"},
        {9999, 0.01, false, "Cliente no encontrado"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cliente) + " " + std::to_string(c.amount));
        Result r = db->verify_credit_limit(c.cliente, c.amount);
        EXPECT_EQ(r.ok, c.approved);
        EXPECT_EQ(r.message, c.message);
    }
    // The client can still be read and 1 is well within the limit of 100, so the refusal comes
    // from the debt being unreadable.
    exec("DROP TABLE cuenta_por_cobrar");
    EXPECT_FALSE(db->verify_credit_limit(cien, 1).ok);  // a failure is a refusal
}

TEST_P(ClientStoreTest, PaymentsOnAccount) {
    int64_t c = client("Deudor", 500);
    int64_t cuenta = receivable(c, 100);
    double before = cash();

    Result r1 = db->registrar_abono(cuenta, 30, 1, "Efectivo Divisa");
    EXPECT_EQ(r1.message, "Abono registrado exitosamente");
    EXPECT_DOUBLE_EQ(balance(cuenta), 70);
    EXPECT_EQ(status(cuenta), "Pendiente");
    EXPECT_DOUBLE_EQ(cash(), before + 30);

    // One cent above the remaining 70. The message writes the balance as 70.0, not with two
    // decimals, and the text is compared exactly.
    Result over = db->registrar_abono(cuenta, 70.01, 1, "Efectivo Divisa");
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.message, "El monto (70.01) no puede exceder el saldo actual (70.0)");

    ASSERT_TRUE(db->registrar_abono(cuenta, 20, 1, "Pago Móvil").ok);  // no cash moves
    EXPECT_DOUBLE_EQ(cash(), before + 30);
    // Cash in bolívares counts in cash() with the same figure as the payment: 30 + 50 makes the
    // 80, and the 20 by Pago Móvil stays out.
    ASSERT_TRUE(db->registrar_abono(cuenta, 50, 1, "Efectivo Bolívares").ok);
    EXPECT_DOUBLE_EQ(cash(), before + 80);
    EXPECT_DOUBLE_EQ(balance(cuenta), 0);
    EXPECT_EQ(status(cuenta), "Pagada");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cuenta_por_cobrar_pago WHERE cuenta_id = %s", {cuenta}).as_int(), 3);
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(pago_monto) FROM cuenta_por_cobrar_pago").as_double(), 100);

    // A settled account has balance 0, so even 1 exceeds it.
    EXPECT_EQ(db->registrar_abono(cuenta, 1, 1, "Efectivo Divisa").message,
              "El monto (1.0) no puede exceder el saldo actual (0.0)");
    EXPECT_EQ(db->registrar_abono(cuenta + 50, 1, 1, "Efectivo Divisa").message,
              "No se encontró la cuenta por cobrar");
    // A negative amount never exceeds the balance, so the check on the upper limit cannot catch
    // it; accepted, -5 would raise the debt from 10 to 15.
    EXPECT_FALSE(db->registrar_abono(receivable(c, 10), -5, 1, "Efectivo Divisa").ok);
    // Still the three accepted payments (30, 20 and 50): none of the refused ones left a row or
    // moved cash.
    EXPECT_EQ(count("cuenta_por_cobrar_pago"), 3);
    EXPECT_DOUBLE_EQ(cash(), before + 80);
}

TEST_P(ClientStoreTest, APaymentThatFailsHalfWayLeavesNothing) {
    int64_t c = client("Deudor", 500);
    int64_t cuenta = receivable(c, 100);
    double before = cash();
    // The register's cash movement is the last statement of the payment; make it fail.
    if (is_mysql())
        exec("CREATE TRIGGER no_cash BEFORE INSERT ON caja_movimiento FOR EACH ROW "
             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'fallo provocado'");
    else
        exec("CREATE TRIGGER no_cash BEFORE INSERT ON caja_movimiento BEGIN SELECT RAISE(ABORT, 'fallo provocado'); END");
    // The method has to be a cash one: Pago Móvil moves no cash, so it would never reach the
    // trigger.
    Result r = db->registrar_abono(cuenta, 40, 1, "Efectivo Divisa");
    EXPECT_FALSE(r.ok);
    // rfind with position 0 matches only at the start, so this checks the prefix; the engine's own
    // text must follow it.
    EXPECT_EQ(r.message.rfind("Error al registrar abono: ", 0), 0u) << r.message;
    EXPECT_NE(r.message.find("fallo provocado"), std::string::npos);
    // The balance, the payment row and the cash are undone together, so the same payment can be
    // tried again without charging twice.
    EXPECT_DOUBLE_EQ(balance(cuenta), 100);
    EXPECT_EQ(count("cuenta_por_cobrar_pago"), 0);
    EXPECT_DOUBLE_EQ(cash(), before);
}

TEST_P(ClientStoreTest, DueReceivables) {
    int64_t a = client("Ana");
    int64_t b = client("Beto");
    receivable(a, 10, "2026-02-27");
    receivable(b, 20, "2026-02-28");
    receivable(a, 30, "2026-03-01");
    receivable(b, 40, "2026-02-01", "Pagada");
    // The date given is included: 10 due on the 27th and 20 on the 28th make the 30 below. The
    // paid account is older but must not appear.
    Rows due = db->get_vencimientos_hasta("2026-02-28");
    ASSERT_EQ(due.size(), 2u);
    // The names and their order are both compared, so adding or moving a column in the query
    // breaks this.
    EXPECT_EQ(due[0].columns(), (std::vector<std::string>{"cliente_nombre", "cuenta_saldo", "cliente_telefono"}));
    double sum = 0;
    for (const auto& r : due) sum += r["cuenta_saldo"].as_double();
    EXPECT_DOUBLE_EQ(sum, 30);

    // Today's: only what falls due today, not every older account still open (those are the
    // overdue total's).
    set_now(local_time(2026, 3, 1));
    Rows today = db->get_vencimientos_hoy();
    ASSERT_EQ(today.size(), 1u);
    EXPECT_EQ(today[0]["cliente_nombre"].as_text(), "Ana");
    EXPECT_DOUBLE_EQ(today[0]["cuenta_saldo"].as_double(), 30);
    set_now(local_time(2026, 2, 28));
    ASSERT_EQ(db->get_vencimientos_hoy().size(), 1u);
    EXPECT_EQ(db->get_vencimientos_hoy()[0]["cliente_nombre"].as_text(), "Beto");
    // Nothing falls due on this day, yet the three open accounts are now all past due: 10 + 20 +
    // 30 = 60.
    set_now(local_time(2026, 3, 2));
    EXPECT_TRUE(db->get_vencimientos_hoy().empty());
    EXPECT_DOUBLE_EQ(db->get_overdue_total(), 60);
}

VENDARA_ENGINES(ClientStoreTest);

}  // namespace
}  // namespace vendara::test
