/*
 * Turns typed text into a double in two stages: the separators are classified and checked, then a
 * string of digits with at most one '.' is built for std::from_chars. The counts of dots and
 * commas pick the branch; each branch fills integer_part with bare digits and, when there is a
 * decimal separator, points fraction at the text after it. A failed check gives nullopt, not a
 * partial value.
 */
#include "util/amount_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace vendara {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// "1.234.567" with sep '.': groups of three after a first group of one to three digits.
bool grouped_digits(std::string_view s, char sep, std::string& out) {
    size_t pos = 0;
    bool first = true;
    while (true) {
        size_t next = s.find(sep, pos);
        std::string_view group = s.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
        if (group.empty()) return false;
        for (char c : group)
            if (!is_digit(c)) return false;
        // Only the first group may be short: "12.345" passes, "1234.567" and "1.23.456" do not.
        if (first ? group.size() > 3 : group.size() != 3) return false;
        out.append(group);
        first = false;
        if (next == std::string_view::npos) return true;
        pos = next + 1;
    }
}

bool plain_digits(std::string_view s, std::string& out) {
    // Empty input passes, which lets ",5" through with an empty integer part.
    for (char c : s)
        if (!is_digit(c)) return false;
    out.append(s);
    return true;
}

}  // namespace

std::optional<double> parse_amount(std::string_view text) {
    std::string_view s = trim(text);
    if (s.empty() || s.size() > 64) return std::nullopt;
    for (char c : s)
        if (!is_digit(c) && c != '.' && c != ',') return std::nullopt;

    const size_t dots = std::count(s.begin(), s.end(), '.');
    const size_t commas = std::count(s.begin(), s.end(), ',');
    std::string integer_part;
    std::string_view fraction;

    if (dots && commas) {
        const size_t last = s.find_last_of(".,");
        const char decimal = s[last];
        const char group = decimal == '.' ? ',' : '.';
        // In "1,234.567,8" the last separator is ',', but it appears twice, so it cannot be the
        // decimal one.
        if (std::count(s.begin(), s.end(), decimal) != 1) return std::nullopt;
        if (!grouped_digits(s.substr(0, last), group, integer_part)) return std::nullopt;
        fraction = s.substr(last + 1);
    } else if (dots + commas == 1) {
        // A lone separator is decimal even before three digits: "1.234" gives 1.234, not 1234.
        const size_t at = s.find_first_of(".,");
        if (!plain_digits(s.substr(0, at), integer_part)) return std::nullopt;
        fraction = s.substr(at + 1);
        if (integer_part.empty() && fraction.empty()) return std::nullopt;  // "," alone
    } else if (dots + commas > 1) {
        if (!grouped_digits(s, dots ? '.' : ',', integer_part)) return std::nullopt;
    } else {
        integer_part.assign(s);
    }
    for (char c : fraction)
        if (!is_digit(c)) return std::nullopt;

    // ",5" becomes "0.5" and "5," becomes "5".
    std::string normal = integer_part.empty() ? "0" : integer_part;
    if (!fraction.empty()) normal += "." + std::string(fraction);
    double value = 0;
    auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (ec != std::errc() || end != normal.data() + normal.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace vendara
