#pragma once
#include <string>

namespace vendara::ui {

// The rate every bolívar figure of the terminal uses, with the name it is shown under.
struct TerminalRate {
    double value = 1.0;
    std::string name = "BCV";
};

// `preferencia` is the business's preferencia_tasa; `stored` the stored official rate. The
// shell's USDT and euro values count only when the terminal sits under the shell and they are
// known (above 0).
TerminalRate pick_terminal_rate(const std::string& preferencia, double stored, bool has_shell, double usdt,
                                double euro);

}  // namespace vendara::ui
