/*
 * Hands Qt text to the core's amount parser as UTF-8.
 */
#include "widgets/amount_text.h"

#include "util/amount_parser.h"

namespace vendara::ui {

std::optional<double> parse_amount_text(const QString& text) {
    // Stays a named local because the string_view below only borrows its bytes.
    const QByteArray utf8 = text.toUtf8();
    return parse_amount(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

}  // namespace vendara::ui
