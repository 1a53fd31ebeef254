/*
 * Writes the monthly sales book as a workbook through libxlsxwriter, and also supplies the period
 * title and the file path for it. write_sales_book_xlsx creates the workbook and its formats, then
 * runs write_sheet twice over the same rows, once for each currency. The library's error codes
 * become exceptions through `check`. The workbook is closed on success and on failure alike,
 * because workbook_close is what writes the file and frees the memory.
 */
#include <xlsxwriter.h>

#include <stdexcept>

#include "documents/document_folder.h"
#include "documents/sales_book.h"
#include "services/tax_math.h"
#include "util/strings.h"

namespace vendara {

namespace {
// Indexed from zero, so month 11 is kMonths[10], "Noviembre".
const char* const kMonths[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto",
                               "Septiembre", "Octubre", "Noviembre", "Diciembre"};

// Turns a libxlsxwriter error code into an exception that names the step that failed, so a refused
// cell stops the export instead of going unnoticed.
void check(lxw_error err, const char* what) {
    if (err != LXW_NO_ERROR) throw std::runtime_error(std::string(what) + ": " + lxw_strerror(err));
}
// Decodes and encodes the text again before it goes to libxlsxwriter, which expects UTF-8.
std::string clean(const std::string& s) { return utf8_encode(utf8_decode(s)); }

// The formats are made once and used by both sheets. They belong to the workbook, so these
// pointers are no longer valid after workbook_close.
struct Formats {
    lxw_format *title, *heading, *date, *money, *text, *total_label, *total_money;
};

// The headings name each rate as the month's sales charged it (the configured one otherwise).
std::vector<std::string> headings(const SalesBook& b) {
    auto r = [](double a, double fallback) { return rate_text(a > 0 ? a : fallback); };
    const TaxRates d;
    // Fifteen headings in the order of the columns: write_sheet fills 0 to 5 with the date and
    // texts, and write_amounts fills 6 to 14.
    return {"Fecha", "Tipo", "N° Documento", "N° Control", "RIF / C.I.", "Nombre o razón social", "Total con IVA",
            "Exento", "Base G " + r(b.totales.alicuota_general, d.general),
            "IVA G " + r(b.totales.alicuota_general, d.general), "Base R " + r(b.totales.alicuota_reducida, d.reducida),
            "IVA R " + r(b.totales.alicuota_reducida, d.reducida),
            "Base A " + r(b.totales.alicuota_adicional, d.adicional),
            "IVA A " + r(b.totales.alicuota_adicional, d.adicional), "IGTF"};
}

void write_amounts(lxw_worksheet* ws, lxw_row_t row, const TaxBreakdown& m, double igtf, lxw_format* f) {
    const double v[] = {m.total, m.exento, m.base_general, m.iva_general, m.base_reducida, m.iva_reducida,
                        m.base_adicional, m.iva_adicional, igtf};
    // Adding 0.0 turns a negative zero into plain zero and leaves other values as they are. The
    // values are stored as numbers, so the format decides the decimals shown and the cells can be
    // used in formulas.
    for (lxw_col_t c = 0; c < 9; ++c) check(worksheet_write_number(ws, row, 6 + c, v[c] + 0.0, f), "importe");
}

// Fills one sheet from top to bottom. Counting from zero, rows 0 to 2 are titles, row 3 stays
// empty, row 4 has the headings and the data starts at row 5, with the totals right after the last
// sale. `bolivares` changes the subtitle and the amounts; everything else is the same on both
// sheets.
void write_sheet(lxw_workbook* wb, const Formats& f, const char* name, const SalesBook& book,
                 const std::optional<BusinessConfig>& config, bool bolivares) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, name);
    if (!ws) throw std::runtime_error(std::string("no se pudo crear la hoja ") + name);
    const std::string biz = config && !config->empresa_nombre.empty() ? config->empresa_nombre : "Mi Negocio";
    const std::string rif = config && !config->empresa_rif.empty() ? config->empresa_rif : "N/A";
    check(worksheet_write_string(ws, 0, 0, clean("Libro de Ventas — " + sales_book_period(book)).c_str(), f.title),
          "título");
    check(worksheet_write_string(ws, 1, 0, clean(biz + " — RIF: " + rif).c_str(), nullptr), "título");
    check(worksheet_write_string(ws, 2, 0, bolivares ? "Montos en bolívares, a la tasa de cada venta" : "Montos en dólares",
                                 nullptr),
          "título");
    const auto heads = headings(book);
    for (lxw_col_t c = 0; c < heads.size(); ++c)
        check(worksheet_write_string(ws, 4, c, clean(heads[c]).c_str(), f.heading), "encabezado");
    check(worksheet_set_column(ws, 0, 0, 11, nullptr), "ancho");
    check(worksheet_set_column(ws, 1, 1, 14, nullptr), "ancho");
    check(worksheet_set_column(ws, 2, 2, 24, nullptr), "ancho");
    check(worksheet_set_column(ws, 3, 4, 13, nullptr), "ancho");
    check(worksheet_set_column(ws, 5, 5, 28, nullptr), "ancho");
    check(worksheet_set_column(ws, 6, 14, 13, nullptr), "ancho");
    lxw_row_t row = 5;
    for (const SalesBookRow& r : book.filas) {
        // The date is written as a real spreadsheet date, so it sorts and filters as one:
        // "2026-11-05" gives 2026, 11 and 5. A text of another length leaves the cell empty, and
        // std::stoi throws if a part does not start with a number, which ends the export.
        lxw_datetime d{};
        if (r.fecha.size() == 10) {
            d.year = std::stoi(r.fecha.substr(0, 4));
            d.month = std::stoi(r.fecha.substr(5, 2));
            d.day = std::stoi(r.fecha.substr(8, 2));
            check(worksheet_write_datetime(ws, row, 0, &d, f.date), "fecha");
        }
        const std::string tipo = r.tipo == "Resumen diario" ? r.tipo + " (" + std::to_string(r.ventas) + ")" : r.tipo;
        check(worksheet_write_string(ws, row, 1, clean(tipo).c_str(), f.text), "fila");
        check(worksheet_write_string(ws, row, 2, clean(r.documento).c_str(), f.text), "fila");
        check(worksheet_write_string(ws, row, 3, clean(r.numero_control).c_str(), f.text), "fila");
        check(worksheet_write_string(ws, row, 4, clean(r.cliente_rif).c_str(), f.text), "fila");
        check(worksheet_write_string(ws, row, 5, clean(r.cliente_nombre).c_str(), f.text), "fila");
        // The amounts and the IGTF switch currency together; changing only one would mix dollars
        // and bolívares in the same row.
        write_amounts(ws, row, bolivares ? r.montos_bs : r.montos, bolivares ? r.igtf_bs : r.igtf, f.money);
        ++row;
    }
    // The totals come from the book as values, not as SUM formulas. With no sales they sit in row
    // 5, directly under the headings.
    check(worksheet_write_string(ws, row, 5, "Totales del mes", f.total_label), "totales");
    write_amounts(ws, row, bolivares ? book.totales_bs : book.totales, bolivares ? book.igtf_bs : book.igtf,
                  f.total_money);
    // Keeps the five rows up to the headings in view while scrolling; no column is frozen.
    worksheet_freeze_panes(ws, 5, 0);
}
}  // namespace

