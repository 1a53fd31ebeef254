#include "widgets/labels.h"

#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/money.h"

namespace vendara::ui {

QLabel* make_label(const QString& text, int size, bool bold, const char* tone, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(size, bold));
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
    QString out;
    const QString nfd = text.normalized(QString::NormalizationForm_D);
    out.reserve(nfd.size());
    for (QChar c : nfd)
        if (c.category() != QChar::Mark_NonSpacing) out.append(c);
    return out.toLower();
}

}  // namespace vendara::ui
