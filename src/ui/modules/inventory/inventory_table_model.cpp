/*
 * Holds the product rows behind the inventory table and the filter between them and the view.
 * Store records become display-ready rows, either from a full list or page by page through a
 * reader. Without a reader, the filter keeps a list of the source rows that pass; with one, it
 * hands term and category to the source, which reads its first page again, and its rows match the
 * source's one to one. Source resets and insertions are passed on to the view through signals, so
 * the source must be connected before its changes can show.
 */
#include "modules/inventory/inventory_table_model.h"

#include "util/money.h"
#include "widgets/labels.h"
#include "support/text.h"

namespace vendara::ui {

// The order follows the Column enum, as do the widths below; a new column needs its place in all
// three.
const QStringList& InventoryTableModel::headings() {
    static const QStringList h = {"ID", "Código", "Nombre", "Categoría", "P. Compra", "P. Venta", "Stock", "Unidad", "IVA"};
    return h;
}

int InventoryTableModel::column_width(int column) {
    static const int widths[ColumnCount] = {50, 120, 300, 150, 120, 120, 80, 80, 50};
    return column >= 0 && column < ColumnCount ? widths[column] : 100;
}

InventoryProduct InventoryTableModel::from_product(const Product& r) {
    InventoryProduct p;
        p.id = r.id;
        p.code = qs(r.codigo);
        p.name = qs(r.nombre);
        if (r.categoria) p.category = qs(*r.categoria);
        p.purchase_price = r.precio_compra;
        p.selling_price = r.precio_venta;
        p.margin = r.margen;
        p.stock = r.stock;
        p.unit = qs(r.unidad);
        p.impuesto = r.impuesto;
        // The separator keeps the code's end and the name's start apart: code "A1" and name "2B"
        // would otherwise join as "A12B", where a search for "12" would hit neither field's own
        // text.
        p.search_key = folded(p.code + QChar(0x1F) + p.name);
        return p;
}

void InventoryTableModel::set_rows(const std::vector<Product>& products) {
    beginResetModel();
    products_.clear();
    products_.reserve(products.size());
    for (const Product& r : products) products_.push_back(from_product(r));
    // A full list has no next page, so scrolling must not ask for one.
    more_ = false;
    endResetModel();
}

void InventoryTableModel::set_page_reader(PageReader reader, int page_rows) {
    reader_ = std::move(reader);
    // At least one row per page: with 0, a page would be cut to nothing while still reporting that
    // more follows.
    page_rows_ = std::max(1, page_rows);
}

void InventoryTableModel::reload(const QString& term, const std::optional<QString>& category) {
    if (!reader_) return;
    term_ = term;
    category_ = category;
    std::vector<Product> page;
    std::exception_ptr failure;
    try {
        // One more than a page tells whether another follows.
        page = reader_(term_, category_, std::nullopt, page_rows_ + 1);
    } catch (...) {
        // The error is held until the reset is finished, so that views see a consistent, empty
        // table before the caller gets the exception.
        failure = std::current_exception();
    }
    beginResetModel();
    products_.clear();
    more_ = static_cast<int>(page.size()) > page_rows_;
    // With pages of 200, 201 rows are asked for; if all 201 come, the last is dropped here and
    // read again as the first row of the next page.
    if (more_) page.resize(static_cast<size_t>(page_rows_));
    for (const Product& r : page) products_.push_back(from_product(r));
    last_.reset();
    // Taken after the cut, so the next page starts right behind the last row kept. Name and id
    // together tell products of the same name apart.
    if (!page.empty()) last_ = std::make_pair(page.back().nombre, page.back().id);
    endResetModel();
    if (failure) std::rethrow_exception(failure);
}

bool InventoryTableModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && more_; }

void InventoryTableModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !more_ || !reader_) return;
    std::vector<Product> page;
    try {
        page = reader_(term_, category_, last_, page_rows_ + 1);
    } catch (const std::exception&) {
        // A failed read while scrolling ends the scrolling; the next reload tries again.
        more_ = false;
        return;
    }
    more_ = static_cast<int>(page.size()) > page_rows_;
    if (more_) page.resize(static_cast<size_t>(page_rows_));
    // An empty page must leave before the insertion starts, since its last row would lie before
    // its first.
    if (page.empty()) return;
    const int first = static_cast<int>(products_.size());
    // Row numbers are inclusive: 50 products behind 200 rows are announced as 200 to 249.
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    for (const Product& r : page) products_.push_back(from_product(r));
    // Set before the insertion ends, because a view told of the new rows may ask for the next page
    // at once.
    last_ = std::make_pair(page.back().nombre, page.back().id);
    endInsertRows();
}

