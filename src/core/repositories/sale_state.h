#pragma once
#include <string>

namespace vendara {

// A sale is 'completada' when recorded and 'anulada' once voided; a voided sale stays stored
// with its lines and tenders, and no total, statistic, closure or report counts it.
inline constexpr const char* SALE_COMPLETED = "completada";
inline constexpr const char* SALE_VOIDED = "anulada";

// The SQL condition "this sale counts" for the sale table under `alias` ("v", or "" for none).
// A state left empty by an older writer counts as completed.
inline std::string sale_counts(const std::string& alias = "") {
    const std::string column = alias.empty() ? "venta_estado" : alias + ".venta_estado";
    return "COALESCE(" + column + ", '') <> 'anulada'";
}

}  // namespace vendara
