#pragma once
#include <QString>
#include <optional>

namespace vendara::ui {

// An amount or quantity typed by the operator in any field of the program, through the one parser
// of the core: "52,35", "52.35", "1.234,56" and "1,234.56" are read; signs, exponents, words and
// misplaced separators give nothing. The value is finite and never below zero.
std::optional<double> parse_amount_text(const QString& text);

}  // namespace vendara::ui
