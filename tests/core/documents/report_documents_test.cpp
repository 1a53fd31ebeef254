// The XLSX table writer read back with unzip (typed cells, date cells, formats, frozen heading,
// totals as formulas with their values, sheet names) and the CSV beside it; the report PDFs read
// back with pdftotext.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "document_reading.h"
#include "documents/report_documents.h"
#include "documents/xlsx_table.h"
#include "support/temp_dir.h"
#include "util/clock.h"

using namespace vendara;
namespace fs = std::filesystem;

namespace {

// unzip -p sends the member's bytes to standard output. Only the archive path is quoted, so member
// has to be a plain name without spaces or shell characters.
std::string unzip(const fs::path& zip, const std::string& member) {
    return vendara::test::run("unzip -p " + vendara::test::shell_quote(zip.string()) + " " + member);
}
// -layout keeps the text of one table row on one line, and the final "-" sends it to standard
// output instead of a file.
std::string pdftext(const fs::path& pdf) {
    return vendara::test::run("pdftotext -layout " + vendara::test::shell_quote(pdf.string()) + " -");
}
std::string read(const fs::path& p) {
    // Binary mode keeps the byte order mark and the \r\n line ends as written, which the exact CSV
    // comparison needs.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One table for the XLSX and CSV tests, with an edge case in nearly every cell: a leading zero,
// values that need rounding, a comma and quotes inside a text, a date column holding something
// that is no date, and a blank cell. The columns with a final true are the ones that get a sum.
XlsxTable sample() {
    XlsxTable t;
    t.sheet = "Ventas: [mayo]/2026 con un nombre demasiado largo";
    t.columns = {{"CÓDIGO", XlsxKind::Text}, {"FECHA", XlsxKind::DateTime}, {"DÍA", XlsxKind::Date},
                 {"CANTIDAD", XlsxKind::Quantity, true}, {"TOTAL USD", XlsxKind::Money, true}, {"MARGEN %", XlsxKind::Percent}};
    t.rows = {{std::string("0012"), std::string("2026-05-14 10:30:05"), std::string("2026-05-14"), 1.23456, 1234.565, 12.345},
              {std::string("V-2, \"b\""), std::string("no es fecha"), XlsxCell{}, 2.0, 10.0, 0.0}};
    return t;
}

}  // namespace

TEST(XlsxTableTest, CellsAreTypedDatesAreDatesAndTheTotalsRowSums) {
    vendara::test::TempDir dir;
    const fs::path out = dir.path() / "tabla.xlsx";
    write_xlsx_tables({sample()}, out);
    ASSERT_TRUE(fs::exists(out));
    // The writer's temporary file sits beside the target under this hidden name and must be gone
    // once the call returns.
    EXPECT_FALSE(fs::exists(dir.path() / ".tabla.xlsx.tmp"));
    const std::string sheet = unzip(out, "xl/worksheets/sheet1.xml");
    const std::string strings = unzip(out, "xl/sharedStrings.xml");
    const std::string styles = unzip(out, "xl/styles.xml");
    const std::string workbook = unzip(out, "xl/workbook.xml");
    // Excel's limits on a sheet name: no []:*?/\ and at most 31 characters.
    EXPECT_NE(workbook.find("name=\"Ventas mayo2026 con un nombre d\""), std::string::npos) << workbook;
    EXPECT_NE(sheet.find("<pane ySplit=\"1\" topLeftCell=\"A2\""), std::string::npos) << sheet;
    struct Case {
        const char* cell;
        const char* pattern;  // what the cell element must look like
    };
    // Row 1 is the heading, rows 2 and 3 are data and row 4 is the totals. A cell with t="s" holds
    // an index into the shared strings, so its pattern accepts any number. In B2 the whole part
    // counts days and the fraction is the time: 10:30:05 is 37805 seconds, and 37805 / 86400 =
    // 0.43755787. Each sum carries its computed value as well, such as 1.235 + 2 = 3.235, so a
    // reader that does not calculate still shows it.
    const std::vector<Case> cases = {
        {"A2", R"re(<c r="A2" t="s"><v>\d+</v></c>)re"},              // a code with a leading zero stays text
        {"B2", R"re(<c r="B2" s="\d+"><v>46156\.43755787)re"},       // 2026-05-14 10:30:05 as a serial date
        {"C2", R"re(<c r="C2" s="\d+"><v>46156</v></c>)re"},
        {"D2", R"re(<c r="D2" s="\d+"><v>1\.235</v></c>)re"},        // three decimals
        {"E2", R"re(<c r="E2" s="\d+"><v>1234\.57</v></c>)re"},      // cents, half away from zero
        {"F2", R"re(<c r="F2" s="\d+"><v>12\.35</v></c>)re"},
        {"B3", R"re(<c r="B3" t="s"><v>\d+</v></c>)re"},             // not a date: text
        {"A4", R"re(<c r="A4" s="\d+" t="s"><v>\d+</v></c>)re"},     // the totals label
        {"D4", R"re(<c r="D4" s="\d+"><f>SUM\(D2:D3\)</f><v>3\.235</v></c>)re"},
        {"E4", R"re(<c r="E4" s="\d+"><f>SUM\(E2:E3\)</f><v>1244\.57</v></c>)re"},
    };
    for (const Case& c : cases) EXPECT_TRUE(std::regex_search(sheet, std::regex(c.pattern))) << c.cell << "\n" << sheet;
    // F is the percentage column, which has no total flag, so the totals row has no cell there.
    EXPECT_EQ(sheet.find("<c r=\"F4\""), std::string::npos) << "percentages are not summed";
    EXPECT_NE(strings.find("TOTAL"), std::string::npos);
    for (const char* fmt : {"#,##0.00", "#,##0.000", "dd/mm/yyyy", "dd/mm/yyyy hh:mm:ss"})
        EXPECT_NE(styles.find(std::string("formatCode=\"") + fmt + "\""), std::string::npos) << fmt;
    // The widths fit the longest text of each column.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(sheet, m, std::regex(R"re(<col min="2" max="2" width="([\d.]+)")re"))) << sheet;
    // The longest text in column B, "2026-05-14 10:30:05", has 19 characters, so 21 leaves room
    // for two more.
    EXPECT_GE(std::stod(m[1]), 21.0);
}

TEST(XlsxTableTest, CsvQuotesWhatNeedsItAndKeepsTheAccents) {
    vendara::test::TempDir dir;
    const fs::path out = dir.path() / "tabla.csv";
    write_csv_table(sample(), out);
    const std::string text = read(out);
    // The byte order mark is a literal of its own because a hex escape takes in every hex digit
    // that follows, and the C of CÓDIGO is one. Numbers have fixed decimals and no thousands
    // separator, a blank cell leaves nothing between its commas, and a zero prints as 0.00. A
    // field with a comma or quotes is quoted and its inner quotes are doubled. The table's total
    // flags add no row here.
    EXPECT_EQ(text,
              "\xEF\xBB\xBF" "CÓDIGO,FECHA,DÍA,CANTIDAD,TOTAL USD,MARGEN %\r\n"
              "0012,2026-05-14 10:30:05,2026-05-14,1.235,1234.57,12.35\r\n"
              "\"V-2, \"\"b\"\"\",no es fecha,,2.000,10.00,0.00\r\n");
}

TEST(XlsxTableTest, AWriteThatCannotHappenLeavesNoFile) {
    vendara::test::TempDir dir;
    // The writer does not create missing parent folders. It throws, and the check below shows that
    // not even the first folder was made.
    EXPECT_THROW(write_xlsx_tables({sample()}, dir.path() / "no" / "existe" / "t.xlsx"), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir.path() / "no"));
}

