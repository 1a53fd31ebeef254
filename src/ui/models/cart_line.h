#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "db/value.h"
#include "records/sale.h"

namespace vendara::ui {

// One line of a terminal cart. `cantidad` keeps its kind: a count of units stays a whole number
// (1, 2), a weight is a decimal as typed (0.75, 1.0); both are shown and parked "as stored".
struct CartLine {
    int64_t id = 0;
    std::string nombre;
    double precio = 0.0;
    Value cantidad = Value(1);
    Value max_stock = Value(0.0);  // the stock when the line was made; 9999 for restaurant lines
    std::string unidad = "Unidad";

    double quantity() const { return cantidad.as_double(); }
};

// A quantity as it was stored: "2" for units, "0.75" / "1.0" for weights.
std::string quantity_text(const Value& cantidad);
// Sum keeping the kind: units plus units stay units, anything with a weight becomes a decimal.
Value add_quantity(const Value& a, const Value& b);

// quantity x price for every line, unrounded.
double cart_total_unrounded(const std::vector<CartLine>& lines);
// What the cart shows: each line rounded to cents, summed with rounding at every step.
double cart_total_shown(const std::vector<CartLine>& lines);
double line_subtotal(const CartLine& line);

// The cart as the sale payload's lines.
std::vector<SaleLine> sale_lines(const std::vector<CartLine>& lines);

}  // namespace vendara::ui
