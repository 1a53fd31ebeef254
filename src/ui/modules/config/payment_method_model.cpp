/*
 * Feeds the payment methods table from a vector of records that set_rows() replaces as a whole.
 * The view asks data() for each cell and role, and data() goes through row_at(), which holds the
 * range check. Whether a method counts as cash is not read from a field of the record:
 * is_cash_method_name() works it out from the name each time.
 */
#include "modules/config/payment_method_model.h"

#include <QColor>

#include "theme/theme.h"

namespace vendara::ui {

bool is_cash_method_name(const QString& name) {
    // Decompose, drop the combining marks, then compare without case.
    QString folded = name.normalized(QString::NormalizationForm_D);
    QString plain;
    plain.reserve(folded.size());
    for (QChar c : folded)
        if (c.category() != QChar::Mark_NonSpacing) plain.append(c);
    return plain.contains("efectivo", Qt::CaseInsensitive);
}

const QStringList& PaymentMethodModel::headings() {
    static const QStringList h = {"ID", "MÉTODO", "REQ. REFERENCIA", "CUENTA COMO EFECTIVO", "ESTADO"};
    return h;
}

int PaymentMethodModel::column_width(int column) {
    static const int w[] = {60, 200, 150, 190, 120};
    return column >= 0 && column < ColumnCount ? w[column] : 100;
}

QString PaymentMethodModel::reference_text(const MetodoPago& m) {
    return m.metodo_pago_referencia ? "OBLIGATORIO" : "OPCIONAL";
}

// The reset makes attached views drop their indexes and selection; pointers got from row_at() must
// not be used after it.
void PaymentMethodModel::set_rows(std::vector<MetodoPago> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Null for a row out of range, including the -1 of an invalid index. The pointer looks into rows_
// and lasts until the next set_rows().
const MetodoPago* PaymentMethodModel::row_at(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[row] : nullptr;
}

// A table has no children, so a valid parent must answer 0 here and in columnCount().
int PaymentMethodModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PaymentMethodModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant PaymentMethodModel::data(const QModelIndex& index, int role) const {
    const MetodoPago* m = row_at(index.row());
    if (!m) return {};
    const QString name = QString::fromStdString(m->metodo_pago_nombre);
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case Id: return QString::number(m->metodo_pago_id);
            case Metodo: return name;
            case Referencia: return reference_text(*m);
            case Efectivo: return is_cash_method_name(name) ? "SÍ" : "NO";
            case Estado: return QString::fromStdString(m->estado);
        }
    }
    // The flags are turned into int because a QVariant for this role is expected to hold a plain
    // number.
    if (role == Qt::TextAlignmentRole)
        return index.column() == Metodo ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    if (role == Qt::ForegroundRole) {
        if (index.column() == Efectivo && is_cash_method_name(name)) return QColor(Theme::SUCCESS);
        // The comparison is exact: a state that is not written "Activo" shows in the danger
        // colour.
        if (index.column() == Estado && m->estado != "Activo") return QColor(Theme::DANGER);
    }
    if (role == Qt::ToolTipRole && index.column() == Efectivo)
        return is_cash_method_name(name) ? "Mueve el efectivo de la caja" : "No mueve el efectivo de la caja";
    // An empty QVariant tells the view to use its default for this role.
    return {};
}

QVariant PaymentMethodModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    if (role == Qt::DisplayRole) return headings()[section];
    if (role == Qt::TextAlignmentRole)
        return section == Metodo ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    return {};
}

}  // namespace vendara::ui