TEST(ReportDocumentsTest, ReportAgeingAndStatementPdfsSayTheirFigures) {
    vendara::test::TempDir dir;
    // The real time is good enough here, since none of the texts looked for depends on when the
    // PDF was made.
    const auto now = std::chrono::system_clock::now();
    const BusinessConfig biz{"Bodega La Esquina", "J-12345678-9", "", ""};
    SalesReport r;
    r.grouping = ReportGrouping::Cashier;
    r.date_from = "2026-05-01";
    r.date_to = "2026-05-31";
    // The figures agree with each other: 1234.5 - 1000 = 234.5, which is about 19 % of 1234.5.
    // With a single line, the total is a copy of it under another label.
    r.lines = {{"1", "Vera Pérez", 12, 30, 1234.5, 49380, true, 1000, 234.5, 19}};
    r.total = r.lines[0];
    r.total.label = "TOTAL";
    // The second argument decides whether the cost columns are printed; the same report is written
    // again below with false.
    write_sales_report_breakdown_pdf(r, true, biz, now, dir.path() / "r.pdf");
    const std::string report = pdftext(dir.path() / "r.pdf");
    for (const char* s : {"VENTAS POR CAJERO", "BODEGA LA ESQUINA", "RIF: J-12345678-9", "Período: 01/05/2026 al 31/05/2026",
                          "Vera Pérez", "1,234.50", "49,380.00", "234.50", "19.00 %", "TOTAL"})
        EXPECT_NE(report.find(s), std::string::npos) << s << "\n" << report;
    // Without cost the cost columns are not there.
    write_sales_report_breakdown_pdf(r, false, biz, now, dir.path() / "r2.pdf");
    EXPECT_EQ(pdftext(dir.path() / "r2.pdf").find("MARGEN"), std::string::npos);

    ReceivablesAgeing a;
    a.fecha = "2026-06-30";
    // The amounts by age add up to the last figure: 10 + 20 + 0 + 0 + 1500.25 = 1530.25.
    a.clientes = {{7, "Ana Gómez", "V-1", 2, 10, 20, 0, 0, 1500.25, 1530.25}};
    a.total = a.clientes[0];
    a.total.cliente_nombre = "TOTAL";
    write_ageing_pdf(a, biz, now, dir.path() / "a.pdf");
    const std::string ageing = pdftext(dir.path() / "a.pdf");
    for (const char* s : {"ANTIGÜEDAD DE CUENTAS POR COBRAR", "Al 30/06/2026", "Ana Gómez", "1,500.25", "1,530.25"})
        EXPECT_NE(ageing.find(s), std::string::npos) << s << "\n" << ageing;
    const XlsxTable t = ageing_table(a);
    EXPECT_EQ(t.columns.size(), 9u);
    // The flag that gives a column its SUM in the totals row, as for the quantity and money
    // columns of sample().
    EXPECT_TRUE(t.columns.back().total);

    ClientStatement s;
    s.cliente_nombre = "Ana Gómez";
    s.documento = "V-1";
    s.date_from = "2026-05-01";
    s.date_to = "2026-05-31";
    s.saldo_inicial = 60;
    // The last figure of each movement is the running balance: 60 + 50 = 110, then 110 - 25 = 85.
    // The totals below must fit it too: 60 + 50 - 25 = 85.
    s.movimientos = {{"2026-05-03 10:00:00", "Venta a crédito S-2", "S-2", 50, 0, 110},
                     {"2026-05-05 09:30:00", "Abono a S-1 (Efectivo Divisa)", "S-1", 0, 25, 85}};
    s.total_cargos = 50;
    s.total_abonos = 25;
    s.saldo_final = 85;
    write_client_statement_pdf(s, biz, now, dir.path() / "s.pdf");
    const std::string statement = pdftext(dir.path() / "s.pdf");
    for (const char* x : {"ESTADO DE CUENTA", "Cliente: Ana Gómez", "Saldo anterior", "60.00", "03/05/2026 10:00",
                          "Abono a S-1 (Efectivo Divisa)", "110.00", "TOTALES Y SALDO FINAL", "85.00"})
        EXPECT_NE(statement.find(x), std::string::npos) << x << "\n" << statement;
}
