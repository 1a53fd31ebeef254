#pragma once
#include <QDialog>
#include <functional>

#include "db/value.h"

class QLabel;
class QLineEdit;
class QListView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class RowsTableModel;

// A modal window that finds one product of the catalogue by name or code, whatever its stock:
// every key asks the facade for at most LIMIT products, so a catalogue of any size answers at
// once. Clicking a product hands its row (by the product store's column names) to `on_pick`.
class ProductPickerDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int LIMIT = 50;
    // Which price each product shows: the sale price (final products) or the purchase price
    // (ingredients).
    enum class Price { Venta, Compra };

    ProductPickerDialog(QWidget* parent, DatabaseManager& db, const QString& title, const QString& heading,
                        const QString& placeholder, Price price, std::function<void(const Row&)> on_pick);

    // The list for the search text as it is now.
    void refresh();
    // Hands the product at `row` of the list over.
    void pick(int row);

    QLineEdit* search_field() const { return search_; }
    QListView* list() const { return list_; }
    RowsTableModel* model() const { return model_; }
    QLabel* hint_label() const { return hint_; }
    // The text a product shows in the list.
    static QString product_text(const Row& row, Price price);

private:
    DatabaseManager& db_;
    Price price_;
    std::function<void(const Row&)> on_pick_;
    QLineEdit* search_;
    QListView* list_;
    RowsTableModel* model_;
    QLabel* hint_;
};

}  // namespace vendara::ui
