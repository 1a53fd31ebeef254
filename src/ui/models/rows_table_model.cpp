/*
 * Shows store rows whose fields are looked up by name at the moment a cell is read. The columns
 * are fixed by the constructor and set_rows() replaces only the rows, under a model reset. data()
 * takes its texts from cell_text(), and both rely on row_at() for the row's bounds.
 */
#include "models/rows_table_model.h"

#include <QTableView>

#include "util/pynum.h"

namespace vendara::ui {

RowsTableModel::RowsTableModel(std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void RowsTableModel::set_rows(Rows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// The pointer looks into rows_, so it must not be kept past the next set_rows().
const Row* RowsTableModel::row_at(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<size_t>(row)];
}

void RowsTableModel::apply_widths(QTableView* view) const {
    for (size_t c = 0; c < columns_.size(); ++c) view->setColumnWidth(static_cast<int>(c), columns_[c].width);
}

QString RowsTableModel::cell_text(int row, int column) const {
    const Row* r = row_at(row);
    if (!r || column < 0 || column >= static_cast<int>(columns_.size())) return {};
    const Column& c = columns_[static_cast<size_t>(column)];
    // A column's own function wins over its field and receives the whole row, so it can combine
    // several fields; the field name is then not looked up.
    if (c.text) return c.text(*r);
    const Value* v = r->find(c.field);
    // A field the row does not have gives an empty cell and no error, so a misspelt column name
    // shows up as a blank column.
    return v ? QString::fromStdString(v->as_text()) : QString();
}

int RowsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RowsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant RowsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !row_at(index.row())) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return cell_text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) return int(columns_[static_cast<size_t>(index.column())].align);
    return {};
}

QVariant RowsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the horizontal header has texts; rows are left without numbers.
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size())) return {};
    if (role == Qt::DisplayRole) return columns_[static_cast<size_t>(section)].heading;
    if (role == Qt::TextAlignmentRole) return int(columns_[static_cast<size_t>(section)].align);
    return {};
}

QString stored_quantity_text(const Value& v) {
    // A null is written as a zero quantity, not as a blank, so the table does not tell a missing
    // quantity from a zero.
    if (v.is_null()) return "0.0";
    return QString::fromStdString(pynum(v.as_double()));
}

}  // namespace vendara::ui
