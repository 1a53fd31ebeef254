#pragma once
#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <vector>

#include "db/value.h"

namespace vendara::ui {

// A line of a restaurant order as the order window and the product selector handle it (the
// store's order item: product id, name, quantity, unit price in dollars, unit type).
struct OrderLine {
    int64_t id = 0;
    std::string nombre;
    double cantidad = 0.0;
    double precio = 0.0;
    std::string unidad;
    double amount() const { return cantidad * precio; }
};

// The lines as get_orden_detalle returns them.
std::vector<OrderLine> order_lines_from_rows(const Rows& rows);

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
