/*
 * Does the arithmetic of a cart: quantities as text, merged quantities, line subtotals, two kinds
 * of total, and the lines handed on to a sale.
 */
#include "models/cart_line.h"

#include "util/money.h"
#include "util/pynum.h"

namespace vendara::ui {

std::string quantity_text(const Value& cantidad) {
    if (cantidad.is_int()) return std::to_string(cantidad.as_int());
    if (cantidad.is_double()) return pynum(cantidad.as_double());
    return cantidad.as_text();
}

Value add_quantity(const Value& a, const Value& b) {
    // 1 and 2 give the whole number 3, while 1 and 1.0 give a decimal, shown as "2.0".
    if (a.is_int() && b.is_int()) return Value(a.as_int() + b.as_int());
    return Value(a.as_double() + b.as_double());
}

double line_subtotal(const CartLine& line) { return round_to(line.quantity() * line.precio, 2); }

double cart_total_unrounded(const std::vector<CartLine>& lines) {
    double total = 0.0;
    for (const auto& l : lines) total += l.quantity() * l.precio;
    return total;
}

double cart_total_shown(const std::vector<CartLine>& lines) {
    double total = 0.0;
    // Adds the rounded subtotals, so the total agrees with the lines on show: two lines of 0.333
    // give 0.66, where the unrounded total is 0.666.
    for (const auto& l : lines) total = round_to(total + line_subtotal(l), 2);
    return total;
}

std::vector<SaleLine> sale_lines(const std::vector<CartLine>& lines) {
    std::vector<SaleLine> out;
    out.reserve(lines.size());
    for (const auto& l : lines)
        out.push_back(SaleLine{l.id, l.nombre, l.precio, l.quantity(), l.max_stock.as_double(), l.unidad});
    return out;
}

}  // namespace vendara::ui
