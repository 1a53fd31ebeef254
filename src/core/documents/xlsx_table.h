#pragma once
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace vendara {

// What a column holds, and so how its cells are written and shown.
enum class XlsxKind {
    Text,
    Date,      // "YYYY-MM-DD" written as a date, shown dd/mm/yyyy
    DateTime,  // "YYYY-MM-DD HH:MM[:SS]" written as a date and time, shown dd/mm/yyyy hh:mm:ss
    Money,     // two decimals with a thousands separator
    Quantity,  // three decimals with a thousands separator
    Integer,
    Percent,   // a number already ×100, two decimals and " %"
    Rate,      // an exchange rate: up to four decimals
};

struct XlsxColumn {
    std::string heading;
    XlsxKind kind = XlsxKind::Text;
    bool total = false;  // summed in the totals row
};

// A cell: empty, text, or a number. Dates come as text in the forms above; a date column's
// text that is not a date is written as text.
using XlsxCell = std::variant<std::monostate, std::string, double>;

// One sheet: optional title lines above a frozen heading row, the rows, and a totals row when
// any column is totalled (its label in the first text column, sums as formulas with their value).
struct XlsxTable {
    std::string sheet = "Hoja1";
    std::vector<std::string> title_lines;
    std::vector<XlsxColumn> columns;
    std::vector<std::vector<XlsxCell>> rows;
    std::string totals_label = "TOTAL";
};

// Writes the sheets into one workbook at `out`, through a temporary name renamed into place, so
// a failure leaves no half-written file. Throws std::runtime_error with the reason.
void write_xlsx_tables(const std::vector<XlsxTable>& sheets, const std::filesystem::path& out);
// The same table as CSV (UTF-8 with a byte-order mark, so spreadsheets read the accents; comma
// separated, numbers with a decimal point, dates as written). Throws std::runtime_error.
void write_csv_table(const XlsxTable& table, const std::filesystem::path& out);

// A sheet name Excel accepts: at most 31 characters, none of []:*?/\.
std::string xlsx_sheet_name(const std::string& wanted);

}  // namespace vendara
