/*
 * Sets up an icon-mode list as a fixed grid of cards and refits its cells whenever it is resized.
 * The constructor and resizeEvent both go through fit_columns, which sets the column count and the
 * cell size together.
 */
#include "modules/pos/product_grid_view.h"

#include <QResizeEvent>
#include <QScrollBar>

#include "modules/pos/product_card_delegate.h"

namespace vendara::ui {

ProductGridView::ProductGridView(QWidget* parent) : QListView(parent) {
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(300);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Shown even when not needed, so the viewport keeps its width, and the grid its columns, as
    // the number of products changes.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
    setCursor(Qt::PointingHandCursor);
    // The delegate's sizeHint finds the grid size through this parent.
    setItemDelegate(new ProductCardDelegate(this));
    fit_columns();
}

void ProductGridView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    fit_columns();
}

void ProductGridView::fit_columns() {
    // One pixel of slack: the view wraps a row whose cells fill the viewport exactly.
    const int w = std::max(viewport()->width() - 1, MIN_CARD_WIDTH);
    // A viewport of 700 gives w = 699, so 4 columns of 174.
    columns_ = std::max(1, w / MIN_CARD_WIDTH);
    QSize cell(w / columns_, ProductCardDelegate::CARD_HEIGHT + ProductCardDelegate::GAP);
    if (gridSize() != cell) setGridSize(cell);
}

}  // namespace vendara::ui
