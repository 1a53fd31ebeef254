#pragma once
#include <string>
#include <string_view>

#include "util/constants.h"

namespace vendara {

// Half away from zero on the decimal value: 18.125 -> 18.13 and 2.675 -> 2.68, although
// neither is exactly representable as a double.
double round_to(double x, int decimals);

// "$ 1,234.50" (or "1,234.50" without the symbol), in the chosen number format
// (util/number_format.h): "$ 1.234,50" when the comma is the decimal mark.
std::string format_currency(double value, bool symbol = true);
// Text that does not read as a number comes back unchanged.
std::string format_currency(std::string_view value, bool symbol = true);

}  // namespace vendara
