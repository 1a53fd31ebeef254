#pragma once
#include <QAbstractTableModel>

#include "db/value.h"

namespace vendara::ui {

// The dining tables as read from the store (`mesa_id`, `mesa_numero`, `mesa_ubicacion`,
// `mesa_estado`, `mesa_reserva_nombre`), in the order read. The management list shows its five
// columns; the tables board paints column 0 as a card from the roles.
class MesaTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { IdColumn, NumeroColumn, UbicacionColumn, EstadoColumn, ReservaColumn, ColumnCount };
    enum Roles { MesaIdRole = Qt::UserRole + 1, NumeroRole, UbicacionRole, EstadoRole, ReservaRole };

    explicit MesaTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void set_rows(Rows rows);
    const Rows& rows() const { return rows_; }
    const Row& row_at(int row) const { return rows_.at(static_cast<size_t>(row)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Rows rows_;
};

}  // namespace vendara::ui
