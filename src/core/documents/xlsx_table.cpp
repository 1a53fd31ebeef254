/*
 * Writes generic tables to disk, either as a workbook with one sheet per table or as a single CSV.
 * A column's kind decides how its numbers are rounded and formatted, and both outputs share that
 * rounding. Each file is first written under a temporary name in the target folder and renamed
 * once complete, so a failed write leaves an earlier file with the final name as it was. Failures
 * reach the caller as exceptions.
 */
#include "documents/xlsx_table.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "util/money.h"
#include "util/strings.h"

namespace fs = std::filesystem;

namespace vendara {

namespace {

// Every checked libxlsxwriter call passes through here, so one failed cell stops the whole
// workbook instead of leaving a gap in it.
void check(lxw_error err, const char* what) {
    if (err != LXW_NO_ERROR) throw std::runtime_error(std::string(what) + ": " + lxw_strerror(err));
}

// Malformed UTF-8 would make the sheet's XML unreadable; it becomes U+FFFD instead.
std::string clean(const std::string& s) { return utf8_encode(utf8_decode(s)); }
// Counts characters, not bytes: "CÓDIGO" is 6 wide although it takes 7 bytes in UTF-8.
size_t text_width(const std::string& s) { return utf8_decode(s).size(); }

// Also answers false when the text is too short, so callers may ask about positions past its end.
bool digits(const std::string& s, size_t at, size_t n) {
    if (at + n > s.size()) return false;
    for (size_t i = at; i < at + n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// "YYYY-MM-DD" with an optional " HH:MM" or " HH:MM:SS".
bool parse_datetime(const std::string& s, lxw_datetime& out) {
    // The length test has to come before s[4] and s[7] are read.
    if (!digits(s, 0, 4) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' || !digits(s, 8, 2)) return false;
    // Clears the time as well, so a date without one means midnight.
    out = {};
    out.year = std::stoi(s.substr(0, 4));
    out.month = std::stoi(s.substr(5, 2));
    out.day = std::stoi(s.substr(8, 2));
    // A month or day out of range makes the caller write the text as it stands.
    if (out.month < 1 || out.month > 12 || out.day < 1 || out.day > 31) return false;
    // A time that doesn't match is ignored and the date still counts. Either a space or a T may
    // separate them, and whatever follows the seconds is dropped.
    if (s.size() >= 16 && (s[10] == ' ' || s[10] == 'T') && digits(s, 11, 2) && s[13] == ':' && digits(s, 14, 2)) {
        out.hour = std::stoi(s.substr(11, 2));
        out.min = std::stoi(s.substr(14, 2));
        if (s.size() >= 19 && s[16] == ':' && digits(s, 17, 2)) out.sec = std::stod(s.substr(17, 2));
    }
    return true;
}

// Turns a zero-based index into a spreadsheet column name: 0 is A, 25 is Z, 26 is AA. For 27, c
// starts at 28: 27 % 26 = 1 gives B, then c becomes 1 and gives A in front, so AB. There is no
// digit for zero, hence the c - 1 in both steps.
std::string column_letters(size_t c) {
    std::string out;
    ++c;
    while (c > 0) {
        out.insert(out.begin(), static_cast<char>('A' + (c - 1) % 26));
        c = (c - 1) / 26;
    }
    return out;
}

// How wide a number looks once formatted, for the column width.
size_t number_width(XlsxKind kind, double v) {
    char buf[64];
    const int decimals = kind == XlsxKind::Quantity ? 3 : kind == XlsxKind::Integer ? 0 : kind == XlsxKind::Rate ? 4 : 2;
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(v));
    const size_t whole = std::string(buf).find('.') == std::string::npos ? std::string(buf).size() : std::string(buf).find('.');
    // Adds what the format shows beyond the digits: thousands separators, minus sign and " %". For
    // -1234567.5 as money the text has 10 characters; 7 whole digits add 2 separators and the sign
    // adds 1, making 13, as in -1,234,567.50.
    return std::string(buf).size() + (whole > 3 ? (whole - 1) / 3 : 0) + (v < 0 ? 1 : 0) + (kind == XlsxKind::Percent ? 2 : 0);
}

// The workbook owns these formats and frees them when it closes, so the pointers must not outlive
// it.
struct Formats {
    lxw_format* heading;
    lxw_format* title;
    lxw_format* money;
    lxw_format* quantity;
    lxw_format* integer;
    lxw_format* percent;
    lxw_format* rate;
    lxw_format* date;
    lxw_format* datetime;
    lxw_format* total_text;
    lxw_format* total_money;
    lxw_format* total_quantity;
    lxw_format* total_integer;
};

// `bold` marks the totals row, so it brings the thin line above the cell as well.
lxw_format* number_format(lxw_workbook* wb, const char* pattern, bool bold) {
    lxw_format* f = workbook_add_format(wb);
    format_set_num_format(f, pattern);
    if (bold) {
        format_set_bold(f);
        format_set_top(f, LXW_BORDER_THIN);
    }
    return f;
}

Formats make_formats(lxw_workbook* wb) {
    Formats f{};
    f.heading = workbook_add_format(wb);
    format_set_bold(f.heading);
    format_set_text_wrap(f.heading);
    format_set_align(f.heading, LXW_ALIGN_VERTICAL_TOP);
    format_set_pattern(f.heading, LXW_PATTERN_SOLID);
    format_set_bg_color(f.heading, 0x2196F3);
    format_set_font_color(f.heading, LXW_COLOR_WHITE);
    format_set_border(f.heading, LXW_BORDER_THIN);
    f.title = workbook_add_format(wb);
    format_set_bold(f.title);
    f.money = number_format(wb, "#,##0.00", false);
    f.quantity = number_format(wb, "#,##0.000", false);
    f.integer = number_format(wb, "#,##0", false);
    // The percent sign is quoted to make it plain text. Unquoted, the spreadsheet would multiply
    // by 100, and 16 would show as 1600.
    f.percent = number_format(wb, "0.00\" %\"", false);
    // The last two decimals are optional: 36.5 shows as 36.50 and 36.1234 in full.
    f.rate = number_format(wb, "#,##0.00##", false);
    f.date = number_format(wb, "dd/mm/yyyy", false);
    f.datetime = number_format(wb, "dd/mm/yyyy hh:mm:ss", false);
    f.total_text = workbook_add_format(wb);
    format_set_bold(f.total_text);
    format_set_top(f.total_text, LXW_BORDER_THIN);
    f.total_money = number_format(wb, "#,##0.00", true);
    f.total_quantity = number_format(wb, "#,##0.000", true);
    f.total_integer = number_format(wb, "#,##0", true);
    return f;
}

// Null stands for the workbook's default format, which is what text columns use.
lxw_format* format_of(const Formats& f, XlsxKind kind) {
    switch (kind) {
        case XlsxKind::Money: return f.money;
        case XlsxKind::Quantity: return f.quantity;
        case XlsxKind::Integer: return f.integer;
        case XlsxKind::Percent: return f.percent;
        case XlsxKind::Rate: return f.rate;
        case XlsxKind::Date: return f.date;
        case XlsxKind::DateTime: return f.datetime;
        case XlsxKind::Text: return nullptr;
    }
    return nullptr;
}

// Values are rounded before they are stored, so a cell holds what it shows and the totals add up
// from the visible figures. Adding 0.0 removes a negative zero. Rates and the remaining kinds pass
// unchanged.
double rounded(XlsxKind kind, double v) {
    switch (kind) {
        case XlsxKind::Money:
        case XlsxKind::Percent: return round_to(v, 2) + 0.0;
        case XlsxKind::Quantity: return round_to(v, 3) + 0.0;
        case XlsxKind::Integer: return std::round(v) + 0.0;
        default: return v;
    }
}

// Fills the sheet downwards with one running row: title lines, a blank row if there were any,
// headings, data, totals. Column widths are collected on the way and applied at the end, when the
// widest content is known.
void write_sheet(lxw_workbook* wb, const Formats& f, const XlsxTable& t) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, xlsx_sheet_name(t.sheet).c_str());
    if (!ws) throw std::runtime_error("no se pudo crear la hoja " + t.sheet);
    const size_t ncols = t.columns.size();
    std::vector<size_t> width(ncols, 8);
    lxw_row_t row = 0;
    for (const std::string& line : t.title_lines) check(worksheet_write_string(ws, row++, 0, clean(line).c_str(), f.title), "título");
    if (!t.title_lines.empty()) ++row;
    // Kept because the totals formula, the frozen pane and the filter are all placed relative to
    // the headings. It counts from zero.
    const lxw_row_t heading_row = row;
    for (size_t c = 0; c < ncols; ++c) {
        check(worksheet_write_string(ws, row, static_cast<lxw_col_t>(c), clean(t.columns[c].heading).c_str(), f.heading), "encabezado");
        width[c] = std::max(width[c], text_width(t.columns[c].heading) + 2);
    }
    ++row;
    std::vector<double> sums(ncols, 0.0);
    for (const auto& cells : t.rows) {
        // A row shorter than the headings leaves its last cells blank; cells beyond the last
        // column are ignored.
        for (size_t c = 0; c < ncols && c < cells.size(); ++c) {
            const XlsxColumn& col = t.columns[c];
            const auto cc = static_cast<lxw_col_t>(c);
            // What the cell holds decides how it is written; the column's kind only adds the
            // format and rounding.
            if (const double* v = std::get_if<double>(&cells[c])) {
                const double x = rounded(col.kind, *v);
                check(worksheet_write_number(ws, row, cc, x, format_of(f, col.kind)), "celda");
                // Adds the rounded value, the same one the sheet's own SUM will read.
                sums[c] += x;
                width[c] = std::max(width[c], number_width(col.kind, x) + 2);
            } else if (const std::string* s = std::get_if<std::string>(&cells[c])) {
                lxw_datetime dt;
                // Text that is no date stays text, which lets a date column hold a label such as
                // "Período" in its last row.
                if ((col.kind == XlsxKind::Date || col.kind == XlsxKind::DateTime) && parse_datetime(*s, dt)) {
                    check(worksheet_write_datetime(ws, row, cc, &dt, format_of(f, col.kind)), "fecha");
                    // The formatted date has 10 characters and the date with time 19, plus the
                    // usual 2 of padding.
                    width[c] = std::max<size_t>(width[c], col.kind == XlsxKind::Date ? 12 : 21);
                } else {
                    check(worksheet_write_string(ws, row, cc, clean(*s).c_str(), nullptr), "celda");
                    width[c] = std::max(width[c], text_width(*s) + 2);
                }
            }
        }
        ++row;
    }
    const bool any_total = std::any_of(t.columns.begin(), t.columns.end(), [](const XlsxColumn& c) { return c.total; });
    if (any_total) {
        // The label goes in the first column that has no total, so it doesn't compete with a sum
        // for the cell.
        size_t label_col = 0;
        for (size_t c = 0; c < ncols; ++c)
            if (!t.columns[c].total) {
                label_col = c;
                break;
            }
        check(worksheet_write_string(ws, row, static_cast<lxw_col_t>(label_col), clean(t.totals_label).c_str(), f.total_text),
              "totales");
        for (size_t c = 0; c < ncols; ++c) {
            if (!t.columns[c].total) continue;
            const XlsxKind kind = t.columns[c].kind;
            lxw_format* fmt = kind == XlsxKind::Quantity ? f.total_quantity
                              : kind == XlsxKind::Integer ? f.total_integer
                                                          : f.total_money;
            const std::string letters = column_letters(c);
            // Formula rows count from one. With headings in row 0 and three data rows, `row` is
            // now 4 and the range is rows 2 to 4, such as D2:D4. With no data the range would be
            // D2:D1, which includes the total's own cell, so a constant is written instead.
            const std::string formula = t.rows.empty() ? "=0"
                                                       : "=SUM(" + letters + std::to_string(heading_row + 2) + ":" + letters +
                                                             std::to_string(row) + ")";
            const double value = rounded(kind, sums[c]);
            // libxlsxwriter doesn't calculate formulas, so the result is stored next to it for
            // programs that show the saved value without recalculating.
            check(worksheet_write_formula_num(ws, row, static_cast<lxw_col_t>(c), formula.c_str(), fmt, value), "totales");
            width[c] = std::max(width[c], number_width(kind, value) + 2);
        }
    }
    // Capped at 60, so one long text can't push the other columns off the screen.
    for (size_t c = 0; c < ncols; ++c)
        check(worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                   static_cast<double>(std::min<size_t>(width[c], 60)), nullptr),
              "ancho de columnas");
    worksheet_freeze_panes(ws, heading_row + 1, 0);
    // The filter ends at the last data row, which keeps the totals row from being sorted or hidden
    // with the data.
    if (!t.rows.empty())
        worksheet_autofilter(ws, heading_row, 0, heading_row + static_cast<lxw_row_t>(t.rows.size()),
                             static_cast<lxw_col_t>(ncols == 0 ? 0 : ncols - 1));
}

// Stays in the target's folder because a rename works only within one file system. "Ventas.xlsx"
// becomes ".Ventas.xlsx.tmp".
fs::path temporary_beside(const fs::path& out) {
    return out.parent_path() / ("." + out.filename().string() + ".tmp");
}

// On failure the temporary file is removed before throwing. `ec` is reused for that removal, so
// the rename's own error is gone by then and the message names just the target.
void move_into_place(const fs::path& tmp, const fs::path& out) {
    std::error_code ec;
    fs::rename(tmp, out, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw std::runtime_error("no se pudo guardar " + out.string());
    }
}

}  // namespace

