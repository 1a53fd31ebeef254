#pragma once
#include <string>
#include <string_view>

namespace vendara {

inline constexpr const char* VERSION = "1.0.1";
inline constexpr const char* MONEDA_SIMBOLO = "$";
inline constexpr const char* MONEDA_NOMBRE = "USD";
inline constexpr int MONEDA_DECIMALES = 2;
inline constexpr const char* MONEDA_SEPARADOR_MILLAR = ",";
inline constexpr const char* MONEDA_SEPARADOR_DECIMAL = ".";

// Half away from zero on the decimal value: 18.125 -> 18.13 and 2.675 -> 2.68, although
// neither is exactly representable as a double.
double round_to(double x, int decimals);

// "$ 1,234.50" (or "1,234.50" without the symbol).
std::string format_currency(double value, bool symbol = true);
// Text that does not read as a number comes back unchanged.
std::string format_currency(std::string_view value, bool symbol = true);

}  // namespace vendara
