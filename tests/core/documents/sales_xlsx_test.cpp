/*
 * Exports sales to a workbook and checks the XML inside it with regular expressions instead of a
 * spreadsheet library. zip_member fetches a part; cells() splits the sheet, shared_strings()
 * resolves the text indices, and format_code() and nth_element() follow style indices into the
 * styles part. These indices count from zero in document order, so the helpers must keep that
 * order. The patterns expect the exact attribute order and spacing the writer produces.
 */
#include "document_reading.h"

namespace vendara::test {
namespace {

using SalesXlsxTest = DocumentTest;

// The shared strings of the workbook, in index order.
std::vector<std::string> shared_strings(const fs::path& xlsx) {
    std::string xml = zip_member(xlsx, "xl/sharedStrings.xml");
    std::vector<std::string> out;
    // Matches entries made of one plain text run. An entry of another shape would be passed over
    // and shift the index of those after it.
    std::regex si(R"re(<si><t[^>]*>([^<]*)</t></si>)re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), si), end; it != end; ++it) out.push_back((*it)[1]);
    return out;
}

// The n-th <tag> element inside <container>...</container>, as text.
std::string nth_element(const std::string& xml, const std::string& container, const std::string& tag, size_t n) {
    size_t start = xml.find("<" + container);
    size_t stop = xml.find("</" + container + ">", start);
    if (start == std::string::npos || stop == std::string::npos) return "";
    std::string body = xml.substr(start, stop - start);
    std::vector<size_t> at;
    // The character after the tag keeps "<font" from also matching "<fonts", the container's own
    // opening, which is still part of body.
    std::regex el("<" + tag + "[ >/]");
    for (std::sregex_iterator it(body.begin(), body.end(), el), end; it != end; ++it) at.push_back(it->position());
    if (n >= at.size()) return "";
    // The slice runs to the next element of the same tag, or to the container's end for the last
    // one, so it includes the children, such as the alignment inside an xf.
    return body.substr(at[n], (n + 1 < at.size() ? at[n + 1] : body.size()) - at[n]);
}

struct Cell {
    // type is empty for numbers and dates and "s" for text, in which case value is an index into
    // the shared strings, not the text itself.
    std::string ref, style, type, value;
};
std::vector<Cell> cells(const std::string& sheet_xml) {
    std::vector<Cell> out;
    // The value is optional, but nothing else may stand inside the cell. Cells with a formula do
    // not match, so the two sums of the totals row are missing from the result and are checked on
    // their own.
    std::regex c(R"re(<c r="([A-Z]+\d+)"((?: [a-z]+="[^"]*")*)>(?:<v>([^<]*)</v>)?</c>)re");
    std::regex attr(R"re( ([a-z]+)="([^"]*)")re");
    for (std::sregex_iterator it(sheet_xml.begin(), sheet_xml.end(), c), end; it != end; ++it) {
        Cell cell{(*it)[1], "", "", (*it)[3]};
        std::string attrs = (*it)[2];
        for (std::sregex_iterator a(attrs.begin(), attrs.end(), attr), e; a != e; ++a) {
            if ((*a)[1] == "s") cell.style = (*a)[2];
            if ((*a)[1] == "t") cell.type = (*a)[2];
        }
        out.push_back(cell);
    }
    return out;
}

// The number format a cell's style index names ("" when it has none).
std::string format_code(const std::string& styles, const std::string& style) {
    if (style.empty()) return "";
    // The style is a position in cellXfs. The entry there names a number format id, which is then
    // looked up among the custom formats; an id without an entry comes back as "builtin" and its
    // number.
    std::string xf = nth_element(styles, "cellXfs", "xf", std::stoul(style));
    std::smatch m;
    if (!std::regex_search(xf, m, std::regex(R"re(numFmtId="(\d+)")re"))) return "";
    std::smatch f;
    if (!std::regex_search(styles, f, std::regex("<numFmt numFmtId=\"" + std::string(m[1]) + R"re(" formatCode="([^"]*)")re")))
        return "builtin " + std::string(m[1]);
    std::string code = f[1];
    // Turns the XML escape for a quote, 6 characters long, back into the quote. The replacement
    // does not contain the escape, so the loop ends.
    for (size_t at; (at = code.find("&quot;")) != std::string::npos;) code.replace(at, 6, "\"");
    return code;
}

TEST_F(SalesXlsxTest, TypedCellsAFrozenHeadingFittedColumnsAndATotalsRow) {
    const std::string cajero = "Maximiliano Fernández R";  // longer than the PDF's 18 characters
    fs::path xlsx = written(printer_.export_sales_to_excel({
        {"V-20260305140001", "2026-03-05 14:00:01", cajero, 12.345678, 1450.617247, "Contado", 36.5},
        {"V-20260305140002", "2026-03-05 14:00:02", "Ana", 0.1, 3.649999, "Crédito", 36.499999},
    }));
    EXPECT_EQ(xlsx, root() / "Reportes_Excel" / "2026" / "03" / "Ventas_20260305_140709.xlsx");

    std::string workbook = zip_member(xlsx, "xl/workbook.xml");
    EXPECT_NE(workbook.find(R"re(<sheet name="Ventas" sheetId="1")re"), std::string::npos) << workbook;
    // The search starts one past the first match. The space after "<sheet" keeps the enclosing
    // "<sheets>" from counting.
    EXPECT_EQ(workbook.find("<sheet ", workbook.find("<sheet ") + 1), std::string::npos) << "one sheet only";

    std::string sheet = zip_member(xlsx, "xl/worksheets/sheet1.xml");
    std::string styles = zip_member(xlsx, "xl/styles.xml");
    std::vector<std::string> strings = shared_strings(xlsx);
    std::vector<Cell> all = cells(sheet);
    ASSERT_EQ(all.size(), 22u) << sheet;  // 7 headings, 2 rows of 7, the totals' label
    // at() throws on an index outside the shared strings, which fails the test instead of reading
    // past the end.
    auto text_of = [&](const Cell& c) { return c.type == "s" ? strings.at(std::stoul(c.value)) : c.value; };

    const std::vector<std::string> headings = {"CÓDIGO",   "FECHA/HORA",  "CAJERO", "TOTAL USD",
                                               "TOTAL BS", "MÉTODO PAGO", "TASA"};
    const std::string cols = "ABCDEFG";
    for (size_t i = 0; i < headings.size(); ++i) {
        SCOPED_TRACE(headings[i]);
        EXPECT_EQ(all[i].ref, std::string(1, cols[i]) + "1");
        EXPECT_EQ(text_of(all[i]), headings[i]);
        EXPECT_FALSE(all[i].style.empty()) << "headings carry the heading format";
    }
    // Each data cell: its value, whether it is text, and the format it is shown with.
    struct Expect {
        std::string value;
        bool text;
        std::string format;
    };
    // The date's fraction is the time of day: 14:00:01 is 50401 seconds, and 50401 / 86400 =
    // 0.583344907. Money is stored rounded to cents, 12.345678 as 12.35, while the rate keeps its
    // 36.499999 and is only shown with fewer decimals. An empty format means the cell has no style
    // at all, or one that names no number format.
    const std::vector<std::vector<Expect>> rows = {
        {{"V-20260305140001", true, ""}, {"46086.583344907", false, "dd/mm/yyyy hh:mm:ss"}, {cajero, true, ""},
         {"12.35", false, "#,##0.00"}, {"1450.62", false, "#,##0.00"}, {"Contado", true, ""}, {"36.5", false, "#,##0.00##"}},
        {{"V-20260305140002", true, ""}, {"46086.583356481", false, "dd/mm/yyyy hh:mm:ss"}, {"Ana", true, ""},
         {"0.1", false, "#,##0.00"}, {"3.65", false, "#,##0.00"}, {"Crédito", true, ""}, {"36.499999", false, "#,##0.00##"}},
    };
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < 7; ++i) {
            // The 7 headings come first, so r = 1 and i = 2 give index 7 * 2 + 2 = 16, which is
            // cell C3.
            const Cell& c = all[7 * (r + 1) + i];
            const Expect& e = rows[r][i];
            SCOPED_TRACE(c.ref);
            EXPECT_EQ(c.ref, std::string(1, cols[i]) + std::to_string(r + 2));
            // One second is about 0.0000116 of a day, so a tolerance of 1e-8 still tells the two
            // sales apart.
            if (e.text) EXPECT_EQ(text_of(c), e.value);
            else EXPECT_NEAR(std::stod(c.value), std::stod(e.value), 1e-8);
            EXPECT_EQ(c.type, e.text ? "s" : "") << "numbers and dates are numbers";
            EXPECT_EQ(format_code(styles, c.style), e.format);
        }
    // The totals row: its label, and both totals as sums over the rows with their values.
    EXPECT_EQ(all[21].ref, "A4");
    EXPECT_EQ(text_of(all[21]), "TOTAL");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(sheet, m, std::regex(R"re(<c r="D4" s="(\d+)"><f>SUM\(D2:D3\)</f><v>([^<]*)</v></c>)re")))
        << sheet;
    // 12.35 + 0.1 = 12.45, and for the next column 1450.62 + 3.65 = 1454.27. m is reused for that
    // column, so D4's style has to be read before the next search.
    EXPECT_DOUBLE_EQ(std::stod(m[2]), 12.45);
    EXPECT_EQ(format_code(styles, m[1]), "#,##0.00");
    ASSERT_TRUE(std::regex_search(sheet, m, std::regex(R"re(<c r="E4" s="\d+"><f>SUM\(E2:E3\)</f><v>([^<]*)</v></c>)re")))
        << sheet;
    EXPECT_DOUBLE_EQ(std::stod(m[1]), 1454.27);

