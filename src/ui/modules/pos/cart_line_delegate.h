#pragma once
#include <QStyledItemDelegate>

namespace vendara::ui {

// Paints the cart's rows: the name over the quantity, the subtotal in dollars over bolívares, and
// the delete mark ("trash-2") that a click on the last column acts on.
class CartLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 52;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace vendara::ui
