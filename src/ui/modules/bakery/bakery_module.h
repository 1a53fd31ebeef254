#pragma once
#include <QFrame>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "db/value.h"
#include "modules/bakery/ingredient_quantity_dialog.h"
#include "modules/bakery/product_picker_dialog.h"
#include "services/recipe_costing.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class RecipeLinesModel;
class SavedRecipesDialog;

// The bakery's cost sheet: the final product, the ingredients one unit of it needs (picked from
// the catalogue through a bounded search), the cost of a unit and of a batch, a sale price from a
// margin, the stored recipe and production runs that move stock. The lines on screen are a
// working copy; they reach the database only through "Guardar Receta", and production always
// uses the stored recipe.
class BakeryModule : public QFrame {
    Q_OBJECT
public:
    BakeryModule(QWidget* parent, DatabaseManager& db);

    struct ProductoFinal {
        int64_t id = 0;
        std::string nombre;
        double precio_venta = 0;
    };

    // --- actions (the buttons call these; tests call them too) ---
    ProductPickerDialog* open_final_product_picker();
    // Makes the product row (by the product store's column names) the final product and loads
    // its stored recipe.
    void select_final_product(const ProductoFinal& product);
    ProductPickerDialog* open_add_ingredient();
    void remove_line(int row);
    void save_recipe();
    void update_selling_price();
    void run_production();
    SavedRecipesDialog* open_saved_recipes();
    // Loads a saved recipe's final product; false (after "Producto original no encontrado.") when
    // it is gone.
    bool load_saved_recipe(const RecetaResumen& receta);

    // --- what the view holds and shows ---
    const std::optional<ProductoFinal>& producto_seleccionado() const { return producto_; }
    bool has_unsaved_changes() const { return unsaved_; }
    const std::vector<InsumoLinea>& insumos_receta() const;
    QPushButton* product_button() const { return product_btn_; }
    QPushButton* recipes_button() const { return recipes_btn_; }
    QPushButton* add_button() const { return add_btn_; }
    QTableView* lines_view() const { return lines_view_; }
    RecipeLinesModel* lines_model() const { return lines_; }
    QLabel* cost_label() const { return cost_label_; }
    QLabel* missing_label() const { return missing_label_; }
    QLineEdit* margin_field() const { return margin_; }
    // The same markup told as a margin on the price ("Margen sobre precio: 23.08 %").
    QLabel* price_margin_label() const { return price_margin_; }
    QLabel* suggested_label() const { return suggested_label_; }
    QLabel* current_price_label() const { return current_price_label_; }
    QPushButton* save_button() const { return save_btn_; }
    QPushButton* price_button() const { return price_btn_; }
    QLineEdit* quantity_field() const { return quantity_; }
    QLabel* batch_label() const { return batch_label_; }
    QPushButton* produce_button() const { return produce_btn_; }
    QLabel* production_label() const { return production_label_; }
    ProductPickerDialog* picker() const { return picker_; }
    IngredientQuantityDialog* quantity_dialog() const { return quantity_dialog_; }

private:
    void setup_ui();
    void apply_colors();
    void load_recipe(int64_t producto_id);
    void draw_lines();
    void update_summary();
    void update_batch();
    void add_line(const Product& product, double cantidad);
    void set_current_price(double precio);

    DatabaseManager& db_;
    std::optional<ProductoFinal> producto_;
    // The lines on screen differ from the stored recipe.
    bool unsaved_ = false;
    RecipeLinesModel* lines_ = nullptr;

    QPushButton* product_btn_ = nullptr;
    QPushButton* recipes_btn_ = nullptr;
    QPushButton* add_btn_ = nullptr;
    QTableView* lines_view_ = nullptr;
    QLabel* cost_label_ = nullptr;
    QLabel* missing_label_ = nullptr;
    QLineEdit* margin_ = nullptr;
    QLabel* price_margin_ = nullptr;
    QLabel* suggested_label_ = nullptr;
    QLabel* current_price_label_ = nullptr;
    QPushButton* save_btn_ = nullptr;
    QPushButton* price_btn_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QLabel* batch_label_ = nullptr;
    QPushButton* produce_btn_ = nullptr;
    QLabel* production_label_ = nullptr;
    QPointer<ProductPickerDialog> picker_;
    QPointer<IngredientQuantityDialog> quantity_dialog_;
};

}  // namespace vendara::ui
