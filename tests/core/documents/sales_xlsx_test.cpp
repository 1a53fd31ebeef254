#include "document_reading.h"

namespace vendara::test {
namespace {

using SalesXlsxTest = DocumentTest;

// The shared strings of the workbook, in index order.
std::vector<std::string> shared_strings(const fs::path& xlsx) {
    std::string xml = zip_member(xlsx, "xl/sharedStrings.xml");
    std::vector<std::string> out;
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
    std::regex el("<" + tag + "[ >/]");
    for (std::sregex_iterator it(body.begin(), body.end(), el), end; it != end; ++it) at.push_back(it->position());
    if (n >= at.size()) return "";
    return body.substr(at[n], (n + 1 < at.size() ? at[n + 1] : body.size()) - at[n]);
}

struct Cell {
    std::string ref, style, type, value;
};
std::vector<Cell> cells(const std::string& sheet_xml) {
    std::vector<Cell> out;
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

TEST_F(SalesXlsxTest, OneSheetWithStyledHeadingsAndTheValuesAsStored) {
    const std::string cajero = "Maximiliano Fernández R";  // longer than the PDF's 18 characters
    fs::path xlsx = written(printer_.export_sales_to_excel({
        {"V-20260305140001", "2026-03-05 14:00:01", cajero, 12.345678, 450.617247, "Contado", 36.5},
        {"V-20260305140002", "2026-03-05 14:00:02", "Ana", 0.1, 3.649999, "Crédito", 36.499999},
    }));
    EXPECT_EQ(xlsx, root() / "Reportes_Excel" / "2026" / "03" / "Ventas_20260305_140709.xlsx");

    std::string workbook = zip_member(xlsx, "xl/workbook.xml");
    EXPECT_NE(workbook.find(R"re(<sheet name="Ventas" sheetId="1")re"), std::string::npos) << workbook;
    EXPECT_EQ(workbook.find("<sheet ", workbook.find("<sheet ") + 1), std::string::npos) << "one sheet only";

    std::string sheet = zip_member(xlsx, "xl/worksheets/sheet1.xml");
    std::vector<std::string> strings = shared_strings(xlsx);
    std::vector<Cell> all = cells(sheet);
    ASSERT_EQ(all.size(), 21u) << sheet;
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
    const std::vector<std::vector<std::string>> rows = {
        {"V-20260305140001", "2026-03-05 14:00:01", cajero, "12.345678", "450.617247", "Contado", "36.5"},
        {"V-20260305140002", "2026-03-05 14:00:02", "Ana", "0.1", "3.649999", "Crédito", "36.499999"},
    };
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < 7; ++i) {
            const Cell& c = all[7 * (r + 1) + i];
            SCOPED_TRACE(c.ref);
            EXPECT_EQ(c.ref, std::string(1, cols[i]) + std::to_string(r + 2));
            EXPECT_EQ(text_of(c), rows[r][i]);
            EXPECT_EQ(c.type, (i == 3 || i == 4 || i == 6) ? "" : "s") << "numbers stay numbers";
            EXPECT_TRUE(c.style.empty()) << "data cells have no number format";
        }

    std::smatch col;
    ASSERT_TRUE(std::regex_search(sheet, col, std::regex(R"re(<col min="1" max="7" width="([\d.]+)")re"))) << sheet;
    double width = std::stod(col[1]);
    EXPECT_GE(width, 15.0);
    EXPECT_LT(width, 16.0);  // 15 characters plus the file format's padding

    // The heading cells' format, followed from their style index to its font, fill and border.
    std::string styles = zip_member(xlsx, "xl/styles.xml");
    std::string xf = nth_element(styles, "cellXfs", "xf", std::stoul(all[0].style));
    auto id = [&](const char* attr) {
        std::smatch m;
        EXPECT_TRUE(std::regex_search(xf, m, std::regex(std::string(" ") + attr + R"re(="(\d+)")re"))) << xf;
        return m.empty() ? 0ul : std::stoul(m[1]);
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

}  // namespace
}  // namespace vendara::test
