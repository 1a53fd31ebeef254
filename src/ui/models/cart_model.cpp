/*
 * Presents a cart list owned elsewhere to Qt views. Texts are worked out from the list and the
 * rate each time a view asks, so nothing here goes stale, but views learn of a change only through
 * a model reset. set_rate alone signals nothing; refresh must follow it.
 */
#include "models/cart_model.h"

#include "util/money.h"
#include "support/text.h"

namespace vendara::ui {

CartModel::CartModel(QObject* parent) : QAbstractTableModel(parent) {}

void CartModel::set_lines(const std::vector<CartLine>* lines) {
    beginResetModel();
    // Only the pointer is kept, so the vector must outlive its use here or be replaced first. Null
    // is allowed and shows no rows.
    lines_ = lines;
    endResetModel();
}

void CartModel::refresh() {
    // The empty pair makes attached views discard what they hold and ask for the row count and
    // data again.
    beginResetModel();
    endResetModel();
}

QString CartModel::quantity_label(const CartLine& line) {
    if (line.unidad == "Unidad") return qs(quantity_text(line.cantidad)) + "x";
    return qs(quantity_text(line.cantidad)) + " " + qs(line.unidad);
}

int CartModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a cell, and a table has none.
    return parent.isValid() || !lines_ ? 0 : static_cast<int>(lines_->size());
}

int CartModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant CartModel::data(const QModelIndex& index, int role) const {
    // This also covers a missing list: rowCount is then 0, so the pointer below is never followed
    // while null.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const CartLine& l = (*lines_)[static_cast<size_t>(index.row())];
    double subtotal = line_subtotal(l);
    switch (index.column()) {
        case ProductColumn:
            if (role == Qt::DisplayRole) return qs(l.nombre);
            if (role == QuantityTextRole) return quantity_label(l);
            if (role == Qt::ToolTipRole) return qs(l.nombre);
            break;
        case SubtotalColumn:
            if (role == Qt::DisplayRole) return qs(format_currency(subtotal));
            // Converted from the rounded dollar subtotal, so 2.50 at a rate of 40 is formatted
            // from 100.
            if (role == BolivarTextRole) return QString("Bs ") + qs(format_currency(subtotal * rate_, false));
            if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case DeleteColumn:
            if (role == Qt::ToolTipRole) return QString("Quitar del carrito");
            if (role == Qt::AccessibleTextRole) return QString("Quitar");
            break;
        default: break;
    }
    return {};
}

QVariant CartModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole)
        return int((section == SubtotalColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case ProductColumn: return QString("Producto");
        case SubtotalColumn: return QString("Subtotal");
        default: return QString();
    }
}

}  // namespace vendara::ui
