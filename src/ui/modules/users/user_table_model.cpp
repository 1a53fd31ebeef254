/*
 * Feeds a Qt table view from a vector of user rows that set_rows replaces as a whole. data and
 * row_at read that vector by row number, while headings and the switch in data both follow the
 * order of the Column enum.
 */
#include "modules/users/user_table_model.h"

namespace vendara::ui {

const QStringList& UserTableModel::headings() {
    static const QStringList h = {"ID", "Usuario", "Nombre", "Apellido", "Email", "Rol"};
    return h;
}

void UserTableModel::set_rows(std::vector<UserRow> rows) {
    // The swap must sit between the two reset calls so that views drop their old indexes. Pointers
    // handed out earlier by row_at are invalid afterwards.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

const UserRow* UserTableModel::row_at(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<size_t>(row)];
}

int UserTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int UserTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant UserTableModel::data(const QModelIndex& index, int role) const {
    const UserRow* r = index.isValid() ? row_at(index.row()) : nullptr;
    if (!r) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    switch (index.column()) {
        case Id: return QString::number(r->usuario_id);
        case Usuario: return q(r->usuario_usuario);
        case Nombre: return q(r->usuario_nombre);
        case Apellido: return q(r->usuario_apellido);
        case Email: return q(r->usuario_email);
        case Rol: return q(r->rol_nombre);
        default: return {};
    }
}

QVariant UserTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // value() returns an empty string for a section out of range, where operator[] would not allow
    // it.
    if (role == Qt::DisplayRole) return headings().value(section);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

}  // namespace vendara::ui
