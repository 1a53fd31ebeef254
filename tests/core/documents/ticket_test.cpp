/*
 * Prints sale tickets through the fixture's printer_ and reads the PDF back: its text, fonts,
 * colours, page sizes and path. The tests hand generate_ticket a sale, turn the result into a path
 * with written(), and use appear_in_order where the sequence on paper matters. generate_ticket is
 * called in two forms: a plain argument list whose last values may be left out, and one TicketData
 * that also carries the client, the credit flag and the tenders. The date folder follows the
 * fixture's clock, which the last test moves to another day.
 */
#include "document_reading.h"

namespace vendara::test {
namespace {

class TicketTest : public DocumentTest {
protected:
    // The Ñ and ú make the heading check upper-casing beyond ASCII: "Bodega Ñandú" must come out
    // as "BODEGA ÑANDÚ".
    BusinessConfig shop{"Bodega Ñandú", "J-12345678-9", "Av. Bolívar 12", "0212-5551234"};
};

TEST_F(TicketTest, CashSaleTicketPrintsHeaderLinesAndTotalsInOrder) {
    // The line totals are worked out by the printer: 2 × 1.25 = 2.50 and 1.5 × 2.26 = 3.39.
    // Together they make the 5.89 passed in as total, which at 40 Bs/$ gives Bs 235.60.
    fs::path pdf = written(printer_.generate_ticket("V-20260305140709",
                                                    {line(2, "Harina PAN", 1.25), line(1.5, "Queso llanero", 2.26)},
                                                    5.89, "María Pérez", 40.0, shop));

    EXPECT_EQ(pdf, root() / "Ventas" / "2026" / "03" / "05" / "Tickets" / "Ticket_V-20260305140709.pdf");
    SizeMm size = pdf_page_size_mm(pdf, 1);
    EXPECT_NEAR(size.w, 80, 0.05);
    EXPECT_NEAR(size.h, 200, 0.05);
    EXPECT_EQ(pdf_pages(pdf), 1);

    std::string text = pdf_text(pdf);
    // Position matters here. "TOTAL" is first the column heading and later part of "TOTAL USD:"
    // and "TOTAL BS:", and a bare "2" also occurs in the RIF, the telephone and the date.
    EXPECT_TRUE(appear_in_order(text, {"BODEGA ÑANDÚ",
                                       "RIF: J-12345678-9",
                                       "Av. Bolívar 12",
                                       "TEL: 0212-5551234",
                                       "TICKET: V-20260305140709",
                                       "FECHA: 05/03/2026 14:07",
                                       "CAJERO: María Pérez",
                                       "CANT",
                                       "PRODUCTO",
                                       "TOTAL",
                                       "2",
                                       "Harina PAN",
                                       "$2.50",
                                       "1.5",
                                       "Queso llanero",
                                       "$3.39",
                                       "TOTAL USD:",
                                       "$5.89",
                                       "TASA REF:",
                                       "40.00 Bs/$",
                                       "TOTAL BS:",
                                       "235.60",
                                       "¡Gracias por su compra!"}));
    EXPECT_EQ(text.find("VENCE"), std::string::npos) << "a cash sale has no due date";

    auto runs = pdf_runs(pdf);
    auto title = find_run(runs, "BODEGA");
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->bold);
    EXPECT_TRUE(same_color(title->color, "#2196f3"));
    auto thanks = find_run(runs, "¡Gracias");
    ASSERT_TRUE(thanks);
    EXPECT_TRUE(thanks->italic);

