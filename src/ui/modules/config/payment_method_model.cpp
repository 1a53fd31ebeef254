#include "modules/config/payment_method_model.h"

#include <QColor>

#include "theme/theme.h"
#include "util/cash_rule.h"

namespace vendara::ui {

namespace {
bool is_cash(const MetodoPago& m) { return is_cash_method(m.metodo_pago_nombre); }
}  // namespace

const QStringList& PaymentMethodModel::headings() {
    static const QStringList h = {"ID", "MÉTODO", "MONEDA", "REQ. REFERENCIA", "CUENTA COMO EFECTIVO", "ESTADO"};
    return h;
}

int PaymentMethodModel::column_width(int column) {
    static const int w[] = {60, 200, 110, 150, 190, 120};
    return column >= 0 && column < ColumnCount ? w[column] : 100;
}

QString PaymentMethodModel::reference_text(const MetodoPago& m) {
    return m.metodo_pago_referencia ? "OBLIGATORIO" : "OPCIONAL";
}

QString PaymentMethodModel::currency_text(const MetodoPago& m) { return m.moneda == "VES" ? "BOLÍVARES" : "DÓLARES"; }

void PaymentMethodModel::set_rows(std::vector<MetodoPago> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

const MetodoPago* PaymentMethodModel::row_at(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[row] : nullptr;
}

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
            case Moneda: return currency_text(*m);
            case Referencia: return reference_text(*m);
            case Efectivo: return is_cash(*m) ? "SÍ" : "NO";
            case Estado: return QString::fromStdString(m->estado);
        }
    }
    if (role == Qt::TextAlignmentRole)
        return index.column() == Metodo ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    if (role == Qt::ForegroundRole) {
        if (index.column() == Efectivo && is_cash(*m)) return QColor(Theme::SUCCESS);
        if (index.column() == Estado && m->estado != "Activo") return QColor(Theme::DANGER);
    }
    if (role == Qt::ToolTipRole && index.column() == Efectivo)
        return is_cash(*m) ? "Mueve el efectivo de la caja" : "No mueve el efectivo de la caja";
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
