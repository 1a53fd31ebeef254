/*
 * Formats amounts, names and quantities for the printed documents. Text is handled as code points
 * rather than bytes, so an accented letter is neither split nor left in lower case.
 */
#include "documents/document_text.h"

#include "util/number_format.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "util/money.h"
#include "util/pynum.h"
#include "util/strings.h"

namespace vendara {

std::string fixed_text(double value, int decimals) {
    // Rounded before printing because printf alone can turn the tie 0.125 into 0.12 where stored
    // amounts would have 0.13.
    double r = round_to(value, decimals);
    if (r == 0.0) r = 0.0;  // drops the sign of -0.0
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
    return buf;
}

// Most letters move by a fixed distance, as ñ (F1) to Ñ (D1). The result can be longer than the
// input, since ß becomes SS; characters outside these ranges pass unchanged.
std::string upper_text(std::string_view utf8) {
    std::u32string out;
    for (char32_t cp : utf8_decode(utf8)) {
        if (cp >= U'a' && cp <= U'z') out += cp - 0x20;
        else if (cp == U'\u00DF') out += U"SS";
        else if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) out += cp - 0x20;  // à..þ except ÷
        else if (cp == 0xFF) out += 0x178;                                 // ÿ -> Ÿ
        else if (cp == 0x161 || cp == 0x153 || cp == 0x17E) out += cp - 1;  // š œ ž
        else out += cp;
    }
    return utf8_encode(out);
}

std::string first_chars(std::string_view utf8, size_t n) {
    std::u32string cps = utf8_decode(utf8);
    if (cps.size() > n) cps.resize(n);
    return utf8_encode(cps);
}

double quantity_value(const Value& cantidad) {
    if (cantidad.is_int()) return static_cast<double>(cantidad.as_int());
    if (cantidad.is_double() && std::isfinite(cantidad.as_double())) return cantidad.as_double();
    throw std::invalid_argument("cantidad no numérica: '" + cantidad.as_text() + "'");
}

std::string quantity_text(const Value& cantidad) {
    // Called only for its check: it throws on text, null or a non-finite double before anything is
    // formatted.
    quantity_value(cantidad);
    return cantidad.is_int() ? std::to_string(cantidad.as_int()) : pynum(cantidad.as_double());
}

std::string line_quantity_text(const Value& cantidad, std::string_view unidad) {
    return format_quantity(quantity_value(cantidad), unidad);
}

}  // namespace vendara
