/*
 * Serves database rows to a table view as three centred text columns. set_rows swaps the whole
 * list inside a model reset, and data looks each cell up by column name in the row that row_at
 * finds.
 */
#include "modules/categories/category_table_model.h"

namespace vendara::ui {

const QStringList& CategoryTableModel::headings() {
    static const QStringList h = {"ID", "Nombre", "Ubicación / Pasillo"};
    return h;
}

// The swap must stay between the begin and end calls, or attached views would keep indexes into
// the old rows.
void CategoryTableModel::set_rows(Rows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

const Row* CategoryTableModel::row_at(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<size_t>(row)];
}

// A table has no child rows, hence 0 for a valid parent.
int CategoryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CategoryTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant CategoryTableModel::data(const QModelIndex& index, int role) const {
    const Row* r = index.isValid() ? row_at(index.row()) : nullptr;
    if (!r) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    // The keys stand in the order of the Column enum. A missing key or a null value shows as empty
    // text.
    static const char* keys[ColumnCount] = {"categoria_id", "categoria_nombre", "categoria_ubicacion"};
    const Value* v = r->find(keys[index.column()]);
    return v && !v->is_null() ? QString::fromStdString(v->as_text()) : QString();
}

QVariant CategoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return headings().value(section);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

}  // namespace vendara::ui
