/*
 * Writes numbers with the separators chosen by one process-wide atomic setting. format_number does
 * the work: round_to settles the digits, snprintf prints them, and the text is rebuilt with the
 * chosen marks; the bolívar and quantity forms build on it. The kMeasured table drives both
 * is_measured_unit and format_quantity, so the two agree on which units carry a mark.
 */
#include "util/number_format.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "util/money.h"

namespace vendara {

namespace {
std::atomic<NumberFormat>& current() {
    static std::atomic<NumberFormat> f{NumberFormat::PointDecimal};
    return f;
}

// Units that are weighed or measured, with the short form a receipt prints.
struct UnitMark {
    std::string_view unidad;
    std::string_view mark;
};
constexpr UnitMark kMeasured[] = {{"Kilogramo", "kg"}, {"Gramo", "g"},       {"Libra", "lb"},
                                  {"Litro", "L"},      {"Mililitro", "ml"}, {"Galon", "gal"}};
}  // namespace

// Relaxed order is enough: the value stands alone and no other data is published with it.
void set_number_format(NumberFormat f) { current().store(f, std::memory_order_relaxed); }
NumberFormat number_format() { return current().load(std::memory_order_relaxed); }

std::string number_format_name(NumberFormat f) { return f == NumberFormat::CommaDecimal ? "1.234,56" : "1,234.56"; }

std::optional<NumberFormat> number_format_from_name(std::string_view name) {
    if (name == "1,234.56") return NumberFormat::PointDecimal;
    if (name == "1.234,56") return NumberFormat::CommaDecimal;
    return std::nullopt;
}

std::string format_number(double value, int decimals) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    if (decimals < 0) decimals = 0;
    if (decimals > 10) decimals = 10;
    char buf[512];
    // The largest double has 309 integer digits; with sign, point, ten decimals and the terminator
    // it still fits buf.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, round_to(value, decimals));
    std::string s(buf);
    bool neg = !s.empty() && s[0] == '-';
    if (neg) s.erase(0, 1);
    if (s.find_first_not_of("0.") == std::string::npos) neg = false;  // no "-0.00"
    const auto dot = s.find('.');
    const std::string ip = dot == std::string::npos ? s : s.substr(0, dot);
    const std::string fp = dot == std::string::npos ? "" : s.substr(dot + 1);
    const bool comma = number_format() == NumberFormat::CommaDecimal;
    const char group = comma ? '.' : ',';
    const char point = comma ? ',' : '.';
    std::string out = neg ? "-" : "";
    const int n = static_cast<int>(ip.size());
    for (int i = 0; i < n; ++i) {
        out += ip[i];
        const int left = n - i - 1;
        // A separator follows a digit when a multiple of three remains: in "1234567" that is after
        // the 1 (6 left) and after the 4 (3 left), giving "1,234,567".
        if (left > 0 && left % 3 == 0) out += group;
    }
    if (!fp.empty()) out += point + fp;
    return out;
}

std::string format_bolivares(double value) { return "Bs " + format_number(value, 2); }

bool is_measured_unit(std::string_view unidad) {
    for (const auto& u : kMeasured)
        if (u.unidad == unidad) return true;
    return false;
}

std::string format_quantity(double cantidad, std::string_view unidad) {
    // Measured units keep all three decimals, zeros included: 0.75 of "Kilogramo" is "0.750 kg".
    for (const auto& u : kMeasured)
        if (u.unidad == unidad) return format_number(cantidad, 3) + " " + std::string(u.mark);
    const double whole = std::round(cantidad);
    // The tolerance absorbs floating-point residue, so 2.9999999999 prints as "3".
    if (std::fabs(cantidad - whole) < 1e-9) return format_number(whole, 0);
    std::string t = format_number(cantidad, 3);
    // 1.500 → 1.5 for counts: only the decimals that carry something.
    const char point = number_format() == NumberFormat::CommaDecimal ? ',' : '.';
    // Zeros may be cut only after a decimal mark, which also stops the loop: 9.9996 prints as
    // "10.000", is cut to "10." and ends as "10", not "1".
    if (t.find(point) != std::string::npos) {
        while (!t.empty() && t.back() == '0') t.pop_back();
        if (!t.empty() && t.back() == point) t.pop_back();
    }
    return t;
}

}  // namespace vendara
