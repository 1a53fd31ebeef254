#pragma once
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "db/value.h"
#include "records/sale.h"

namespace vendara {

// What the facade refuses whatever a view sends: amounts that make no sense and text that does
// not fit its column. Each check gives the Spanish message of a refusal, or nothing when the
// value is fine; the facade then writes nothing. The same limits hold on both engines, so a
// store kept on SQLite always moves to MariaDB.

inline constexpr double MAX_MONEY = 1'000'000'000.0;  // dollars or bolívares
inline constexpr double MAX_QUANTITY = 1'000'000.0;   // units, kilograms or pounds

// Finite, not negative, at most MAX_MONEY: "El precio de venta no es válido: ...".
std::optional<std::string> check_money(double value, std::string_view what);
// Finite, above zero, at most MAX_QUANTITY.
std::optional<std::string> check_quantity(double value, std::string_view what);
// A stock level or adjustment: finite, either sign, at most MAX_QUANTITY in size.
std::optional<std::string> check_adjustment(double value, std::string_view what);
// Valid UTF-8 that fits the column of the schema (characters for a bounded text on MariaDB,
// bytes for TEXT). `what` names it for the operator ("El nombre del cliente").
std::optional<std::string> check_text(std::string_view table, std::string_view column, std::string_view value,
                                      std::string_view what);
// A due date "YYYY-MM-DD" that is a real day of the calendar, from today (the local clock)
// to a year ahead: "La fecha de vencimiento ...".
std::optional<std::string> check_due_date(std::string_view ymd);
// "USD" or "VES".
std::optional<std::string> check_currency(std::string_view moneda, std::string_view what);
// A value for a configuration key: the switches (module switches, igtf_activo, setup and sync
// flags) take 0 or 1, text fits its column of empresa_config. Keys it does not know pass.
std::optional<std::string> check_config_value(std::string_view clave, const Value& valor);
// The whole sale: lines (name, quantity, price), the total equal to the sum of its lines within
// half a cent, the rate, the tenders, their currencies and references, the due date.
std::optional<std::string> check_sale(const SaleData& sale);

// The longest text the column takes, in characters when `chars`; none: unbounded.
struct ColumnLimit {
    size_t max = 0;
    bool chars = false;
};
std::optional<ColumnLimit> column_limit(std::string_view table, std::string_view column);

}  // namespace vendara

namespace vendara {
// The first refusal of a list of checks, or nothing when all pass.
inline std::optional<std::string> first_refusal(std::initializer_list<std::optional<std::string>> checks) {
    for (const auto& c : checks)
        if (c) return c;
    return std::nullopt;
}
}  // namespace vendara
