#pragma once
#include <QFrame>
#include <QPointer>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/product.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class CategoryWindow;
class EmptyState;
class ImportDialog;
class InventoryFilterProxy;
class InventoryTableModel;
class ProductForm;

// "Gestión de Inventario": the category panel, the three catalogue figures, the search and the
// table of every product, the product and category windows, and the catalogue's import and
// export as CSV.
class InventoryModule : public QFrame {
    Q_OBJECT
public:
    InventoryModule(QWidget* parent, DatabaseManager& db);

    void load_categories();
    void load_products();
    // Applies the search text and the chosen category to the table.
    void filter_products();
    void set_category_filter(const std::optional<QString>& name);
    const std::optional<QString>& category_filter() const { return current_cat_filter_; }

    ProductForm* open_product_window(bool edit);
    CategoryWindow* open_category_window(std::optional<Category> category);
    void delete_selected_products();
    // Asks for a CSV file and shows its preview.
    ImportDialog* import_catalogue();
    // Asks where to write the catalogue; true when it was written.
    bool export_catalogue();
    // The list as the table shows it (search, category and order), every page read first, to
    // XLSX or CSV; the path written, or empty.
    QString export_shown_list();

    QLineEdit* search_entry() const { return search_; }
    QTableView* table() const { return table_; }
    InventoryTableModel* model() const { return model_; }
    InventoryFilterProxy* proxy() const { return proxy_; }
    QPushButton* delete_button() const { return delete_btn_; }
    QPushButton* new_button() const { return new_btn_; }
    QPushButton* import_button() const { return import_btn_; }
    QPushButton* export_button() const { return export_btn_; }
    QPushButton* add_category_button() const { return add_cat_btn_; }
    QPushButton* category_button(const QString& name) const;
    QPushButton* category_edit_button(const QString& name) const;
    QPushButton* all_categories_button() const { return all_btn_; }
    QLabel* kpi_value(int i) const { return kpi_values_.at(size_t(i)); }
    EmptyState* empty_state() const { return empty_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Greys or hides what the signed-in user may not do here, and the cost column.
    void apply_permissions();
    QWidget* build_category_panel();
    QWidget* build_main_panel();
    void redraw_categories();
    void place_empty_state();
    std::vector<int64_t> selected_ids() const;
    // Reads the pages not yet read, so a sort or an export covers every product that passes.
    void read_all_pages();
    // One page of the table from the store: the category by its name, the search by the store's.
    std::vector<Product> read_page(const QString& term, const std::optional<QString>& category,
                                   const std::optional<std::pair<std::string, int64_t>>& after, int limit);

    DatabaseManager& db_;
    std::vector<Category> categories_;
    std::optional<QString> current_cat_filter_;

    QVBoxLayout* cat_list_ = nullptr;
    QWidget* cat_inner_ = nullptr;
    QPushButton* add_cat_btn_ = nullptr;
    QPushButton* all_btn_ = nullptr;
    QWidget* main_panel_ = nullptr;
    std::vector<QLabel*> kpi_values_;
    QLineEdit* search_ = nullptr;
    QPushButton* new_btn_ = nullptr;
    QPushButton* delete_btn_ = nullptr;
    QPushButton* import_btn_ = nullptr;
    QPushButton* export_btn_ = nullptr;
    QTableView* table_ = nullptr;
    InventoryTableModel* model_ = nullptr;
    InventoryFilterProxy* proxy_ = nullptr;
    EmptyState* empty_ = nullptr;  // shown while no product passes the filter
};

}  // namespace vendara::ui
