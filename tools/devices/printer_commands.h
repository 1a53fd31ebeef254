#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "app_context.h"

namespace vendara::devices {

// The receipt printer's and the drawer's commands of the technicians' tool:
//   printer test [--uri URI] [--width 58|80] [--codepage cp858|cp850|cp1252]
//   printer reprint SALE_CODE [--uri URI]
//   drawer open [--uri URI]
// URIs: tcp://HOST:PORT, file:PATH, serial:PATH?baud=N, cups:QUEUE. What an option leaves out
// comes from the till's settings ("Impresora de Tickets"). `args` starts at the command
// ("printer" or "drawer"). Answers 0 when done, 1 when the printer failed, 2 for a wrong command
// line; what happened is written in Spanish to `out`, errors to `err`.
int run_printer_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same with the start-up options of the program whose settings and store it uses.
int run_printer_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                        const StartOptions& start);

// Whether `args` is one of these commands (so the tool's main can hand it over).
bool is_printer_command(const std::vector<std::string>& args);

}  // namespace vendara::devices
