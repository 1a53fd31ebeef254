/*
 * Small helpers that build themed labels and carry Qt strings to and from the std::string
 * functions for money and search text.
 */
#include "widgets/labels.h"

#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/money.h"
#include "util/search_text.h"

namespace vendara::ui {

QLabel* make_label(const QString& text, int size, bool bold, const char* tone, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(size, bold));
    // A null tone leaves the label without a tone role.
    if (tone) Theme::set_role(l, "tone", tone);
    return l;
}

QLabel* make_icon_label(const QString& name, int size, const QString& color, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(icons().pixmap(name, size, color));
    l->setFixedSize(size, size);
    return l;
}

QString money_text(double value, bool symbol) { return QString::fromStdString(format_currency(value, symbol)); }

QString folded(const QString& text) {
    // Held in a variable because the string_view below points into these bytes during the call.
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(fold_search_text(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))));
}

}  // namespace vendara::ui
