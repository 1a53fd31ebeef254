/*
 * Reads a typed rate through parse_amount and refuses zero or negative results.
 */
#include "rates/manual_rate.h"

#include "util/amount_parser.h"

namespace vendara {

std::optional<double> parse_manual_rate(std::string_view text) {
    auto v = parse_amount(text);
    if (!v || *v <= 0) return std::nullopt;
    return v;
}

}  // namespace vendara
