#include "modules/restaurant/card_board_view.h"

#include <QMouseEvent>
#include <QScrollBar>

namespace vendara::ui {

CardBoardView::CardBoardView(int columns, ButtonRect button_rect, QWidget* parent)
    : QListView(parent), columns_(std::max(1, columns)), button_rect_(std::move(button_rect)) {
    setViewMode(QListView::ListMode);
    setFlow(columns_ > 1 ? QListView::LeftToRight : QListView::TopToBottom);
    setWrapping(columns_ > 1);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
    setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setStyleSheet("QListView { background: transparent; border: none; }");
}

int CardBoardView::cell_width() const {
    // Leave room for the scroll bar so that a board that grows does not re-wrap.
    int w = viewport()->width();
    if (!verticalScrollBar()->isVisible()) w -= verticalScrollBar()->sizeHint().width();
    return std::max(120, w / columns_ - 1);
}

QRect CardBoardView::button_rect(const QModelIndex& index) const {
    if (!index.isValid() || !button_rect_) return {};
    QRect item = visualRect(index);
    return item.isEmpty() ? QRect() : button_rect_(item);
}

void CardBoardView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && button_rect(index).contains(event->position().toPoint())) emit button_clicked(index);
}

void CardBoardView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // The cards' width follows the view's.
    scheduleDelayedItemsLayout();
}

}  // namespace vendara::ui
