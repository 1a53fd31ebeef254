#pragma once
#include <string>

namespace vendara {

// The stored BCV rate with where it came from. `fecha` is the source's publication time or the
// time it was typed (local "YYYY-MM-DD HH:MM:SS"); for rows older than those columns, the time
// the row was written. `stored` is false on a store that never had a rate (tasa is then 1.0).
struct TasaInfo {
    double tasa = 1.0;
    std::string fuente;
    std::string fecha;
    bool stored = false;
};

inline constexpr const char* TASA_FUENTE_MANUAL = "manual";
// The highest rate the store takes, in bolívares per dollar.
inline constexpr double MAX_TASA = 1'000'000'000.0;
// A new rate further than this fraction from the last stored one is asked about before it is kept.
inline constexpr double TASA_SALTO_CONFIRMAR = 0.5;

}  // namespace vendara
