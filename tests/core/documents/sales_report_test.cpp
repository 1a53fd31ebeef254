/*
 * Exports sales reports as A4 PDFs and reads them back to check headings, colours, totals, page
 * breaks and the file's place. sale() builds the input rows, generate_sales_report turns them into
 * a job, and written() gives the path of the finished file. The fixture's clock, not the dates of
 * the sales, decides the folder and the file name, so tests that need another name call set_at
 * before generating.
 */
#include "document_reading.h"

namespace vendara::test {
namespace {

using SalesReportTest = DocumentTest;

// Builds a row whose code ends in n padded to two digits, so sale(1, ...) is V-20260305140001 and
// sale(60, ...) is V-20260305140060. The date is the same in each row whatever n is, which leaves
// the code as the way to tell rows apart.
ReportRow sale(int n, double usd, double bs, std::string cajero = "Ana", std::string tipo = "Contado") {
    char code[32];
    std::snprintf(code, sizeof code, "V-202603051400%02d", n);
    return ReportRow{code, "2026-03-05 14:00:00", std::move(cajero), usd, bs, std::move(tipo)};
}

TEST_F(SalesReportTest, OneSaleShowsItsRowAndTheTotalsOnAnA4Page) {
    fs::path pdf = written(printer_.generate_sales_report(
        {sale(1, 10.0, 365.0)}, BusinessConfig{"Licorería El Tonel", "J-30999888-1", "", ""}));

    EXPECT_EQ(pdf, root() / "Reportes_Exportados" / "2026" / "03" / "Reporte_Ventas_20260305_140709.pdf");
    SizeMm size = pdf_page_size_mm(pdf, 1);
    EXPECT_NEAR(size.w, 210, 0.05);
    EXPECT_NEAR(size.h, 297, 0.05);
    EXPECT_TRUE(appear_in_order(pdf_text(pdf),
                                {"REPORTE CONSOLIDADO DE VENTAS", "LICORERÍA EL TONEL", "RIF: J-30999888-1",
                                 "Generado el: 05/03/2026 14:07:09", "CÓDIGO", "FECHA", "CAJERO", "TOTAL USD",
                                 "TOTAL BS", "TIPO", "V-20260305140001", "2026-03-05 14:00:00", "Ana", "$10.00",
                                 "365.00", "Contado", "TOTAL GENERAL DEL REPORTE:", "$10.00", "Bs 365.00"}));

    auto runs = pdf_runs(pdf);
    auto title = find_run(runs, "REPORTE CONSOLIDADO");
    auto name = find_run(runs, "LICORER");
    auto heading = find_run(runs, "CÓDIGO");
    // All three runs must be found before they are dereferenced below, so this has to be an
    // ASSERT, which ends the test.
    ASSERT_TRUE(title && name && heading);
    EXPECT_TRUE(same_color(title->color, "#2196f3"));
    EXPECT_TRUE(same_color(name->color, "#646464"));
    EXPECT_TRUE(same_color(heading->color, "#ffffff"));
    EXPECT_TRUE(heading->bold);
    EXPECT_NE(log_text().find("ROV_Ivo.PrintService: Reporte exportado: " + pdf.string()), std::string::npos);
}

TEST_F(SalesReportTest, TotalsAreSummedUnroundedAndCashierNamesCut) {
    // Three sales of 0.005: each prints as 0.01 but their unrounded sum is 0.015 -> 0.02, not 0.03.
    const std::string cajero = "Maximiliano Fernández R";  // 23 characters
    fs::path pdf = written(printer_.generate_sales_report(
        {sale(1, 0.005, 1.0, cajero), sale(2, 0.005, 1.0, cajero, "Crédito"), sale(3, 0.005, 1.0, cajero)}));
    std::string text = pdf_text(pdf);
    // The name is cut to 18 characters: 11, a space and 6. The space at the end of the searched
    // text shows that the name stops there.
    EXPECT_NE(text.find("Maximiliano Fernán "), std::string::npos) << text;
    EXPECT_EQ(text.find("Maximiliano Fernánd"), std::string::npos);
    EXPECT_NE(text.find("Crédito"), std::string::npos);
    EXPECT_TRUE(appear_in_order(text, {"TOTAL GENERAL DEL REPORTE:", "$0.02", "Bs 3.00"}));
}

TEST_F(SalesReportTest, MissingBusinessDataPrintsSistemaPosAndNA) {
    struct Case {
        const char* what;
        // A missing configuration and one with empty fields must print the same fallbacks.
        std::optional<BusinessConfig> config;
    } cases[] = {{"no configuration", std::nullopt}, {"empty name and RIF", BusinessConfig{}}};
    int sec = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_at(2026, 3, 5, 15, 0, sec++);
        fs::path pdf = written(printer_.generate_sales_report({sale(1, 1.0, 36.5)}, c.config));
        EXPECT_TRUE(appear_in_order(pdf_text(pdf), {"REPORTE CONSOLIDADO DE VENTAS", "SISTEMA POS", "RIF: N/A"}));
    }
}

TEST_F(SalesReportTest, SixtySalesContinueOnASecondPageWithoutHeader) {
    std::vector<ReportRow> rows;
    for (int i = 1; i <= 60; ++i) rows.push_back(sale(i, 1.0, 36.5));
    fs::path pdf = written(printer_.generate_sales_report(rows));

    ASSERT_EQ(pdf_pages(pdf), 2);
    SizeMm second = pdf_page_size_mm(pdf, 2);
    EXPECT_NEAR(second.w, 210, 0.05);
    EXPECT_NEAR(second.h, 297, 0.05);
    std::string page1 = pdf_text(pdf, 1), page2 = pdf_text(pdf, 2);
    // The first page holds 30 rows, so row 31 opens the second page, where the column headings are
    // not repeated. The totals cover both pages: 60 * 36.5 = 2190.00, printed without a thousands
    // separator.
    EXPECT_TRUE(appear_in_order(page1, {"CÓDIGO", "V-20260305140001", "V-20260305140030"}));
    EXPECT_EQ(page1.find("V-20260305140031"), std::string::npos);
    EXPECT_TRUE(appear_in_order(page2, {"V-20260305140031", "V-20260305140060", "TOTAL GENERAL DEL REPORTE:",
                                        "$60.00", "Bs 2190.00"}));
    for (const char* heading : {"CÓDIGO", "CAJERO", "TIPO"}) EXPECT_EQ(page2.find(heading), std::string::npos);
}

TEST_F(SalesReportTest, ANewMonthGetsItsFolderAndTheSameSecondReplaces) {
    // Five seconds into April, while the sales are dated 5 March. The folder 2026/04 therefore
    // comes from the clock, and the time is padded to 000005.
    set_at(2026, 4, 1, 0, 0, 5);
    DocumentJob a = printer_.generate_sales_report({sale(1, 1.0, 36.5)});
    // Started before the first job is waited for, within the same second, so both aim at one path
    // and a single file must remain.
    DocumentJob b = printer_.generate_sales_report({sale(2, 2.0, 73.0)});
    fs::path pa = written(a), pb = written(b);
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(pa, root() / "Reportes_Exportados" / "2026" / "04" / "Reporte_Ventas_20260401_000005.pdf");
    EXPECT_EQ(files_below(root()).size(), 1u);
}

}  // namespace
}  // namespace vendara::test
