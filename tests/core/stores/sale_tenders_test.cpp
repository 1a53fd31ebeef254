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