// Spreadsheets refuse these seven characters and names over 31 characters. Dropped characters
// don't count towards the limit, and a name with nothing left becomes "Hoja1". Names are not made
// unique: if two tables end up with the same one, adding the second sheet fails and the write
// throws.
std::string xlsx_sheet_name(const std::string& wanted) {
    std::u32string out;
    for (char32_t ch : utf8_decode(wanted)) {
        if (std::u32string_view(U"[]:*?/\\").find(ch) != std::u32string_view::npos) continue;
        if (out.size() == 31) break;
        out.push_back(ch);
    }
    return out.empty() ? "Hoja1" : utf8_encode(out);
}

// The target's folder must already exist. Sheets appear in the order of the list.
void write_xlsx_tables(const std::vector<XlsxTable>& sheets, const fs::path& out) {
    const fs::path tmp = temporary_beside(out);
    lxw_workbook* wb = workbook_new(tmp.c_str());
    if (!wb) throw std::runtime_error("no se pudo crear el libro " + out.string());
    try {
        const Formats f = make_formats(wb);
        for (const XlsxTable& t : sheets) write_sheet(wb, f, t);
    } catch (...) {
        // Closing is what frees the workbook. It may also write the unfinished file, so the
        // removal has to come after it.
        workbook_close(wb);
        std::error_code ec;
        fs::remove(tmp, ec);
        throw;
    }
    // The file is really assembled here, so problems such as a full disk show up now. The workbook
    // is freed even on an error and must not be closed again.
    if (workbook_close(wb) != LXW_NO_ERROR) {
        std::error_code ec;
        fs::remove(tmp, ec);
        throw std::runtime_error("no se pudo escribir el libro " + out.string());
    }
    move_into_place(tmp, out);
}

