#include "modules/cashier/amount_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vendara::ui {

std::optional<double> parse_amount_text(const QString& text) {
    const std::string s = text.trimmed().toStdString();
    if (s.empty()) return std::nullopt;
    // strtod also reads hexadecimal and "inf"/"nan"; an operator's amount is plain decimal.
    for (char c : s) {
        bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
        if (!allowed) return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    if (v < 0) return std::nullopt;
    return v + 0.0;  // "-0" reads as 0
}

}  // namespace vendara::ui
