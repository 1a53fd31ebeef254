#pragma once
#include <chrono>
#include <filesystem>

#include "documents/document_data.h"

namespace vendara {

// The sale ticket on the 80 mm roll: business header, sale data, one line per item and the
// totals in dollars and bolívares.

// Ventas/YYYY/MM/DD/Tickets/Ticket_<code>.pdf of the day `now` (a copy: Ticket_<code>_copia_<now>.pdf);
// creates the folders under `root`.
std::filesystem::path ticket_file(const std::filesystem::path& root, const TicketData& data,
                                  std::chrono::system_clock::time_point now);
void write_ticket_pdf(const TicketData& data, std::chrono::system_clock::time_point now,
                      const std::filesystem::path& out);

}  // namespace vendara