// Writes headings and data only: title lines and totals are left out, so each line after the first
// is a record.
void write_csv_table(const XlsxTable& t, const fs::path& out) {
    auto field = [](const std::string& s) {
        // Only a field with a comma, quote or line break is quoted, and inner quotes are doubled:
        // a"b becomes "a""b".
        if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
        std::string q = "\"";
        for (char ch : s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        return q + "\"";
    };
    const fs::path tmp = temporary_beside(out);
    {
        // The stream lives in its own block so that it is closed before the file is renamed.
        std::ofstream f(tmp, std::ios::binary);
        if (!f) throw std::runtime_error("no se pudo crear " + out.string());
        // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding and show
        // accents correctly.
        f << "\xEF\xBB\xBF";
        for (size_t c = 0; c < t.columns.size(); ++c) f << (c ? "," : "") << field(clean(t.columns[c].heading));
        f << "\r\n";
        for (const auto& cells : t.rows) {
            for (size_t c = 0; c < t.columns.size(); ++c) {
                if (c) f << ",";
                // The comma is already out, so a short row still has as many fields as the
                // heading.
                if (c >= cells.size()) continue;
                if (const double* v = std::get_if<double>(&cells[c])) {
                    const XlsxKind k = t.columns[c].kind;
                    char buf[64];
                    const int decimals = k == XlsxKind::Quantity ? 3 : k == XlsxKind::Integer ? 0 : k == XlsxKind::Rate ? 4 : 2;
                    std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded(k, *v));
                    f << buf;
                } else if (const std::string* s = std::get_if<std::string>(&cells[c])) {
                    f << field(clean(*s));
                }
            }
            f << "\r\n";
        }
        // Writes are buffered, so an error may appear only on flushing; left to the destructor it
        // would pass unnoticed and an incomplete file would be moved into place.
        if (!f.flush()) throw std::runtime_error("no se pudo escribir " + out.string());
    }
    move_into_place(tmp, out);
}

}  // namespace vendara
