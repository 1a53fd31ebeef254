/*
 * Draws the monthly sales book as a landscape A4 PDF: titles, a grid of fifteen columns, the
 * month's totals and a summary in both currencies. Rows and totals arrive computed in SalesBook;
 * this code chooses formats, widths and page breaks. The column widths in W are shared by the
 * headings, the text cells and `amounts`, which keeps the grid aligned. heading_row leaves a bold
 * font behind, so the regular one has to be set again before rows are drawn.
 */
#include "documents/document_text.h"
#include "documents/pdf_writer.h"
#include "documents/sales_book.h"
#include "services/tax_math.h"
#include "util/clock.h"
#include "util/money.h"

namespace vendara {

namespace {
constexpr Rgb BLUE{21, 101, 192};
constexpr Rgb WHITE{255, 255, 255};
// Widths in mm: together the 277 mm between the margins of a landscape A4 page.
constexpr double W[] = {17, 17, 30, 16, 21, 32, 19, 17, 18, 16, 16, 14, 16, 14, 14};
// Must equal the number of widths in W and of headings in heading_row. The first six columns hold
// text and the other nine hold amounts.
constexpr int COLUMNS = 15;

std::string dmy(const std::string& ymd) {
    // Only a text of exactly ten characters is rearranged, "2026-11-05" to "05/11/2026"; anything
    // else prints unchanged.
    return ymd.size() == 10 ? ymd.substr(8, 2) + "/" + ymd.substr(5, 2) + "/" + ymd.substr(0, 4) : ymd;
}

void heading_row(PdfWriter& pdf, const SalesBook& b) {
    const TaxRates d;
    // A rate of zero or less in the month's totals falls back to the one in a default-constructed
    // TaxRates, so the heading still names a rate when nothing was charged at it.
    auto r = [](double a, double fallback) { return rate_text(a > 0 ? a : fallback); };
    const std::string g = r(b.totales.alicuota_general, d.general), rr = r(b.totales.alicuota_reducida, d.reducida),
                      a = r(b.totales.alicuota_adicional, d.adicional);
    const std::string heads[COLUMNS] = {"Fecha", "Tipo", "Documento", "N° Control", "RIF / C.I.", "Nombre",
                                        "Total", "Exento", "Base G " + g, "IVA G", "Base R " + rr, "IVA R",
                                        "Base A " + a, "IVA A", "IGTF"};
    pdf.set_fill_color(BLUE);
    pdf.set_text_color(WHITE);
    pdf.set_font(FontStyle::Bold, 6.5);
    for (int c = 0; c < COLUMNS; ++c)
        pdf.cell(W[c], 6, heads[c], border::All, c == COLUMNS - 1, Align::Center, true);
    pdf.set_text_color({});
}

void amounts(PdfWriter& pdf, const TaxBreakdown& m, double igtf, double h) {
    // The order has to match the last nine headings. Value i goes to column 6 + i, so `m.total`
    // lands in column 6 and the IGTF in column 14, where the line ends. The caller must already
    // have filled the first 133 mm of the line.
    const double v[] = {m.total, m.exento, m.base_general, m.iva_general, m.base_reducida, m.iva_reducida,
                        m.base_adicional, m.iva_adicional, igtf};
    for (int i = 0; i < 9; ++i)
        pdf.cell(W[6 + i], h, format_currency(v[i], false), border::All, i == 8, Align::Right);
}

// Prints one concept in dollars and bolívares, 80 + 35 + 40 = 155 mm wide. The last cell ends the
// line, so successive calls stack up.
void summary_line(PdfWriter& pdf, const std::string& label, double usd, double bs) {
    pdf.cell(80, 5, label, border::Bottom);
    pdf.cell(35, 5, "$ " + format_currency(usd, false), border::Bottom, false, Align::Right);
    pdf.cell(40, 5, "Bs " + format_currency(bs, false), border::Bottom, true, Align::Right);
}
}  // namespace

void write_sales_book_pdf(const SalesBook& book, const std::optional<BusinessConfig>& config,
                          std::chrono::system_clock::time_point now, const std::filesystem::path& out) {
    PdfWriter pdf(297, 210);
    pdf.set_auto_page_break(true, 12);
    // A missing configuration and an empty name are treated alike. The optional is tested first,
    // because reading through an empty one is undefined.
    const std::string biz = config && !config->empresa_nombre.empty() ? config->empresa_nombre : "Mi Negocio";
    const std::string rif = config && !config->empresa_rif.empty() ? config->empresa_rif : "N/A";
    pdf.set_font(FontStyle::Bold, 14);
    pdf.set_text_color(BLUE);
    pdf.cell(0, 8, "LIBRO DE VENTAS — " + upper_text(sales_book_period(book)), border::None, true, Align::Center);
    pdf.set_text_color({});
    pdf.set_font(FontStyle::Bold, 10);
    pdf.cell(0, 5, upper_text(biz) + "   RIF: " + rif, border::None, true, Align::Center);
    pdf.set_font(FontStyle::Italic, 8);
    pdf.cell(0, 5, "Montos en dólares; en bolívares a la tasa de cada venta en el resumen. Generado el " +
                       format_local(now, "%d/%m/%Y %H:%M"),
             border::None, true, Align::Center);
    pdf.ln(3);
    heading_row(pdf, book);
    pdf.set_font(FontStyle::Regular, 6.5);
    for (const SalesBookRow& r : book.filas) {
        // A daily summary row shows how many sales it stands for, such as "Resumen (12)". The
        // shortened word leaves room for four digits within the 14 characters allowed below.
        const std::string tipo = r.tipo == "Resumen diario" ? "Resumen (" + std::to_string(r.ventas) + ")" : r.tipo;
        pdf.cell(W[0], 5, dmy(r.fecha), border::All);
        pdf.cell(W[1], 5, first_chars(tipo, 14), border::All);
        pdf.cell(W[2], 5, first_chars(r.documento, 30), border::All);
        pdf.cell(W[3], 5, first_chars(r.numero_control, 12), border::All);
        pdf.cell(W[4], 5, first_chars(r.cliente_rif, 14), border::All);
        pdf.cell(W[5], 5, first_chars(r.cliente_nombre, 25), border::All);
        amounts(pdf, r.montos, r.igtf, 5);
        // A new page repeats the headings.
        if (pdf.y() > 210 - 20 && &r != &book.filas.back()) {
            pdf.add_page();
            heading_row(pdf, book);
            pdf.set_font(FontStyle::Regular, 6.5);
        }
    }
    pdf.set_font(FontStyle::Bold, 6.5);
    double label_w = 0;
    // The label spans the six text columns, 17 + 17 + 30 + 16 + 21 + 32 = 133 mm, so the totals
    // fall under their own amount columns.
    for (int c = 0; c < 6; ++c) label_w += W[c];
    pdf.cell(label_w, 6, "TOTALES DEL MES", border::All, false, Align::Right);
    amounts(pdf, book.totales, book.igtf, 6);
    pdf.ln(6);

    // The summary moves to a new page when the position is past 150 mm. It has a title of 6 mm and
    // ten lines of 5 mm.
    if (pdf.y() > 210 - 60) pdf.add_page();
    pdf.set_font(FontStyle::Bold, 9);
    pdf.cell(0, 6, "RESUMEN DEL MES", border::None, true);
    pdf.set_font(FontStyle::Regular, 8);
    // `u` holds the month in dollars and `s` in bolívares. The bolívar figures are separate
    // totals, since each sale has its own rate and one conversion of the dollar total would not
    // give them.
    const TaxBreakdown& u = book.totales;
    const TaxBreakdown& s = book.totales_bs;
    summary_line(pdf, "Ventas exentas", u.exento, s.exento);
    const TaxRates d;
    auto r = [](double a, double fallback) { return rate_text(a > 0 ? a : fallback); };
    summary_line(pdf, "Base imponible alícuota general " + r(u.alicuota_general, d.general), u.base_general,
                 s.base_general);
    summary_line(pdf, "Débito fiscal alícuota general", u.iva_general, s.iva_general);
    summary_line(pdf, "Base imponible alícuota reducida " + r(u.alicuota_reducida, d.reducida), u.base_reducida,
                 s.base_reducida);
    summary_line(pdf, "Débito fiscal alícuota reducida", u.iva_reducida, s.iva_reducida);
    summary_line(pdf, "Base imponible alícuota adicional " + r(u.alicuota_adicional, d.adicional), u.base_adicional,
                 s.base_adicional);
    summary_line(pdf, "Débito fiscal alícuota adicional", u.iva_adicional, s.iva_adicional);
    pdf.set_font(FontStyle::Bold, 8);
    summary_line(pdf, "Total de ventas con IVA", u.total, s.total);
    // The bolívar tax total is rounded to two decimals before it is formatted.
    summary_line(pdf, "Total débito fiscal", u.iva_total(), round_to(s.iva_total(), 2));
    pdf.set_font(FontStyle::Regular, 8);
    summary_line(pdf, "IGTF percibido (aparte del IVA)", book.igtf, book.igtf_bs);
    pdf.save(out);
}

}  // namespace vendara
