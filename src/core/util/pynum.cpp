/*
 * Takes the shortest round-trip digits of a double from std::to_chars in scientific form, then
 * lays them out again as plain or exponent text according to the size of the exponent.
 */
#include "util/pynum.h"

#include <charconv>
#include <cmath>

namespace vendara {

std::string pynum(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, res.ptr);  // e.g. "-1.2345e+03"
    bool neg = sci[0] == '-';
    if (neg) sci.erase(0, 1);
    auto epos = sci.find('e');
    std::string mant = sci.substr(0, epos);
    int exp = std::stoi(sci.substr(epos + 1));
    std::string digits;
    for (char c : mant) if (c != '.') digits += c;
    std::string out;
    // Exponents from -4 to 15 are written plain, so 0.0001 stays as it is while 0.00001 becomes
    // 1e-05.
    if (exp < -4 || exp >= 16) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char eb[16];
        std::snprintf(eb, sizeof eb, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
        out += eb;
    } else if (exp < 0) {
        out = "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    } else {
        size_t int_len = static_cast<size_t>(exp) + 1;
        if (digits.size() <= int_len) {
            // 1200 arrives as 1.2e+03: digits "12" and int_len 4, so two zeros and ".0" make
            // "1200.0".
            out = digits + std::string(int_len - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, int_len) + "." + digits.substr(int_len);
        }
    }
    return (neg ? "-" : "") + out;
}

}  // namespace vendara
