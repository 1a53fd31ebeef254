/*
 * Paints the cells of the cart by hand from the texts the model supplies. Background, selection
 * bar and bottom border come first for any column. The product and subtotal columns then only
 * choose texts, fonts and colours, and the code at the end draws them as two stacked lines, while
 * the remaining column draws its delete mark and returns early.
 */
#include "modules/pos/cart_line_delegate.h"

#include <QPainter>
#include <QPainterPath>

#include "models/cart_model.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"

namespace vendara::ui {

void CartLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The view uses one painter for many cells, so pen, font and render hint must be put back on
    // each way out.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    // The line the keyboard works on (F3, arrows) stands out, with a bar at its left edge.
    const bool chosen = option.state & QStyle::State_Selected;
    painter->fillRect(r, QColor(chosen ? Theme::BG_ACCENT : Theme::BG_SECONDARY));
    if (chosen && index.column() == CartModel::ProductColumn)
        painter->fillRect(QRect(r.left(), r.top(), 4, r.height()), QColor(Theme::PRIMARY));
    painter->setPen(QPen(QColor(Theme::BORDER), 1));
    // The bottom of a QRect is its last row of pixels, so the border stays inside this cell.
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    const bool hover = option.state & QStyle::State_MouseOver;
    QRect text = r.adjusted(10, 6, -10, -6);
    QFont top_font, bottom_font;
    QString top, bottom;
    QString top_color, bottom_color;
    Qt::Alignment align = Qt::AlignLeft;
    switch (index.column()) {
        case CartModel::ProductColumn:
            top_font = Theme::font(12, true);
            bottom_font = Theme::font(11);
            top = index.data(Qt::DisplayRole).toString();
            bottom = index.data(CartModel::QuantityTextRole).toString();
            top_color = Theme::TEXT_PRIMARY;
            bottom_color = Theme::TEXT_SECONDARY;
            break;
        case CartModel::SubtotalColumn:
            top_font = Theme::font(13, true);
            bottom_font = Theme::font(10);
            top = index.data(Qt::DisplayRole).toString();
            bottom = index.data(CartModel::BolivarTextRole).toString();
            top_color = Theme::TONE_PRIMARY;
            bottom_color = Theme::TONE_WARNING;
            align = Qt::AlignRight;
            break;
        default: {
            QRect box(0, 0, 32, 32);
            box.moveCenter(r.center());
            if (hover) {
                QPainterPath p;
                p.addRoundedRect(box, 6, 6);
                painter->fillPath(p, QColor(Theme::ALERT_DANGER_BG));
            }
            QPixmap pm = icons().pixmap("trash-2", 14, hover ? Theme::DANGER : Theme::TEXT_MUTED);
            // Without a pixmap the cell still gets a mark, drawn as a text cross.
            if (!pm.isNull()) {
                QRect ir(0, 0, 14, 14);
                ir.moveCenter(box.center());
                painter->drawPixmap(ir, pm);
            } else {
                painter->setPen(QColor(Theme::TEXT_MUTED));
                painter->setFont(Theme::font(14, true));
                painter->drawText(box, Qt::AlignCenter, QString::fromUtf8("✕"));
            }
            // This branch never reaches the restore at the end, so it needs its own.
            painter->restore();
            return;
        }
    }
    QFontMetrics tfm(top_font), bfm(bottom_font);
    int block = tfm.height() + 2 + bfm.height();
    // Centres the pair of lines. A 52-pixel row leaves 40 after the margins; with font heights of
    // 17 and 15 the block is 34, so it starts 3 pixels down. A block taller than the space starts
    // at the top instead of above it.
    int y = text.top() + std::max(0, (text.height() - block) / 2);
    painter->setFont(top_font);
    painter->setPen(QColor(top_color));
    painter->drawText(QRect(text.left(), y, text.width(), tfm.height()), align | Qt::AlignVCenter,
                      tfm.elidedText(top, Qt::ElideRight, text.width()));
    painter->setFont(bottom_font);
    painter->setPen(QColor(bottom_color));
    painter->drawText(QRect(text.left(), y + tfm.height() + 2, text.width(), bfm.height()), align | Qt::AlignVCenter,
                      bfm.elidedText(bottom, Qt::ElideRight, text.width()));
    painter->restore();
}

// Only the width comes from the base class. CartPanel gives its rows the same ROW_HEIGHT, so
// change the height through that constant.
QSize CartLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    return {s.width(), ROW_HEIGHT};
}

}  // namespace vendara::ui
