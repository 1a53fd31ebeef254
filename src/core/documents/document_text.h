#pragma once
#include <string>
#include <string_view>

#include "db/value.h"

namespace vendara {

// Texts the documents print, shared by all of them.

// `value` with exactly `decimals` decimals, rounded half away from zero like every amount
// the program stores; never "-0.00".
std::string fixed_text(double value, int decimals);
// Capitals of the Latin letters a receipt can show (accented ones and "ñ" included).
std::string upper_text(std::string_view utf8);
// The first `n` characters (not bytes) of a UTF-8 text.
std::string first_chars(std::string_view utf8, size_t n);
// A line's quantity as it was stored: "2" for an integer, "1.5" or "2.0" for a double.
// Throws std::invalid_argument for anything that is not a number.
std::string quantity_text(const Value& cantidad);
// The quantity as a number; throws std::invalid_argument like quantity_text.
double quantity_value(const Value& cantidad);
// A document line's quantity as a receipt prints it, in the chosen number format: with its unit
// when weighed or measured ("0,750 kg"), a whole count without decimals ("2").
std::string line_quantity_text(const Value& cantidad, std::string_view unidad);

}  // namespace vendara
