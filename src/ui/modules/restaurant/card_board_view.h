#pragma once
#include <QListView>
#include <functional>

namespace vendara::ui {

// A list of cards that each carry one painted button: `columns` equally wide cards to a row (one
// per row for a plain list), laid out by the view and painted by the delegate it is given. A
// click inside an item's button emits button_clicked; the rest of the card does nothing, so a
// stray tap on a kitchen card never moves an order.
class CardBoardView : public QListView {
    Q_OBJECT
public:
    // Where the button of an item lies, from the item's rectangle in the viewport.
    using ButtonRect = std::function<QRect(const QRect& item)>;

    CardBoardView(int columns, ButtonRect button_rect, QWidget* parent = nullptr);

    int columns() const { return columns_; }
    // The width each card gets now.
    int cell_width() const;
    // The button of the item at `index`, in viewport coordinates (empty when not shown).
    QRect button_rect(const QModelIndex& index) const;

signals:
    void button_clicked(const QModelIndex& index);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int columns_;
    ButtonRect button_rect_;
};

}  // namespace vendara::ui
