#pragma once
#include <QAbstractTableModel>
#include <QDialog>
#include <vector>

#include "records/stock_movement.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class KardexModel;

// "Kardex": a product's movements with a date range and a kind, their quantities, the stock each
// left, cost, reference and user; exportable to CSV and Excel. The cost is shown and exported
// only to someone who may see costs.
class KardexDialog : public QDialog {
    Q_OBJECT
public:
    KardexDialog(QWidget* parent, DatabaseManager& db, int64_t producto_id, const QString& producto);

    // Reads the movements again for the range and kind chosen.
    void reload();
    // Writes the rows shown; true when written. `xlsx` picks the format.
    bool export_to(const QString& path, bool xlsx);
    bool export_asking(bool xlsx);

    QDateEdit* from_edit() const { return from_; }
    QDateEdit* to_edit() const { return to_; }
    QComboBox* type_combo() const { return type_; }
    QTableView* table() const { return table_; }
    QAbstractItemModel* model() const;
    QLabel* summary() const { return summary_; }
    bool costs_visible() const { return costs_visible_; }

private:
    DatabaseManager& db_;
    int64_t producto_id_;
    QString producto_;
    std::vector<StockMovement> moves_;
    QDateEdit* from_;
    QDateEdit* to_;
    QComboBox* type_;
    QTableView* table_;
    KardexModel* model_;
    QLabel* summary_;
    bool costs_visible_ = true;
};

}  // namespace vendara::ui
