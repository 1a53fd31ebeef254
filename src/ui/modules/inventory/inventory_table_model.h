#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <optional>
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

// Every product of the store as a table, in the store's order (by name).
class InventoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Id, Codigo, Nombre, Categoria, PCompra, PVenta, Stock, Unidad, Iva, ColumnCount };

    explicit InventoryTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    static const QStringList& headings();
    static int column_width(int column);

    void set_rows(const std::vector<Product>& products);
    const std::vector<InventoryProduct>& products() const { return products_; }
    const InventoryProduct* product_at(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString cell_text(const InventoryProduct& p, int column);

private:
    std::vector<InventoryProduct> products_;
};

// The table's filter: the search term inside the code or the name (case and accents aside) and,
// when one is chosen, the category by its exact name. The passing rows are found in one pass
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

private:
    void refilter();
    bool accepts(const InventoryProduct& p) const;

    InventoryTableModel* source_ = nullptr;
    QString term_;
    std::optional<QString> category_;
    std::vector<int> rows_;  // source rows that pass, in source order
};

}  // namespace vendara::ui
