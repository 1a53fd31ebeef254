/*
 * Serves one client's open receivables to a table straight from the database rows, turning values
 * into text only when the view asks. set_rows takes the rows together with the date they are
 * judged by, so text and overdue colour change in one reset.
 */
#include "modules/accounts_receivable/receivables_model.h"

#include <QBrush>
#include <QColor>

#include "theme/theme.h"
#include "widgets/labels.h"

namespace vendara::ui {

const QStringList& ReceivablesModel::headings() {
    static const QStringList h = {"ID", "Factura", "Fecha Emisión", "Vence", "Monto Orig.", "Saldo Pendiente"};
    return h;
}

int ReceivablesModel::column_width(int column) {
    // Ordered as the Column enum, like the headings and the cases in data(); a new column has to
    // be added in each.
    static const int w[ColumnCount] = {50, 170, 120, 100, 110, 130};
    return column >= 0 && column < ColumnCount ? w[column] : 100;
}

void ReceivablesModel::set_rows(Rows rows, QString today) {
    beginResetModel();
    rows_ = std::move(rows);
    today_ = std::move(today);
    endResetModel();
}

// The pointer leads into rows_, so it is good only until the next set_rows.
const Row* ReceivablesModel::row_at(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<size_t>(row)];
}

int ReceivablesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReceivablesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ReceivablesModel::data(const QModelIndex& index, int role) const {
    const Row* r = index.isValid() ? row_at(index.row()) : nullptr;
    if (!r) return {};
    if (role == Qt::TextAlignmentRole)
        return int(index.column() == Factura ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    if (role == Qt::ForegroundRole) {
        // Compares text, which orders dates rightly when both are written year first with padded
        // parts: "2024-05-09" sorts before "2024-05-10". A receivable due today is not less than
        // today_ and keeps the normal colour.
        if (qs((*r)["cuenta_fecha_vencimiento"].as_text()) < today_) return QBrush(QColor(Theme::DANGER));
        return {};
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case Id: return QString::number((*r)["cuenta_id"].as_int());
        case Factura: return qs((*r)["venta_codigo"].as_text());
        case Emision: return qs((*r)["venta_fecha"].as_text());
        case Vence: return qs((*r)["cuenta_fecha_vencimiento"].as_text());
        case Monto: return money_text((*r)["cuenta_monto_total"].as_double());
        case Saldo: return money_text((*r)["cuenta_saldo"].as_double());
        default: return {};
    }
}

QVariant ReceivablesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    if (role == Qt::DisplayRole) return headings()[section];
    return {};
}

}  // namespace vendara::ui
