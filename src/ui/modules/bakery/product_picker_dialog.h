#pragma once
#include <QAbstractListModel>
#include <QDialog>
#include <functional>
#include <vector>

#include "records/product.h"

class QLabel;
class QLineEdit;
class QListView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// The products a picker lists, one text each.
class ProductListModel : public QAbstractListModel {
public:
    ProductListModel(std::function<QString(const Product&)> text, QObject* parent)
        : QAbstractListModel(parent), text_(std::move(text)) {}
    void set_products(std::vector<Product> products);
    // nullptr outside the list.
    const Product* product_at(int row) const;
    // What the product at `row` shows (the list has one column).
    QString cell_text(int row, int column = 0) const;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::function<QString(const Product&)> text_;
    std::vector<Product> products_;
};

// A modal window that finds one product of the catalogue by name or code, whatever its stock:
// every key asks the facade for at most LIMIT products, so a catalogue of any size answers at
// once. Clicking a product hands it to `on_pick`.
class ProductPickerDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int LIMIT = 50;
    // Which price each product shows: the sale price (final products) or the purchase price
    // (ingredients).
    enum class Price { Venta, Compra };

    ProductPickerDialog(QWidget* parent, DatabaseManager& db, const QString& title, const QString& heading,
                        const QString& placeholder, Price price, std::function<void(const Product&)> on_pick);

    // The list for the search text as it is now.
    void refresh();
    // Hands the product at `row` of the list over.
    void pick(int row);

    QLineEdit* search_field() const { return search_; }
    QListView* list() const { return list_; }
    ProductListModel* model() const { return model_; }
    QLabel* hint_label() const { return hint_; }
    // The text a product shows in the list.
    static QString product_text(const Product& product, Price price);

private:
    DatabaseManager& db_;
    Price price_;
    std::function<void(const Product&)> on_pick_;
    QLineEdit* search_;
    QListView* list_;
    ProductListModel* model_;
    QLabel* hint_;
};

}  // namespace vendara::ui
