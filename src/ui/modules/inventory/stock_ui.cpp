/*
 * Creates the styled widgets shared by the stock windows and turns quantities and amounts into
 * text. The widgets belong to the parent passed in, by Qt's ownership rules.
 */
#include "modules/inventory/stock_ui.h"

#include <QHeaderView>

#include "support/text.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/money.h"
#include "widgets/list_header.h"

namespace vendara::ui {

QLabel* stock_heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(18, true));
    Theme::set_role(l, "tone", "primary");
    return l;
}

QPushButton* stock_button(const QString& text, const QString& icon, const char* kind, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(Theme::font(13, true));
    b->setFixedHeight(38);
    b->setCursor(Qt::PointingHandCursor);
    // Outline buttons get an icon in the accent colour, the other kinds a white one.
    if (!icon.isEmpty()) b->setIcon(icons().icon(icon, 18, QString(kind) == "outline" ? Theme::ACCENT : QString("white")));
    Theme::set_role(b, "btn", kind);
    return b;
}

QTableView* stock_table(StockTableModel* model, QWidget* parent) {
    QTableView* t = make_list_table(model, parent);
    t->setWordWrap(false);
    t->horizontalHeader()->setStretchLastSection(true);
    // Numbers sit right-aligned against the text of the next column: a little room between them.
    t->setStyleSheet("QTableView::item { padding-left: 8px; padding-right: 8px; }");
    return t;
}

QString stock_qty_text(double q) {
    // Three fixed decimals, then trailing zeros and a bare point are cut: 12.5 goes "12.500",
    // "12.50", "12.5", and 3 goes from "3.000" to "3". The test for a point stops the cutting
    // there, so 100 keeps its zeros.
    QString s = QString::number(round_to(q, 3), 'f', 3);
    while (s.contains('.') && (s.endsWith('0') || s.endsWith('.'))) s.chop(1);
    // A tiny negative can be cut down to "-0", which is shown as plain zero.
    return s == "-0" ? "0" : s;
}

QString stock_signed_qty_text(double q) { return (q > 0 ? "+" : "") + stock_qty_text(q); }

QString money_text(double usd) { return qs(format_currency(usd)); }

}  // namespace vendara::ui
