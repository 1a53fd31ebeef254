#pragma once
#include <QFrame>
#include <vector>

#include "records/purchase.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class PurchaseWindow;
class StockTableModel;

// "Compras": the purchases of a date range and supplier with their totals in $ and Bs, the new
// purchase and new supplier windows, and the void of a purchase with its reason.
class PurchasesModule : public QFrame {
    Q_OBJECT
public:
    PurchasesModule(QWidget* parent, DatabaseManager& db);

    void reload();
    PurchaseWindow* open_purchase_window();
    // Voids the purchase in `row` after asking its reason; true when voided.
    bool void_row(int row);
    void reload_suppliers();

    QDateEdit* from_edit() const { return from_; }
    QDateEdit* to_edit() const { return to_; }
    QComboBox* supplier_filter() const { return supplier_; }
    StockTableModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    QLabel* totals_label() const { return totals_; }
    QPushButton* new_purchase_button() const { return new_btn_; }
    const std::vector<PurchaseSummary>& purchases() const { return purchases_; }

private:
    DatabaseManager& db_;
    std::vector<PurchaseSummary> purchases_;
    QDateEdit* from_;
    QDateEdit* to_;
    QComboBox* supplier_;
    StockTableModel* model_;
    QTableView* table_;
    QLabel* totals_;
    QPushButton* new_btn_;
};

}  // namespace vendara::ui
