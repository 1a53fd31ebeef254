#pragma once
#include <QStyledItemDelegate>

namespace vendara::ui {

// Paints one product card of the terminal's grid: name, price and stock in the middle, the
// category in capitals at the top left and the unit at the bottom right. One delegate paints
// every card, so the grid costs no widget per product.
class ProductCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int CARD_HEIGHT = 120;
    static constexpr int GAP = 8;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace vendara::ui
