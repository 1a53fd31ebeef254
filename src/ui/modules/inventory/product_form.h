#pragma once
#include <QDialog>
#include <QString>
#include <optional>

#include "modules/inventory/inventory_table_model.h"
#include "util/result.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// The product window: a new product ("Nuevo Producto") or an existing one ("Editar Producto").
// Saving refuses, with a message and nothing written, an empty code or name, a code another
// product has, and prices or stock that are not numbers, negative or beyond any real shop. Cost
// and margin are shown only to someone who may see costs; saving keeps them as they were.
class ProductForm : public QDialog {
    Q_OBJECT
public:
    ProductForm(QWidget* parent, DatabaseManager& db, std::optional<InventoryProduct> product);

    // The selling price for a cost and a margin on the selling price: cost / (1 - margin/100),
    // rounded to cents; twice the cost from a margin of 100 on. Empty: a text is not a number.
    static std::optional<QString> suggested_price(const QString& cost, const QString& margin);
    // The margin on the selling price that a typed price gives, rounded to 2 decimals.
    static std::optional<QString> margin_for_price(const QString& cost, const QString& price);

    // True when the product was written (the window then closes).
    bool save();

    QLineEdit* code_entry() const { return code_; }
    QLineEdit* name_entry() const { return name_; }
    QLineEdit* cost_entry() const { return cost_; }
    QLineEdit* margin_entry() const { return margin_; }
    // The same margin told as a markup on the cost ("Recargo sobre costo: 42.86 %").
    QLabel* markup_label() const { return markup_; }
    QLineEdit* price_entry() const { return price_; }
    QLineEdit* stock_entry() const { return stock_; }
    // "Stock mínimo": empty or 0 leaves the business's default.
    QLineEdit* minimum_entry() const { return minimum_; }
    QComboBox* category_combo() const { return category_; }
    QComboBox* unit_combo() const { return unit_; }
    // The IVA category; each item's data is its letter (E, G, R, A).
    QComboBox* tax_combo() const { return tax_; }
    QPushButton* save_button() const { return save_btn_; }
    bool costs_visible() const { return costs_visible_; }

signals:
    void saved();

private:
    // The minimum of the product just saved (found by its code when new).
    Result save_minimum(const std::string& code, double minimum);
    DatabaseManager& db_;
    std::optional<int64_t> product_id_;
    QLineEdit* code_;
    QLineEdit* name_;
    QLineEdit* cost_;
    QLineEdit* margin_;
    QLabel* markup_ = nullptr;
    QLineEdit* price_;
    QLineEdit* stock_;
    QLineEdit* minimum_ = nullptr;
    QComboBox* category_;
    QComboBox* unit_;
    QComboBox* tax_ = nullptr;
    QPushButton* save_btn_;
    bool costs_visible_ = true;
};

}  // namespace vendara::ui
