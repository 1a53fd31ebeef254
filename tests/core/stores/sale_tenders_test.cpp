// Reading a sale's tenders back for its ticket: what was stored, in the order it was stored,
// with the change last; nothing for a credit sale; a failed read reaches the caller.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace vendara::test {
namespace {

class SaleTendersTest : public StoreTest {
protected:
    int64_t method_id(const std::string& name) {
        return scalar("SELECT metodo_pago_id FROM metodo_pago WHERE metodo_pago_nombre = %s", {name}).as_int();
    }
    SaleTender tender(const std::string& metodo, double monto, std::optional<std::string> ref = std::nullopt) {
        SaleTender t;
        t.metodo_pago_id = method_id(metodo);
        t.monto = monto;
        t.referencia = std::move(ref);
        return t;
    }
    // The newest sale's code, read from the store rather than from the write's answer.
    std::string last_code() { return scalar("SELECT venta_codigo FROM venta ORDER BY venta_id DESC LIMIT 1").as_text(); }
};

// What process_sale hands back is the sale as stored, and the ticket of a stored sale (the one
// the checkout prints and a reprint repeats) is built from those same rows.
TEST_P(SaleTendersTest, TheReceiptAndTheDocumentAreTheStoredSale) {
    set_now(local_time(2026, 4, 7, 18, 42, 5));
    // Bolívares in the drawer, so the change in bolívares has notes to come from.
    ASSERT_TRUE(db->abrir_caja_monedas(1, 50, 400, 40).ok);
    const int64_t sid = db->get_caja_abierta(1)->sesion_id;
    const int64_t pid = product("Queso", 100);
    const int64_t ana = client("Ana Rondón");
    SaleData s = sale({line(pid, 0.75, 9.18, "Queso llanero"), line(pid, 2, 1.5, "Queso")}, ana, "Contado", sid);
    s.tasa = 40;
    // 6.89 + 3.00 = 9.89: $5 cash, Bs 200 by Pago Móvil (5.00), change in bolívares.
    s.pagos = {tender("Efectivo Divisa", 5), tender("Pago Móvil", 200, "4455")};
    s.moneda_cambio = "VES";
    auto r = db->process_sale(s);
    ASSERT_TRUE(r.ok) << r.message;
    const SaleReceipt& got = r.value;
    EXPECT_EQ(got.codigo, "V-20260407184205");
    EXPECT_EQ(got.codigo, last_code());
    EXPECT_EQ(got.venta_id, scalar("SELECT venta_id FROM venta WHERE venta_codigo = %s", {got.codigo}).as_int());
    EXPECT_EQ(got.fecha, "2026-04-07");
    EXPECT_EQ(got.hora, "18:42:05");
    EXPECT_EQ(got.tipo, "Contado");
    EXPECT_DOUBLE_EQ(got.total, 9.89);
    EXPECT_DOUBLE_EQ(got.pagado, 10.0);
    EXPECT_DOUBLE_EQ(got.cambio, 0.11);
    EXPECT_DOUBLE_EQ(got.tasa, 40);
    ASSERT_TRUE(got.cliente_id.has_value());
    EXPECT_EQ(*got.cliente_id, ana);
    EXPECT_EQ(got.cliente_nombre, "Ana Rondón");
    EXPECT_FALSE(got.cliente_ocasional);
    EXPECT_EQ(got.usuario_id, 1);
    ASSERT_TRUE(got.sesion_id.has_value());
    EXPECT_EQ(*got.sesion_id, sid);
    ASSERT_EQ(got.lineas.size(), 2u);
    EXPECT_EQ(got.lineas[0].descripcion, "Queso llanero");
    EXPECT_DOUBLE_EQ(got.lineas[0].cantidad.as_double(), 0.75);
    EXPECT_DOUBLE_EQ(got.lineas[0].precio, 9.18);
    EXPECT_DOUBLE_EQ(got.lineas[0].total, 6.89);
    EXPECT_DOUBLE_EQ(got.lineas[1].total, 3.00);
    ASSERT_EQ(got.pagos.size(), 3u);
    EXPECT_EQ(got.pagos[1].metodo, "Pago Móvil");
    EXPECT_EQ(got.pagos[1].referencia.value_or(""), "4455");
    EXPECT_TRUE(got.pagos[2].cambio);
    EXPECT_DOUBLE_EQ(got.pagos[2].monto, -4.40);
    EXPECT_EQ(tender_methods_text(got), "Efectivo Divisa + Pago Móvil");

    std::optional<TicketData> doc = db->get_sale_document(got.codigo);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->venta_codigo, got.codigo);
    EXPECT_EQ(doc->fecha, "07/04/2026 18:42");
    EXPECT_DOUBLE_EQ(doc->total, 9.89);
    EXPECT_DOUBLE_EQ(doc->tasa, 40);
    EXPECT_EQ(doc->cliente_nombre.value_or(""), "Ana Rondón");
    EXPECT_FALSE(doc->credito);
    EXPECT_FALSE(doc->copia);
    ASSERT_EQ(doc->items.size(), 2u);
    EXPECT_EQ(doc->items[0].importe.value_or(0), 6.89);
    ASSERT_EQ(doc->pagos.size(), 3u);
    EXPECT_EQ(doc->pagos[1].referencia.value_or(""), "4455");
    ASSERT_TRUE(doc->config.has_value());
    EXPECT_FALSE(db->get_sale_document("V-no-existe").has_value());

