#include "documents/sales_xlsx.h"

#include <xlsxwriter.h>

#include <stdexcept>
#include <string>

#include "documents/document_folder.h"
#include "documents/sales_report_taxes.h"
#include "util/clock.h"
#include "util/strings.h"

namespace vendara {

namespace {
constexpr const char* HEADINGS[] = {"CÓDIGO", "FECHA/HORA", "CAJERO", "TOTAL USD", "TOTAL BS", "MÉTODO PAGO", "TASA"};
constexpr lxw_col_t COLUMNS = 7;
constexpr double COLUMN_WIDTH = 15;

void check(lxw_error err, const char* what) {
    if (err != LXW_NO_ERROR) throw std::runtime_error(std::string(what) + ": " + lxw_strerror(err));
}

// Malformed UTF-8 would make the sheet's XML unreadable; it becomes U+FFFD instead.
std::string clean(const std::string& s) { return utf8_encode(utf8_decode(s)); }
}  // namespace

std::filesystem::path sales_xlsx_file(const std::filesystem::path& root, std::chrono::system_clock::time_point now) {
    auto folder = document_folder(root, {"Reportes_Excel", format_local(now, "%Y"), format_local(now, "%m")});
    return file_in(folder, "Ventas_" + format_local(now, "%Y%m%d_%H%M%S") + ".xlsx");
}

void write_sales_xlsx(const std::vector<SaleRecord>& sales, const std::filesystem::path& out,
                      const std::vector<DailyTaxTotals>& iva) {
    lxw_workbook* wb = workbook_new(out.c_str());
    if (!wb) throw std::runtime_error("no se pudo crear el libro " + out.string());
    try {
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Ventas");
        if (!ws) throw std::runtime_error("no se pudo crear la hoja Ventas");

        lxw_format* heading = workbook_add_format(wb);
        format_set_bold(heading);
        format_set_text_wrap(heading);
        format_set_align(heading, LXW_ALIGN_VERTICAL_TOP);
        format_set_pattern(heading, LXW_PATTERN_SOLID);
        format_set_bg_color(heading, 0x2196F3);
        format_set_font_color(heading, LXW_COLOR_WHITE);
        format_set_border(heading, LXW_BORDER_THIN);

        for (lxw_col_t c = 0; c < COLUMNS; ++c)
            check(worksheet_write_string(ws, 0, c, HEADINGS[c], heading), "encabezado");
        check(worksheet_set_column(ws, 0, COLUMNS - 1, COLUMN_WIDTH, nullptr), "ancho de columnas");

        lxw_row_t row = 1;
        for (const SaleRecord& s : sales) {
            check(worksheet_write_string(ws, row, 0, clean(s.venta_codigo).c_str(), nullptr), "fila");
            check(worksheet_write_string(ws, row, 1, clean(s.fecha_completa).c_str(), nullptr), "fila");
            check(worksheet_write_string(ws, row, 2, clean(s.usuario_nombre).c_str(), nullptr), "fila");
            check(worksheet_write_number(ws, row, 3, s.venta_total, nullptr), "fila");
            check(worksheet_write_number(ws, row, 4, s.total_bs, nullptr), "fila");
            check(worksheet_write_string(ws, row, 5, clean(s.venta_tipo).c_str(), nullptr), "fila");
            check(worksheet_write_number(ws, row, 6, s.tasa_cambio, nullptr), "fila");
            ++row;
        }
        write_tax_by_day_sheet(wb, iva);
    } catch (...) {
        workbook_close(wb);
        throw;
    }
    check(workbook_close(wb), "guardando el libro");
}

}  // namespace vendara
