#pragma once
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "documents/document_data.h"
#include "printing/code_page.h"
#include "printing/printer_connection.h"
#include "printing/receipt_layout.h"
#include "util/result.h"

namespace vendara::printing {

// What the till does with a sale's receipt.
enum class ReceiptMode { None, Pdf, EscPos };

// The till's receipt printer, kept in settings.json under "impresora_tickets" (each till has its
// own printer, so it is a setting of the machine, not of the store).
struct ReceiptPrinterSettings {
    ReceiptMode mode = ReceiptMode::Pdf;  // "ninguna", "pdf", "escpos"
    std::string uri;                      // tcp://…, file:…, serial:…, cups:…
    int paper_mm = 80;                    // 58 or 80
    CodePage code_page = CodePage::PC858;
    int copies = 1;                       // 1..5
    bool open_drawer_on_cash = true;      // pulse the drawer when a sale takes cash
    bool qr = false;                      // the sale code as a QR
};

ReceiptPrinterSettings receipt_printer_settings_from_json(const nlohmann::json& settings);
nlohmann::json receipt_printer_settings_to_json(const ReceiptPrinterSettings& s);
std::string receipt_mode_name(ReceiptMode m);  // "ninguna", "pdf", "escpos"
// The layout a printer's settings ask for: its paper's columns, its code page, the QR if wanted.
ReceiptOptions receipt_options(const ReceiptPrinterSettings& s);

// Whether the sale took any cash (a tender of a cash method, the change not counted).
bool takes_cash(const TicketData& data);

// Prints the receipt `copies` times on the configured printer (a reprint once, marked "COPIA"),
// pulsing the drawer first when `open_drawer`. The outcome names the printer in Spanish.
Result print_receipt(const ReceiptPrinterSettings& s, const TicketData& data, bool open_drawer,
                     std::chrono::system_clock::time_point now);
// The test page ("Prueba de impresión") on the configured printer.
Result print_test_page(const ReceiptPrinterSettings& s, const BusinessConfig& business,
                       std::chrono::system_clock::time_point now);
// Only the drawer's pulse.
Result open_drawer(const ReceiptPrinterSettings& s);

}  // namespace vendara::printing