    // The three Helvetica faces belong to the standard PDF fonts, so a viewer supplies them and
    // nothing is embedded. WinAnsi is a one-byte encoding that has the Spanish accents and "¡" but
    // no emoji, which is why other characters need a substitute.
    for (const PdfFont& f : pdf_fonts(pdf)) {
        EXPECT_TRUE(f.name == "Helvetica" || f.name == "Helvetica-Bold" || f.name == "Helvetica-Oblique") << f.name;
        EXPECT_EQ(f.type, "Type 1");
        EXPECT_EQ(f.encoding, "WinAnsi");
        EXPECT_FALSE(f.embedded) << f.name;
    }
    EXPECT_NE(log_text().find("[INFO] ROV_Ivo.PrintService: Ticket PDF generado: " + pdf.string()), std::string::npos);
}

TEST_F(TicketTest, CreditSaleTicketShowsTheDueDateInBold) {
    // The optional last argument is the due date. It is printed just as it is passed, year first,
    // unlike the day-first FECHA line, and stands between the cashier and the column headings.
    fs::path pdf = written(
        printer_.generate_ticket("V-20260305140710", {line(1, "Arroz", 1.0)}, 1.0, "Ana", 40.0, shop, "2026-03-20"));
    EXPECT_TRUE(appear_in_order(pdf_text(pdf), {"CAJERO: Ana", "VENCE: 2026-03-20", "CANT"}));
    auto vence = find_run(pdf_runs(pdf), "VENCE");
    ASSERT_TRUE(vence);
    EXPECT_TRUE(vence->bold);
}

TEST_F(TicketTest, TendersClientAndCreditArePrintedAndBolivaresAreGrouped) {
    struct Case {
        const char* what;
        TicketData data;
        std::vector<std::string> in_order;
        // Text that must not be printed, so that optional parts leave no empty label behind: no
        // CLIENTE without a client, no "Ref." without a reference, no CRÉDITO on a paid sale.
        std::vector<std::string> absent;
    } cases[] = {
        {"Pago Móvil with its reference",
         {"V-1", {line(1, "Harina PAN", 24.25)}, 24.25, "Ana", 52.35, shop, std::nullopt, false, std::nullopt,
          {{"Pago Móvil", "USD", 24.25, std::string("0123456789")}}},
         {"TOTAL BS:", "1,269.49", "FORMA DE PAGO", "Pago Móvil", "$24.25", "Ref. 0123456789", "¡Gracias"},
         {"CRÉDITO", "CLIENTE"}},
        {"credit sale names the client",
         {"V-2", {line(1, "TV", 300)}, 300, "Ana", 52.35, shop, std::string("2026-03-20"), true,
          std::string("José Rondón"), {}},
         {"CAJERO: Ana", "CLIENTE: José Rondón", "VENTA A CRÉDITO", "VENCE: 2026-03-20", "TOTAL BS:", "15,705.00",
          "FORMA DE PAGO", "CRÉDITO - VENCE 2026-03-20"},
         {"Ref."}},
        {"two tenders and the change",
         {"V-3", {line(1, "Queso", 23.4)}, 23.4, "Ana", 40, shop, std::nullopt, false, std::nullopt,
          {{"Efectivo Divisa", "USD", 20}, {"Pago Móvil", "VES", 136, std::string("4455")},
           {"Efectivo Bolívares", "VES", -0.0, std::nullopt, true}}},
         {"Efectivo Divisa", "$20.00", "Pago Móvil", "Bs 136.00", "Ref. 4455", "VUELTO (Efectivo", "Bolívares):",
          "Bs 0.00"},
         {"CRÉDITO"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = pdf_text(written(printer_.generate_ticket(c.data)));
        EXPECT_TRUE(appear_in_order(text, c.in_order)) << text;
        for (const auto& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a;
    }
}

TEST_F(TicketTest, BusinessDataFallsBackToDefaultsOrNA) {
    struct Case {
        const char* what;
        // nullopt and an empty BusinessConfig are different inputs. Without a configuration the
        // ticket shows a full set of sample data; with one whose fields are empty, the name gets a
        // default and the RIF, address and telephone each become N/A.
        std::optional<BusinessConfig> config;
        std::vector<std::string> expected;
    } cases[] = {
        {"no configuration at all",
         std::nullopt,
         {"MI NEGOCIO POS", "RIF: J-00000000-0", "Calle Principal", "TEL: 0000-0000000"}},
        {"a configuration with every field empty", BusinessConfig{}, {"MI NEGOCIO", "RIF: N/A", "N/A", "TEL: N/A"}},
    };
    // n ends the ticket code with 0 and then 1, so the two cases write separate files.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path pdf = written(printer_.generate_ticket("V-2026030514070" + std::to_string(n++), {line(1, "Pan", 0.5)},
                                                        0.5, "Ana", 1.0, c.config));
        std::string text = pdf_text(pdf);
        EXPECT_TRUE(appear_in_order(text, c.expected));
        if (!c.config) {
            EXPECT_EQ(text.find("N/A"), std::string::npos);
        }
    }
}

TEST_F(TicketTest, LongNamesWrapWholeAndAnEmojiPrintsAsQuestionMark) {
    // "Chocolate con leche" would be 19 characters, so the break falls after "con". The price
    // stays on the first row of the item, which is why "$3.00" is expected before "leche extra".
    const std::string name = "Chocolate con leche extra";  // 25 characters
    std::vector<DocumentLine> items = {line(1, name, 3.0), line(2, "Café ☕ molido", 1.0),
                                       line(1, "Desodorante_antitranspirante_clinical", 4.0)};
    BusinessConfig long_name{"Inversiones y Distribuidora La Esperanza del Sur, C.A.", "J-1", "Av. 5", "0261"};
    fs::path pdf = written(printer_.generate_ticket("V-20260305140711", items, 9.0, "Ana 😀", 1.0, long_name));
    std::string text = pdf_text(pdf);
    // Nothing is cut: the name goes on in the next line, under the product column, and the
    // heading wraps between words inside the page.
    EXPECT_TRUE(appear_in_order(text, {"INVERSIONES Y", "DISTRIBUIDORA LA", "ESPERANZA DEL SUR,", "C.A.", "RIF: J-1",
                                       "Chocolate con", "$3.00", "leche extra"}))
        << text;
    // A word of 37 characters with no space has no place to wrap, so it is split inside the word,
    // here into pieces of 18, 18 and 1.
    EXPECT_TRUE(appear_in_order(text, {"Desodorante_antitr", "anspirante_clinica", "l"})) << text;
    // One character gives one question mark, however many bytes it takes in UTF-8: ☕ is three
    // bytes, yet exactly one "?" stands between "Café " and " molido".
    EXPECT_TRUE(appear_in_order(text, {"CAJERO: Ana ?", "Café ? molido"}));
    auto title = find_run(pdf_runs(pdf), "ESPERANZA");
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->bold);
}

