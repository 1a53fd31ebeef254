#pragma once
#include <QDialog>
#include <vector>

#include "records/product.h"

class QLabel;
class QTableView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class StockTableModel;

// "Productos con bajo stock": every product at or below its minimum (or the business's default),
// exportable as a purchase list; the costs only for someone who may see costs.
class LowStockWindow : public QDialog {
    Q_OBJECT
public:
    LowStockWindow(QWidget* parent, DatabaseManager& db);
    void reload();
    // Writes the purchase list; true when written.
    bool export_to(const QString& path);
    bool export_asking();
    StockTableModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    bool costs_visible() const { return costs_visible_; }

private:
    DatabaseManager& db_;
    std::vector<Product> products_;
    double default_minimum_ = 5;
    bool costs_visible_ = true;
    StockTableModel* model_;
    QTableView* table_;
    QLabel* summary_;
};

// Opens the low-stock list over `parent` (the dashboard's card and the inventory call this).
LowStockWindow* open_low_stock_window(QWidget* parent, DatabaseManager& db);

}  // namespace vendara::ui
