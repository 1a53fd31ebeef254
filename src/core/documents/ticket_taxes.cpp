/*
 * Turns a tax breakdown into labelled lines in dollars and bolívares, and prints them on tickets
 * and on closure reports. Both printers get their lines from the same function, so labels, order
 * and the rule for leaving out empty categories match. They return at once when the document has
 * no tax figures, and they draw at the writer's current position without saving.
 */
#include "documents/ticket_taxes.h"

#include "services/tax_math.h"
#include "util/money.h"

namespace vendara {

// With an exempt 10, a general base of 100 with 16 of tax, and `tasa` 40, the lines are 10 / 400,
// 100 / 4000 and 16 / 640.
std::vector<TaxSummaryLine> tax_summary_lines(const TaxBreakdown& b, double tasa, double igtf) {
    std::vector<TaxSummaryLine> out;
    // Adding 0.0 turns a negative zero into plain zero, so no "-0.00" is printed.
    auto bs = [tasa](double usd) { return round_to(usd * tasa, 2) + 0.0; };
    auto add = [&](const std::string& label, double usd) { out.push_back({label, usd, bs(usd)}); };
    if (b.exento != 0) add("EXENTO (E)", b.exento);
    struct Rate {
        char letra;
        double base, iva, alicuota;
    } rates[] = {{IVA_GENERAL, b.base_general, b.iva_general, b.alicuota_general},
                 {IVA_REDUCIDA, b.base_reducida, b.iva_reducida, b.alicuota_reducida},
                 {IVA_ADICIONAL, b.base_adicional, b.iva_adicional, b.alicuota_adicional}};
    for (const Rate& r : rates) {
        // Skipped only when base and tax are both zero: a base taxed at nothing still prints its
        // two lines. Negative amounts are kept too.
        if (r.base == 0 && r.iva == 0) continue;
        const std::string tag = std::string(1, r.letra) + " (" + rate_text(r.alicuota) + ")";
        add("BI " + tag, r.base);
        add("IVA " + tag, r.iva);
    }
    if (igtf != 0) add("IGTF", igtf);
    return out;
}

std::string tax_letter_suffix(const DocumentLine& line) {
    return is_tax_category(line.impuesto) ? std::string(" ") + line.impuesto : std::string();
}

void write_closure_taxes(PdfWriter& pdf, const ClosureData& data) {
    if (!data.impuestos) return;
    pdf.set_font(FontStyle::Bold, 9);
    pdf.cell(0, 6, "IVA DEL TURNO", border::Bottom, true);
    pdf.set_font(FontStyle::Regular, 8);
    // The rate of 1.0 is a filler, as the bolívar figure of these lines is not printed. IGTF is
    // passed as zero and so gets no line.
    const auto lines = tax_summary_lines(*data.impuestos, 1.0, 0);
    for (const TaxSummaryLine& l : lines) {
        pdf.cell(36, 5, l.etiqueta);
        pdf.cell(24, 5, "$" + format_currency(l.usd, false), border::None, true, Align::Right);
    }
    pdf.cell(36, 5, "Total IVA:");
    pdf.cell(24, 5, "$" + format_currency(round_to(data.impuestos->iva_total(), 2), false), border::None, true,
             Align::Right);
    pdf.ln(2);
}

void write_ticket_taxes(PdfWriter& pdf, const TicketData& data) {
    if (!data.impuestos) return;
    const auto lines = tax_summary_lines(*data.impuestos, data.tasa, data.igtf);
    // Checked before the heading, so that it never stands over an empty block.
    if (lines.empty()) return;
    pdf.set_font(FontStyle::Bold, 7);
    pdf.cell(24, 4, "IMPUESTOS", border::Bottom);
    pdf.cell(16, 4, "USD", border::Bottom, false, Align::Right);
    pdf.cell(20, 4, "Bs", border::Bottom, true, Align::Right);
    pdf.set_font(FontStyle::Regular, 7);
    for (const TaxSummaryLine& l : lines) {
        pdf.cell(24, 4, l.etiqueta);
        pdf.cell(16, 4, "$" + format_currency(l.usd, false), border::None, false, Align::Right);
        pdf.cell(20, 4, format_currency(l.bs, false), border::None, true, Align::Right);
    }
    pdf.ln(2);
}

}  // namespace vendara
