/*
 * Keeps its own list of dining tables and serves it to Qt views in two ways: as text by column,
 * and through custom roles that ignore the column, so a delegate can read a whole record from one
 * cell. set_rows replaces the list as a whole inside a model reset.
 */
#include "models/mesa_table_model.h"

namespace vendara::ui {

namespace {

QString text_of(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void MesaTableModel::set_rows(std::vector<Mesa> rows) {
    beginResetModel();
    // References taken earlier from rows() or row_at() must not be used after this, since the old
    // records are gone.
    rows_ = std::move(rows);
    endResetModel();
}

int MesaTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MesaTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant MesaTableModel::data(const QModelIndex& index, int role) const {
    // Keeps an index left over from a longer list from reading past the end.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Mesa& m = rows_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // Both roles share this text, so assistive tools are given the same words as the
            // screen shows.
            switch (index.column()) {
                case IdColumn: return QString::number(m.id);
                case NumeroColumn: return text_of(m.numero);
                case UbicacionColumn: return text_of(m.ubicacion);
                case EstadoColumn: return text_of(m.estado);
                case ReservaColumn: return m.reserva_nombre ? text_of(*m.reserva_nombre) : QString();
                default: return {};
            }
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        case MesaIdRole: return QVariant::fromValue(static_cast<qlonglong>(m.id));
        case NumeroRole: return text_of(m.numero);
        case UbicacionRole: return text_of(m.ubicacion);
        case EstadoRole: return text_of(m.estado);
        // Without a reservation name this gives an invalid QVariant, so a caller can tell a
        // missing name from an empty one; the column text above is empty in both cases.
        case ReservaRole: return m.reserva_nombre ? QVariant(text_of(*m.reserva_nombre)) : QVariant();
        default: return {};
    }
}

QVariant MesaTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    // For roles not handled here, the empty QVariant leaves the view to its defaults.
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case IdColumn: return QString("ID");
        case NumeroColumn: return QString("Mesa #");
        case UbicacionColumn: return QString("Ubicación");
        case EstadoColumn: return QString("Estado Actual");
        case ReservaColumn: return QString("Nombre Reserva");
        default: return {};
    }
}

}  // namespace vendara::ui
