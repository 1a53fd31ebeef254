/*
 * Pages through a product query for a scrolling view. reload() empties the list and reads the
 * first page; the view then calls canFetchMore() and fetchMore(), which append the products behind
 * the last one held. Each read goes through read_page(), which sets has_more_, the flag that
 * decides whether fetching goes on. A failed first page is thrown to the caller, a failed later
 * page just ends the list.
 */
#include "models/product_grid_model.h"

#include "util/money.h"
#include "util/pynum.h"
#include "support/text.h"

namespace vendara::ui {

namespace {

}  // namespace

// A page size of 0 would cut each page to nothing while has_more_ could still be true, so the
// least is 1.
ProductGridModel::ProductGridModel(PageReader reader, int page_size, QObject* parent)
    : QAbstractListModel(parent), reader_(std::move(reader)), page_size_(page_size > 0 ? page_size : 1) {}

std::vector<ProductItem> ProductGridModel::read_page(const std::optional<ProductItem>& after) {
    // With a page size of 120 it asks for 121. If 121 come back, the extra one is dropped and read
    // again as the first of the next page, since the cursor is the 120th; 120 or fewer mean the
    // end. Without a reader the page is empty.
    std::vector<ProductItem> page = reader_ ? reader_(query_, after, page_size_ + 1) : std::vector<ProductItem>{};
    has_more_ = static_cast<int>(page.size()) > page_size_;
    if (has_more_) page.resize(static_cast<size_t>(page_size_));
    return page;
}

void ProductGridModel::reload(const ProductQuery& query) {
    beginResetModel();
    query_ = query;
    items_.clear();
    has_more_ = false;
    try {
        items_ = read_page(std::nullopt);
    } catch (...) {
        // The reset must be closed before the exception leaves, or attached views would stay in
        // the middle of it. The model is then empty but already holds the new query.
        endResetModel();
        throw;
    }
    endResetModel();
}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const ProductItem& p = items_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return qs(p.nombre);
        case Qt::ToolTipRole: return QString("%1 — %2").arg(qs(p.codigo), qs(p.nombre));
        case PriceTextRole: return qs(format_currency(p.precio));
        case StockTextRole: return QString("Stock: ") + qs(pynum(p.stock));
        case UnitRole: return qs(p.unidad);
        // Two products of one name are told apart by it.
        case CodeTextRole: return qs(p.codigo);
        case CategoryTextRole: return p.categoria ? qs(*p.categoria).toUpper() : QString("---");
        case ProductRole: return QVariant::fromValue(static_cast<qlonglong>(p.id));
        default: return {};
    }
}

bool ProductGridModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && has_more_; }

void ProductGridModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !has_more_ || items_.empty()) return;
    std::vector<ProductItem> page;
    try {
        // Read before the insertion is announced: the row count is not known until then, and a
        // throw must not leave an insertion open.
        page = read_page(items_.back());
    } catch (...) {
        has_more_ = false;  // a failed page ends the list; the next reload starts afresh
        return;
    }
    if (page.empty()) return;
    int first = rowCount();
    // The last row is inclusive: 30 products added to 120 are rows 120 to 149.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(page.size()) - 1);
    for (auto& p : page) items_.push_back(std::move(p));
    endInsertRows();
}

}  // namespace vendara::ui
