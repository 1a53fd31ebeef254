/*
 * Builds a themed label whose tone, alignment and wrapping the caller chooses; a non-null parent
 * owns it.
 */
#include "widgets/text_label.h"

#include "theme/theme.h"

namespace vendara::ui {

QLabel* make_text_label(QWidget* parent, const QString& text, int size, bool bold, const QString& tone,
                        Qt::Alignment align, bool wrap) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(size, bold));
    l->setAlignment(align);
    l->setWordWrap(wrap);
    Theme::set_role(l, "tone", tone);
    return l;
}

}  // namespace vendara::ui
