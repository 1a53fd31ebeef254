/*
 * Lays out the tax totals per day twice: as a page of an open PDF and as a sheet of an open
 * workbook. Both writers take their headings from one array and their amounts from one helper, so
 * the column order is the same in each. They treat the last entry as the period and label it
 * instead of dating it. Neither saves or closes its target; that stays with the caller.
 */
#include "documents/sales_report_taxes.h"

#include <stdexcept>
#include <string>

#include "documents/document_text.h"
#include "util/money.h"

namespace vendara {

namespace {
// Heading 0 is the date and heading i + 1 names amount i of `values`, so a change of order here
// must be made there too.
const char* const kHeads[] = {"Fecha", "Exento", "Base G", "IVA G", "Base R", "IVA R", "Base A", "IVA A", "Total", "IGTF"};
constexpr double W_DAY = 24, W_NUM = 16.6;  // 24 + 10 × 16.6 = 190 mm

// Turns YYYY-MM-DD into DD/MM/YYYY by position; text that isn't ten characters long comes back
// unchanged.
std::string dmy(const std::string& ymd) {
    return ymd.size() == 10 ? ymd.substr(8, 2) + "/" + ymd.substr(5, 2) + "/" + ymd.substr(0, 4) : ymd;
}
// `out` must have room for nine amounts. Adding 0.0 turns a negative zero into plain zero, which
// would otherwise print as "-0.00".
void values(const DailyTaxTotals& d, double out[9]) {
    const TaxBreakdown& m = d.montos;
    const double v[] = {m.exento, m.base_general, m.iva_general, m.base_reducida, m.iva_reducida,
                        m.base_adicional, m.iva_adicional, m.total, d.igtf};
    for (int i = 0; i < 9; ++i) out[i] = v[i] + 0.0;
}
// The last entry is the period, so a list of one has no days to show.
bool nothing(const std::vector<DailyTaxTotals>& days) { return days.size() <= 1; }
// libxlsxwriter reports failures as return codes; this turns them into exceptions that name the
// step.
void check(lxw_error err, const char* what) {
    if (err != LXW_NO_ERROR) throw std::runtime_error(std::string(what) + ": " + lxw_strerror(err));
}
}  // namespace

void write_tax_by_day_pdf(PdfWriter& pdf, const std::vector<DailyTaxTotals>& days) {
    if (nothing(days)) return;
    pdf.add_page();
    pdf.set_font(FontStyle::Bold, 14);
    pdf.cell(0, 10, "IVA POR DÍA", border::None, true, Align::Center);
    pdf.set_font(FontStyle::Italic, 8);
    pdf.cell(0, 5, "En dólares; las anulaciones restan el día en que se hicieron.", border::None, true, Align::Center);
    pdf.ln(3);
    pdf.set_font(FontStyle::Bold, 8);
    pdf.cell(W_DAY, 7, kHeads[0], border::All, false, Align::Center);
    // Only the last heading, i == 9, ends the line; the amounts below do the same at i == 8.
    for (int i = 1; i < 10; ++i) pdf.cell(W_NUM, 7, kHeads[i], border::All, i == 9, Align::Center);
    for (size_t r = 0; r < days.size(); ++r) {
        // With three entries, r = 2 gives 3 == 3: two dated rows, then the period in bold.
        const bool period = r + 1 == days.size();
        pdf.set_font(period ? FontStyle::Bold : FontStyle::Regular, 8);
        pdf.cell(W_DAY, 6, period ? std::string("PERÍODO") : dmy(days[r].fecha), border::All);
        double v[9];
        values(days[r], v);
        for (int i = 0; i < 9; ++i) pdf.cell(W_NUM, 6, fixed_text(v[i], 2), border::All, i == 8, Align::Right);
    }
}

// `wb` is not closed here, even when a check throws, so the caller must close it in both cases.
void write_tax_by_day_sheet(lxw_workbook* wb, const std::vector<DailyTaxTotals>& days) {
    if (nothing(days)) return;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "IVA por día");
    if (!ws) throw std::runtime_error("no se pudo crear la hoja IVA por día");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    lxw_format* total = workbook_add_format(wb);
    format_set_num_format(total, "#,##0.00");
    format_set_bold(total);
    for (lxw_col_t c = 0; c < 10; ++c) check(worksheet_write_string(ws, 0, c, kHeads[c], bold), "encabezado");
    check(worksheet_set_column(ws, 0, 9, 13, nullptr), "ancho");
    for (size_t r = 0; r < days.size(); ++r) {
        // Row 0 holds the headings, so entry r goes to row r + 1.
        const lxw_row_t row = static_cast<lxw_row_t>(r + 1);
        const bool period = r + 1 == days.size();
        if (period) {
            check(worksheet_write_string(ws, row, 0, "Período", bold), "fila");
        } else if (days[r].fecha.size() == 10) {
            // A real date cell, not text, so the sheet can sort and filter by it. A date of
            // another length leaves this cell blank while its amounts are still written.
            lxw_datetime d{};
            d.year = std::stoi(days[r].fecha.substr(0, 4));
            d.month = std::stoi(days[r].fecha.substr(5, 2));
            d.day = std::stoi(days[r].fecha.substr(8, 2));
            check(worksheet_write_datetime(ws, row, 0, &d, date), "fecha");
        }
        double v[9];
        values(days[r], v);
        for (lxw_col_t c = 0; c < 9; ++c)
            check(worksheet_write_number(ws, row, c + 1, v[c], period ? total : money), "importe");
    }
}

}  // namespace vendara
