#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "documents/document_data.h"
#include "printing/receipt_layout.h"
#include "printing/receipt_printer.h"

namespace vendara::printing {

// One line of a kitchen ticket as the cook reads it. Plain texts, so whoever builds the ticket
// (the terminal, the order window) says exactly what is printed.
struct KitchenLine {
    std::string cantidad;  // "2", "0.5"
    std::string texto;     // what to prepare: the product as the order names it
    std::string nota;      // the waiter's words for this line ("sin cebolla"); empty: none
};

// A kitchen ticket: the table and what to prepare. No prices: the kitchen needs none.
struct KitchenTicket {
    std::string mesa;
    std::vector<KitchenLine> lineas;
};

// The kitchen ticket of a pre-bill's lines (each line's name as its text, no note).
KitchenTicket kitchen_ticket_from(const PrecuentaData& data);

// The kitchen ticket on the roll: "COMANDA DE COCINA", the table in large letters, the time, and
// each line in double height with its note under it; long texts wrap, nothing is cut.
Bytes kitchen_ticket_bytes(const KitchenTicket& ticket, const ReceiptOptions& options,
                           std::chrono::system_clock::time_point now);

// The pre-bill on the roll: headed by the business's name (none: "PRECUENTA"), the table, the
// time, every line with its full name and amount, the total to pay and that it is no invoice.
Bytes pre_bill_bytes(const PrecuentaData& data, const ReceiptOptions& options,
                     std::chrono::system_clock::time_point now);

// Where kitchen tickets go: the till's own printer, or a printer of the kitchen's own.
enum class KitchenDestination { TillPrinter, OwnPrinter };

// Kept in settings.json under "impresora_cocina", beside the till's printer.
struct KitchenPrinterSettings {
    KitchenDestination destino = KitchenDestination::TillPrinter;  // "ticket" or "propia"
    std::string uri;                                              // its own printer only
    int paper_mm = 80;
    CodePage code_page = CodePage::PC858;
};

KitchenPrinterSettings kitchen_printer_settings_from_json(const nlohmann::json& settings);
nlohmann::json kitchen_printer_settings_to_json(const KitchenPrinterSettings& s);

// The thermal printer a pre-bill goes to: the till's when it is ESC/POS; none: the PDF.
std::optional<ReceiptPrinterSettings> pre_bill_printer(const nlohmann::json& settings);
// The thermal printer a kitchen ticket goes to: the kitchen's own when it has one, else the
// till's when it is ESC/POS; none: the PDF.
std::optional<ReceiptPrinterSettings> kitchen_printer(const nlohmann::json& settings);

// Sends the ticket to `printer`; the outcome names the printer in Spanish.
Result print_kitchen_ticket(const ReceiptPrinterSettings& printer, const KitchenTicket& ticket,
                            std::chrono::system_clock::time_point now);
Result print_pre_bill(const ReceiptPrinterSettings& printer, const PrecuentaData& data,
                      std::chrono::system_clock::time_point now);

}  // namespace vendara::printing
