// IVA on every line and per category on every sale, on both engines: prices with and without
// the tax, each category, mixed sales, weights, rounding, a void and an upgraded store. The
// expected figures are worked out by hand in each case.
#include <gtest/gtest.h>

#include "repositories/sale_tax_rows.h"
#include "services/tax_math.h"
#include "store_fixture.h"

using namespace vendara;
using namespace vendara::test;

namespace {

// One cart line of a case. Whether precio already holds the tax is not said here: it depends on
// the incluido flag of the case that owns the item.
struct Item {
    char categoria;
    double cantidad;
    double precio;
};
// Expected or stored amounts of one sale, with total equal to the sum of the other seven. The
// order matters: the case table and stored() fill it by position, and since the members are all
// doubles a swapped pair would still compile.
struct Figures {
    double total, exento, base_g, iva_g, base_r, iva_r, base_a, iva_a;
};

}  // namespace

// Fixture for tests that need products of a chosen category and the stored tax row of a sale. db,
// exec, product, line, sale and the other helpers come from the base class.
class SaleTaxTest : public StoreTest {
protected:
    // Creates the product through the base helper and then writes its category straight into the
    // table, so a sale test does not depend on set_product_tax_category or on the shop's default
    // category.
    int64_t product_of(char categoria) {
        // The counter keeps names apart when a cart holds the same category more than once: three
        // G items in a fresh test become Art-G0, Art-G1 and Art-G2.
        const std::string name = std::string("Art-") + categoria + std::to_string(next_++);
        int64_t id = product(name, 1000, 1.0);
        // Both columns are written together because the old flag has to agree with the letter: 1
        // for E, 0 for the other categories.
        exec("UPDATE producto SET producto_impuesto = %s, exento_iva = %s WHERE producto_id = %s",
             {std::string(1, categoria), categoria == 'E' ? 1 : 0, id});
        return id;
    }
    // set_tax_options takes the price mode and the default category in one call, so G is passed
    // along with it. The function returns void because ASSERT_TRUE can't be used in one that
    // returns a value.
    void prices_include(bool on) { ASSERT_TRUE(db->set_tax_options(on, 'G').ok); }
    // A sale and its void share the same code in venta_impuesto; documento tells them apart,
    // "venta" for the sale and "anulacion" for the void.
    Figures stored(const std::string& code, const std::string& documento = "venta") {
        Row r = db->get_raw_data("SELECT total, exento, base_general, iva_general, base_reducida, iva_reducida, "
                                 "base_adicional, iva_adicional FROM venta_impuesto WHERE venta_codigo = %s AND "
                                 "documento = %s",
                                 {code, documento})
                    .at(0);
        auto d = [&r](int i) { return r[i].as_double(); };
        // Positional, so the SELECT list above and the members of Figures have to keep the same
        // order.
        return {d(0), d(1), d(2), d(3), d(4), d(5), d(6), d(7)};
    }
    int next_ = 0;
};

