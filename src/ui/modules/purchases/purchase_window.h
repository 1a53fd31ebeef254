#pragma once
#include <QDialog>
#include <vector>

#include "records/product.h"
#include "records/purchase.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class StockTableModel;

// "Nueva compra": the supplier, its invoice number and date, the currency (dollars, or
// bolívares at a stated rate) and the lines, found by code, barcode or name, with quantity and
// unit cost typed in the table; totals in $ and Bs as it is typed.
class PurchaseWindow : public QDialog {
    Q_OBJECT
public:
    PurchaseWindow(QWidget* parent, DatabaseManager& db);

    // A code or barcode adds that product; any other text searches names and adds the only match
    // (several: the list to pick from is offered). Returns whether a line was added.
    bool add_by_text(const QString& text);
    void add_product(const Product& p, double cantidad = 1, std::optional<double> costo = std::nullopt);
    bool set_cell(int row, int column, const QString& text);
    void remove_line(int row);
    void reload_suppliers(int64_t select_id = 0);
    // Stores the purchase; true when stored.
    bool save();

    QComboBox* supplier_combo() const { return supplier_; }
    QLineEdit* invoice_entry() const { return invoice_; }
    QDateEdit* invoice_date() const { return invoice_date_; }
    QComboBox* currency_combo() const { return currency_; }
    QLineEdit* rate_entry() const { return rate_; }
    QLineEdit* search_entry() const { return search_; }
    StockTableModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    QLabel* totals_label() const { return totals_; }
    QPushButton* save_button() const { return save_btn_; }
    int64_t saved_id() const { return saved_id_; }

signals:
    void saved();

private:
    struct Line {
        Product product;
        double cantidad = 1;
        double costo = 0;  // in the purchase's currency
    };
    bool in_bolivares() const;
    double rate() const;
    void refresh();

    DatabaseManager& db_;
    std::vector<Line> lines_;
    int64_t saved_id_ = 0;
    QComboBox* supplier_;
    QLineEdit* invoice_;
    QDateEdit* invoice_date_;
    QComboBox* currency_;
    QLineEdit* rate_;
    QLineEdit* search_;
    StockTableModel* model_;
    QTableView* table_;
    QLabel* totals_;
    QPushButton* save_btn_;
};

}  // namespace vendara::ui
