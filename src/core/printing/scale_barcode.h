#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendara::printing {

// What a label scale's EAN-13 code carries after its item code.
enum class ScaleValue { Weight, Price };

// How the shop's scale lays out a code of prefix 20..29:
//   prefix (2) · item code (item_digits) · [value check digit] · value (value_digits) · check digit
// The parts always add up to 13 digits. The value is a weight in kilograms or a price in dollars,
// with `decimals` implied decimals (00750 with 3 decimals: 0.750 kg).
struct ScaleRule {
    std::string prefix = "20";
    int item_digits = 5;
    int value_digits = 5;
    ScaleValue kind = ScaleValue::Weight;
    int decimals = 3;
    // A digit between the item code and the value that checks a 4-digit value on its own.
    bool value_check_digit = false;
};

// Why a rule is not usable (Spanish), or none when it is.
std::optional<std::string> scale_rule_problem(const ScaleRule& rule);

// The outcome of reading a scanned code against the shop's rules.
enum class ScaleStatus {
    NotScale,       // not 13 digits, or a prefix no rule covers: the code is looked up as it is
    BadCheckDigit,  // a scale code whose last digit does not check
    BadValueCheck,  // the value's own check digit does not match its value
    Ok,
};
struct ScaleReading {
    ScaleStatus status = ScaleStatus::NotScale;
    std::string item_code;  // the item digits, as printed (leading zeros kept)
    double value = 0.0;     // kilograms or dollars
    ScaleValue kind = ScaleValue::Weight;
};

// Whether the 13th digit of an EAN-13 checks against the first twelve.
bool ean13_check_ok(std::string_view code);
// The check digit of the first twelve digits.
int ean13_check_digit(std::string_view first12);
// The check digit of a 4-digit price or weight (the weights 2-, 2-, 3, 5- of the price check).
int value_check_digit4(std::string_view four_digits);

// Reads `code` with the first rule whose prefix it starts with. No rules: always NotScale.
ScaleReading read_scale_code(std::string_view code, const std::vector<ScaleRule>& rules);

// The shop's rules in settings.json ("balanza_reglas"): an array of objects with "prefijo",
// "digitos_codigo", "digitos_valor", "tipo" ("peso" or "precio"), "decimales" and
// "digito_control_valor". Rules that are not usable are left out.
std::vector<ScaleRule> scale_rules_from_json(const nlohmann::json& settings);
nlohmann::json scale_rules_to_json(const std::vector<ScaleRule>& rules);

}  // namespace vendara::printing
