#pragma once
#include <optional>
#include <string_view>

namespace vendara {

inline constexpr const char* MANUAL_RATE_INVALID = "Ingrese un valor numérico válido mayor a cero";

// The rate typed into the manual rate dialog, read by the one amount parser ("38", " 36.52 ",
// "301,37", "1.234,56") and above 0; anything else (empty, "0", "-5", "abc", "1e2", "inf", hex)
// is refused and the dialog shows MANUAL_RATE_INVALID.
std::optional<double> parse_manual_rate(std::string_view text);

}  // namespace vendara
