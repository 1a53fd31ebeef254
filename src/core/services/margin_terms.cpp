/*
 * Converts between margin on price and markup on cost, each undoing the other: a 20 % margin is 20
 * / 80 = 25 % markup, and 25 / 125 gives 20 back.
 */
#include "services/margin_terms.h"

#include <cmath>

namespace vendara {

std::optional<double> markup_for_margin(double margin_pct) {
    if (!std::isfinite(margin_pct) || margin_pct >= 100) return std::nullopt;
    return margin_pct / (100.0 - margin_pct) * 100.0;
}

std::optional<double> margin_for_markup(double markup_pct) {
    if (!std::isfinite(markup_pct) || markup_pct <= -100) return std::nullopt;
    return markup_pct / (100.0 + markup_pct) * 100.0;
}

}  // namespace vendara
