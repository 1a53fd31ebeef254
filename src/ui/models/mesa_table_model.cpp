#include "models/mesa_table_model.h"

namespace vendara::ui {

namespace {

QString text_of(const Value& v) {
    if (v.is_null()) return QString();
    if (v.is_int()) return QString::number(v.as_int());
    return QString::fromStdString(v.as_text());
}

}  // namespace

void MesaTableModel::set_rows(Rows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int MesaTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MesaTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant MesaTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& r = rows_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            switch (index.column()) {
                case IdColumn: return text_of(r["mesa_id"]);
                case NumeroColumn: return text_of(r["mesa_numero"]);
                case UbicacionColumn: return text_of(r["mesa_ubicacion"]);
                case EstadoColumn: return text_of(r["mesa_estado"]);
                case ReservaColumn: return text_of(r["mesa_reserva_nombre"]);
                default: return {};
            }
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        case MesaIdRole: return QVariant::fromValue(static_cast<qlonglong>(r["mesa_id"].as_int()));
        case NumeroRole: return text_of(r["mesa_numero"]);
        case UbicacionRole: return text_of(r["mesa_ubicacion"]);
        case EstadoRole: return text_of(r["mesa_estado"]);
        case ReservaRole: return r["mesa_reserva_nombre"].is_null() ? QVariant() : QVariant(text_of(r["mesa_reserva_nombre"]));
        default: return {};
    }
}

QVariant MesaTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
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
