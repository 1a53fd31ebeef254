/*
 * Works out what happens to a cart when goods are added, stepped or scanned, as free functions
 * over the caller's lines with no state of their own. parse_scan turns typed text into a code and
 * an optional quantity, add_to_cart puts a product on its line or a new one, and step_quantity
 * moves an existing line up or down. Refusals come back as data with the operator's text filled
 * in, and the cart is then exactly as it was.
 */
#include "util/constants.h"
#include "modules/pos/cart_rules.h"

#include <cmath>

#include "modules/pos/weighing_dialog.h"
#include "support/text.h"
#include "util/pynum.h"
#include "widgets/amount_text.h"

namespace vendara::ui {

namespace {

// Quantities are doubles, and sums such as 0.1 + 0.2 land a hair above 0.3; this slack lets a cart
// take exactly the whole stock.
constexpr double kEps = 1e-9;

}  // namespace

bool is_weighed(const std::string& unidad) { return is_sold_by_weight(unidad); }

// The first line with the product's id settles the matter, accepted or refused, so adding through
// here never makes a second line for the same product.
CartChange add_to_cart(std::vector<CartLine>& cart, const ProductItem& p, const Value& cantidad) {
    const double q = cantidad.as_double();
    const bool weighed = is_weighed(p.unidad);
    for (size_t i = 0; i < cart.size(); ++i) {
        CartLine& line = cart[i];
        if (line.id != p.id) continue;
        // The sum is checked, not the addition alone: with 2 on the line and a stock of 5, adding
        // 3 passes and adding 4 is refused.
        if (line.quantity() + q <= p.stock + kEps) {
            line.cantidad = add_quantity(line.cantidad, cantidad);
            return {static_cast<int>(i), std::nullopt};
        }
        if (weighed) return {-1, CartRefusal{true, "Stock Insuficiente", "La suma del carrito excede el stock."}};
        return {-1, CartRefusal{false, "Sin Stock", "No hay más existencias de " + qs(p.nombre) + "."}};
    }
    // A single unit skips the check even when the stock is 0, while a weight of 0.5 is checked
    // although it is below one.
    const bool checked = weighed || q > 1;
    if (checked && q > p.stock + kEps) {
        if (weighed)
            return {-1, CartRefusal{true, "Stock Insuficiente",
                                    QString("Solo hay %1 %2 disponibles.")
                                        .arg(qs(pynum(p.stock)), WeighingDialog::abbreviation(qs(p.unidad)))}};
        return {-1, CartRefusal{false, "Sin Stock",
                                QString("Solo hay %1 disponibles de %2.").arg(qs(pynum(p.stock)), qs(p.nombre))}};
    }
    CartLine line;
    line.id = p.id;
    line.nombre = p.nombre;
    line.precio = p.precio;
    line.cantidad = cantidad;
    // The stock is copied onto the line because step_quantity has only the line to check against,
    // not the product.
    line.max_stock = Value(p.stock);
    line.unidad = p.unidad;
    cart.push_back(std::move(line));
    return {static_cast<int>(cart.size()) - 1, std::nullopt};
}

QuantityStep step_quantity(std::vector<CartLine>& cart, int row, int delta) {
    QuantityStep out;
    if (row < 0 || row >= static_cast<int>(cart.size()) || delta == 0) return out;
    CartLine& line = cart[static_cast<size_t>(row)];
    if (is_weighed(line.unidad)) {
        out.weighed = true;
        return out;
    }
    const double next = line.quantity() + delta;
    if (next < 1) return out;  // one is the least; Supr removes the line
    // Only a step up is held to the stock, so a line of 8 with 5 left can still be brought down to
    // 7.
    if (delta > 0 && next > line.max_stock.as_double() + kEps) {
        out.refusal = CartRefusal{false, "Sin Stock", "No hay más existencias de " + qs(line.nombre) + "."};
        return out;
    }
    line.cantidad = Value(static_cast<long long>(std::llround(next)));
    out.changed = true;
    return out;
}

ScanInput parse_scan(const QString& text) {
    ScanInput in;
    in.code = text.trimmed();
    // "12*7591001": the quantity, a star, the code; "12*" alone waits for the code.
    if (const int star = in.code.indexOf('*'); star >= 0) {
        // Only the first star splits the text: "2*A*B" means two of the code "A*B".
        const QString qty_text = in.code.left(star).trimmed();
        in.code = in.code.mid(star + 1).trimmed();
        auto q = parse_amount_text(qty_text);
        // On a bad quantity such as "0*2001" the code is already filled in, so callers must look
        // at `invalid` before they use it.
        if (!q || *q <= 0) {
            in.invalid = qty_text;
            return in;
        }
        in.cantidad = q;
    }
    return in;
}

// Anything within 1e-9 of a whole number is written without decimals, so 12.0 reads "12".
QString amount_words(double q) {
    if (std::fabs(q - std::round(q)) < 1e-9) return QString::number(static_cast<long long>(std::llround(q)));
    return QString::fromStdString(pynum(q));
}

}  // namespace vendara::ui