    // A walk-in credit-free sale names no client; a credit sale is due when its receivable is.
    auto walk_in = db->process_sale(sale({line(pid, 1, 2.0)}));
    ASSERT_TRUE(walk_in.ok) << walk_in.message;
    EXPECT_TRUE(walk_in.value.cliente_ocasional);
    EXPECT_FALSE(db->get_sale_document(walk_in.value.codigo)->cliente_nombre.has_value());
    EXPECT_EQ(tender_methods_text(walk_in.value), "Efectivo");
    exec("UPDATE cliente SET cliente_limite_credito = 1000 WHERE cliente_id = %s", {ana});
    auto credit = db->process_sale(sale({line(pid, 1, 3.0)}, ana, "Crédito"));
    ASSERT_TRUE(credit.ok) << credit.message;
    // Due after the client's own credit days (30 for a client made with the defaults).
    EXPECT_EQ(credit.value.fecha_vencimiento.value_or(""), "2026-05-07");
    EXPECT_EQ(tender_methods_text(credit.value), "Crédito");
    std::optional<TicketData> due = db->get_sale_document(credit.value.codigo);
    ASSERT_TRUE(due.has_value());
    EXPECT_TRUE(due->credito);
    EXPECT_EQ(due->fecha_vencimiento.value_or(""), "2026-05-07");

    // The history's page says how each sale was paid, in one read for the page.
    const int64_t total = db->count_sales();
    Rows page = db->get_sales_window(0, 10, total);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0]["metodo"].as_text(), "Crédito");
    EXPECT_EQ(page[1]["metodo"].as_text(), "Efectivo");
    EXPECT_EQ(page[2]["metodo"].as_text(), "Efectivo Divisa + Pago Móvil");
    Rows report = db->get_sales_with_methods();
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report_row_from_row(report[2]).venta_tipo, "Efectivo Divisa + Pago Móvil");
    EXPECT_EQ(sale_record_from_row(report[2]).venta_tipo, "Efectivo Divisa + Pago Móvil");
}

