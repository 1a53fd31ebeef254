/*
 * Turns the till's stored printer settings into a printed receipt, a test page or a drawer pulse.
 * The print functions follow one path: resolve the address, build the whole job, then send it in
 * one call whose result goes back unchanged. A bad address ends that path before any bytes are
 * built. The receipt mode is not consulted while printing, so the caller has to decide beforehand
 * whether to print at all.
 */
#include "printing/receipt_printer.h"

#include <algorithm>

#include "printing/receipt_layout.h"
#include "util/cash_rule.h"

namespace vendara::printing {

namespace {

ParsedAddress address_of(const ReceiptPrinterSettings& s) {
    ParsedAddress p = parse_printer_uri(s.uri);
    // Only an empty address gets this message; a malformed one keeps the parser's own reason.
    if (!p.address && s.uri.empty()) p.error = "No hay impresora de tickets configurada (Configuración → Impresora de Tickets).";
    return p;
}

}  // namespace

ReceiptOptions receipt_options(const ReceiptPrinterSettings& s) {
    // The drawer pulse stays off and the cut stays on by default; print_receipt sets the pulse
    // copy by copy.
    ReceiptOptions o;
    o.columns = columns_for_paper(s.paper_mm);
    o.code_page = s.code_page;
    o.qr = s.qr;
    return o;
}

std::string receipt_mode_name(ReceiptMode m) {
    switch (m) {
        case ReceiptMode::None: return "ninguna";
        case ReceiptMode::Pdf: return "pdf";
        case ReceiptMode::EscPos: return "escpos";
    }
    // Reached only with a value outside the enum, such as one made by a cast.
    return "pdf";
}

ReceiptPrinterSettings receipt_printer_settings_from_json(const nlohmann::json& settings) {
    ReceiptPrinterSettings s;
    if (!settings.is_object() || !settings.contains("impresora_tickets") || !settings["impresora_tickets"].is_object())
        return s;
    const nlohmann::json& j = settings["impresora_tickets"];
    // These readers treat a value of the wrong type like a missing key, so one bad field falls
    // back to its default without losing the others.
    auto text = [&](const char* k, const std::string& d) { return j.contains(k) && j[k].is_string() ? j[k].get<std::string>() : d; };
    auto number = [&](const char* k, int d) { return j.contains(k) && j[k].is_number_integer() ? j[k].get<int>() : d; };
    auto flag = [&](const char* k, bool d) { return j.contains(k) && j[k].is_boolean() ? j[k].get<bool>() : d; };
    const std::string mode = text("modo", "pdf");
    s.mode = mode == "escpos" ? ReceiptMode::EscPos : mode == "ninguna" ? ReceiptMode::None : ReceiptMode::Pdf;
    s.uri = text("uri", "");
    // Other widths snap to a known roll: 60 becomes 58 and 72 becomes 80.
    s.paper_mm = number("ancho_mm", 80) < 70 ? 58 : 80;
    s.code_page = code_page_from_name(text("tabla", "cp858")).value_or(CodePage::PC858);
    // A count of 0 becomes 1 and 9 becomes 5.
    s.copies = std::clamp(number("copias", 1), 1, 5);
    s.open_drawer_on_cash = flag("gaveta_en_efectivo", true);
    s.qr = flag("qr", false);
    return s;
}

nlohmann::json receipt_printer_settings_to_json(const ReceiptPrinterSettings& s) {
    return {{"modo", receipt_mode_name(s.mode)},     {"uri", s.uri},
            {"ancho_mm", s.paper_mm},                {"tabla", code_page_name(s.code_page)},
            {"copias", std::clamp(s.copies, 1, 5)},  {"gaveta_en_efectivo", s.open_drawer_on_cash},
            {"qr", s.qr}};
}

// Stops at the first match, so a mixed payment with one positive cash tender is enough.
bool takes_cash(const TicketData& data) {
    for (const TicketTender& t : data.pagos)
        if (!t.cambio && t.monto > 0 && is_cash_method(t.metodo)) return true;
    return false;
}

Result print_receipt(const ReceiptPrinterSettings& s, const TicketData& data, bool open_drawer,
                     std::chrono::system_clock::time_point now) {
    ParsedAddress a = address_of(s);
    if (!a.address) return Result::failure(a.error);
    ReceiptOptions o = receipt_options(s);
    // One job holds every copy, so a second copy never prints without the first.
    Bytes job;
    // A reprint gives one slip, whatever number of copies is configured.
    const int copies = data.copia ? 1 : std::clamp(s.copies, 1, 5);
    for (int i = 0; i < copies; ++i) {
        // The layout is rebuilt for each copy because the pulse belongs to the first alone;
        // otherwise the drawer would be pulsed once per copy.
        o.pulse_drawer = open_drawer && i == 0;
        Bytes one = receipt_bytes(data, o, now);
        job.insert(job.end(), one.begin(), one.end());
    }
    return send_to_printer(*a.address, job);
}

Result print_test_page(const ReceiptPrinterSettings& s, const BusinessConfig& business,
                       std::chrono::system_clock::time_point now) {
    ParsedAddress a = address_of(s);
    if (!a.address) return Result::failure(a.error);
    return send_to_printer(*a.address, test_receipt_bytes(business, receipt_options(s), now));
}

Result open_drawer(const ReceiptPrinterSettings& s) {
    ParsedAddress a = address_of(s);
    if (!a.address) return Result::failure(a.error);
    return send_to_printer(*a.address, drawer_bytes());
}

}  // namespace vendara::printing
