/*
 * Reads the codes a label scale prints, and loads, checks and saves the rules that describe their
 * layout. A scanned code is matched to a rule by its prefix, then its check digits are verified,
 * and only then is the value worked out. The slicing does no length checks of its own: it relies
 * on scale_rule_problem having accepted the rule, which is why both the loader and the reader call
 * it.
 */
#include "printing/scale_barcode.h"

#include <cmath>

namespace vendara::printing {

namespace {

bool all_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// The products of the price check's weighting factors, digit by digit.
constexpr int TIMES_2_MINUS[10] = {0, 2, 4, 6, 8, 9, 1, 3, 5, 7};
constexpr int TIMES_3[10] = {0, 3, 6, 9, 2, 5, 8, 1, 4, 7};
constexpr int TIMES_5_MINUS[10] = {0, 5, 9, 4, 8, 3, 7, 2, 6, 1};

}  // namespace

std::optional<std::string> scale_rule_problem(const ScaleRule& r) {
    if (r.prefix.size() != 2 || !all_digits(r.prefix) || r.prefix[0] != '2')
        return "El prefijo de balanza debe ser de 20 a 29.";
    // Checked before the sum, so a negative length cannot make up the total, as -5 and 15 would.
    if (r.item_digits < 1 || r.value_digits < 1)
        return "El código del artículo y el valor necesitan al menos un dígito cada uno.";
    // With the prefix and the final digit this makes 13: for example 5 + 5, or 5 + 1 + 4 with a
    // value check digit.
    if (r.item_digits + r.value_digits + (r.value_check_digit ? 1 : 0) != 10)
        return "El código del artículo, el valor y su dígito de control deben sumar 10 dígitos.";
    if (r.decimals < 0 || r.decimals > r.value_digits) return "Los decimales no caben en los dígitos del valor.";
    if (r.value_check_digit && r.value_digits != 4)
        return "El dígito de control del valor solo se usa con valores de 4 dígitos.";
    return std::nullopt;
}

// For 200001200750 the weighted sum is 2 + 3 + 2 + 21 + 5 = 33, so the digit is 7. The outer
// remainder turns 10 into 0 when the sum ends in 0. The input must already be digits.
int ean13_check_digit(std::string_view first12) {
    int sum = 0;
    for (std::size_t i = 0; i < 12 && i < first12.size(); ++i) sum += (first12[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

bool ean13_check_ok(std::string_view code) {
    return code.size() == 13 && all_digits(code) && ean13_check_digit(code.substr(0, 12)) == code[12] - '0';
}

// Needs four digits, which it does not verify. For 1234 the table entries are 2, 4, 9 and 8; their
// sum 23 times 3 is 69, giving 9.
int value_check_digit4(std::string_view d) {
    const int sum = TIMES_2_MINUS[d[0] - '0'] + TIMES_2_MINUS[d[1] - '0'] + TIMES_3[d[2] - '0'] +
                    TIMES_5_MINUS[d[3] - '0'];
    return (sum * 3) % 10;
}

ScaleReading read_scale_code(std::string_view code, const std::vector<ScaleRule>& rules) {
    ScaleReading out;
    if (code.size() != 13 || !all_digits(code)) return out;
    for (const ScaleRule& r : rules) {
        // The first usable rule with this prefix settles the outcome: a failed check below returns
        // at once and later rules are not tried.
        if (scale_rule_problem(r) || code.substr(0, 2) != r.prefix) continue;
        if (!ean13_check_ok(code)) {
            out.status = ScaleStatus::BadCheckDigit;
            return out;
        }
        std::size_t at = 2;
        // Set before the value is checked, so a BadValueCheck reading still carries the item code,
        // with its value left at 0.
        out.item_code = std::string(code.substr(at, r.item_digits));
        at += r.item_digits;
        std::optional<int> value_check;
        if (r.value_check_digit) value_check = code[at++] - '0';
        const std::string_view digits = code.substr(at, r.value_digits);
        if (value_check && value_check_digit4(digits) != *value_check) {
            out.status = ScaleStatus::BadValueCheck;
            return out;
        }
        // With 2 decimals, 1234 becomes 12.34. An accepted rule has at most 9 value digits, so the
        // integer cannot overflow.
        long long raw = 0;
        for (char c : digits) raw = raw * 10 + (c - '0');
        out.value = static_cast<double>(raw) / std::pow(10.0, r.decimals);
        out.kind = r.kind;
        out.status = ScaleStatus::Ok;
        return out;
    }
    return out;
}

std::vector<ScaleRule> scale_rules_from_json(const nlohmann::json& settings) {
    std::vector<ScaleRule> rules;
    if (!settings.is_object() || !settings.contains("balanza_reglas") || !settings["balanza_reglas"].is_array())
        return rules;
    for (const auto& j : settings["balanza_reglas"]) {
        if (!j.is_object()) continue;
        try {
            ScaleRule r;
            r.prefix = j.value("prefijo", r.prefix);
            r.item_digits = j.value("digitos_codigo", r.item_digits);
            r.value_digits = j.value("digitos_valor", r.value_digits);
            r.kind = j.value("tipo", std::string("peso")) == "precio" ? ScaleValue::Price : ScaleValue::Weight;
            // The default depends on the kind, so "tipo" has to be read first.
            r.decimals = j.value("decimales", r.kind == ScaleValue::Price ? 2 : 3);
            r.value_check_digit = j.value("digito_control_valor", false);
            // File order is kept, and it matters because the first matching rule wins.
            if (!scale_rule_problem(r)) rules.push_back(r);
        } catch (const nlohmann::json::exception&) {
            // A rule with a field of the wrong type is left out, like any unusable rule.
        }
    }
    return rules;
}

nlohmann::json scale_rules_to_json(const std::vector<ScaleRule>& rules) {
    nlohmann::json arr = nlohmann::json::array();
    for (const ScaleRule& r : rules)
        arr.push_back({{"prefijo", r.prefix},
                       {"digitos_codigo", r.item_digits},
                       {"digitos_valor", r.value_digits},
                       {"tipo", r.kind == ScaleValue::Price ? "precio" : "peso"},
                       {"decimales", r.decimals},
                       {"digito_control_valor", r.value_check_digit}});
    return arr;
}

}  // namespace vendara::printing