std::string sales_book_period(const SalesBook& book) {
    // A month outside 1 to 12 is shown as "Enero", which keeps the index inside kMonths.
    const int m = book.mes >= 1 && book.mes <= 12 ? book.mes : 1;
    return std::string(kMonths[m - 1]) + " " + std::to_string(book.anio);
}

std::filesystem::path sales_book_file(const std::filesystem::path& root, const SalesBook& book, const std::string& ext) {
    char name[64];
    // The month is padded to two digits so that names sort by date, as in
    // "Libro_Ventas_2026_03.xlsx". `ext` is given without its dot, and snprintf cuts the name to
    // 63 characters at most.
    std::snprintf(name, sizeof name, "Libro_Ventas_%04d_%02d.%s", book.anio, book.mes, ext.c_str());
    auto folder = document_folder(root, {"Reportes_Exportados", std::to_string(book.anio)});
    return file_in(folder, name);
}

void write_sales_book_xlsx(const SalesBook& book, const std::optional<BusinessConfig>& config,
                           const std::filesystem::path& out) {
    lxw_workbook* wb = workbook_new(out.c_str());
    if (!wb) throw std::runtime_error("no se pudo crear el libro " + out.string());
    // From here on the workbook is held by a raw pointer, so an exception from write_sheet must
    // pass through the catch below, which closes the workbook and then passes the same exception
    // on.
    try {
        Formats f{};
        f.title = workbook_add_format(wb);
        format_set_bold(f.title);
        format_set_font_size(f.title, 14);
        f.heading = workbook_add_format(wb);
        format_set_bold(f.heading);
        format_set_text_wrap(f.heading);
        format_set_pattern(f.heading, LXW_PATTERN_SOLID);
        // The same blue as the PDF's headings: 0x15, 0x65 and 0xC0 are 21, 101 and 192.
        format_set_bg_color(f.heading, 0x1565C0);
        format_set_font_color(f.heading, LXW_COLOR_WHITE);
        format_set_border(f.heading, LXW_BORDER_THIN);
        f.date = workbook_add_format(wb);
        format_set_num_format(f.date, "dd/mm/yyyy");
        format_set_border(f.date, LXW_BORDER_THIN);
        f.money = workbook_add_format(wb);
        format_set_num_format(f.money, "#,##0.00");
        format_set_border(f.money, LXW_BORDER_THIN);
        f.text = workbook_add_format(wb);
        format_set_border(f.text, LXW_BORDER_THIN);
        f.total_label = workbook_add_format(wb);
        format_set_bold(f.total_label);
        f.total_money = workbook_add_format(wb);
        format_set_bold(f.total_money);
        format_set_num_format(f.total_money, "#,##0.00");
        format_set_top(f.total_money, LXW_BORDER_DOUBLE);
        write_sheet(wb, f, "Libro USD", book, config, false);
        write_sheet(wb, f, "Libro Bs", book, config, true);
    } catch (...) {
        workbook_close(wb);
        throw;
    }
    // The file is written at this point, so a full disk or a bad path shows up here. The call
    // stays outside the try block because the workbook is freed by it, and the catch would close
    // it a second time.
    check(workbook_close(wb), "guardando el libro");
}

}  // namespace vendara
