#pragma once
#include <QTableView>

#include "models/record_table_model.h"
#include "records/liquor.h"

namespace vendara::ui {

using DepositTableModel = RecordTableModel<LiquorDeposit>;
using PendingTableModel = RecordTableModel<LiquorPendingItem>;
using DispatchTableModel = RecordTableModel<LiquorDispatch>;

// The columns of the liquor store's three lists.
std::vector<DepositTableModel::Column> deposit_columns();
std::vector<PendingTableModel::Column> pending_columns();
std::vector<DispatchTableModel::Column> dispatch_columns();

// A quantity as stored: 12.0, 0.75 (the shortest text that reads back).
QString quantity_text(double cantidad);

// A read-only table of whole rows with the program's look, single selection, its model's widths
// and `stretch` taking what width is left.
QTableView* make_rows_table(QWidget* parent, RecordTableBase* model, int stretch);

}  // namespace vendara::ui
