/*
 * Renders pre-bills and kitchen tickets through generate_precuenta and reads the PDFs back to
 * check page size, text order, bold and italic runs, file name and log entry. The call returns a
 * job, and written() turns that job into the path the reading helpers open. The fixture's clock
 * supplies both the printed date and the time in the file name. A test that makes several
 * documents for one table therefore moves the clock with set_at first, unless it wants them to
 * share a file.
 */
#include "document_reading.h"

namespace vendara::test {
namespace {

using PrecuentaTest = DocumentTest;

TEST_F(PrecuentaTest, PageHeightGrowsTenMillimetresPerLine) {
    // The height is 100 mm plus 10 mm for each line, so 12 lines give 100 + 12 * 10 = 220 mm. The
    // paper grows instead of breaking, which is why the page count stays at 1.
    struct Case {
        int lines;
        double height_mm;
    } cases[] = {{0, 100}, {1, 110}, {3, 130}, {12, 220}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        std::vector<DocumentLine> items;
        for (int i = 0; i < c.lines; ++i) items.push_back(line(1, "Plato " + std::to_string(i), 2.0));
        set_at(2026, 3, 5, 14, 7, c.lines);  // a file of its own per case
        fs::path pdf = written(printer_.generate_precuenta("Mesa 4", items, 2.0 * c.lines));
        SizeMm size = pdf_page_size_mm(pdf, 1);
        EXPECT_NEAR(size.w, 80, 0.05);
        EXPECT_NEAR(size.h, c.height_mm, 0.05);
        EXPECT_EQ(pdf_pages(pdf), 1);
    }
}

TEST_F(PrecuentaTest, PreBillShowsSubtotalsToTheCentAndTheTotal) {
    const std::string long_name = "Parrilla mixta especial";  // 23 characters
    // The subtotals are 1.5 * 2.26 = 3.39, 2 * 10 = 20 and 1 * 1.2 = 1.20, which add up to the
    // 24.59 passed as the total. With one decimal 3.39 would read 3.4.
    fs::path pdf = written(printer_.generate_precuenta(
        "Mesa 4", {line(1.5, "Jugo natural", 2.26), line(2, long_name, 10.0), line(1, "Café", 1.2)}, 24.59));

    EXPECT_EQ(pdf, root() / "Precuentas" / "Precuenta_Mesa_4_140709.pdf");
    std::string text = pdf_text(pdf);
    EXPECT_TRUE(appear_in_order(text, {"PRECUENTA", "MESA 4", "FECHA: 05/03/26 14:07", "CANT", "PRODUCTO",
                                       "SUBTOTAL", "1.5x", "Jugo natural", "$3.39", "2x", "Parrilla mixta espec",
                                       "$20.00", "1x", "Café", "$1.20", "TOTAL A PAGAR:", "$24.59",
                                       "Documento no válido como factura"}));
    EXPECT_EQ(text.find("Parrilla mixta especi"), std::string::npos) << "names are cut to 20 characters";
    EXPECT_EQ(text.find("$3.4\n"), std::string::npos) << "a subtotal is never cut to one decimal";

    auto runs = pdf_runs(pdf);
    auto mesa = find_run(runs, "MESA 4");
    ASSERT_TRUE(mesa);
    EXPECT_TRUE(mesa->bold);
    auto foot = find_run(runs, "Documento no");
    ASSERT_TRUE(foot);
    EXPECT_TRUE(foot->italic);
    EXPECT_NE(log_text().find("ROV_Ivo.PrintService: Precuenta generada: " + pdf.string()), std::string::npos);
}

TEST_F(PrecuentaTest, PreBillIsHeadedByTheBusinessName) {
    // A business name takes the place of the PRECUENTA title, in capitals that include the
    // accented letters, and breaks between words when it is too long for one row. An empty name
    // falls back to the title.
    struct Case {
        const char* what;
        BusinessConfig config;
        std::vector<std::string> heading;
    } cases[] = {
        {"a short name", {"Arepera Doña Ñeca", "J-1", "", ""}, {"AREPERA DOÑA ÑECA", "MESA 7"}},
        {"a long name wraps whole", {"Restaurant y Parrilla El Fogón del Llano, C.A.", "J-1", "", ""},
         {"RESTAURANT Y", "PARRILLA EL FOGÓN", "DEL LLANO, C.A.", "MESA 7"}},
        {"no name yet", {"", "J-1", "", ""}, {"PRECUENTA", "MESA 7"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_at(2026, 3, 5, 15, 0, n++);
        std::string text = pdf_text(written(printer_.generate_precuenta("Mesa 7", {line(1, "Sopa", 3.0)}, 3.0, false, c.config)));
        EXPECT_TRUE(appear_in_order(text, c.heading)) << text;
        EXPECT_EQ(text.find("VELMORA"), std::string::npos);
    }
}

TEST_F(PrecuentaTest, KitchenTicketHasNoPricesAndGoesToComandas) {
    // The last argument turns the pre-bill into a kitchen ticket. The line still carries a price
    // of 4.5, so the absence of "$" shows that the price is left out, not that there was none.
    fs::path pdf = written(printer_.generate_precuenta("Terraza 2", {line(3, "Arepa reina", 4.5)}, 0, true));

    EXPECT_EQ(pdf, root() / "Comandas" / "Comanda_Terraza_2_140709.pdf");
    EXPECT_NEAR(pdf_page_size_mm(pdf, 1).h, 110, 0.05);
    std::string text = pdf_text(pdf);
    EXPECT_TRUE(appear_in_order(text, {"COMANDA DE COCINA", "TERRAZA 2", "FECHA: 05/03/26 14:07", "CANT", "PRODUCTO",
                                       "3x", "Arepa reina", "Buen Provecho"}));
    for (const char* absent : {"SUBTOTAL", "TOTAL A PAGAR", "$", "VELMORA"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_NE(log_text().find("ROV_Ivo.PrintService: Comanda generada: " + pdf.string()), std::string::npos);
}

TEST_F(PrecuentaTest, SameTableInTheSameSecondReplacesTheFile) {
    DocumentJob first = printer_.generate_precuenta("Mesa 4", {line(1, "Sopa", 3.0)}, 3.0);
    // Both jobs start before either is waited for, and nothing fixes which one finishes last. The
    // final check therefore accepts either total, as long as one complete file remains.
    DocumentJob second = printer_.generate_precuenta("Mesa 4", {line(2, "Sopa", 3.0)}, 6.0);
    fs::path a = written(first), b = written(second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(files_below(root()).size(), 1u) << "no temporary file is left behind";
    std::string text = pdf_text(b);
    EXPECT_TRUE(text.find("$3.00") != std::string::npos || text.find("$6.00") != std::string::npos) << text;
}

}  // namespace
}  // namespace vendara::test
