#pragma once
#include <optional>

namespace vendara {

// The two figures a shop calls "margen", told apart:
//   margin on the price  (the product form): profit / price;  price = cost / (1 - m)
//   markup on the cost   (the bakery):       profit / cost;   price = cost × (1 + k)
// Each screen names its own and shows the other beside it, so one word never gives two prices.
// Both in percent; nothing when the figure has no counterpart (a margin of 100 % or more, a
// markup of -100 % or less).
std::optional<double> markup_for_margin(double margin_pct);
std::optional<double> margin_for_markup(double markup_pct);

}  // namespace vendara
