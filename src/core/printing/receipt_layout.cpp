/*
 * Builds the bytes for a sale receipt, a printer test page or a bare drawer pulse, and opens no
 * connection itself. Both page builders share a local helper that holds the options and one
 * encoder; they write through its wrapping methods and also straight into the encoder by
 * reference. Bold, height and alignment are therefore shared state: a style that is turned on
 * stays on until some later call turns it off. The helper's constructor resets the printer first,
 * and finish has to come last because it feeds, cuts and takes the bytes.
 */
#include "printing/receipt_layout.h"

#include <cmath>

#include "documents/document_text.h"
#include "printing/text_wrap.h"
#include "util/clock.h"
#include "util/money.h"

namespace vendara::printing {

namespace {

// Used when the ticket carries no business data. A config that is present with empty fields goes
// through the fallbacks in heading instead.
BusinessConfig default_business() {
    return BusinessConfig{"Mi Negocio POS", "J-00000000-0", "Calle Principal", "0000-0000000"};
}

std::string or_na(const std::string& s) { return s.empty() ? "N/A" : s; }

std::string dollars(double v) { return "$" + format_currency(v, false); }

// The exact code "VES" gets the Bs sign; any other currency text, an empty one included, prints
// with the dollar sign.
std::string tender_amount(const TicketTender& t) {
    // The change is printed as what was handed back: a positive amount in its own currency.
    const double v = std::fabs(t.monto);
    return t.moneda == "VES" ? "Bs " + format_currency(v, false) : dollars(v);
}

class Receipt {
public:
    Receipt(const ReceiptOptions& o) : o_(o), e_(o.code_page) {
        // The reset goes before the table is chosen, since a reset afterwards would bring back the
        // printer's default table. The encoder was built with the same code page, so text and
        // printer agree.
        e_.initialize().code_page(o.code_page);
    }

    // The reference points into this object, so it must not outlive the Receipt.
    EscPosEncoder& enc() { return e_; }
    std::size_t columns() const { return o_.columns; }

    void wrapped(const std::string& text) {
        for (const std::string& l : wrap_indented(text, o_.columns)) e_.line(l);
    }
    void pair(const std::string& left, const std::string& right) {
        for (const std::string& l : two_columns(left, right, o_.columns)) e_.line(l);
    }
    void rule() { e_.line(std::string(o_.columns, '-')); }

    // Double height leaves letter width alone, so the name wraps at the ordinary columns. The
    // large style ends before the RIF line, and the heading hands back left alignment.
    void heading(const BusinessConfig& biz) {
        e_.align(TextAlign::Center).bold(true).double_height(true);
        wrapped(upper_text(biz.empresa_nombre.empty() ? "Mi Negocio" : biz.empresa_nombre));
        e_.double_height(false).bold(false);
        wrapped("RIF: " + or_na(biz.empresa_rif));
        wrapped(or_na(biz.empresa_direccion));
        wrapped("TEL: " + or_na(biz.empresa_telefono));
        e_.align(TextAlign::Left).newline();
    }

