/*
 * Draws a product as a rounded card and tells the list view how large its cell is. Painting goes
 * from back to front: the fill and border, then the corner texts, then the centred block of name,
 * price and stock. The texts come from the model's roles on each call, so the delegate keeps no
 * state of its own between cards.
 */
#include "modules/pos/product_card_delegate.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>

#include "models/product_grid_model.h"
#include "theme/theme.h"

namespace vendara::ui {

void ProductCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // The view hands the same painter on to the next card, so the pen, font and hints set here are
    // undone by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // With GAP at 8 each side gives up 5 pixels, so a cell 128 high holds a card of 118. The pen
    // is centred on the outline, so even the 4-pixel border reaches only 2 pixels into that
    // margin.
    QRectF card = QRectF(option.rect).adjusted(GAP / 2.0 + 1, GAP / 2.0 + 1, -GAP / 2.0 - 1, -GAP / 2.0 - 1);
    bool hover = option.state & QStyle::State_MouseOver;
    QPainterPath path;
    path.addRoundedRect(card, Theme::CORNER_RADIUS, Theme::CORNER_RADIUS);
    painter->fillPath(path, QColor(hover ? Theme::BG_ACCENT : Theme::BG_SECONDARY));
    // The card Enter in the search would sell is drawn with a thicker border.
    const bool chosen = option.state & QStyle::State_Selected;
    painter->setPen(QPen(QColor(chosen ? Theme::PRIMARY : Theme::ACCENT), chosen ? 4 : 2));
    painter->drawPath(path);

    QRectF inner = card.adjusted(10, 10, -10, -10);
    // Top left: the category; bottom right: the unit.
    painter->setFont(Theme::font(9, true));
    painter->setPen(QColor(Theme::TONE_PRIMARY));
    QFontMetrics cat_fm(painter->font());
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignTop,
                      cat_fm.elidedText(index.data(ProductGridModel::CategoryTextRole).toString(), Qt::ElideRight,
                                        int(inner.width())));
    painter->setFont(Theme::font(10));
    painter->setPen(QColor(Theme::TEXT_SECONDARY));
    const QString unit = index.data(ProductGridModel::UnitRole).toString();
    painter->drawText(inner, Qt::AlignRight | Qt::AlignBottom, unit);
    // Bottom left: the code, so two products of one name are told apart.
    painter->setFont(Theme::font(9));
    // The unit is measured in its own size 10 font, not the size 9 now set, and 6 more pixels keep
    // the code from touching it.
    painter->drawText(QRectF(inner.left(), inner.top(), inner.width() - QFontMetrics(Theme::font(10)).horizontalAdvance(unit) - 6,
                             inner.height()),
                      Qt::AlignLeft | Qt::AlignBottom,
                      QFontMetrics(painter->font()).elidedText(index.data(ProductGridModel::CodeTextRole).toString(),
                                                               Qt::ElideRight,
                                                               int(inner.width() - QFontMetrics(Theme::font(10)).horizontalAdvance(unit) - 6)));

    // The middle: name (up to two lines), a blank line, the price and the stock.
    QFont f = Theme::font(12, true);
    painter->setFont(f);
    painter->setPen(QColor(Theme::TEXT_PRIMARY));
    QFontMetrics fm(f);
    const int line = fm.lineSpacing();
    QRectF body = card.adjusted(12, 16, -12, -14);
    QString name = index.data(Qt::DisplayRole).toString();
    QRectF name_box(body.left(), body.top(), body.width(), line * 2);
    QRect need = fm.boundingRect(name_box.toRect(), Qt::AlignHCenter | Qt::TextWordWrap, name);
    // The measured height may exceed the box, which is how a name of three or more lines shows. It
    // is cut to two line widths less two average characters, as wrapping leaves the first line
    // partly empty.
    if (need.height() > name_box.height())
        name = fm.elidedText(name, Qt::ElideRight, int(body.width() * 2 - fm.averageCharWidth() * 2));
    // Measured again because the name may just have been cut.
    bool two_lines = fm.boundingRect(name_box.toRect(), Qt::AlignHCenter | Qt::TextWordWrap, name).height() > line;
    // The 2.6 lines are a gap of 0.6, the price and the stock. With a line of 20 the block is 72
    // for a short name and 92 for a long one; in a body of 88 the first starts 8 pixels down, the
    // second at the top, since the offset never goes below 0.
    double block = (two_lines ? 2 : 1) * line + line * 2.6;
    double top = body.top() + std::max(0.0, (body.height() - block) / 2);
    painter->drawText(QRectF(body.left(), top, body.width(), line * 2), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                      name);
    top += (two_lines ? 2 : 1) * line + line * 0.6;
    painter->drawText(QRectF(body.left(), top, body.width(), line), Qt::AlignHCenter | Qt::AlignTop,
                      index.data(ProductGridModel::PriceTextRole).toString());
    top += line;
    painter->drawText(QRectF(body.left(), top, body.width(), line), Qt::AlignHCenter | Qt::AlignTop,
                      index.data(ProductGridModel::StockTextRole).toString());
    painter->restore();
}

QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // A card fills its cell of the grid.
    if (auto* view = qobject_cast<QListView*>(parent()); view && view->gridSize().isValid()) return view->gridSize();
    // Reached when the parent is no list view or has no grid size set: at least 160 wide and 128
    // high.
    return {std::max(option.rect.width(), 160), CARD_HEIGHT + GAP};
}

}  // namespace vendara::ui
