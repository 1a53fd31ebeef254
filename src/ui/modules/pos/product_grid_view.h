#pragma once
#include <QListView>

namespace vendara::ui {

// The product grid: as many cards to a row as fit at their minimum width, sharing the width
// (three or more on a 1366-pixel screen), painted by ProductCardDelegate.
class ProductGridView : public QListView {
    Q_OBJECT
public:
    static constexpr int MIN_CARD_WIDTH = 170;
    explicit ProductGridView(QWidget* parent = nullptr);
    // Cards in one row at the current width.
    int columns() const { return columns_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit_columns();
    int columns_ = 1;
};

}  // namespace vendara::ui
