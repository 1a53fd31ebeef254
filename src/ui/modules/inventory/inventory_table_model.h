#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/product.h"

namespace vendara::ui {

// One product of the inventory table, read once from the store's row.
struct InventoryProduct {
    int64_t id = 0;
    QString code;
    QString name;
    std::optional<QString> category;  // none: no existing category
    double purchase_price = 0;
    double selling_price = 0;
    double margin = 0;
    double stock = 0;
    QString unit;
    char impuesto = 'G';  // the IVA category letter
    QString search_key;  // code and name, folded for searching
};

// The products of the store as a table, in the store's order (by name). With a page reader
// (`set_page_reader`) it holds only the pages read so far: the first on `reload`, the next
// ones as the table scrolls to its end (fetchMore), the search and category being applied by
// the store; without one, the rows given to `set_rows`.
class InventoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // One page for the search `term` and the category name (none: all), behind `after`
    // (name, id), of at most `limit` products. May throw: the reader's caller shows the error.
    using PageReader = std::function<std::vector<Product>(
        const QString& term, const std::optional<QString>& category,
        const std::optional<std::pair<std::string, int64_t>>& after, int limit)>;
    static constexpr int PAGE_ROWS = 200;
    enum Column { Id, Codigo, Nombre, Categoria, PCompra, PVenta, Stock, Unidad, Iva, ColumnCount };

    explicit InventoryTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    static const QStringList& headings();
    static int column_width(int column);

    void set_rows(const std::vector<Product>& products);
    void set_page_reader(PageReader reader, int page_rows = PAGE_ROWS);
    bool paged() const { return static_cast<bool>(reader_); }
    // The first page of `term` in `category` (paged models only); throws what the reader throws.
    void reload(const QString& term, const std::optional<QString>& category);
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    const std::vector<InventoryProduct>& products() const { return products_; }
    const InventoryProduct* product_at(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString cell_text(const InventoryProduct& p, int column);

private:
    static InventoryProduct from_product(const Product& r);

    std::vector<InventoryProduct> products_;
    PageReader reader_;
    int page_rows_ = PAGE_ROWS;
    QString term_;
    std::optional<QString> category_;
    std::optional<std::pair<std::string, int64_t>> last_;  // behind the last row read
    bool more_ = false;
};

// The table's filter: the search term inside the code or the name (case and accents aside) and,
// when one is chosen, the category by its exact name. Over a paged source the store filters:
// the proxy passes the filter on (the source reads its first page again) and shows the
// source's rows as they are. Otherwise the passing rows are found in one pass
// and the view is told once (a reset), which keeps a key in the search box fast on a catalogue
// of 100,000 products where a row-by-row proxy would announce thousands of removed ranges.
class InventoryFilterProxy : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit InventoryFilterProxy(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setSourceModel(InventoryTableModel* source);
    // Both at once, so the table is filtered once.
    void set_filter(const QString& term, const std::optional<QString>& category);
    const InventoryProduct* product_at(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Reads the source's first page again under the current filter (paged sources only).
    void reload();

    bool paged() const { return source_ && source_->paged(); }

private:
    void refilter();
    bool accepts(const InventoryProduct& p) const;

    InventoryTableModel* source_ = nullptr;
    QString term_;
    std::optional<QString> category_;
    std::vector<int> rows_;  // source rows that pass, in source order
};

}  // namespace vendara::ui