const InventoryProduct* InventoryTableModel::product_at(int row) const {
    // Null for a row outside the list; data() turns that into an empty value.
    if (row < 0 || row >= static_cast<int>(products_.size())) return nullptr;
    return &products_[static_cast<size_t>(row)];
}

int InventoryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(products_.size());
}

int InventoryTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString InventoryTableModel::cell_text(const InventoryProduct& p, int column) {
    switch (column) {
        case Id: return QString::number(p.id);
        case Codigo: return p.code.isEmpty() ? QString("---") : p.code;
        case Nombre: return p.name;
        case Categoria: return p.category ? *p.category : QString("---");
        case PCompra: return qs(format_currency(p.purchase_price));
        case PVenta: return qs(format_currency(p.selling_price));
        case Stock: return QString::number(p.stock, 'f', 2);
        case Unidad: return p.unit;
        case Iva: return QString(QChar(p.impuesto));
        default: return {};
    }
}

QVariant InventoryTableModel::data(const QModelIndex& index, int role) const {
    const InventoryProduct* p = index.isValid() ? product_at(index.row()) : nullptr;
    if (!p) return {};
    if (role == Qt::DisplayRole) return cell_text(*p, index.column());
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
            case Id:
            case Stock:
            case Unidad:
            case Iva: return int(Qt::AlignCenter);
            case PCompra:
            case PVenta: return int(Qt::AlignRight | Qt::AlignVCenter);
            default: return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    return {};
}

QVariant InventoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // value() gives an empty string for a section outside the list instead of failing.
    if (role == Qt::DisplayRole) return headings().value(section);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

void InventoryFilterProxy::setSourceModel(InventoryTableModel* source) {
    source_ = source;
    connect(source_, &QAbstractItemModel::modelReset, this, &InventoryFilterProxy::refilter);
    // A paged source's next page arrives as rows added at its end.
    connect(source_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int last) {
        // Source row numbers hold here unchanged because a paged proxy shows the source's rows one
        // to one.
        if (paged()) beginInsertRows({}, first, last);
    });
    connect(source_, &QAbstractItemModel::rowsInserted, this, [this] {
        if (paged()) endInsertRows();
    });
    refilter();
}

void InventoryFilterProxy::set_filter(const QString& term, const std::optional<QString>& category) {
    const QString key = folded(term);
    // Compared in folded form, so a term that folds to the same key causes no new read or reset.
    if (key == term_ && category == category_) return;
    term_ = key;
    category_ = category;
    if (paged()) {
        // No refilter is needed here: the source's reset triggers it through the connection made
        // in setSourceModel.
        source_->reload(term, category);
        return;
    }
    refilter();
}

void InventoryFilterProxy::reload() {
    if (paged()) source_->reload(term_, category_);
}

bool InventoryFilterProxy::canFetchMore(const QModelIndex& parent) const {
    return paged() && source_->canFetchMore(parent);
}

void InventoryFilterProxy::fetchMore(const QModelIndex& parent) {
    if (paged()) source_->fetchMore(parent);
}

bool InventoryFilterProxy::accepts(const InventoryProduct& p) const {
    // A product without a category fails whichever category is chosen.
    if (category_ && (!p.category || *p.category != *category_)) return false;
    return term_.isEmpty() || p.search_key.contains(term_);
}

// Rebuilds the row list inside a single reset. If only source rows 1 and 4 pass, rows_ is {1, 4}
// and proxy row 1 shows source row 4. Over a paged source the list stays empty and the reset
// merely tells the view to read again.
void InventoryFilterProxy::refilter() {
    beginResetModel();
    rows_.clear();
    if (source_ && !paged()) {
        const auto& all = source_->products();
        rows_.reserve(all.size());
        for (size_t i = 0; i < all.size(); ++i)
            if (accepts(all[i])) rows_.push_back(static_cast<int>(i));
    }
    endResetModel();
}

const InventoryProduct* InventoryFilterProxy::product_at(int row) const {
    if (paged()) return source_->product_at(row);
    if (!source_ || row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return source_->product_at(rows_[static_cast<size_t>(row)]);
}

int InventoryFilterProxy::rowCount(const QModelIndex& parent) const {
    if (paged()) return source_->rowCount(parent);
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int InventoryFilterProxy::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : InventoryTableModel::ColumnCount;
}

QVariant InventoryFilterProxy::data(const QModelIndex& index, int role) const {
    if (paged()) return index.isValid() ? source_->data(source_->index(index.row(), index.column()), role) : QVariant();
    // The row is checked against rows_ because an index may come from before the last refilter,
    // when the list was longer.
    if (!source_ || !index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    return source_->data(source_->index(rows_[static_cast<size_t>(index.row())], index.column()), role);
}

QVariant InventoryFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const {
    return source_ ? source_->headerData(section, orientation, role) : QVariant();
}

}  // namespace vendara::ui
