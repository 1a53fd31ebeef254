// The thermal receipt of a stored sale, read back from its bytes: the same facts, in the same
// order, as the PDF ticket drawn from the same document data; nothing cut at either width.
#include <gtest/gtest.h>

#include <sstream>

#include "core/stores/store_fixture.h"
#include "documents/ticket.h"
#include "escpos_reader.h"
#include "printing/receipt_layout.h"
#include "printing/receipt_printer.h"
#include "printing/text_wrap.h"
#include "support/pdf_text.h"
#include "util/strings.h"

namespace vendara::test {
namespace {

using namespace vendara::printing;
// Bolívares per dollar, used to open the till and to store the split sale. The expected bolívar
// total comes from it: 9.39 x 301.37 = 2,829.86.
constexpr double kTasa = 301.37;

// The words of `fact` appear in `text` in order, wherever lines broke them.
::testing::AssertionResult facts_in_order(const std::string& text, const std::vector<std::string>& facts) {
    // Splitting on whitespace drops line breaks and padding, so a fact wrapped over two lines on a
    // narrow roll still matches.
    std::vector<std::string> words;
    {
        std::istringstream in(text);
        for (std::string w; in >> w;) words.push_back(w);
    }
    // The position is shared by all the facts and never moves back, which is what enforces their
    // order. Words between two matches are skipped, so the facts need not be adjacent.
    std::size_t at = 0;
    for (const std::string& fact : facts) {
        std::istringstream in(fact);
        for (std::string w; in >> w;) {
            while (at < words.size() && words[at].find(w) == std::string::npos) ++at;
            if (at == words.size())
                return ::testing::AssertionFailure() << "«" << w << "» of «" << fact << "» not found in order in:\n" << text;
            // Stepping past the match keeps one printed word from serving two words of the facts.
            ++at;
        }
    }
    return ::testing::AssertionSuccess();
}

class ReceiptLayoutTest : public StoreTest {
protected:
    // Looks the id up by name, so the tests do not depend on the order in which payment methods
    // were created.
    int64_t method_id(const std::string& name) {
        return scalar("SELECT metodo_pago_id FROM metodo_pago WHERE metodo_pago_nombre = %s", {name}).as_int();
    }
    // A split-tender sale with change in bolívares: Pago Móvil with its reference and dollars
    // in cash, more than the total.
    SaleReceipt split_sale() {
        // The name is 54 characters and the address 52, so both have to wrap even at 48 columns.
        exec("UPDATE empresa_config SET empresa_nombre = %s, empresa_rif = %s, empresa_direccion = %s, "
             "empresa_telefono = %s WHERE empresa_config_id = 1",
             {"Inversiones y Distribuidora La Esperanza del Sur, C.A.", "J-12345678-9",
              "Av. Bolívar, Edif. Centro, Local 3, Maracaibo, Zulia", "0261-5551234"});
        // The lines come to 2 x 1.25 = 2.50 and 0.75 x 9.18 = 6.885, expected as $6.89, for a
        // total of $9.39. The first name takes 39 columns and wraps at 32 but not at 48; the
        // second takes exactly 32.
        const int64_t harina = product("Harina de maíz precocida blanca PAN 1kg", 100, 1.25);
        const int64_t queso = product("Queso llanero ahumado de Guanare", 100, 9.18);
        // The till has to be open before the sale is built, because the sale carries the id of the
        // open session.
        Result o = db->abrir_caja_monedas(1, 0, 5000, kTasa);
        // Throws because gtest's ASSERT macros cannot be used in a function that returns a value.
        if (!o.ok) throw std::runtime_error(o.message);
        const int64_t sid = db->get_caja_abierta(1)->sesion_id;
        SaleData s = sale({line(harina, 2, 1.25, "Harina de maíz precocida blanca PAN 1kg"),
                           line(queso, 0.75, 9.18, "Queso llanero ahumado de Guanare")},
                          std::nullopt, "Contado", sid);
        s.tasa = kTasa;
        SaleTender movil;
        movil.metodo_pago_id = method_id("Pago Móvil");
        // This amount is in bolívares, about 3.32 dollars at the rate. With the 10 dollars in cash
        // it makes about 13.32 against 9.39, leaving near 3.93 dollars of change, a little under
        // 1,200 bolívares.
        movil.monto = 1000;
        movil.referencia = "0123456789";
        SaleTender divisa;
        divisa.metodo_pago_id = method_id("Efectivo Divisa");
        divisa.monto = 10;
        s.pagos = {movil, divisa};
        // Makes the change come back in bolívares although the cash tender was in dollars, so the
        // change line must print "Bs" and not "$".
        s.moneda_cambio = "VES";
        auto r = db->process_sale(s);
        if (!r.ok) throw std::runtime_error(r.message);
        return r.value;
    }
};

TEST_P(ReceiptLayoutTest, SplitTenderSaleWithChangeReadsBackLikeThePdfTicket) {
    const SaleReceipt sale = split_sale();
    const TicketData data = db->get_sale_document(sale);
    // One instant is used for the PDF and for every receipt, so the documents cannot differ by the
    // clock.
    const auto now = std::chrono::system_clock::now();

    // What the store holds, printed the way both documents print money.
    const Rows change = db->get_raw_data(
        "SELECT metodo_pago_nombre, pago_monto FROM venta_pago WHERE venta_codigo = %s AND pago_cambio = 1",
        {sale.codigo});
    // Must hold before the row is indexed below. The change is stored as a payment row of its own,
    // marked by pago_cambio.
    ASSERT_EQ(change.size(), 1u);
    // Change is stored as a negative payment; the expected text negates it, since both documents
    // print it positive.
    ASSERT_LT(change[0]["pago_monto"].as_double(), 0);
    const std::string vuelto = "Bs " + format_currency(-change[0]["pago_monto"].as_double(), false);
    ASSERT_GT(sale.pagado, sale.total);
    // The order of this list is part of the test: it is the order in which both documents must
    // print. Amounts follow their labels, so a figure printed before its label fails.
    const std::vector<std::string> facts = {
        "INVERSIONES Y DISTRIBUIDORA LA ESPERANZA DEL SUR, C.A.",
        "RIF: J-12345678-9",
        "Av. Bolívar, Edif. Centro, Local 3, Maracaibo, Zulia",
        "TEL: 0261-5551234",
        "TICKET: " + sale.codigo,
        "CAJERO: " + sale.usuario_nombre,
        "Harina de maíz precocida blanca PAN 1kg",
        "Queso llanero ahumado de Guanare",
        "TOTAL USD:",
        "$9.39",
        "TASA REF:",
        "301.37 Bs/$",
        "TOTAL BS:",
        format_currency(9.39 * kTasa, false),
        "FORMA DE PAGO",
        "Pago Móvil",
        "Bs 1,000.00",
        "Ref. 0123456789",
        "Efectivo Divisa",
        "$10.00",
        "RECIBIDO:",
        "$" + format_currency(sale.pagado, false),
        "VUELTO (" + change[0]["metodo_pago_nombre"].as_text() + "):",
        vuelto,
        "¡Gracias por su compra!",
    };

    // The line totals: the PDF prints them beside the name's first line, the roll under the name.
    const std::vector<std::string> line_totals = {"CANT", "$2.50", "$6.89", "TOTAL USD:"};

    const std::filesystem::path pdf = data_dir->path() / "ticket.pdf";
    write_ticket_pdf(data, now, pdf);
    const std::string pdf_txt = pdf_text(pdf);
    ASSERT_FALSE(pdf_txt.empty());
    EXPECT_TRUE(facts_in_order(pdf_txt, facts)) << "PDF";
    EXPECT_TRUE(facts_in_order(pdf_txt, line_totals)) << "PDF";
    // The change is over a thousand bolívares and under two thousand, so a sign left on it would
    // show up as "-1,".
    EXPECT_EQ(pdf_txt.find("-1,"), std::string::npos) << "the change is printed positive";

    // The two widths are those columns_for_paper gives for 58 and 80 mm; each is tried with the
    // three code pages, six receipts from the same data.
    for (std::size_t cols : {32u, 48u}) {
        for (CodePage cp : {CodePage::PC858, CodePage::PC850, CodePage::WPC1252}) {
            SCOPED_TRACE(std::to_string(cols) + " columns, " + code_page_name(cp));
            ReceiptOptions o;
            o.columns = cols;
            o.code_page = cp;
            o.qr = true;
            o.pulse_drawer = true;
            const Bytes bytes = receipt_bytes(data, o, now);
            // Never a UTF-8 sequence on the wire: "ñ", "á" and "¡" are one byte each.
            const std::string wire(bytes.begin(), bytes.end());
            // 0xC3 is the UTF-8 lead byte for U+00C0 to U+00FF, the range that holds the accented
            // Spanish letters.
            EXPECT_EQ(wire.find("\xC3"), std::string::npos);
            const EscPosReading r = read_escpos(bytes);
            // The facts are UTF-8, so a match also shows that the accented bytes map back through
            // the code page in use.
            EXPECT_TRUE(facts_in_order(r.text(), facts));
            EXPECT_TRUE(facts_in_order(r.text(), line_totals));
            // Measured in columns, not bytes: "maíz" is four columns but five bytes in UTF-8.
            for (const std::string& l : r.lines) EXPECT_LE(text_columns(l), cols) << l;
            EXPECT_EQ(r.drawer_pulses, 1);
            EXPECT_EQ(r.cuts, 1);
            // Comparing whole vectors also pins the counts: one QR code, holding the sale's code,
            // and one code page selection for the whole receipt.
            EXPECT_EQ(r.qr, std::vector<std::string>{sale.codigo});
            EXPECT_EQ(r.code_pages, std::vector<int>{code_page_number(cp)});
            // The totals stand out; the change line is bold too.
            bool total_bold = false, change_bold = false;
            for (const std::string& l : r.bold_lines) {
                // rfind with position 0 is a prefix test. The change amount is searched anywhere
                // in its line, because the label comes before it.
                total_bold = total_bold || l.rfind("TOTAL USD:", 0) == 0;
                change_bold = change_bold || l.find(vuelto) != std::string::npos;
            }
            EXPECT_TRUE(total_bold);
            EXPECT_TRUE(change_bold);
            // A name that fits the line is never broken; at 48 columns both do.
            if (cols == 48) {
                EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "Harina de maíz precocida blanca PAN 1kg"),
                          r.lines.end());
            }
            // The sale's line totals sit flush right under the names.
            const std::string two = "  2 x $1.25";
            auto it = std::find_if(r.lines.begin(), r.lines.end(), [&](const std::string& l) { return l.rfind(two, 0) == 0; });
            // Stops here if the line is absent, since the iterator is dereferenced next.
            ASSERT_NE(it, r.lines.end()) << r.text();
            // A line exactly as wide as the roll that ends in the amount is flush right. Taking
            // the last five bytes works because "$2.50" is plain ASCII.
            EXPECT_EQ(text_columns(*it), cols);
            EXPECT_EQ(it->substr(it->size() - 5), "$2.50");
        }
    }
}

