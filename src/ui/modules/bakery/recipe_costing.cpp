/*
 * Works out what recipe lines cost and which price follows from a margin, as plain functions
 * without state.
 */
#include "modules/bakery/recipe_costing.h"

#include "util/money.h"
#include "widgets/amount_text.h"

namespace vendara::ui {

// Rounded for display, unlike the terms that production_cost adds.
double line_subtotal(const InsumoLinea& line) {
    if (line.eliminado) return 0.0;
    return round_to(line.cantidad * line.costo_unit, 2);
}

// Adds unrounded products so that small amounts aren't lost: two lines of 0.004 each show 0.00 but
// add 0.008 here.
double production_cost(const std::vector<InsumoLinea>& lines) {
    double cost = 0.0;
    for (const auto& l : lines)
        if (!l.eliminado) cost += l.cantidad * l.costo_unit;
    return cost;
}

// The margin is a markup on cost: cost 10 with margin 30 gives 13.
double price_from_margin(double cost, double margin) { return round_to(cost * (1 + margin / 100), 2); }

double batch_cost(double unit_cost, double units) { return round_to(unit_cost * units, 2); }

bool has_missing_ingredient(const std::vector<InsumoLinea>& lines) {
    for (const auto& l : lines)
        if (l.eliminado) return true;
    return false;
}

std::optional<double> parse_margin(const QString& text) {
    QString t = text.trimmed();
    bool negative = t.startsWith('-') || t.startsWith(QChar(0x2212));
    if (negative) t = t.mid(1).trimmed();
    auto v = parse_amount_text(t);
    if (!v) return std::nullopt;
    double m = negative ? -*v : *v;
    if (m <= -100.0 || m > MAX_MARGIN) return std::nullopt;
    // Turns a negative zero, as from "-0", into plain zero.
    return m == 0.0 ? 0.0 : m;
}

}  // namespace vendara::ui
