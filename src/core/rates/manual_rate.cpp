#include "rates/manual_rate.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "util/strings.h"

namespace vendara {

std::optional<double> parse_manual_rate(std::string_view text) {
    const std::string t = trim(text);
    if (t.empty() || t.find_first_of("xX") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(v) || v <= 0) return std::nullopt;
    return v;
}

}  // namespace vendara
