#pragma once
#include <optional>
#include <string_view>

namespace vendara {

// An amount or quantity typed by a person, as Venezuelans and everyone else type it:
//   "52,35" and "52.35"          one separator, once: it is the decimal separator
//   "1.234,56" and "1,234.56"    both: the last is the decimal one, the other groups thousands by three
//   "1.234.567"                  one separator, several times: thousands
// Blanks around the text are allowed. Signs, exponents ("1e309"), hexadecimal, "inf", "nan",
// misplaced groups ("1.23,4") and anything else give nothing. The result is finite and not negative.
std::optional<double> parse_amount(std::string_view text);

}  // namespace vendara