TEST_P(ReceiptLayoutTest, CreditSaleReprintAndDefaults) {
    const int64_t pid = product("Televisor", 10, 300);
    const int64_t ana = client("José Rondón", 1000);
    SaleData s = sale({line(pid, 1, 300, "Televisor")}, ana, "Crédito");
    s.tasa = 40;
    // Counted from today, so the due date is in the future whenever the test runs.
    const std::string due = add_days_ymd(today_ymd(), 15);
    s.fecha_vencimiento = due;
    auto stored = db->process_sale(s);
    ASSERT_TRUE(stored.ok) << stored.message;
    TicketData data = db->get_sale_document(stored.value);
    // Set after loading, since the reprint mark belongs to the printing and not to the stored
    // sale; it brings "COPIA" and "Reimpreso el".
    data.copia = true;
    // Only the first option is given, so the checks below for no drawer pulse and no QR code pin
    // the defaults. The bolívar total is 300 x 40 = 12,000.00.
    const EscPosReading r = read_escpos(receipt_bytes(data, ReceiptOptions{32}, std::chrono::system_clock::now()));
    EXPECT_TRUE(facts_in_order(r.text(), {"COPIA", "Reimpreso el", "TICKET: " + stored.value.codigo,
                                          "CLIENTE: José Rondón", "VENTA A CRÉDITO", "VENCE: " + due,
                                          "Televisor", "$300.00", "TOTAL BS:", "12,000.00", "FORMA DE PAGO",
                                          "CRÉDITO - VENCE " + due}));
    // Nothing was tendered, so the received and change lines must be left out rather than printed
    // as zero.
    EXPECT_EQ(r.text().find("RECIBIDO"), std::string::npos);
    EXPECT_EQ(r.text().find("VUELTO"), std::string::npos);
    EXPECT_EQ(r.drawer_pulses, 0);
    EXPECT_TRUE(r.qr.empty());
    EXPECT_FALSE(takes_cash(data));
}

