#pragma once
#include <QString>
#include <QStyledItemDelegate>

namespace vendara::ui {

// How a dining table's state is drawn: badge and legend colour, legend text, card button text
// and colour. A state other than the three known ones is drawn like "disponible" for the badge
// and like "ocupada" for the button.
struct MesaStateStyle {
    QString badge_color;
    QString legend;
    QString button_text;
    QString button_color;
};
MesaStateStyle mesa_state_style(const QString& estado);

// A dining table on "Vista de Mesas" (MesaTableModel roles): the state badge, "MESA", the label,
// the reservation name or the location, and the action button.
class MesaCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int CARD_HEIGHT = 200;
    static constexpr int GAP = 15;
    using QStyledItemDelegate::QStyledItemDelegate;

    static QRect card_rect(const QRect& item);
    static QRect button_rect(const QRect& item);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// An order on the kitchen or deliveries board (OrderBoardModel roles): the "ORDEN #" strip, the
// table, its location, the waiter, one text line per order line, and the board's button.
class OrderCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int GAP = 10;
    static constexpr int BUTTON_HEIGHT = 35;
    OrderCardDelegate(QString button_text, QString button_color, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), button_text_(std::move(button_text)), button_color_(std::move(button_color)) {}

    const QString& button_text() const { return button_text_; }
    static QRect button_rect(const QRect& item);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QString button_text_;
    QString button_color_;
};

// A product row of the order's product selector (ProductGridModel roles): the name over
// "Stock: … | $ …", and "+ AÑADIR" on the right.
class SelectorProductDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 58;
    using QStyledItemDelegate::QStyledItemDelegate;

    static QRect button_rect(const QRect& item);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace vendara::ui
