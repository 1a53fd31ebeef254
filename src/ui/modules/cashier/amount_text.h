#pragma once
#include <QString>
#include <optional>

namespace vendara::ui {

// A dollar amount typed by the operator: decimal text with a point, blanks around it allowed
// ("20", " 32.50 ", "1e2"). Empty text, words, a comma, hexadecimal, infinities, NaN and
// negative amounts give nothing: a drawer, a count or a credit limit is never below zero.
std::optional<double> parse_amount_text(const QString& text);

}  // namespace vendara::ui