TEST(ReceiptLayout, TestPageAndDrawerOnly) {
    ReceiptOptions o;
    o.columns = 32;
    o.code_page = CodePage::PC850;
    const EscPosReading r = read_escpos(test_receipt_bytes(BusinessConfig{"Bodega Ñandú", "J-1", "Calle 1", "0212"}, o,
                                                           std::chrono::system_clock::now()));
    EXPECT_TRUE(facts_in_order(r.text(), {"BODEGA ÑANDÚ", "Prueba de impresión", "PC850", "32 columnas", "ñ", "¡!"}));
    // PC850 has no euro sign: the test page shows the technician a "?".
    EXPECT_NE(r.text().find("° ?"), std::string::npos);
    // The ruler has exactly 32 digits and must come back as one line, which shows the full width
    // is usable.
    EXPECT_EQ(r.lines.back(), "12345678901234567890123456789012");
    // Opening the drawer by itself must not use paper: a pulse, no text and no cut.
    const EscPosReading d = read_escpos(drawer_bytes());
    EXPECT_EQ(d.drawer_pulses, 1);
    EXPECT_TRUE(d.lines.empty());
    EXPECT_EQ(d.cuts, 0);
    EXPECT_EQ(columns_for_paper(58), 32u);
    EXPECT_EQ(columns_for_paper(80), 48u);
}

// TEST_P cases run only through an instantiation, which this supplies for the fixture; the plain
// TEST above needs none.
VENDARA_ENGINES(ReceiptLayoutTest);

}  // namespace
}  // namespace vendara::test
