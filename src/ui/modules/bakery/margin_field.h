#pragma once
#include <QString>
#include <optional>

namespace vendara::ui {

// The margin field: a number with a decimal comma or point, negative for a loss, above -100
// (a margin of -100 % or less gives no price) and at most MAX_MARGIN. The arithmetic it feeds
// is the core's (services/recipe_costing.h).
inline constexpr double MAX_MARGIN = 10000.0;
std::optional<double> parse_margin(const QString& text);

}  // namespace vendara::ui
