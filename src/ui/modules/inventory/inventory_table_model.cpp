#include "modules/inventory/inventory_table_model.h"

#include "util/money.h"
#include "widgets/labels.h"
#include "support/text.h"

namespace vendara::ui {

const QStringList& InventoryTableModel::headings() {
    static const QStringList h = {"ID", "Código", "Nombre", "Categoría", "P. Compra", "P. Venta", "Stock", "Unidad", "IVA"};
    return h;
}

int InventoryTableModel::column_width(int column) {
    static const int widths[ColumnCount] = {50, 120, 300, 150, 120, 120, 80, 80, 50};
    return column >= 0 && column < ColumnCount ? widths[column] : 100;
}

void InventoryTableModel::set_rows(const std::vector<Product>& products) {
    beginResetModel();
    products_.clear();
    products_.reserve(products.size());
    for (const Product& r : products) {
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
        p.search_key = folded(p.code + QChar(0x1F) + p.name);
        products_.push_back(std::move(p));
    }
    endResetModel();
}

const InventoryProduct* InventoryTableModel::product_at(int row) const {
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
    if (role == Qt::DisplayRole) return headings().value(section);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

void InventoryFilterProxy::setSourceModel(InventoryTableModel* source) {
    source_ = source;
    connect(source_, &QAbstractItemModel::modelReset, this, &InventoryFilterProxy::refilter);
    refilter();
}

void InventoryFilterProxy::set_filter(const QString& term, const std::optional<QString>& category) {
    const QString key = folded(term);
    if (key == term_ && category == category_) return;
    term_ = key;
    category_ = category;
    refilter();
}

bool InventoryFilterProxy::accepts(const InventoryProduct& p) const {
    if (category_ && (!p.category || *p.category != *category_)) return false;
    return term_.isEmpty() || p.search_key.contains(term_);
}

void InventoryFilterProxy::refilter() {
    beginResetModel();
    rows_.clear();
    if (source_) {
        const auto& all = source_->products();
        rows_.reserve(all.size());
        for (size_t i = 0; i < all.size(); ++i)
            if (accepts(all[i])) rows_.push_back(static_cast<int>(i));
    }
    endResetModel();
}

const InventoryProduct* InventoryFilterProxy::product_at(int row) const {
    if (!source_ || row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return source_->product_at(rows_[static_cast<size_t>(row)]);
}

int InventoryFilterProxy::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int InventoryFilterProxy::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : InventoryTableModel::ColumnCount;
}

QVariant InventoryFilterProxy::data(const QModelIndex& index, int role) const {
    if (!source_ || !index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    return source_->data(source_->index(rows_[static_cast<size_t>(index.row())], index.column()), role);
}

QVariant InventoryFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const {
    return source_ ? source_->headerData(section, orientation, role) : QVariant();
}

}  // namespace vendara::ui
