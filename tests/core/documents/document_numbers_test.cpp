// What the documents print of numbers: the chosen number format, weighed quantities with their
// unit, and a closure long enough to need more paper keeping its signature with it.
#include "document_reading.h"
#include "util/number_format.h"

namespace vendara::test {
namespace {

// The number format outlives a test, so the fixture notes the current one when it is built, before
// the test body can change it, and puts it back at the end.
struct DocumentNumbersTest : DocumentTest {
    NumberFormat before = number_format();
    void TearDown() override {
        // The base class waits here for the print service to go idle. Restoring the format only
        // afterwards keeps it from changing under a job that is still printing.
        DocumentTest::TearDown();
        set_number_format(before);
    }
};

// Leaves importe unset; a test that needs an exact line amount assigns it afterwards.
DocumentLine weighed(double kg, std::string nombre, double precio, std::string unidad) {
    DocumentLine l{Value(kg), std::move(nombre), precio};
    l.unidad = std::move(unidad);
    return l;
}

TEST_F(DocumentNumbersTest, TicketPrintsQuantitiesWithTheirUnitInTheChosenFormat) {
    struct Case {
        NumberFormat format;
        std::vector<std::string> expected;
        // Texts that would betray a wrong format: 0.75 with its last zero dropped, two units
        // written as 2.0, or the weight with the other format's decimal separator.
        std::vector<std::string> absent;
    } cases[] = {
        {NumberFormat::PointDecimal,
         {"0.750 kg", "Queso llanero", "$6.89", "2 ", "Harina PAN", "$2.50", "1.250 lb", "TOTAL USD:", "$1,512.14",
          "TOTAL BS:", "55,218.82"},
         {"0.75 ", "2.0 ", "0,750"}},
        {NumberFormat::CommaDecimal,
         {"0,750 kg", "Queso llanero", "$6,89", "2 ", "Harina PAN", "$2,50", "1,250 lb", "TOTAL USD:", "$1.512,14",
          "TOTAL BS:", "55.218,82"},
         {"0.75 ", "2.0 ", "0.750"}},
    };
    for (const auto& c : cases) {
        set_number_format(c.format);
        std::vector<DocumentLine> items = {weighed(0.75, "Queso llanero", 9.18, "Kilogramo"),
                                           weighed(2.0, "Harina PAN", 1.25, "Unidad"),
                                           weighed(1.25, "Carne molida", 1202.2, "Libra")};
        // 0.75 × 9.18 is 6.885, half a cent, so the line states its rounded amount. With 2.50 and
        // 1502.75 the lines add up to the 1512.14 passed as total, and at 36.517 that makes
        // 55,218.82 bolívares.
        items[0].importe = 6.89;
        items[2].importe = 1502.75;
        fs::path pdf = written(printer_.generate_ticket("V-" + number_format_name(c.format), items, 1512.14, "Ana",
                                                        36.517));
        const std::string text = pdf_text(pdf);
        EXPECT_TRUE(appear_in_order(text, c.expected)) << text;
        for (const auto& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
    }
}

TEST_F(DocumentNumbersTest, PreBillSubtotalsFollowTheFormatToTheCent) {
    set_number_format(NumberFormat::CommaDecimal);
    fs::path pdf = written(printer_.generate_precuenta(
        "Mesa 2", {line(3, "Cachito de jamón", 1.9), line(4, "Parrilla", 13.4), weighed(0.5, "Queso", 8, "Kilogramo")},
        63.3));
    const std::string text = pdf_text(pdf);
    EXPECT_TRUE(appear_in_order(text, {"3x", "Cachito de jamón", "$5,70", "4x", "Parrilla", "$53,60", "0,500 kg",
                                       "$4,00", "TOTAL A PAGAR:", "$63,30"}))
        << text;
    // The line break matters: "$5,7" alone would also match the correct "$5,70".
    EXPECT_EQ(text.find("$5,7\n"), std::string::npos);
}

TEST_F(DocumentNumbersTest, ClosureKeepsItsSignatureOnTheReportsPage) {
    // From a short closure to one with many methods: one page, as long as it needs, never less than 200 mm.
    for (int methods : {0, 8, 40}) {
        CashClosure c;
        c.sesion_id = 30 + methods;
        c.apertura = "2026-03-05 08:00:00";
        c.monto_inicial = 20.0;
        c.esperado = c.esperado_usd = 32.5;
        count_closure(c, 32.5, 0);
        // The extra methods are not cash and the expected amount is fixed above, so they lengthen
        // the report without touching the difference.
        for (int i = 0; i < methods; ++i)
            c.ventas.push_back({"Método " + std::to_string(i), "USD", false, 1.0 + i, 1.0 + i, 1});
        // The clock does not move in this loop, so the number added to the user's name is what
        // keeps the file names apart.
        fs::path pdf = written(printer_.generate_cashier_closure_report(closure_data(c, "Luis Gómez " + std::to_string(methods))));
        EXPECT_EQ(pdf_pages(pdf), 1) << methods;
        const SizeMm size = pdf_page_size_mm(pdf, 1);
        EXPECT_GE(size.h, 199.95) << methods;
        // Forty methods no longer fit in the minimum length, so the page itself must have grown.
        if (methods == 40) EXPECT_GT(size.h, 200.5);
        const std::string text = pdf_text(pdf);
        EXPECT_TRUE(appear_in_order(text, {"DIFERENCIA:", "_______________________", "Firma de Responsable"})) << methods;
        // Finding the last method, "Método 39" in the longest case, shows that the list was not
        // cut short to stay on one page.
        if (methods > 0) EXPECT_NE(text.find("Método " + std::to_string(methods - 1)), std::string::npos);
    }
}

}  // namespace
}  // namespace vendara::test
