/*
 * Lays out and prints the two slips of a restaurant table: the kitchen order, which carries no
 * prices, and the pre-bill, which does. Settings choose a printer for each slip, or none; the
 * chosen printer then supplies the width and code page for the layout and the address for sending.
 * The kitchen may have its own printer or share the till's, while the pre-bill uses the till's.
 * The layout functions write into one encoder, so each style has to be switched off again before
 * ordinary text follows.
 */
#include "printing/table_tickets.h"

#include <algorithm>

#include "documents/document_text.h"
#include "printing/text_wrap.h"
#include "util/clock.h"
#include "util/money.h"

namespace vendara::printing {

namespace {

// The sale's QR belongs on the receipt, not on the kitchen's or the table's slips.
ReceiptOptions options_of(const ReceiptPrinterSettings& s) {
    ReceiptOptions o = receipt_options(s);
    o.qr = false;
    return o;
}

// Lines in double height are as wide as ordinary ones: only the width doubles the room a
// letter takes, so the kitchen's large lines wrap at the ordinary columns.
void wrapped(EscPosEncoder& e, const std::string& text, std::size_t columns) {
    for (const std::string& l : wrap_indented(text, columns)) e.line(l);
}

void pair(EscPosEncoder& e, const std::string& left, const std::string& right, std::size_t columns) {
    for (const std::string& l : two_columns(left, right, columns)) e.line(l);
}

// The feed clears the last line from the cutter before the cut; nothing may be written to the
// encoder's job after this.
Bytes finish(EscPosEncoder& e, const ReceiptOptions& o) {
    e.feed(3);
    if (o.cut) e.cut();
    return e.take();
}

// The parameter what is the Spanish name of the slip, set into the middle of the message. The
// empty address is caught before parsing so that the user learns which slip has no printer.
Result send(const ReceiptPrinterSettings& printer, const Bytes& bytes, const char* what) {
    if (printer.uri.empty())
        return Result::failure(std::string("No hay impresora configurada para ") + what +
                               " (Configuración → Impresora de Tickets).");
    ParsedAddress a = parse_printer_uri(printer.uri);
    if (!a.address) return Result::failure(a.error);
    return send_to_printer(*a.address, bytes);
}

}  // namespace

// Copies quantities and names only; prices stay behind, and each note starts empty, so no note
// line prints for these items.
KitchenTicket kitchen_ticket_from(const PrecuentaData& data) {
    KitchenTicket t;
    t.mesa = data.mesa_nombre;
    for (const DocumentLine& l : data.items) t.lineas.push_back({quantity_text(l.cantidad), l.nombre, {}});
    return t;
}

Bytes kitchen_ticket_bytes(const KitchenTicket& ticket, const ReceiptOptions& o,
                           std::chrono::system_clock::time_point now) {
    EscPosEncoder e(o.code_page);
    // Reset first, then the table, because the reset would undo the choice of table.
    e.initialize().code_page(o.code_page);
    e.align(TextAlign::Center).bold(true).line("COMANDA DE COCINA");
    // The table in letters twice as wide: half the columns.
    e.double_size(true);
    // 48 columns leave 24 large letters and 32 leave 16. The floor of 8 keeps a very small column
    // count from giving a width of zero.
    wrapped(e, upper_text(ticket.mesa.empty() ? "Mesa" : ticket.mesa), std::max<std::size_t>(o.columns / 2, 8));
    e.double_size(false).bold(false);
    e.line("FECHA: " + format_local(now, "%d/%m/%Y %H:%M")).align(TextAlign::Left);
    e.line(std::string(o.columns, '='));
    for (const KitchenLine& l : ticket.lineas) {
        e.bold(true).double_height(true);
        wrapped(e, l.cantidad + " x " + l.texto, o.columns);
        e.double_height(false).bold(false);
        // Written after the large style ends, so the note prints smaller than the dish it belongs
        // to.
        if (!l.nota.empty()) wrapped(e, "    * " + l.nota, o.columns);
        e.line(std::string(o.columns, '-'));
    }
    // Counts lines, not units: a single line for 3 pizzas is reported as "1 línea".
    std::size_t count = ticket.lineas.size();
    e.line(std::to_string(count) + (count == 1 ? " línea" : " líneas"));
    return finish(e, o);
}

Bytes pre_bill_bytes(const PrecuentaData& data, const ReceiptOptions& o, std::chrono::system_clock::time_point now) {
    EscPosEncoder e(o.code_page);
    e.initialize().code_page(o.code_page);
    e.align(TextAlign::Center).bold(true).double_height(true);
    // Without a business name the slip's title takes its place in large letters, and the test
    // below then keeps the title from printing twice.
    wrapped(e, upper_text(data.empresa_nombre.empty() ? "PRECUENTA" : data.empresa_nombre), o.columns);
    e.double_height(false);
    if (!data.empresa_nombre.empty()) e.line("PRECUENTA");
    // Bold is still on from the heading, so the table name stands out at ordinary height.
    wrapped(e, upper_text(data.mesa_nombre), o.columns);
    e.bold(false);
    e.line("FECHA: " + format_local(now, "%d/%m/%Y %H:%M")).align(TextAlign::Left);
    e.line(std::string(o.columns, '-'));
    e.bold(true);
    pair(e, "CANT PRODUCTO", "SUBTOTAL", o.columns);
    e.bold(false);
    e.line(std::string(o.columns, '-'));
    for (const DocumentLine& item : data.items) {
        // A stored amount is used as it is; a computed one is rounded to cents first, so 0.333 at
        // 2.50 is 0.8325 and becomes 0.83.
        const double amount = item.importe ? *item.importe : round_to(quantity_value(item.cantidad) * item.precio, 2);
        wrapped(e, item.nombre, o.columns);
        pair(e, "  " + quantity_text(item.cantidad) + " x $" + format_currency(item.precio, false),
             "$" + fixed_text(amount, 2), o.columns);
    }
    e.line(std::string(o.columns, '-'));
    e.bold(true).double_height(true);
    // The total comes from the data and is not added up from the lines above, so rounding a line
    // does not change it.
    pair(e, "TOTAL A PAGAR:", "$" + fixed_text(data.total, 2), o.columns);
    e.double_height(false).bold(false);
    e.newline().align(TextAlign::Center).line("Documento no válido como factura").align(TextAlign::Left);
    return finish(e, o);
}

KitchenPrinterSettings kitchen_printer_settings_from_json(const nlohmann::json& settings) {
    KitchenPrinterSettings s;
    if (!settings.is_object() || !settings.contains("impresora_cocina") || !settings["impresora_cocina"].is_object())
        return s;
    const nlohmann::json& j = settings["impresora_cocina"];
    auto text = [&](const char* k, const std::string& d) { return j.contains(k) && j[k].is_string() ? j[k].get<std::string>() : d; };
    // Only "propia" selects a separate printer; a missing or unknown word means the till's.
    s.destino = text("destino", "ticket") == "propia" ? KitchenDestination::OwnPrinter : KitchenDestination::TillPrinter;
    s.uri = text("uri", "");
    // A missing or non-integer width counts as 80, and an integer is reduced to 58 or 80.
    s.paper_mm = j.contains("ancho_mm") && j["ancho_mm"].is_number_integer() && j["ancho_mm"].get<int>() < 70 ? 58 : 80;
    s.code_page = code_page_from_name(text("tabla", "cp858")).value_or(CodePage::PC858);
    return s;
}

nlohmann::json kitchen_printer_settings_to_json(const KitchenPrinterSettings& s) {
    return {{"destino", s.destino == KitchenDestination::OwnPrinter ? "propia" : "ticket"},
            {"uri", s.uri},
            {"ancho_mm", s.paper_mm},
            {"tabla", code_page_name(s.code_page)}};
}

// The slips exist only as ESC/POS bytes, so a till set to PDF or to no receipt gives no printer,
// and the caller must handle the empty result.
std::optional<ReceiptPrinterSettings> pre_bill_printer(const nlohmann::json& settings) {
    ReceiptPrinterSettings till = receipt_printer_settings_from_json(settings);
    if (till.mode != ReceiptMode::EscPos) return std::nullopt;
    return till;
}

std::optional<ReceiptPrinterSettings> kitchen_printer(const nlohmann::json& settings) {
    const KitchenPrinterSettings k = kitchen_printer_settings_from_json(settings);
    // The kitchen's own printer does not depend on the till's mode: it works even when the till
    // prints PDF tickets.
    if (k.destino == KitchenDestination::OwnPrinter) {
        ReceiptPrinterSettings own;
        own.mode = ReceiptMode::EscPos;
        // May be empty; send then reports that no printer is configured.
        own.uri = k.uri;
        own.paper_mm = k.paper_mm;
        own.code_page = k.code_page;
        own.open_drawer_on_cash = false;
        return own;
    }
    // Sharing the till's printer also takes over its condition, so the result is empty unless the
    // till prints ESC/POS.
    return pre_bill_printer(settings);
}

Result print_kitchen_ticket(const ReceiptPrinterSettings& printer, const KitchenTicket& ticket,
                            std::chrono::system_clock::time_point now) {
    // One slip is sent whatever the printer's copies setting says, since that count is not read
    // here.
    return send(printer, kitchen_ticket_bytes(ticket, options_of(printer), now), "la comanda de cocina");
}

Result print_pre_bill(const ReceiptPrinterSettings& printer, const PrecuentaData& data,
                      std::chrono::system_clock::time_point now) {
    return send(printer, pre_bill_bytes(data, options_of(printer), now), "la precuenta");
}

}  // namespace vendara::printing
