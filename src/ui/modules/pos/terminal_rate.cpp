/*
 * Chooses the rate for the terminal's bolívar figures, falling back to the stored one, named
 * "BCV", whenever the preferred rate is unavailable.
 */
#include "modules/pos/terminal_rate.h"

namespace vendara::ui {

TerminalRate pick_terminal_rate(const std::string& preferencia, double stored, bool has_shell, double usdt,
                                double euro) {
    TerminalRate r{stored, "BCV"};
    if (!has_shell) return r;
    if (preferencia == "USDT" && usdt > 0) return {usdt, "USDT"};
    if (preferencia == "EURO" && euro > 0) return {euro, "EURO"};
    return r;
}

}  // namespace vendara::ui