    // The heading row stays on screen while scrolling.
    EXPECT_NE(sheet.find(R"re(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>)re"), std::string::npos)
        << sheet;
    // Columns as wide as what they hold: the cashier's long name, the date and time.
    auto width_of = [&](int col) {
        std::smatch w;
        const std::string n = std::to_string(col);
        if (!std::regex_search(sheet, w, std::regex("<col min=\"" + n + "\" max=\"" + n + R"re(" width="([\d.]+)")re")))
            return 0.0;
        return std::stod(w[1]);
    };
    EXPECT_GE(width_of(3), 23.0);                  // "Maximiliano Fernández R"
    EXPECT_GE(width_of(2), 19.0);                  // dd/mm/yyyy hh:mm:ss
    EXPECT_LT(width_of(7), width_of(3));           // the rate's column stays narrow

    // The heading cells' format, followed from their style index to its font, fill and border.
    std::string xf = nth_element(styles, "cellXfs", "xf", std::stoul(all[0].style));
    // Reads one of the ids in the heading's xf. A missing id is reported as a failure and 0 is
    // returned, so the remaining checks still run.
    auto id = [&](const char* attr) {
        std::smatch a;
        EXPECT_TRUE(std::regex_search(xf, a, std::regex(std::string(" ") + attr + R"re(="(\d+)")re"))) << xf;
        return a.empty() ? 0ul : std::stoul(a[1]);
    };
    EXPECT_NE(xf.find(R"re(vertical="top")re"), std::string::npos) << xf;
    EXPECT_NE(xf.find(R"re(wrapText="1")re"), std::string::npos) << xf;
    std::string font = nth_element(styles, "fonts", "font", id("fontId"));
    EXPECT_NE(font.find("<b/>"), std::string::npos) << font;
    EXPECT_NE(font.find(R"re(<color rgb="FFFFFFFF"/>)re"), std::string::npos) << font;
    std::string fill = nth_element(styles, "fills", "fill", id("fillId"));
    EXPECT_NE(fill.find(R"re(patternType="solid")re"), std::string::npos) << fill;
    EXPECT_NE(fill.find(R"re(<fgColor rgb="FF2196F3"/>)re"), std::string::npos) << fill;
    std::string border = nth_element(styles, "borders", "border", id("borderId"));
    for (const char* side : {"left", "right", "top", "bottom"})
        EXPECT_NE(border.find(std::string("<") + side + R"re( style="thin")re"), std::string::npos) << border;

    EXPECT_NE(log_text().find("ROV_Ivo.PrintService: Reporte Excel exportado: " + xlsx.string()), std::string::npos);
}

TEST_F(SalesXlsxTest, AChosenFileIsWrittenWhereTheUserSaid) {
    // The target folder is created here first. The chosen path must be used as it is, without the
    // dated name, and the usual Reportes_Excel folder must not appear.
    const fs::path chosen = root() / "elegido" / "mis_ventas.xlsx";
    fs::create_directories(chosen.parent_path());
    fs::path xlsx = written(printer_.export_sales_to_excel({{"V-1", "2026-03-05 09:00:00", "Ana", 5, 182.5, "Contado", 36.5}},
                                                           {}, chosen));
    EXPECT_EQ(xlsx, chosen);
    EXPECT_FALSE(fs::exists(root() / "Reportes_Excel"));
    EXPECT_NE(shared_strings(xlsx).size(), 0u);
}

}  // namespace
}  // namespace vendara::test
