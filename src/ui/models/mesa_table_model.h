#pragma once
#include <QAbstractTableModel>
#include <vector>

#include "records/restaurant.h"

namespace vendara::ui {

// The dining tables as read from the store, in the order read. The management list shows its five
// columns; the tables board paints column 0 as a card from the roles.
class MesaTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IdColumn, NumeroColumn, UbicacionColumn, EstadoColumn, ReservaColumn, ColumnCount };
    enum Roles { MesaIdRole = Qt::UserRole + 1, NumeroRole, UbicacionRole, EstadoRole, ReservaRole };

    explicit MesaTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void set_rows(std::vector<Mesa> rows);
    const std::vector<Mesa>& rows() const { return rows_; }
    const Mesa& row_at(int row) const { return rows_.at(static_cast<size_t>(row)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<Mesa> rows_;
};

}  // namespace vendara::ui
