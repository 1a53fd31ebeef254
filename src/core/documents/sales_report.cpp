/*
 * Builds the dated path for a consolidated sales report and draws the report as a PDF. The drawing
 * runs strictly top to bottom on one PdfWriter: centred heading, blue column titles, one row per
 * sale, then the grand totals. Font and colours are state of that writer and stay in force until
 * changed, so each block sets what it needs before its cells. The dollar and bolívar sums build up
 * while rows are printed. The tax page comes last, just before the file is saved.
 */
#include "documents/sales_report.h"

#include "documents/document_folder.h"
#include "documents/document_text.h"
#include "documents/pdf_writer.h"
#include "documents/sales_report_taxes.h"
#include "util/clock.h"

namespace vendara {

namespace {
constexpr Rgb BLUE{33, 150, 243};
constexpr Rgb GREY{100, 100, 100};
constexpr Rgb WHITE{255, 255, 255};
// Column widths; together the 190 mm between the margins of an A4 page.
// The last column holds the tender methods joined ("Efectivo Divisa + Pago Móvil"), in a
// smaller type so two methods fit.
constexpr double W_CODIGO = 33, W_FECHA = 34, W_CAJERO = 28, W_USD = 26, W_BS = 27, W_TIPO = 42;
}  // namespace

// Year, month and file stamp all come from the same `now`, so folder and name agree. The stamp
// goes down to the second: two reports made within one second ask for the same name.
std::filesystem::path sales_report_file(const std::filesystem::path& root, std::chrono::system_clock::time_point now) {
    auto folder = document_folder(root, {"Reportes_Exportados", format_local(now, "%Y"), format_local(now, "%m")});
    return file_in(folder, "Reporte_Ventas_" + format_local(now, "%Y%m%d_%H%M%S") + ".pdf");
}

void write_sales_report_pdf(const std::vector<ReportRow>& rows, const std::optional<BusinessConfig>& config,
                            std::chrono::system_clock::time_point now, const std::filesystem::path& out,
                            const std::vector<DailyTaxTotals>& iva) {
    const BusinessConfig biz = config ? *config : BusinessConfig{"Sistema POS", "", "", ""};
    PdfWriter pdf(210, 297);
    pdf.set_auto_page_break(true, 20);

    pdf.set_font(FontStyle::Bold, 20);
    pdf.set_text_color(BLUE);
    pdf.cell(0, 15, "REPORTE CONSOLIDADO DE VENTAS", border::None, true, Align::Center);
    pdf.set_font(FontStyle::Bold, 14);
    pdf.set_text_color(GREY);
    // Covers a configuration that exists but has an empty name; a missing configuration already
    // got its fallback name above.
    pdf.cell(0, 8, biz.empresa_nombre.empty() ? "SISTEMA POS" : upper_text(biz.empresa_nombre), border::None, true,
             Align::Center);
    pdf.set_font(FontStyle::Italic, 10);
    pdf.set_text_color({});
    pdf.cell(0, 6, "RIF: " + (biz.empresa_rif.empty() ? std::string("N/A") : biz.empresa_rif), border::None, true,
             Align::Center);
    pdf.cell(0, 6, "Generado el: " + format_local(now, "%d/%m/%Y %H:%M:%S"), border::None, true, Align::Center);
    pdf.ln(12);

    // This fill colour is never changed again, so it also paints the two filled cells of the grand
    // total.
    pdf.set_fill_color(BLUE);
    pdf.set_text_color(WHITE);
    pdf.set_font(FontStyle::Bold, 10);
    pdf.cell(W_CODIGO, 10, "CÓDIGO", border::All, false, Align::Center, true);
    pdf.cell(W_FECHA, 10, "FECHA", border::All, false, Align::Center, true);
    pdf.cell(W_CAJERO, 10, "CAJERO", border::All, false, Align::Center, true);
    pdf.cell(W_USD, 10, "TOTAL USD", border::All, false, Align::Center, true);
    pdf.cell(W_BS, 10, "TOTAL BS", border::All, false, Align::Center, true);
    pdf.cell(W_TIPO, 10, "TIPO", border::All, true, Align::Center, true);

    pdf.set_text_color({});
    pdf.set_font(FontStyle::Regular, 9);
    double sum_usd = 0, sum_bs = 0;
    // The cells of a row stay on one line until the TIPO cell, whose `true` moves to the next.
    // Cashier and type are cut to 18 and 34 characters to fit their columns.
    for (const ReportRow& r : rows) {
        pdf.cell(W_CODIGO, 7, r.venta_codigo, border::All);
        pdf.cell(W_FECHA, 7, r.fecha_completa, border::All);
        pdf.cell(W_CAJERO, 7, first_chars(r.usuario_nombre, 18), border::All);
        pdf.cell(W_USD, 7, "$" + fixed_text(r.venta_total, 2), border::All, false, Align::Right);
        pdf.cell(W_BS, 7, fixed_text(r.total_bs, 2), border::All, false, Align::Right);
        pdf.set_font(FontStyle::Regular, 7);
        pdf.cell(W_TIPO, 7, first_chars(r.venta_tipo, 34), border::All, true, Align::Center);
        // Back to size 9, or the next row's first cells would come out in the small type of TIPO.
        pdf.set_font(FontStyle::Regular, 9);
        sum_usd += r.venta_total;
        sum_bs += r.total_bs;
    }

    pdf.ln(5);
    pdf.set_font(FontStyle::Bold, 10);
    // The label spans the first three columns, 33 + 34 + 28 = 95 mm, which puts both sums right
    // under their own columns.
    pdf.cell(W_CODIGO + W_FECHA + W_CAJERO, 8, "TOTAL GENERAL DEL REPORTE:", border::None, false, Align::Right);
    pdf.cell(W_USD, 8, "$" + fixed_text(sum_usd, 2), border::All, false, Align::Right, true);
    pdf.cell(W_BS, 8, "Bs " + fixed_text(sum_bs, 2), border::All, false, Align::Right, true);
    write_tax_by_day_pdf(pdf, iva);
    pdf.save(out);
}

}  // namespace vendara
