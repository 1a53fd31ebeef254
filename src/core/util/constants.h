/*
 * Compile-time values shared by the program: version text, document letters, product units with
 * the weight test, and the currency's symbol, name, decimals and separators.
 */
#pragma once
#include <array>
#include <string_view>

#include "util/version.h"

namespace vendara {

inline constexpr const char* VERSION = VENDARA_VERSION_STRING;
inline constexpr std::array<std::string_view, 6> DOCUMENTOS_USUARIOS = {"V", "E", "P", "J", "G", "C"};
// The size is spelled out: a new unit means raising it too, and a size above the entry count would
// leave empty names at the end.
inline constexpr std::array<std::string_view, 19> PRODUCTO_UNIDAD = {
    "Unidad", "Libra", "Kilogramo", "Caja", "Paquete", "Lata", "Galon",
    "Botella", "Tira", "Sobre", "Bolsa", "Saco", "Tarjeta", "Otro",
    "Litro", "Mililitro", "Bulto", "Docena", "Gramo"};
// The units a product is sold by weight in (the terminal asks for the weight).
inline constexpr bool is_sold_by_weight(std::string_view unidad) {
    // Exact spelling, capital included: "kilogramo" does not match.
    return unidad == "Kilogramo" || unidad == "Libra" || unidad == "Gramo";
}
inline constexpr const char* MONEDA_SIMBOLO = "$";
inline constexpr const char* MONEDA_NOMBRE = "USD";
inline constexpr int MONEDA_DECIMALES = 2;
inline constexpr const char* MONEDA_SEPARADOR_MILLAR = ",";
inline constexpr const char* MONEDA_SEPARADOR_DECIMAL = ".";

}  // namespace vendara
