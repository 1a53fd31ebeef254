#pragma once
#include <QWidget>
#include <optional>

#include "db/value.h"
#include "models/product_catalog.h"

class QComboBox;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class EmptyState;
class ProductGridModel;

// The terminal's left side: the barcode field, the manual search with its category filter and
// the grid of sellable products (or why it is empty). It finds products; what a scan or a click
// does to the cart is the terminal's business.
class ProductPanel : public QWidget {
    Q_OBJECT
public:
    ProductPanel(QWidget* parent, DatabaseManager& db);

    // Fills the category filter; a read error is shown and leaves "Todas las Categorías" only.
    void load_categories();
    // Reloads the grid for the search text and category now shown.
    void refresh_products();
    // A code the scanner did not know becomes the search.
    void search_for(const QString& text);
    // What Enter in the search sells: the highlighted card, else the first; none when the grid
    // shows nothing.
    std::optional<ProductItem> chosen_product() const;

    QLineEdit* barcode_field() const { return barcode_; }
    QLineEdit* search_field() const { return search_; }
    QComboBox* category_filter() const { return category_; }
    QListView* product_view() const { return grid_view_; }
    QStackedWidget* product_stack() const { return product_stack_; }
    EmptyState* no_results() const { return no_results_; }
    ProductGridModel* product_model() const { return grid_model_; }

signals:
    // Enter in the barcode field.
    void scan_entered();
    // Enter in the manual search.
    void search_entered();
    void product_clicked(const ProductItem& product);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_results();

    DatabaseManager& db_;
    std::vector<Category> categories_;
    QLineEdit* barcode_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* category_ = nullptr;
    QListView* grid_view_ = nullptr;
    QStackedWidget* product_stack_ = nullptr;
    EmptyState* no_results_ = nullptr;
    ProductGridModel* grid_model_ = nullptr;
};

}  // namespace vendara::ui
