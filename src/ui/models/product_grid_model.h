#pragma once
#include <QAbstractListModel>
#include <functional>
#include <optional>
#include <vector>

#include "models/product_catalog.h"

namespace vendara::ui {

// The terminal's product grid: the sellable products of one query, read a page at a time. The
// first page comes with reload(); the view asks for the next ones (fetchMore) as it scrolls, so a
// key in the search field costs one bounded query whatever the size of the catalogue.
class ProductGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Reads one page: the query, the last product already shown (none for the first page), and
    // how many to read at most.
    using PageReader =
        std::function<std::vector<ProductItem>(const ProductQuery&, const std::optional<ProductItem>&, int)>;

    enum Roles { ProductRole = Qt::UserRole + 1, PriceTextRole, StockTextRole, UnitRole, CategoryTextRole,
                 CodeTextRole };

    explicit ProductGridModel(PageReader reader, int page_size = 120, QObject* parent = nullptr);

    // Drops what is shown and reads the first page of `query`.
    void reload(const ProductQuery& query);
    const ProductQuery& query() const { return query_; }
    const ProductItem& item(int row) const { return items_.at(static_cast<size_t>(row)); }
    int page_size() const { return page_size_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    // One more product than asked for tells whether another page exists.
    std::vector<ProductItem> read_page(const std::optional<ProductItem>& after);

    PageReader reader_;
    int page_size_;
    ProductQuery query_;
    std::vector<ProductItem> items_;
    bool has_more_ = false;
};

}  // namespace vendara::ui
