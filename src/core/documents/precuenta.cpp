/*
 * Lays out a restaurant table's bill or kitchen ticket as one narrow PDF page and builds the path
 * it goes to. `es_comanda` selects the variant throughout: the bill has prices and a total, the
 * kitchen ticket has the notes of its items. The lines are counted before anything is drawn,
 * because the page height is fixed when the writer is created.
 */
#include "documents/precuenta.h"

#include "documents/document_folder.h"
#include "documents/document_text.h"
#include "documents/pdf_writer.h"
#include "printing/text_wrap.h"
#include "util/clock.h"
#include "util/money.h"
#include "util/number_format.h"
#include "util/strings.h"

namespace vendara {

double precuenta_height_mm(size_t lines) { return 100.0 + 10.0 * static_cast<double>(lines); }

std::filesystem::path precuenta_file(const std::filesystem::path& root, const PrecuentaData& data,
                                     std::chrono::system_clock::time_point now) {
    auto folder = document_folder(root, {data.es_comanda ? "Comandas" : "Precuentas"});
    // Blanks are replaced before the name is cleaned and limited to 60, so "Mesa 4" goes in as
    // "Mesa_4".
    std::string mesa = safe_file_component(replace_all(data.mesa_nombre, " ", "_"), 60);
    return file_in(folder, std::string(data.es_comanda ? "Comanda" : "Precuenta") + "_" + mesa + "_" +
                               format_local(now, "%H%M%S") + ".pdf");
}

void write_precuenta_pdf(const PrecuentaData& data, std::chrono::system_clock::time_point now,
                         const std::filesystem::path& out) {
    const bool bill = !data.es_comanda;
    // Each printed note counts as a row of its own: three items, one with a note, give 4 rows and
    // a 140 mm page. Rows advance by 5 mm while 10 are reserved, which leaves room for a business
    // name that wraps.
    size_t rows = data.items.size();
    for (const DocumentLine& item : data.items)
        if (data.es_comanda && !item.nota.empty()) ++rows;
    PdfWriter pdf(80, precuenta_height_mm(rows));

    pdf.set_font(FontStyle::Bold, 12);
    if (!bill) pdf.cell(0, 8, "COMANDA DE COCINA", border::None, true, Align::Center);
    else if (data.empresa_nombre.empty()) pdf.cell(0, 8, "PRECUENTA", border::None, true, Align::Center);
    else
        for (const std::string& l : printing::wrap_text(upper_text(data.empresa_nombre), 20))
            pdf.cell(0, 6, l, border::None, true, Align::Center);
    pdf.set_font(FontStyle::Bold, 14);
    pdf.cell(0, 10, upper_text(data.mesa_nombre), border::None, true, Align::Center);
    pdf.set_font(FontStyle::Regular, 8);
    pdf.cell(0, 5, "FECHA: " + format_local(now, "%d/%m/%y %H:%M"), border::None, true, Align::Center);
    pdf.ln(3);

    // The columns fill the 60 mm between the default margins: 10 + 35 + 15, or 14 + 31 + 15 for a
    // measured line. Changing one width means changing its neighbour.
    pdf.set_font(FontStyle::Bold, 8);
    pdf.cell(10, 5, "CANT", border::Bottom);
    pdf.cell(35, 5, "PRODUCTO", border::Bottom);
    if (bill) pdf.cell(15, 5, "SUBTOTAL", border::Bottom, false, Align::Right);
    pdf.ln(6);

    pdf.set_font(FontStyle::Regular, 9);
    for (const DocumentLine& item : data.items) {
        double amount = quantity_value(item.cantidad) * item.precio;
        // "2x" for a count; a weighed line with its unit ("0,750 kg"), which needs a wider column.
        const bool measured = is_measured_unit(item.unidad);
        const std::string qty = line_quantity_text(item.cantidad, item.unidad) + (measured ? "" : "x");
        pdf.cell(measured ? 14 : 10, 6, qty);
        pdf.cell(measured ? 31 : 35, 6, first_chars(item.nombre, measured ? 18 : 20));
        // To the cent, as the total below: a subtotal to one decimal reads as cut ("$5.7").
        if (bill) pdf.cell(15, 6, "$" + format_currency(amount, false), border::None, false, Align::Right);
        pdf.ln(5);
        if (!bill && !item.nota.empty()) {
            pdf.set_font(FontStyle::Italic, 8);
            pdf.cell(10, 5, "");
            pdf.cell(60, 5, "Nota: " + first_chars(item.nota, 40));
            pdf.ln(5);
            // The font is writer state; without this the next item would print in the note's
            // italics.
            pdf.set_font(FontStyle::Regular, 9);
        }
    }

    if (bill) {
        pdf.ln(4);
        pdf.set_font(FontStyle::Bold, 11);
        pdf.cell(40, 8, "TOTAL A PAGAR:", border::Top);
        // The total is printed as given, not summed from the lines above.
        pdf.cell(20, 8, "$" + format_currency(data.total, false), border::Top, false, Align::Right);
    }
    pdf.ln(10);

    pdf.set_font(FontStyle::Italic, 8);
    pdf.cell(0, 5, bill ? "Documento no válido como factura" : "Buen Provecho", border::None, true, Align::Center);
    pdf.save(out);
}

}  // namespace vendara
