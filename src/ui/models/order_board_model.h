#pragma once
#include <QAbstractListModel>
#include <QStringList>
#include <vector>

#include "records/restaurant.h"

namespace vendara::ui {

// One order on a kitchen or deliveries board: its summary and its lines as text.
struct OrderCard {
    OrdenResumen summary;
    QStringList lines;  // "• 2x Arepa Reina"
};

// The orders of one board, oldest first, painted as cards by OrderCardDelegate.
class OrderBoardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { OrdenIdRole = Qt::UserRole + 1, TitleRole, MesaRole, UbicacionRole, MeseroRole, LinesRole, EstadoRole,
                 // "Espera: 12 min" since the order was opened, by the program's clock.
                 WaitRole };

    explicit OrderBoardModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void set_orders(std::vector<OrderCard> orders);
    const std::vector<OrderCard>& orders() const { return orders_; }
    // The row of an order, -1 when the board does not show it.
    int row_of(int64_t orden_id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<OrderCard> orders_;
};

}  // namespace vendara::ui
