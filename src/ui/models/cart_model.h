#pragma once
#include <QAbstractTableModel>
#include <vector>

#include "models/cart_line.h"

namespace vendara::ui {

// The active tab's cart as a table: product (name over quantity), subtotal (dollars over
// bolívares at the terminal's rate) and a delete column. The model shows the tab's own list and
// never copies it; the terminal calls refresh() after every change of the list or of the rate.
class CartModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ProductColumn = 0, SubtotalColumn = 1, DeleteColumn = 2, ColumnCount = 3 };
    enum Roles { QuantityTextRole = Qt::UserRole + 1, BolivarTextRole };

    explicit CartModel(QObject* parent = nullptr);

    void set_lines(const std::vector<CartLine>* lines);
    void set_rate(double rate) { rate_ = rate; }
    double rate() const { return rate_; }
    // Redraws every row from the list as it is now.
    void refresh();

    // "2x" for units, "0.75 Kilogramo" for everything else.
    static QString quantity_label(const CartLine& line);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const std::vector<CartLine>* lines_ = nullptr;
    double rate_ = 1.0;
};

}  // namespace vendara::ui
