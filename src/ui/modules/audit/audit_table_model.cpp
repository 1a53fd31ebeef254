/*
 * Feeds audit entries to a flat, read-only Qt table. set_rows replaces the whole list, and data
 * turns each entry into cell text on demand, so nothing is formatted in advance. The headings and
 * the switch in data both follow the order of the Column enum and must change with it.
 */
#include "modules/audit/audit_table_model.h"

#include "records/permission.h"

namespace vendara::ui {

// A permission's own label wins, then the fixed events; a code known to neither is shown as it is,
// so no action ends up blank.
QString AuditTableModel::action_label(const std::string& accion) {
    PermissionInfo info = permission_info(accion);
    if (info.label) return QString::fromUtf8(info.label);
    if (accion == audit_event::login_fallido) return "Inicio de sesión fallido";
    if (accion == audit_event::aprobacion) return "Aprobación de supervisor";
    if (accion == audit_event::aprobacion_fallida) return "Aprobación fallida";
    if (accion == audit_event::cambio_cajero) return "Cambio de cajero";
    if (accion == audit_event::referencia_repetida) return "Referencia bancaria repetida aceptada";
    if (accion == "usuarios.perfil") return "Cambiar su propia cuenta";
    return QString::fromStdString(accion);
}

const QStringList& AuditTableModel::headings() {
    static const QStringList h = {"FECHA",     "USUARIO",      "ACCIÓN", "OBJETO",  "ANTES → DESPUÉS",
                                  "RESULTADO", "APROBADO POR", "MOTIVO", "TERMINAL"};
    return h;
}

void AuditTableModel::set_rows(std::vector<AuditEntry> rows) {
    // The reset pair tells attached views to drop their old indexes; swapping the vector without
    // it would leave them pointing at rows that are gone.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int AuditTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AuditTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant AuditTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const AuditEntry& e = rows_[static_cast<size_t>(index.row())];
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    // The tooltip gives the raw action code behind the translated label.
    if (role == Qt::ToolTipRole && index.column() == Accion) return q(e.accion);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case Fecha: return q(e.fecha);
        case Usuario: return e.usuario_nombre.empty() ? QString("Sistema") : q(e.usuario_nombre);
        case Aprobador: return q(e.aprobador_nombre);
        case Terminal: return q(e.terminal);
        case Accion: {
            // The switch's own words where the action is a permission.
            return action_label(e.accion);
        }
        case Objeto: return q(e.objeto);
        case Cambio:
            // The arrow stays when just one side is empty: nothing before and "10" after reads " →
            // 10".
            if (e.antes.empty() && e.despues.empty()) return QString();
            return q(e.antes) + " → " + q(e.despues);
        case Motivo: return q(e.motivo);
        case Resultado:
            if (e.resultado == AUDIT_REFUSED) return QString("Rechazado");
            if (e.resultado == AUDIT_FAILED) return QString("Fallido");
            return QString("Hecho");
    }
    return {};
}

QVariant AuditTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headings().size())
        return {};
    return headings()[section];
}

}  // namespace vendara::ui
