/*
 * Answers a view's questions about columns from headings_, while the derived model supplies the
 * rows through the virtual rowCount() and cell_text().
 */
#include "models/record_table_model.h"

#include <QTableView>

namespace vendara::ui {

RecordTableBase::RecordTableBase(std::vector<Heading> headings, QObject* parent)
    : QAbstractTableModel(parent), headings_(std::move(headings)) {}

void RecordTableBase::apply_widths(QTableView* view) const {
    // The view needs its model set first, because a header ignores widths for sections it does not
    // have yet.
    for (size_t c = 0; c < headings_.size(); ++c) view->setColumnWidth(static_cast<int>(c), headings_[c].width);
}

int RecordTableBase::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

QVariant RecordTableBase::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    // The tooltip repeats the cell, so a text cut off by a narrow column can still be read.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return cell_text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) return int(headings_[static_cast<size_t>(index.column())].align);
    return {};
}

QVariant RecordTableBase::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers get nothing, which replaces Qt's default row numbers with blanks. The range
    // check protects the lookups in headings_ below.
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(headings_.size())) return {};
    if (role == Qt::DisplayRole) return headings_[static_cast<size_t>(section)].heading;
    if (role == Qt::TextAlignmentRole) return int(headings_[static_cast<size_t>(section)].align);
    return {};
}

}  // namespace vendara::ui
