#pragma once
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "models/cart_line.h"
#include "models/product_catalog.h"

namespace vendara::ui {

// Goods sold by weight (a decimal quantity through the weighing window).
bool is_weighed(const std::string& unidad);

// Why the cart did not take a change, as the operator is told: an error box for weights, a
// warning for units.
struct CartRefusal {
    bool error = false;
    QString title;
    QString text;
};

// What a change did: the line it touched, or the refusal.
struct CartChange {
    int row = -1;
    std::optional<CartRefusal> refusal;
    bool ok() const { return !refusal && row >= 0; }
};

// Adds `cantidad` of the product: onto its line when it has one, within the product's stock;
// else as a new line. The first unit of a new line goes in without a check (the sale checks
// again); a typed quantity or a weight must fit.
CartChange add_to_cart(std::vector<CartLine>& cart, const ProductItem& product, const Value& cantidad);

// "+" / "−" on a line of units: one more or less within the line's stock, never below one. A
// weighed line is refused with `weighed` set (it is weighed again instead); a step below one
// does nothing (row -1, no refusal).
struct QuantityStep {
    bool changed = false;
    bool weighed = false;
    std::optional<CartRefusal> refusal;
};
QuantityStep step_quantity(std::vector<CartLine>& cart, int row, int delta);

// The barcode field's text: a code, or a quantity, "*" and a code ("12*7591001",
// "0,750*2001"). `invalid` holds the quantity text that is not a positive amount; an empty
// code with a quantity waits for the code.
struct ScanInput {
    QString code;
    std::optional<double> cantidad;
    std::optional<QString> invalid;
};
ScanInput parse_scan(const QString& text);

// A typed quantity as the operator reads it: "12" for units, "0.75" for a weight.
QString amount_words(double q);

}  // namespace vendara::ui
