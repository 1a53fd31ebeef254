/*
 * Holds the client rows in memory and answers the table's questions about them: text, alignment,
 * colours and headings. The rows change only as a whole through set_rows(), and every cell is
 * worked out from them on request. Column positions come from the Column enum, so the headings,
 * the widths and the switches here must stay in step with it.
 */
#include "modules/clients/client_table_model.h"

#include "theme/theme.h"
#include "util/money.h"
#include "support/text.h"

namespace vendara::ui {

namespace {
}  // namespace

// Listed in the order of the Column enum, since headerData() picks a heading by its position.
const QStringList& ClientTableModel::headings() {
    static const QStringList h = {"ID",    "Nombre del Cliente", "Documento",    "Teléfono",
                                  "Límite", "Saldo",             "Días", "Estado"};
    return h;
}

// Also in enum order. A column outside the table gets 100 instead of reading past the array.
int ClientTableModel::column_width(int column) {
    static const int widths[ColumnCount] = {50, 200, 110, 110, 95, 95, 70, 90};
    return column >= 0 && column < ColumnCount ? widths[column] : 100;
}

// The reset calls must enclose the swap so that attached views drop their old indexes and
// selection. Pointers obtained from row_at() are invalid afterwards.
void ClientTableModel::set_rows(std::vector<ClientListRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// `row` is a position in rows_; a row number from a sorted view has to be translated first.
const ClientListRow* ClientTableModel::row_at(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<size_t>(row)];
}

// A valid parent means a cell, and cells have no children; returning 0 for it keeps the table
// flat.
int ClientTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ClientTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString ClientTableModel::cell_text(const ClientListRow& r, int column) {
    switch (column) {
        case Id: return QString::number(r.cliente_id);
        case Nombre: return qs(r.cliente_nombre);
        case Documento: return qs(r.cliente_numero_documento);
        case Telefono: return qs(r.cliente_telefono);
        case Limite: return qs(format_currency(r.cliente_limite_credito));
        case Saldo: return qs(format_currency(r.saldo));
        case Dias: return QString::number(r.dias);
        case Estado: return qs(r.cliente_estado);
        default: return {};
    }
}

QVariant ClientTableModel::data(const QModelIndex& index, int role) const {
    const ClientListRow* r = index.isValid() ? row_at(index.row()) : nullptr;
    if (!r) return {};
    switch (role) {
        case Qt::DisplayRole: return cell_text(*r, index.column());
        // Alignments are cast to int so that they fit in the returned QVariant.
        case Qt::TextAlignmentRole:
            switch (index.column()) {
                case Id:
                case Dias:
                case Estado: return int(Qt::AlignCenter);
                case Limite:
                case Saldo: return int(Qt::AlignRight | Qt::AlignVCenter);
                default: return int(Qt::AlignLeft | Qt::AlignVCenter);
            }
        case Qt::ForegroundRole:
            // A blocked client stands out; a debt is shown in the warning colour.
            if (index.column() == Estado && r->cliente_estado == "Bloqueado") return QColor(Theme::DANGER);
            // Only a balance above zero is coloured; zero and negative balances keep the default
            // colour.
            if (index.column() == Saldo && r->saldo > 0) return QColor(Theme::WARNING);
            return {};
        // The client id is available from any cell of the row, not just the Id column.
        case Qt::UserRole: return QVariant::fromValue<qlonglong>(r->cliente_id);
        default: return {};
    }
}

QVariant ClientTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // value() gives an empty string for a section outside the list, where indexing would be an
    // error.
    if (role == Qt::DisplayRole) return headings().value(section);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role == Qt::ToolTipRole && section == Dias) return QString("Días de crédito");
    return {};
}

}  // namespace vendara::ui
