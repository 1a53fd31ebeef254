#pragma once
#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <vector>

#include "records/restaurant.h"

namespace vendara::ui {

// A line of a restaurant order as the order window and the product selector handle it: the
// store's own line record.
using OrderLine = OrdenLinea;

// The order window's list: "1.0 x Arepa Reina" on the left, "$3.50" on the right.
class OrderLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ItemColumn, AmountColumn, ColumnCount };

    explicit OrderLinesModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void set_lines(std::vector<OrderLine> lines);
    const std::vector<OrderLine>& lines() const { return lines_; }
    // Sum of cantidad × precio, unrounded.
    double total() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<OrderLine> lines_;
};

}  // namespace vendara::ui
