#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "records/client.h"

namespace vendara::ui {

// The client list as a table: one row per client list row of the store, in its order.
class ClientTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Id, Nombre, Documento, Telefono, Limite, Saldo, Dias, Estado, ColumnCount };

    explicit ClientTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    static const QStringList& headings();
    // The width each column starts with.
    static int column_width(int column);

    void set_rows(std::vector<ClientListRow> rows);
    const std::vector<ClientListRow>& rows() const { return rows_; }
    // nullptr outside the list.
    const ClientListRow* row_at(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text a cell shows (money in the program's format).
    static QString cell_text(const ClientListRow& row, int column);

private:
    std::vector<ClientListRow> rows_;
};

}  // namespace vendara::ui