TEST_P(SaleTendersTest, ASaleGivesBackItsTendersInTheOrderTheyWereStored) {
    // Bolívares in the drawer for the change given in them.
    ASSERT_TRUE(db->abrir_caja_monedas(1, 50, 500, 40).ok);
    const int64_t sid = db->get_caja_abierta(1)->sesion_id;
    const int64_t pid = product("Queso", 100);
    ASSERT_TRUE(db->update_config("igtf_activo", 1).ok);
    ASSERT_TRUE(db->update_config("igtf_porcentaje", 3.0).ok);

    // $23.40 of cheese: $20 in dollars (IGTF 0.58 on them), the rest and then some by Pago Móvil,
    // change in bolívares.
    SaleData s = sale({line(pid, 1, 23.40)}, std::nullopt, "Contado", sid);
    s.tasa = 40;
    s.pagos = {tender("Efectivo Divisa", 20), tender("Pago Móvil", 200, "778899")};
    s.moneda_cambio = "VES";
    Result r = db->process_sale(s);
    ASSERT_TRUE(r.ok) << r.message;
    const std::string code = last_code();

    const std::vector<TicketTender> tenders = db->get_sale_tenders(code);
    ASSERT_EQ(tenders.size(), 3u);
    EXPECT_EQ(tenders[0].metodo, "Efectivo Divisa");
    EXPECT_EQ(tenders[0].moneda, "USD");
    EXPECT_DOUBLE_EQ(tenders[0].monto, 20);
    EXPECT_FALSE(tenders[0].referencia.has_value());
    EXPECT_FALSE(tenders[0].cambio);
    EXPECT_DOUBLE_EQ(tenders[0].igtf, 0.58);

    EXPECT_EQ(tenders[1].metodo, "Pago Móvil");
    EXPECT_EQ(tenders[1].moneda, "VES");
    EXPECT_DOUBLE_EQ(tenders[1].monto, 200);
    ASSERT_TRUE(tenders[1].referencia.has_value());
    EXPECT_EQ(*tenders[1].referencia, "778899");
    EXPECT_FALSE(tenders[1].cambio);
    EXPECT_DOUBLE_EQ(tenders[1].igtf, 0);

    // Owed 23.98 with the tax; paid 20 + 5.00 = 25.00: Bs 40.80 back.
    EXPECT_EQ(tenders[2].metodo, "Efectivo Bolívares");
    EXPECT_EQ(tenders[2].moneda, "VES");
    EXPECT_DOUBLE_EQ(tenders[2].monto, -40.80);
    EXPECT_TRUE(tenders[2].cambio);

    // The same rows the store wrote, nothing else.
    EXPECT_EQ(static_cast<int64_t>(tenders.size()),
              scalar("SELECT COUNT(*) FROM venta_pago WHERE venta_codigo = %s", {code}).as_int());

    // Another sale's tenders stay with it.
    SaleData other = sale({line(pid, 2, 1.50)}, std::nullopt, "Contado", sid);
    other.tasa = 40;
    other.pagos = {tender("Efectivo Bolívares", 120)};
    ASSERT_TRUE(db->process_sale(other).ok);
    const std::vector<TicketTender> second = db->get_sale_tenders(last_code());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].metodo, "Efectivo Bolívares");
    EXPECT_DOUBLE_EQ(second[0].monto, 120);
    EXPECT_EQ(db->get_sale_tenders(code).size(), 3u);
}

TEST_P(SaleTendersTest, ACreditSaleAndAnUnknownCodeHaveNoTenders) {
    const int64_t sid = open_session(1, 0);
    const int64_t pid = product("TV", 10);
    const int64_t ana = client("Ana", 1000);
    Result credit = db->process_sale(sale({line(pid, 1, 300)}, ana, "Crédito", sid));
    ASSERT_TRUE(credit.ok) << credit.message;
    EXPECT_TRUE(db->get_sale_tenders(last_code()).empty());
    EXPECT_TRUE(db->get_sale_tenders("V-00000000000000").empty());
}

TEST_P(SaleTendersTest, AFailedReadReachesTheCaller) {
    exec("DROP TABLE venta_pago");
    EXPECT_THROW(db->get_sale_tenders("V-1"), DbError);
}

TEST_P(SaleTendersTest, StocksOfTheProductsThatExist) {
    const int64_t a = product("Arroz", 12.5);
    const int64_t b = product("Harina", 0);
    const auto stocks = db->get_stocks({a, b, a + b + 100});
    ASSERT_EQ(stocks.size(), 2u);
    EXPECT_DOUBLE_EQ(stocks.at(a), 12.5);
    EXPECT_DOUBLE_EQ(stocks.at(b), 0);
    // A product that is gone has no entry: the terminal says it no longer exists.
    EXPECT_EQ(stocks.count(a + b + 100), 0u);
    EXPECT_TRUE(db->get_stocks({}).empty());
}

VENDARA_ENGINES(SaleTendersTest);

}  // namespace
}  // namespace vendara::test
