/*
 * Shows an order's lines as a two-column table, with quantity, name and note on the left and the
 * amount on the right. set_lines() replaces the lines under a model reset, and both the right
 * column and total() take their figures from the same amount() of each line.
 */
#include "models/order_lines_model.h"

#include <QFont>

#include "theme/theme.h"
#include "util/pynum.h"

namespace vendara::ui {

void OrderLinesModel::set_lines(std::vector<OrderLine> lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

double OrderLinesModel::total() const {
    double t = 0;
    // Adds the unrounded amounts, so the sum can differ from the figures on screen: three lines of
    // 0.334 show $0.33 each but total 1.002.
    for (const auto& l : lines_) t += l.amount();
    return t;
}

int OrderLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int OrderLinesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant OrderLinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const OrderLine& l = lines_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // The separator belongs to the note and goes with it when the note is empty. Any
            // column other than ItemColumn falls through to the amount.
            if (index.column() == ItemColumn)
                return QString::fromStdString(pynum(l.cantidad)) + "x " + QString::fromStdString(l.nombre) +
                       (l.nota.empty() ? QString() : QString::fromUtf8(" · Nota: ") + QString::fromStdString(l.nota));
            return "$" + QString::number(l.amount(), 'f', 2);
        case Qt::TextAlignmentRole:
            return int((index.column() == ItemColumn ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        case Qt::FontRole: return Theme::font(13, index.column() == AmountColumn);
        default: return {};
    }
}

}  // namespace vendara::ui