// The cases run one after another in the same store, each with new products and its own price
// mode. The same expected figures are then checked in the quote, the tax row, the sale row and the
// receipt.
TEST_P(SaleTaxTest, EveryLineAndEverySaleAddsUpToTheCent) {
    struct Case {
        const char* name;
        // True when the prices hold the tax and it has to be taken out of them, false when it is
        // added on top.
        bool incluido;
        std::vector<Item> items;
        // Rounding is done per line and the rounded lines are summed. Three lines of 0.05 without
        // tax pay 0.01 each, so 0.18 is charged; 16 % of the sum, 0.15 × 0.16 = 0.024, would round
        // to 0.02 and give 0.17.
        Figures want;
    } cases[] = {
        // 11.60 / 1.16 = 10.00: the example every shopkeeper knows.
        {"general, precio con IVA", true, {{'G', 1, 11.60}}, {11.60, 0, 10.00, 1.60, 0, 0, 0, 0}},
        {"exento", true, {{'E', 2, 3.50}}, {7.00, 7.00, 0, 0, 0, 0, 0, 0}},
        // 5.40 / 1.08 = 5.00
        {"reducida, precio con IVA", true, {{'R', 1, 5.40}}, {5.40, 0, 0, 0, 5.00, 0.40, 0, 0}},
        // 131.00 / 1.31 = 100.00
        {"adicional, precio con IVA", true, {{'A', 1, 131.00}}, {131.00, 0, 0, 0, 0, 0, 100.00, 31.00}},
        // 10.00 + 16 % = 11.60 charged
        {"general, precio sin IVA", false, {{'G', 1, 10.00}}, {11.60, 0, 10.00, 1.60, 0, 0, 0, 0}},
        // 11.60 → 10.00 + 1.60; 2.00 exempt; 2 × 2.70 = 5.40 → 5.00 + 0.40
        {"mixta con IVA", true, {{'G', 1, 11.60}, {'E', 1, 2.00}, {'R', 2, 2.70}}, {19.00, 2.00, 10.00, 1.60, 5.00, 0.40, 0, 0}},
        // 10 each: G +1.60, R +0.80, A +3.10, E +0: 45.50
        {"mixta sin IVA", false, {{'G', 1, 10}, {'R', 1, 10}, {'A', 1, 10}, {'E', 1, 10}}, {45.50, 10.00, 10.00, 1.60, 10.00, 0.80, 10.00, 3.10}},
        // 0.75 kg × 9.18 = 6.885 → 6.89; 6.89 / 1.16 = 5.9397 → 5.94 + 0.95
        {"por peso, con IVA", true, {{'G', 0.75, 9.18}}, {6.89, 0, 5.94, 0.95, 0, 0, 0, 0}},
        // 1.255 kg × 4.00 = 5.02; without tax: 5.02 × 0.16 = 0.8032 → 0.80; 5.82
        {"por peso, sin IVA", false, {{'G', 1.255, 4.00}}, {5.82, 0, 5.02, 0.80, 0, 0, 0, 0}},
        // Each 0.10 → 0.0862 → 0.09 + 0.01: three lines 0.27 + 0.03 = 0.30, the sale's total.
        {"redondeo de tres líneas", true, {{'G', 1, 0.10}, {'G', 1, 0.10}, {'G', 1, 0.10}}, {0.30, 0, 0.27, 0.03, 0, 0, 0, 0}},
        // Each 0.05 + 0.008 → 0.01: three lines 0.18 charged.
        {"redondeo sin IVA", false, {{'G', 1, 0.05}, {'G', 1, 0.05}, {'G', 1, 0.05}}, {0.18, 0, 0.15, 0.03, 0, 0, 0, 0}},
        // 0.50 × 31 % = 0.155: half a cent, away from zero → 0.16
        {"medio centavo, adicional sin IVA", false, {{'A', 1, 0.50}}, {0.66, 0, 0, 0, 0, 0, 0.50, 0.16}},
        // 0.99 / 1.08 = 0.9167 → 0.92 + 0.07; 1.01 / 1.16 = 0.8707 → 0.87 + 0.14; 0.01 exempt
        {"céntimos sueltos", true, {{'R', 1, 0.99}, {'G', 1, 1.01}, {'E', 1, 0.01}}, {2.01, 0.01, 0.87, 0.14, 0.92, 0.07, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting stays in the store from one case to the next, so it is set again before the
        // quote and the sale that depend on it.
        prices_include(c.incluido);
        std::vector<SaleLine> lines;
        for (const Item& i : c.items) lines.push_back(line(product_of(i.categoria), i.cantidad, i.precio));
        // The quote is asked for before the sale exists and must match what is charged later, tax
        // included: a single G line of 10.00 without tax is quoted at 11.60.
        EXPECT_DOUBLE_EQ(db->sale_total_due(lines), c.want.total);
        auto r = db->process_sale(sale(lines));
        ASSERT_TRUE(r.ok) << r.message;
        const std::string code = r.value.codigo;
        const Figures got = stored(code);
        EXPECT_DOUBLE_EQ(got.total, c.want.total);
        EXPECT_DOUBLE_EQ(got.exento, c.want.exento);
        EXPECT_DOUBLE_EQ(got.base_g, c.want.base_g);
        EXPECT_DOUBLE_EQ(got.iva_g, c.want.iva_g);
        EXPECT_DOUBLE_EQ(got.base_r, c.want.base_r);
        EXPECT_DOUBLE_EQ(got.iva_r, c.want.iva_r);
        EXPECT_DOUBLE_EQ(got.base_a, c.want.base_a);
        EXPECT_DOUBLE_EQ(got.iva_a, c.want.iva_a);
        // The sale's total is what was charged, and the categories add up to it to the cent.
        EXPECT_DOUBLE_EQ(scalar("SELECT venta_total FROM venta WHERE venta_codigo = %s", {code}).as_double(),
                         c.want.total);
        // Adding whole cents avoids the tiny errors of summing doubles. For the mixed sale with
        // tax: 200 + 1000 + 160 + 500 + 40 = 1900, which is 19.00.
        EXPECT_EQ(std::llround(got.exento * 100) + std::llround(got.base_g * 100) + std::llround(got.iva_g * 100) +
                      std::llround(got.base_r * 100) + std::llround(got.iva_r * 100) + std::llround(got.base_a * 100) +
                      std::llround(got.iva_a * 100),
                  std::llround(c.want.total * 100));
        // Each line: base + tax = its total, its category and rate as the product had them.
        for (const SaleReceiptLine& l : r.value.lineas) {
            // The line's total holds the tax in both price modes. With tax inside, 1.01 splits
            // into 87 + 14 = 101 cents; without it, a line of 0.05 ends as 5 + 1 = 6.
            EXPECT_EQ(std::llround(l.base * 100) + std::llround(l.iva * 100), std::llround(l.total * 100))
                << l.descripcion;
            EXPECT_TRUE(is_tax_category(l.impuesto)) << l.descripcion;
            // The expected rate comes from a default TaxRates, not from the store, so this holds
            // as long as no case in the loop changes a rate.
            EXPECT_DOUBLE_EQ(l.alicuota, l.impuesto == 'E' ? 0 : TaxRates{}.of(l.impuesto)) << l.descripcion;
        }
        // The receipt carries the same figures as the store.
        EXPECT_DOUBLE_EQ(r.value.impuestos.iva_total(), round_to(got.iva_g + got.iva_r + got.iva_a, 2));
        EXPECT_DOUBLE_EQ(r.value.total, c.want.total);
    }
}

// A void adds a second row under the same sale code and leaves the first as it was, so totals over
// both rows cancel out.
TEST_P(SaleTaxTest, AVoidCarriesTheSameFiguresWithTheOppositeSign) {
    // The sale is tied to this session, so that the session's tax totals can be asked for after
    // the void.
    const int64_t sid = open_session();
    // The price mode is left as the store starts with it; the figures below count on prices that
    // hold the tax.
    std::vector<SaleLine> lines = {line(product_of('G'), 1, 11.60), line(product_of('E'), 1, 2.00),
                                   line(product_of('A'), 1, 13.10)};
    auto r = db->process_sale(sale(lines, std::nullopt, "Contado", sid));
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_TRUE(void_sale(r.value.venta_id).ok);
    // Both rows are read after the void, so the check on the sold total also shows that voiding
    // did not alter the sale's own row.
    const Figures sold = stored(r.value.codigo), voided = stored(r.value.codigo, "anulacion");
    // 11.60 → 10.00 + 1.60; 2.00 exempt; 13.10 → 10.00 + 3.10
    EXPECT_DOUBLE_EQ(sold.total, 26.70);
    EXPECT_DOUBLE_EQ(voided.total, -26.70);
    EXPECT_DOUBLE_EQ(voided.exento, -2.00);
    EXPECT_DOUBLE_EQ(voided.base_g, -10.00);
    EXPECT_DOUBLE_EQ(voided.iva_g, -1.60);
    EXPECT_DOUBLE_EQ(voided.base_a, -10.00);
    EXPECT_DOUBLE_EQ(voided.iva_a, -3.10);
    // The session's and the day's figures net to nothing; a second void writes nothing more.
    DailyTaxTotals session = db->get_session_tax_totals(sid);
    EXPECT_DOUBLE_EQ(session.montos.total, 0);
    EXPECT_DOUBLE_EQ(session.montos.iva_total(), 0);
    EXPECT_FALSE(void_sale(r.value.venta_id).ok);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM venta_impuesto WHERE venta_codigo = %s", {r.value.codigo}).as_int(), 2);
}

// Rates are stored with the day they start, and a sale keeps the figures worked out when it was
// made. Here the rate changes between two sales of the same product on the same day.
TEST_P(SaleTaxTest, ARateTakesEffectOnItsDayAndOldSalesKeepTheirs) {
    const int64_t pid = product_of('G');
    auto before = db->process_sale(sale({line(pid, 1, 11.60)}));
    ASSERT_TRUE(before.ok);
    // From tomorrow the general rate is 15 %: today's sales still take 16 %.
    ASSERT_TRUE(db->set_tax_rate("iva_general", 15, add_days_ymd(today_ymd(), 1)).ok);
    // Reads the rate after the future entry was accepted: storing it must not change the one in
    // force today.
    EXPECT_DOUBLE_EQ(db->get_tax_settings().vigentes.general, 16);
    ASSERT_TRUE(db->set_tax_rate("iva_general", 15, today_ymd()).ok);
    EXPECT_DOUBLE_EQ(db->get_tax_settings().vigentes.general, 15);
    // The price is chosen so that the base comes out at 10.00 again, which it does at 15 % but not
    // at 16 %, where 11.50 / 1.16 gives 9.91.
    auto after = db->process_sale(sale({line(pid, 1, 11.50)}));
    ASSERT_TRUE(after.ok);
    EXPECT_DOUBLE_EQ(stored(after.value.codigo).base_g, 10.00);  // 11.50 / 1.15
    EXPECT_DOUBLE_EQ(stored(before.value.codigo).base_g, 10.00);  // as it was charged
    EXPECT_DOUBLE_EQ(stored(before.value.codigo).iva_g, 1.60);
    // Refusals, in the shopkeeper's words.
    EXPECT_FALSE(db->set_tax_rate("iva_general", 0, today_ymd()).ok);
    EXPECT_FALSE(db->set_tax_rate("iva_general", 16, "2026-13-01").ok);
    EXPECT_FALSE(db->set_tax_rate("iva_otro", 16, today_ymd()).ok);
    EXPECT_FALSE(db->set_tax_options(true, 'X').ok);
}

TEST_P(SaleTaxTest, CreditAndTenderedSalesChargeTheTaxOnTop) {
    prices_include(false);
    const int64_t cid = client("Rosa", 100);
    // The debt has to include the tax added on top: 2 × 5.00 = 10.00, plus 16 %, makes 11.60.
    auto credit = db->process_sale(sale({line(product_of('G'), 2, 5.00)}, cid, "Crédito"));
    ASSERT_TRUE(credit.ok) << credit.message;
    // 10.00 + 1.60 owed
    EXPECT_DOUBLE_EQ(scalar("SELECT cuenta_monto_total FROM cuenta_por_cobrar WHERE venta_codigo = %s",
                            {credit.value.codigo})
                         .as_double(),
                     11.60);
    SaleData cash = sale({line(product_of('R'), 1, 10.00)});
    // Pays the bare price. With 8 % on top the sale costs 10.80, so 0.80 is missing and the sale
    // must be refused.
    cash.pagos = {{std::nullopt, "Efectivo Divisa", "USD", 10.00, std::nullopt}};
    auto short_paid = db->process_sale(cash);
    ASSERT_FALSE(short_paid.ok);
    EXPECT_NE(short_paid.message.find("Falta por pagar"), std::string::npos) << short_paid.message;
    cash.pagos[0].monto = 10.80;
    auto paid = db->process_sale(cash);
    ASSERT_TRUE(paid.ok) << paid.message;
    // A retry of the same cart with its handle finds the stored sale.
    cash.codigo = paid.value.codigo;
    auto again = db->process_sale(cash);
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(again.value.codigo, paid.value.codigo);
    // One cash sale after three attempts: the refused one stored nothing and the retry added
    // nothing. The credit sale has another type and is not counted.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM venta WHERE venta_tipo = 'Contado'").as_int(), 1);
}

// A store of the previous version: products with only exento_iva, sales without any tax
// figure (one of them voided). It upgrades; every old sale keeps its total, and its figures
// come from its lines at the rates of then with prices that held the tax.
class SaleTaxUpgradeTest : public EngineTest {};

// Builds a current store, strips it back to the older layout by hand, and opens it again so that
// the real upgrade runs over known rows.
TEST_P(SaleTaxUpgradeTest, AnUpgradedStoreKeepsEveryOldSalesTotal) {
    {
        // This facade and its connection live in an inner block, so they are gone before the same
        // store is opened again below.
        auto db = make_facade(config, data_dir->path());
        auto conn = db->get_connection();
        conn.execute("ALTER TABLE producto DROP COLUMN producto_impuesto");
        for (const char* c : {"venta_detalle_impuesto", "venta_detalle_alicuota", "venta_detalle_base", "venta_detalle_iva"})
            conn.execute(std::string("ALTER TABLE venta_detalle DROP COLUMN ") + c);
        for (const char* c : {"precios_incluyen_iva", "iva_categoria_defecto"})
            conn.execute(std::string("ALTER TABLE empresa_config DROP COLUMN ") + c);
        conn.execute("DROP TABLE venta_impuesto");
        conn.execute("DROP TABLE iva_alicuota");
        if (db->engine == "mysql") conn.execute("UPDATE vendara_schema_version SET version = 7 WHERE id = 1");
        else conn.execute("PRAGMA user_version = 7");
        conn.execute("INSERT INTO producto (producto_id, producto_codigo, producto_nombre, exento_iva) VALUES "
                     "(1, 'H', 'Harina', 1), (2, 'J', 'Jabón', 0)");
        // V-1 is 3.00 + 11.60 = 14.60. V-2 was voided the day after it was sold, which lets the
        // sales book show whether the void is dated by its own day.
        conn.execute("INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_tipo, usuario_id, "
                     "cliente_id, tasa_cambio, venta_estado, venta_anulacion_fecha) VALUES "
                     "('V-1', '2026-11-02', '09:00:00', 14.60, 'Contado', 1, 1, 40, 'completada', NULL), "
                     "('V-2', '2026-11-03', '10:00:00', 2.33, 'Contado', 1, 1, 40, 'anulada', '2026-11-04 08:30:00')");
        conn.execute("INSERT INTO venta_detalle (venta_detalle_cantidad, venta_detalle_precio_venta, venta_detalle_total, "
                     "venta_detalle_descripcion, venta_codigo, producto_id) VALUES "
                     "(2, 1.50, 3.00, 'Harina', 'V-1', 1), (1, 11.60, 11.60, 'Jabón', 'V-1', 2), "
                     "(1, 2.33, 2.33, 'Jabón', 'V-2', 2)");
        // The rows written by hand are committed before the connection goes, so the next facade
        // finds them.
        conn.commit();
    }
    // The upgrade happens inside this call. From here on the checks read what it made of the old
    // rows.
    auto db = make_facade(config, data_dir->path());
    // The category comes from the old flag: Harina had exento_iva 1 and becomes E, Jabón had 0 and
    // becomes G.
    EXPECT_EQ(db->get_raw_data("SELECT producto_impuesto FROM producto ORDER BY producto_id").at(0)[0].as_text(), "E");
    EXPECT_EQ(db->get_raw_data("SELECT producto_impuesto FROM producto ORDER BY producto_id").at(1)[0].as_text(), "G");
    EXPECT_DOUBLE_EQ(db->get_tax_settings().vigentes.general, 16);
    EXPECT_TRUE(db->get_tax_settings().precios_incluyen_iva);
    Rows totals = db->get_raw_data("SELECT venta_codigo, venta_total FROM venta ORDER BY venta_id");
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_DOUBLE_EQ(totals[0][1].as_double(), 14.60);
    EXPECT_DOUBLE_EQ(totals[1][1].as_double(), 2.33);
    auto receipt = db->get_sale_receipt("V-1");
    ASSERT_TRUE(receipt);
    EXPECT_DOUBLE_EQ(receipt->total, 14.60);
    // 3.00 exempt; 11.60 → 10.00 + 1.60
    EXPECT_DOUBLE_EQ(receipt->impuestos.exento, 3.00);
    EXPECT_DOUBLE_EQ(receipt->impuestos.base_general, 10.00);
    EXPECT_DOUBLE_EQ(receipt->impuestos.iva_general, 1.60);
    EXPECT_DOUBLE_EQ(receipt->impuestos.total, 14.60);
    EXPECT_EQ(receipt->lineas.at(0).impuesto, 'E');
    // 2.33 / 1.16 = 2.0086 → 2.01 + 0.32; its void on the 4th with the opposite sign.
    SalesBook book = db->get_sales_book(2026, 11);
    // Two sales and one void make three rows, with the void last.
    ASSERT_EQ(book.filas.size(), 3u);
    EXPECT_EQ(book.filas[2].tipo, "Anulación");
    EXPECT_EQ(book.filas[2].fecha, "2026-11-04");
    EXPECT_DOUBLE_EQ(book.filas[2].montos.base_general, -2.01);
    EXPECT_DOUBLE_EQ(book.filas[2].montos.iva_general, -0.32);
    // The voided sale cancels itself out: 14.60 + 2.33 − 2.33 = 14.60.
    EXPECT_DOUBLE_EQ(book.totales.total, 14.60);
    // Opening again changes nothing: the upgrade ran once.
    db.reset();
    // The old facade was reset first because an assignment builds the new value before it destroys
    // the old one, and both would have had the store open at once.
    db = make_facade(config, data_dir->path());
    // The same three rows as in the book: V-1, V-2 and the void of V-2. A second run of the
    // upgrade that added rows would show up here.
    EXPECT_EQ(db->get_raw_data("SELECT COUNT(*) FROM venta_impuesto").at(0)[0].as_int(), 3);
}

// Gives the suite its engines. Google Test pairs tests with parameters when the program starts, so
// the SaleTaxTest case further down runs on them too.
VENDARA_ENGINES(SaleTaxTest);
VENDARA_ENGINES(SaleTaxUpgradeTest);

// Follows the category of three products through a first import, a second one and a direct change,
// checking after each step that exento_iva is 1 for E and 0 otherwise.
TEST_P(SaleTaxTest, TheCatalogueCarriesTheCategoryAndKeepsTheOldFlagInStep) {
    std::vector<CatalogueRow> rows = {{2, "A", "Arroz", 1, 2, 3, "Unidad", std::nullopt, 'E'},
                                      {3, "B", "Whisky", 1, 2, 3, "Unidad", std::nullopt, 'A'},
                                      {4, "C", "Pan", 1, 2, 3, "Unidad", std::nullopt, std::nullopt}};
    // New products without a category take the shop's default.
    ASSERT_TRUE(db->set_tax_options(true, 'R').ok);
    ASSERT_TRUE(db->import_products(rows).ok);
    // Joins the letter and the old flag into one text, so a single comparison catches either being
    // out of step: "E1" is exempt with its flag set.
    auto flag = [&](const std::string& code) {
        Row r = db->get_raw_data("SELECT producto_impuesto, exento_iva FROM producto WHERE producto_codigo = %s", {code}).at(0);
        return r[0].as_text() + std::to_string(r[1].as_int());
    };
    EXPECT_EQ(flag("A"), "E1");
    EXPECT_EQ(flag("B"), "A0");
    // Pan came without a category. R, set as the default just before the import, shows that the
    // shop's setting was used and not a fixed G.
    EXPECT_EQ(flag("C"), "R0");
    // A second import changes the category where the file gives one, and only there.
    rows[0].iva = 'G';
    rows[1].iva.reset();
    ASSERT_TRUE(db->import_products(rows).ok);
    // Leaving E has to clear the old flag as well as change the letter.
    EXPECT_EQ(flag("A"), "G0");
    // An empty category in the file keeps the stored A; it does not fall back to the default R,
    // which is for new products.
    EXPECT_EQ(flag("B"), "A0");
    const int64_t pan = db->get_product_by_code("C")->id;
    ASSERT_TRUE(db->set_product_tax_category(pan, 'E').ok);
    EXPECT_EQ(flag("C"), "E1");
    EXPECT_EQ(db->get_product_by_code("C")->impuesto, 'E');
    // An unknown letter is refused, and so is a product id that does not exist, even with a valid
    // letter.
    EXPECT_FALSE(db->set_product_tax_category(pan, 'Z').ok);
    EXPECT_FALSE(db->set_product_tax_category(999999, 'G').ok);
    EXPECT_EQ(db->get_products("Whisky").at(0).impuesto, 'A');
}
