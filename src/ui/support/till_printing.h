#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "documents/print_service.h"
#include "printing/receipt_printer.h"
#include "printing/table_tickets.h"
#include "support/gui_post.h"

namespace vendara::ui {

class ShellServices;

// Reads this machine's settings.json afresh (a view asks at the moment it prints, so what the
// configuration saved a second ago counts). An unreadable file reads as no settings.
using SettingsSource = std::function<nlohmann::json()>;
SettingsSource settings_source(ShellServices& shell);
// The same settings read once, now; no shell (a view tested alone) reads as no settings.
nlohmann::json machine_settings(ShellServices* shell);

// Opens the till's drawer because cash was taken or is about to be counted: only with an ESC/POS
// printer and "Abrir la gaveta al cobrar en efectivo" on. The pulse goes from a thread of its
// own, so a printer that does not answer never holds up the payment or the closing; its Spanish
// reason comes back as a toast on `owner` ("No se pudo abrir la gaveta: …"). `done` (optional)
// runs on the GUI thread with the outcome. Answers whether a pulse was started.
bool pulse_drawer_for_cash(QWidget* owner, const printing::ReceiptPrinterSettings& s,
                           std::function<void(const Result&)> done = {});

// Runs `fn` each time the operator comes to `field`: the focus brought by a click, Tab, Shift+Tab
// or a shortcut (not moved there by the program), or a click or key in it.
void when_focused_by_user(QWidget* field, std::function<void()> fn);

// The pre-bill on the till's thermal printer when it has one, else the PDF; the outcome is a
// toast on `view` as for every document.
void print_pre_bill(QWidget* view, std::shared_ptr<GuiPost> post, PrintService& printer,
                    const nlohmann::json& settings, PrecuentaData data);

// The kitchen ticket on the kitchen's printer, or the till's, else the PDF (drawn from `pdf`
// when given, else from the ticket's own lines).
void print_kitchen_ticket(QWidget* view, std::shared_ptr<GuiPost> post, PrintService& printer,
                          const nlohmann::json& settings, printing::KitchenTicket ticket,
                          std::optional<PrecuentaData> pdf = std::nullopt);

// A reprint of a stored sale (`ticket.copia` set): "COPIA" on the till's thermal printer when it
// has one (no drawer pulse: nothing is paid), else the PDF copy beside the original. Answers
// whether the job started (when it cannot, the "Error" box said why).
bool print_receipt_copy(QWidget* view, std::shared_ptr<GuiPost> post, PrintService& printer,
                        const nlohmann::json& settings, TicketData ticket);

// The PDF's lines of a kitchen ticket: the quantity as a number, the note after the text.
PrecuentaData kitchen_ticket_pdf_data(const printing::KitchenTicket& ticket);

}  // namespace vendara::ui
