/*
 * Declares a read-only table model over rows that it holds itself and that are replaced as a
 * whole.
 */
#pragma once
#include <QAbstractTableModel>
#include <QStringList>

#include "db/value.h"

namespace vendara::ui {

// The categories as the store lists them: ID, name and location, all centred.
class CategoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // ColumnCount must stay last: its value, 3, is the number of columns before it.
    enum Column { Id, Nombre, Ubicacion, ColumnCount };
    explicit CategoryTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    static const QStringList& headings();
    void set_rows(Rows rows);
    // Null when row is out of range; otherwise the pointer lasts until the next set_rows.
    const Row* row_at(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Rows rows_;
};

}  // namespace vendara::ui
