#include "util/money.h"

#include "util/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace vendara {

double round_to(double x, int decimals) {
    if (!std::isfinite(x)) return x;
    if (decimals < 0 || decimals > 20) throw std::invalid_argument("round_to: decimales fuera de rango");
    // Work on the shortest decimal text of the double, which is what the user typed or saw,
    // so 2.675 is rounded as 2.675 and not as 2.67499999.... The fixed form of a double
    // takes at most 309 integer digits (1e308) or 324 fraction digits (5e-324): the buffer
    // holds every magnitude, so the text is never cut.
    char buf[800];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    if (res.ec != std::errc()) throw std::invalid_argument("round_to: número no representable");
    std::string s(buf, res.ptr);
    bool neg = !s.empty() && s[0] == '-';
    if (neg) s.erase(0, 1);
    auto dot = s.find('.');
    std::string ip = dot == std::string::npos ? s : s.substr(0, dot);
    std::string fp = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (static_cast<int>(fp.size()) <= decimals) return x;
    bool up = fp[decimals] >= '5';
    std::string digits = ip + fp.substr(0, decimals);
    if (up) {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0) {
            if (digits[i] == '9') { digits[i] = '0'; --i; }
            else { ++digits[i]; break; }
        }
        if (i < 0) digits.insert(digits.begin(), '1');
    }
    std::string out = digits.substr(0, digits.size() - decimals);
    if (out.empty()) out = "0";
    if (decimals > 0) out += "." + digits.substr(digits.size() - decimals);
    double r = std::strtod(out.c_str(), nullptr);
    return neg ? -r : r;
}

std::string format_currency(double value, bool symbol) {
    // The one formatter of the program (util/number_format.h) decides the separators.
    std::string num = format_number(value, MONEDA_DECIMALES);
    return symbol ? std::string(MONEDA_SIMBOLO) + " " + num : num;
}

std::string format_currency(std::string_view value, bool symbol) {
    std::string text(value);
    size_t b = text.find_first_not_of(" \t\n\r");
    size_t e = text.find_last_not_of(" \t\n\r");
    if (b == std::string::npos) return text;
    std::string trimmed = text.substr(b, e - b + 1);
    double v = 0;
    const char* first = trimmed.c_str();
    if (*first == '+') ++first;
    auto res = std::from_chars(first, trimmed.c_str() + trimmed.size(), v);
    if (res.ec != std::errc() || res.ptr != trimmed.c_str() + trimmed.size()) return text;
    return format_currency(v, symbol);
}

}  // namespace vendara
