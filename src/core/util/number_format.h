#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vendara {

// How the whole program writes numbers: "1,234.56" (point for decimals) or "1.234,56" (comma for
// decimals). One choice per run, read from the settings at start and changed from the
// configuration; screens, documents and exports ask here, so they never disagree. Inputs take
// both forms whatever is chosen (util/amount_parser.h). Safe to read from any thread.
enum class NumberFormat { PointDecimal, CommaDecimal };

void set_number_format(NumberFormat f);
NumberFormat number_format();

// The settings' text of a format ("1,234.56" or "1.234,56") and back; other text gives nothing.
std::string number_format_name(NumberFormat f);
std::optional<NumberFormat> number_format_from_name(std::string_view name);
// The key the choice is kept under in settings.json.
inline constexpr const char* NUMBER_FORMAT_SETTING = "formato_numeros";

// `value` rounded half away from zero to `decimals`, thousands grouped, in the chosen format
// ("1,234.50" or "1.234,50"); never "-0.00".
std::string format_number(double value, int decimals);
// Bolívares as every screen and document shows them: "Bs 1,500.00" or "Bs 1.500,00".
std::string format_bolivares(double value);
// A line's quantity with its unit when it is weighed or measured ("0,750 kg", "1.500 g",
// "2 L"); a plain count stays a whole number when it is one ("2"), else three decimals at most.
std::string format_quantity(double cantidad, std::string_view unidad);
// True for the units format_quantity writes with their mark (weighed or measured goods).
bool is_measured_unit(std::string_view unidad);

}  // namespace vendara
