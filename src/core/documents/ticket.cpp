/*
 * Names and draws the PDF ticket of one sale. The page is filled from top to bottom: business
 * header, sale data, items, tax block, totals and payments, then the closing lines and the save.
 * Long names, addresses and payment labels go through one wrapping helper and take further lines
 * instead of being cut. The item, total and payment rows each add up to 60 mm, so their amounts
 * end at the same right edge. `now` dates the folder and the copy mark, and stands in for a sale
 * date that is empty.
 */
#include "documents/ticket.h"

#include <cmath>

#include "documents/document_folder.h"
#include "documents/document_text.h"
#include "documents/pdf_writer.h"
#include "printing/text_wrap.h"
#include "documents/ticket_taxes.h"
#include "util/clock.h"
#include "util/money.h"
#include "util/number_format.h"
#include "util/strings.h"

namespace vendara {

namespace {
constexpr Rgb BLUE{33, 150, 243};

// Used only when the ticket carries no configuration at all. One that is present but has empty
// fields gets "Mi Negocio" for the name and "N/A" for the others.
BusinessConfig default_business() {
    return BusinessConfig{"Mi Negocio POS", "J-00000000-0", "Calle Principal", "0000-0000000"};
}

std::string or_na(const std::string& s) { return s.empty() ? "N/A" : s; }

// Texts wrap at about what a column of the 80 mm page holds, so none is cut.
std::vector<std::string> lines_of(const std::string& text, size_t chars) {
    std::vector<std::string> lines = printing::wrap_text(text, chars);
    // Callers use front() and back() on the result, which an empty vector does not allow, so empty
    // text yields one blank line.
    if (lines.empty()) lines.emplace_back();
    return lines;
}
}  // namespace

// The folder follows `now`, not the date printed on the ticket, so a copy made on a later day is
// filed under that later day.
std::filesystem::path ticket_file(const std::filesystem::path& root, const TicketData& data,
                                  std::chrono::system_clock::time_point now) {
    auto folder = document_folder(
        root, {"Ventas", format_local(now, "%Y"), format_local(now, "%m"), format_local(now, "%d"), "Tickets"});
    // A copy never takes the original's name: the ticket the customer was handed stays as it was.
    const std::string copy = data.copia ? "_copia_" + format_local(now, "%Y%m%d%H%M%S") : std::string();
    // The sale code becomes part of a file name, so it first passes through safe_file_component.
    return file_in(folder, "Ticket_" + safe_file_component(data.venta_codigo) + copy + ".pdf");
}

void write_ticket_pdf(const TicketData& data, std::chrono::system_clock::time_point now,
                      const std::filesystem::path& out) {
    const BusinessConfig biz = data.config ? *data.config : default_business();
    PdfWriter pdf(80, 200);

    pdf.set_font(FontStyle::Bold, 12);
    pdf.set_text_color(BLUE);
    for (const std::string& l : lines_of(upper_text(biz.empresa_nombre.empty() ? "Mi Negocio" : biz.empresa_nombre), 20))
        pdf.cell(0, 6, l, border::None, true, Align::Center);
    pdf.set_text_color({});
    pdf.set_font(FontStyle::Regular, 8);
    pdf.cell(0, 4, "RIF: " + or_na(biz.empresa_rif), border::None, true, Align::Center);
    for (const std::string& l : lines_of(or_na(biz.empresa_direccion), 38))
        pdf.cell(0, 4, l, border::None, true, Align::Center);
    pdf.cell(0, 4, "TEL: " + or_na(biz.empresa_telefono), border::None, true, Align::Center);
    pdf.ln(5);

    pdf.set_font(FontStyle::Bold, 9);
    pdf.cell(0, 5, "TICKET: " + data.venta_codigo, border::None, true);
    pdf.set_font(FontStyle::Regular, 8);
    // A date that comes with the ticket is printed exactly as given; only an empty one is replaced
    // by the current time.
    pdf.cell(0, 5, "FECHA: " + (data.fecha.empty() ? format_local(now, "%d/%m/%Y %H:%M") : data.fecha), border::None,
             true);
    if (data.copia) {
        pdf.set_font(FontStyle::Bold, 8);
        pdf.cell(0, 5, "COPIA — reimpreso el " + format_local(now, "%d/%m/%Y %H:%M"), border::None, true);
        pdf.set_font(FontStyle::Regular, 8);
    }
    pdf.cell(0, 5, "CAJERO: " + data.usuario_nombre, border::None, true);
    if (data.cliente_nombre && !data.cliente_nombre->empty())
        pdf.cell(0, 5, "CLIENTE: " + *data.cliente_nombre, border::None, true);
    // The customer's RIF line needs the name to be set, but not to be filled: with an empty name
    // the line above is skipped and this one still prints.
    if (data.cliente_nombre && data.cliente_rif && !data.cliente_rif->empty())
        pdf.cell(0, 5, "RIF/C.I.: " + *data.cliente_rif, border::None, true);
    if (data.credito) {
        pdf.set_font(FontStyle::Bold, 9);
        pdf.cell(0, 5, "VENTA A CRÉDITO", border::None, true);
        pdf.set_font(FontStyle::Regular, 8);
    }
    // Depends only on the due date being set, not on the credit mark.
    if (data.fecha_vencimiento) {
        pdf.set_font(FontStyle::Bold, 8);
        pdf.cell(0, 5, "VENCE: " + *data.fecha_vencimiento, border::None, true);
    }
    pdf.ln(5);

    pdf.set_font(FontStyle::Bold, 8);
    // A ticket with a weighed line widens the quantity column for its unit ("0,750 kg").
    bool measured = false;
    // One measured item is enough to change the columns of the whole ticket, so the widths are
    // settled before the heading is drawn.
    for (const DocumentLine& item : data.items) measured = measured || is_measured_unit(item.unidad);
    // The quantity column grows at the cost of the name: 14 + 26 + 20 or 10 + 30 + 20, 60 mm
    // either way. `name_chars` shrinks with it, from 18 to 16, to keep wrapped names inside the
    // narrower column.
    const double qty_w = measured ? 14 : 10, name_w = measured ? 26 : 30;
    const size_t name_chars = measured ? 16 : 18;
    pdf.cell(qty_w, 5, "CANT", border::Bottom);
    pdf.cell(name_w, 5, "PRODUCTO", border::Bottom);
    pdf.cell(20, 5, "TOTAL", border::Bottom, false, Align::Right);
    pdf.ln(6);

    pdf.set_font(FontStyle::Regular, 8);
    for (const DocumentLine& item : data.items) {
        // An amount carried by the line wins over the product, so the ticket repeats the figure it
        // was given. Without one, a quantity of 0.75 at 4.00 gives 3.00.
        double amount = item.importe ? *item.importe : quantity_value(item.cantidad) * item.precio;
        pdf.cell(qty_w, 5, line_quantity_text(item.cantidad, item.unidad));
        // The first line of the name shares its row with quantity and amount; the rest follow
        // below it.
        const std::vector<std::string> name = lines_of(item.nombre, name_chars);
        pdf.cell(name_w, 5, name.front());
        pdf.cell(20, 5, "$" + format_currency(amount, false) + tax_letter_suffix(item), border::None, false, Align::Right);
        pdf.ln(5);
        for (size_t i = 1; i < name.size(); ++i) {
            // An empty cell as wide as the quantity column keeps the continuation under the name.
            pdf.cell(qty_w, 4);
            pdf.cell(name_w, 4, name[i], border::None, true);
        }
    }
    pdf.ln(5);
    // Writes nothing when the ticket has no tax figures, and the totals then move up.
    write_ticket_taxes(pdf, data);

    pdf.set_font(FontStyle::Bold, 10);
    pdf.cell(40, 7, "TOTAL USD:", border::Top);
    pdf.cell(20, 7, "$" + format_currency(data.total, false), border::Top, false, Align::Right);
    pdf.ln(7);
    pdf.set_font(FontStyle::Italic, 8);
    pdf.cell(40, 5, "TASA REF:");
    pdf.cell(20, 5, format_currency(data.tasa, false) + " Bs/$", border::None, false, Align::Right);
    pdf.ln(5);
    pdf.set_font(FontStyle::Bold, 10);
    // Converts the dollar total in one go, while the tax block rounds each of its bolívar lines
    // separately, so adding up those lines can differ from this figure by cents.
    pdf.cell(40, 7, "TOTAL BS:");
    // Grouped by thousands, as the screen shows bolívares.
    pdf.cell(20, 7, format_currency(data.total * data.tasa, false), border::None, false, Align::Right);
    pdf.ln(8);

    if (data.credito || !data.pagos.empty()) {
        pdf.set_font(FontStyle::Bold, 8);
        pdf.cell(0, 5, "FORMA DE PAGO", border::Bottom, true);
        pdf.set_font(FontStyle::Regular, 8);
        if (data.credito) pdf.cell(0, 5, "CRÉDITO" + (data.fecha_vencimiento ? " - VENCE " + *data.fecha_vencimiento : std::string()), border::None, true);
        // The received amount prints once: right before the first change line, or after the
        // tenders if there is no change. For a 20 payment, 20 received and a change of -5, the
        // order is the payment, RECIBIDO $20, VUELTO $5.
        bool received_shown = false;
        for (const TicketTender& t : data.pagos) {
            if (t.cambio && !received_shown && data.recibido > 0) {
                pdf.cell(35, 5, "RECIBIDO:");
                pdf.cell(25, 5, "$" + format_currency(data.recibido, false), border::None, true, Align::Right);
                received_shown = true;
            }
            // The change is what was handed back: a positive amount in its own currency.
            const std::vector<std::string> label = lines_of(t.cambio ? "VUELTO (" + t.metodo + "):" : t.metodo, 22);
            // The label's last line is kept back to share a row with the amount. Writing i + 1 <
            // size() avoids subtracting from an unsigned size.
            for (size_t i = 0; i + 1 < label.size(); ++i) pdf.cell(0, 4, label[i], border::None, true);
            pdf.cell(35, 5, label.back());
            // Change may arrive as a negative amount; its sign is dropped because the label
            // already says it went back to the customer.
            const double monto = t.cambio ? std::fabs(t.monto) : t.monto;
            // VES is the only currency told apart; any other prints with a dollar sign.
            std::string amount = t.moneda == "VES" ? "Bs " + format_currency(monto, false)
                                                   : "$" + format_currency(monto, false);
            pdf.cell(25, 5, amount, border::None, true, Align::Right);
            if (t.referencia) pdf.cell(0, 4, "  Ref. " + *t.referencia, border::None, true);
            // The IGTF belongs to this tender and is shown in dollars even under a payment in
            // bolívares.
            if (t.igtf > 0) {
                pdf.cell(35, 4, "  IGTF");
                pdf.cell(25, 4, "$" + format_currency(t.igtf, false), border::None, true, Align::Right);
            }
        }
        // Reached with nothing shown when there was no change line, as with an exact payment.
        if (!received_shown && data.recibido > 0) {
            pdf.cell(35, 5, "RECIBIDO:");
            pdf.cell(25, 5, "$" + format_currency(data.recibido, false), border::None, true, Align::Right);
        }
    }
    pdf.ln(4);

    pdf.set_font(FontStyle::Italic, 8);
    pdf.cell(0, 5, "¡Gracias por su compra!", border::None, true, Align::Center);
    if (!data.nota_fiscal.empty()) pdf.cell(0, 5, data.nota_fiscal, border::None, true, Align::Center);
    pdf.save(out);
}

}  // namespace vendara
