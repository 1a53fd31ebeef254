#pragma once
#include <QDialog>
#include <functional>
#include <vector>

#include "models/order_lines_model.h"
#include "models/product_catalog.h"

class QLabel;
class QLineEdit;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class CardBoardView;
class EmptyState;
class ProductGridModel;

// "Añadir Productos a la Orden": the sellable products (stock above 0) whose name or code holds
// the search, read a page at a time as in the terminal, and "+ AÑADIR" on each. The selector
// keeps a working copy of the order's lines and stores the whole copy after each addition; a
// weighed product asks for its quantity ("Pesaje").
class ProductSelector : public QDialog {
    Q_OBJECT
public:
    ProductSelector(QWidget* parent, DatabaseManager& db, int64_t orden_id, std::function<void()> on_added);

    // Refills the list for the search text.
    void fill();
    // "+ AÑADIR" for a product; true when the order was stored with it.
    bool add_product(const ProductItem& product);
    // The row of the product with this name in the list, -1 when not shown.
    int row_of(const QString& nombre) const;

    const std::vector<OrderLine>& working_copy() const { return lines_; }
    QLineEdit* search_field() const { return search_; }
    CardBoardView* product_view() const { return view_; }
    ProductGridModel* product_model() const { return model_; }
    EmptyState* empty_state() const { return empty_; }

private:
    DatabaseManager& db_;
    int64_t orden_id_;
    std::function<void()> on_added_;
    bool ready_ = false;
    std::vector<OrderLine> lines_;
    QLineEdit* search_ = nullptr;
    CardBoardView* view_ = nullptr;
    ProductGridModel* model_ = nullptr;
    EmptyState* empty_ = nullptr;
};

}  // namespace vendara::ui
