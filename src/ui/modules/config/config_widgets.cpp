/*
 * Builds labels, buttons, entries and page layouts with the theme's fonts and roles. The helpers
 * create their widgets under the given parent, which owns them through Qt, and setting_line()
 * makes its label with config_label().
 */
#include "modules/config/config_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "widgets/native_scrollable_frame.h"

namespace vendara::ui {

QLabel* config_label(const QString& text, int size, bool bold, const QString& tone, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(size, bold));
    // An empty tone leaves the label without a role.
    if (!tone.isEmpty()) Theme::set_role(l, "tone", tone);
    return l;
}

QPushButton* config_button(const QString& text, const QString& icon, const QString& kind, int font_size, int height,
                           QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(Theme::font(font_size, true));
    b->setIcon(icons().icon(icon, 18, "white"));
    b->setIconSize(QSize(18, 18));
    b->setFixedHeight(height);
    b->setCursor(Qt::PointingHandCursor);
    Theme::set_role(b, "btn", kind);
    return b;
}

QLineEdit* config_entry(int width, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    // A width of 0 or less fixes nothing and leaves the width to the layout.
    if (width > 0) e->setFixedWidth(width);
    e->setFixedHeight(Theme::INPUT_HEIGHT);
    e->setFont(Theme::font(13));
    return e;
}

QVBoxLayout* scrolling_page(QWidget* tab, int side, int top) {
    // This installs the layout on the tab, which must not have one yet. Callers can add a fixed
    // row under the scrolling part through tab->layout().
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new NativeScrollableFrame(tab, "transparent");
    outer->addWidget(scroll);
    auto* v = new QVBoxLayout(scroll->inner());
    v->setContentsMargins(side, top, side, top);
    return v;
}

// row must not be null, since the new layout is handed back through it.
QFrame* setting_line(const QString& label, QWidget* parent, QHBoxLayout** row) {
    auto* line = new QFrame(parent);
    Theme::apply_card_style(line);
    line->setMinimumHeight(62);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(20, 8, 20, 8);
    h->setSpacing(12);
    auto* l = config_label(label, 13, true, "text", line);
    l->setMinimumWidth(260);
    h->addWidget(l);
    h->addStretch(1);
    *row = h;
    return line;
}

}  // namespace vendara::ui
