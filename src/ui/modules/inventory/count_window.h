#pragma once
#include <QDialog>
#include <optional>
#include <vector>

#include "records/product.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class StockTableModel;

// "Toma de inventario": the products of a category (or those picked in the inventory), the
// quantities counted typed in the table or read from a CSV (code and quantity), the differences
// against the system and their value (at cost: only for someone who may see costs), applied as
// one set of count movements. A product left without a count is not touched.
class CountWindow : public QDialog {
    Q_OBJECT
public:
    CountWindow(QWidget* parent, DatabaseManager& db, std::vector<int64_t> picked = {});

    // Loads the products of the category chosen (or the picked ones).
    void load_products();
    // Sets the count of the product in `row` (typed text); false when the text is no quantity.
    bool set_counted(int row, const QString& text);
    // Reads "code;quantity" lines (comma also separates; a header line is skipped); the message
    // names the codes not in the list.
    bool import_counts(const QString& path);
    bool apply();

    QComboBox* scope_combo() const { return scope_; }
    StockTableModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    QLabel* summary() const { return summary_; }
    QPushButton* apply_button() const { return apply_btn_; }

signals:
    void applied();

private:
    void refresh_differences();

    DatabaseManager& db_;
    std::vector<int64_t> picked_;
    std::vector<Product> products_;
    std::vector<std::optional<double>> counted_;
    QComboBox* scope_;
    StockTableModel* model_;
    QTableView* table_;
    QLabel* summary_;
    QPushButton* apply_btn_;
    bool costs_visible_ = true;
};

}  // namespace vendara::ui
