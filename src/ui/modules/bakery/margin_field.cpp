/*
 * Turns the typed margin into a percentage, taking the sign off before parse_amount_text reads the
 * rest: "-5" gives -5, while "-100" gives nothing.
 */
#include "modules/bakery/margin_field.h"

#include "widgets/amount_text.h"

namespace vendara::ui {

std::optional<double> parse_margin(const QString& text) {
    QString t = text.trimmed();
    bool negative = t.startsWith('-') || t.startsWith(QChar(0x2212));
    if (negative) t = t.mid(1).trimmed();
    auto v = parse_amount_text(t);
    if (!v) return std::nullopt;
    double m = negative ? -*v : *v;
    if (m <= -100.0 || m > MAX_MARGIN) return std::nullopt;
    return m == 0.0 ? 0.0 : m;
}

}  // namespace vendara::ui
