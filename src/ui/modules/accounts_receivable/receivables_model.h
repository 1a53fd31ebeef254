#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <optional>

#include "db/value.h"

namespace vendara::ui {

// The open receivables of one client (get_open_receivables rows), earliest due first; rows due
// before `today` are drawn in red.
class ReceivablesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Id, Factura, Emision, Vence, Monto, Saldo, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    static const QStringList& headings();
    static int column_width(int column);
    void set_rows(Rows rows, QString today);
    const Row* row_at(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Rows rows_;
    QString today_;
};

}  // namespace vendara::ui
