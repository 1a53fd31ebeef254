#pragma once
#include <QTableView>

#include "models/rows_table_model.h"

namespace vendara::ui {

// The columns of the liquor store's three lists.
std::vector<RowsTableModel::Column> deposit_columns();
std::vector<RowsTableModel::Column> pending_columns();
std::vector<RowsTableModel::Column> dispatch_columns();

// A read-only table of whole rows with the program's look, single selection, its model's widths
// and `stretch` taking what width is left.
QTableView* make_rows_table(QWidget* parent, RowsTableModel* model, int stretch);

}  // namespace vendara::ui