TEST_F(TicketTest, ThirtyLinesContinueOnASecondPageOfTheSameSize) {
    std::vector<DocumentLine> items;
    for (int i = 1; i <= 30; ++i) items.push_back(line(1, "Producto " + std::to_string(i), 1.0));
    // Rate and business data are left out here, so this also covers the defaults of the plain
    // form.
    fs::path pdf = written(printer_.generate_ticket("V-20260305140712", items, 30.0, "Ana"));

    ASSERT_EQ(pdf_pages(pdf), 2);
    SizeMm second = pdf_page_size_mm(pdf, 2);
    EXPECT_NEAR(second.w, 80, 0.05);
    EXPECT_NEAR(second.h, 200, 0.05);
    std::string page2 = pdf_text(pdf, 2);
    EXPECT_TRUE(appear_in_order(page2, {"Producto 30", "TOTAL USD:", "$30.00", "¡Gracias por su compra!"}));
    // The totals belong after the last item, so the first page must end without them.
    EXPECT_EQ(pdf_text(pdf, 1).find("TOTAL USD:"), std::string::npos);
}

TEST_F(TicketTest, DateFoldersAreThoseOfTheDayOfPrinting) {
    fs::path first = written(printer_.generate_ticket("V-20260301090000", {line(1, "Pan", 1.0)}, 1.0, "Ana"));
    // The same ticket printed again the same day replaces the file; the next day it goes to
    // that day's folder.
    fs::path again = written(printer_.generate_ticket("V-20260301090000", {line(3, "Pan", 1.0)}, 3.0, "Ana"));
    EXPECT_EQ(first, again);
    // The path alone would not show that the file was rewritten. The second print has 3 × 1.00, so
    // "$3.00" can only come from the new content.
    EXPECT_NE(pdf_text(again).find("$3.00"), std::string::npos);
    // Only the clock changes. The code still reads 1 March, yet the file goes under 03/06, so the
    // folder is not taken from the code.
    set_at(2026, 3, 6, 8, 0, 0);
    fs::path later = written(printer_.generate_ticket("V-20260301090000", {line(1, "Pan", 1.0)}, 1.0, "Ana"));
    EXPECT_EQ(later, root() / "Ventas" / "2026" / "03" / "06" / "Tickets" / "Ticket_V-20260301090000.pdf");
    // Three prints leave two files, since the second replaced the first.
    EXPECT_EQ(files_below(root()).size(), 2u);
}

}  // namespace
}  // namespace vendara::test