    // The feed moves the last printed line past the cutter, which sits beyond the print head;
    // without it the cut could fall across the closing text.
    Bytes finish() {
        e_.feed(3);
        if (o_.cut) e_.cut();
        return e_.take();
    }

private:
    ReceiptOptions o_;
    EscPosEncoder e_;
};

}  // namespace

// The limit lies between the two usual rolls: 58 gives 32 and 80 gives 48. Zero or a negative
// width also gives 32.
std::size_t columns_for_paper(int paper_mm) { return paper_mm < 70 ? 32 : 48; }

Bytes receipt_bytes(const TicketData& data, const ReceiptOptions& options, std::chrono::system_clock::time_point now) {
    Receipt r(options);
    EscPosEncoder& e = r.enc();
    // Placed after the reset and before the text, so the drawer opens while the paper is still
    // printing.
    if (options.pulse_drawer) e.drawer_pulse();
    r.heading(data.config ? *data.config : default_business());

    if (data.copia) {
        e.align(TextAlign::Center).bold(true).double_height(true).line("COPIA").double_height(false).bold(false);
        e.line("Reimpreso el " + format_local(now, "%d/%m/%Y %H:%M")).align(TextAlign::Left);
    }
    e.bold(true);
    r.wrapped("TICKET: " + data.venta_codigo);
    e.bold(false);
    // The stored date prints as it is; the clock is used for the sale only when none was stored.
    r.wrapped("FECHA: " + (data.fecha.empty() ? format_local(now, "%d/%m/%Y %H:%M") : data.fecha));
    r.wrapped("CAJERO: " + data.usuario_nombre);
    if (data.cliente_nombre && !data.cliente_nombre->empty()) r.wrapped("CLIENTE: " + *data.cliente_nombre);
    if (data.credito) {
        e.bold(true);
        r.wrapped("VENTA A CRÉDITO");
        e.bold(false);
    }
    // Tested apart from the credit flag, so a due date prints even on a sale not marked as credit.
    if (data.fecha_vencimiento) {
        e.bold(true);
        r.wrapped("VENCE: " + *data.fecha_vencimiento);
        e.bold(false);
    }

    r.rule();
    e.bold(true);
    r.pair("CANT PRODUCTO", "TOTAL");
    e.bold(false);
    r.rule();
    for (const DocumentLine& item : data.items) {
        // A stored line amount wins over the product. Without one, a quantity of 2 at 1.50 gives
        // 3.00.
        const double amount = item.importe ? *item.importe : quantity_value(item.cantidad) * item.precio;
        r.wrapped(item.nombre);
        r.pair("  " + line_quantity_text(item.cantidad, item.unidad) + " x " + dollars(item.precio), "$" + format_currency(amount, false));
    }
    r.rule();

    e.bold(true).double_height(true);
    r.pair("TOTAL USD:", "$" + format_currency(data.total, false));
    e.double_height(false).bold(false);
    r.pair("TASA REF:", format_currency(data.tasa, false) + " Bs/$");
    e.bold(true);
    // Worked out here from the dollar total: 10.00 at a rate of 36.50 prints Bs 365.00.
    r.pair("TOTAL BS:", "Bs " + format_currency(data.total * data.tasa, false));
    e.bold(false);

    if (data.credito || !data.pagos.empty()) {
        r.rule();
        e.bold(true).line("FORMA DE PAGO").bold(false);
        if (data.credito)
            r.wrapped("CRÉDITO" + (data.fecha_vencimiento ? " - VENCE " + *data.fecha_vencimiento : std::string()));
        // The first pass skips change, so any IGTF on a change entry is neither printed nor added.
        // Tenders with 0.30 and 0.15 give a total of $0.45.
        double igtf = 0;
        for (const TicketTender& t : data.pagos) {
            if (t.cambio) continue;
            r.pair(t.metodo, tender_amount(t));
            if (t.referencia) r.wrapped("  Ref. " + *t.referencia);
            if (t.igtf > 0) r.pair("  IGTF", dollars(t.igtf));
            igtf += t.igtf;
        }
        if (igtf > 0) r.pair("TOTAL IGTF:", dollars(igtf));
        if (data.recibido > 0) r.pair("RECIBIDO:", dollars(data.recibido));
        // A second pass puts the change after the amount received, whatever its position among the
        // tenders.
        for (const TicketTender& t : data.pagos)
            if (t.cambio) {
                e.bold(true);
                r.pair("VUELTO (" + t.metodo + "):", tender_amount(t));
                e.bold(false);
            }
    }

    e.newline().align(TextAlign::Center);
    if (options.qr && !data.venta_codigo.empty()) e.qr(data.venta_codigo).newline();
    e.line("¡Gracias por su compra!").align(TextAlign::Left);
    return r.finish();
}

Bytes test_receipt_bytes(const BusinessConfig& business, const ReceiptOptions& options,
                         std::chrono::system_clock::time_point now) {
    Receipt r(options);
    EscPosEncoder& e = r.enc();
    if (options.pulse_drawer) e.drawer_pulse();
    r.heading(business);
    e.align(TextAlign::Center).bold(true).double_height(true).line("Prueba de impresión");
    e.double_height(false).bold(false).align(TextAlign::Left);
    r.wrapped("FECHA: " + format_local(now, "%d/%m/%Y %H:%M"));
    r.wrapped("Tabla de caracteres: " + code_page_label(options.code_page));
    r.wrapped("Ancho: " + std::to_string(r.columns()) + " columnas");
    r.rule();
    r.wrapped("áéíóú ÁÉÍÓÚ ñ Ñ ü Ü ¿? ¡! ° €");
    r.pair("Izquierda", "Derecha");
    e.align(TextAlign::Center).line("Centro").align(TextAlign::Left);
    e.bold(true).line("Negrita").bold(false);
    r.rule();
    std::string ruler;
    // The digits run 1 to 9, then 0, and repeat: 32 columns end in 2 and 48 end in 8. If the ruler
    // breaks onto a second line, the configured width is too large for the roll.
    for (std::size_t i = 0; i < r.columns(); ++i) ruler += static_cast<char>('0' + (i + 1) % 10);
    e.line(ruler);
    return r.finish();
}

// No text is sent, so the encoder's default code page does not matter, and without a feed or cut
// no paper is used.
Bytes drawer_bytes() {
    EscPosEncoder e;
    e.initialize().drawer_pulse();
    return e.take();
}

}  // namespace vendara::printing
