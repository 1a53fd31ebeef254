/*
 * Runs the bakery screen, where a product's recipe is costed, priced, saved and produced. A
 * product chosen in the picker or among the saved recipes goes through select_final_product, which
 * loads its stored lines into the model lines_. Each change of the lines ends in draw_lines, which
 * refreshes the missing-ingredient notice, then the cost and suggested price, then the batch cost.
 * The unsaved_ flag records that the screen has moved away from the stored recipe, which matters
 * because production works from the stored one.
 */
#include "modules/bakery/bakery_module.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

#include "database_manager.h"
#include "modules/bakery/ingredient_quantity_dialog.h"
#include "modules/bakery/margin_field.h"
#include "modules/bakery/product_picker_dialog.h"
#include "modules/bakery/recipe_lines_model.h"
#include "modules/bakery/saved_recipes_dialog.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/money.h"
#include "util/pynum.h"
#include "widgets/amount_text.h"
#include "widgets/dialogs.h"
#include "widgets/text_label.h"
#include "support/text.h"
#include "services/margin_terms.h"
#include "util/number_format.h"

namespace vendara::ui {

namespace {

QString money(double v) { return qs(format_currency(v)); }

QLabel* make_label(QWidget* parent, const QString& text, int size, bool bold, const QString& tone) {
    return make_text_label(parent, text, size, bold, tone);
}

QPushButton* make_button(QWidget* parent, const QString& text, int size, int height, const char* kind) {
    auto* b = new QPushButton(text, parent);
    b->setFont(Theme::font(size, true));
    b->setFixedHeight(height);
    b->setCursor(Qt::PointingHandCursor);
    // Inside a dialog, an auto-default button would be pressed by Enter in a text field.
    b->setAutoDefault(false);
    Theme::set_role(b, "btn", kind);
    return b;
}

QLineEdit* make_entry(QWidget* parent, const QString& text, int size) {
    auto* e = new QLineEdit(text, parent);
    e->setFixedSize(150, Theme::INPUT_HEIGHT - 5);
    e->setFont(Theme::font(size, true));
    e->setAlignment(Qt::AlignCenter);
    return e;
}

}  // namespace

// setup_ui has to come first, since draw_lines writes to the labels it creates.
BakeryModule::BakeryModule(QWidget* parent, DatabaseManager& db) : QFrame(parent), db_(db) {
    setObjectName("bakeryModule");
    Theme::set_role(this, "card", "transparent");
    setup_ui();
    draw_lines();
}

const std::vector<InsumoLinea>& BakeryModule::insumos_receta() const { return lines_->lines(); }

// The slots that refresh figures are connected at the end, once the widgets they write to exist.
// The starting texts "30" and "1" therefore trigger none of them; the constructor's draw_lines
// call fills the figures in.
void BakeryModule::setup_ui() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);

    auto* header = new QFrame(this);
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(20, 20, 20, 20);
    hh->addWidget(new QLabel("Módulo de Panadería y Producción", header));
    hh->addStretch(1);
    Theme::apply_header_style(header);
    grid->addWidget(header, 0, 0);

    auto* body = new QWidget(this);
    auto* bh = new QHBoxLayout(body);
    bh->setContentsMargins(20, 0, 20, 20);
    bh->setSpacing(20);
    grid->addWidget(body, 1, 0);

    // ---- left: the cost sheet
    auto* left = new QFrame(body);
    Theme::apply_card_style(left);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(20, 18, 20, 20);
    lv->setSpacing(12);
    lv->addWidget(make_label(left, "Escandallo / Estructura de Costos", 16, true, "primary"));
    auto* pick_row = new QHBoxLayout();
    pick_row->setSpacing(10);
    pick_row->addWidget(make_label(left, "Producto a Producir:", 12, false, "secondary"));
    product_btn_ = make_button(left, "Seleccionar Producto Final...", 12, 38, "toggle");
    pick_row->addWidget(product_btn_, 1);
    recipes_btn_ = make_button(left, "Recetas Guardadas", 11, 38, "primary");
    recipes_btn_->setIcon(icons().icon("folder-open", 16, "#ffffff"));
    recipes_btn_->setMinimumWidth(170);
    pick_row->addWidget(recipes_btn_);
    lv->addLayout(pick_row);

    auto* box = new QFrame(left);
    Theme::apply_card_style(box);
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(1, 1, 1, 1);
    // A view does not own its model, so the model is given this screen as its parent.
    lines_ = new RecipeLinesModel(this);
    lines_view_ = new QTableView(box);
    lines_view_->setModel(lines_);
    Theme::style_table(lines_view_);
    // The table takes no selection, focus or editing. It reacts only to clicks, and of those only
    // the ones in the Quitar column, which serves as a remove button for its row.
    lines_view_->setSelectionMode(QAbstractItemView::NoSelection);
    lines_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines_view_->setFocusPolicy(Qt::NoFocus);
    lines_view_->setWordWrap(false);
    lines_view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* head = lines_view_->horizontalHeader();
    head->setFixedHeight(35);
    for (int c = 0; c < RecipeLinesModel::ColumnCount; ++c)
        lines_view_->setColumnWidth(c, RecipeLinesModel::column_width(c));
    // The stretch overrides the width just set for the name column, which takes up whatever space
    // the others leave.
    head->setSectionResizeMode(RecipeLinesModel::Nombre, QHeaderView::Stretch);
    head->setSectionResizeMode(RecipeLinesModel::Quitar, QHeaderView::Fixed);
    bv->addWidget(lines_view_);
    lv->addWidget(box, 1);
    missing_label_ = make_label(left, QString(), 11, true, "danger");
    missing_label_->setWordWrap(true);
    missing_label_->hide();
    lv->addWidget(missing_label_);
    add_btn_ = make_button(left, "+ Agregar Ingrediente", 12, 40, "success");
    lv->addWidget(add_btn_);
    bh->addWidget(left, 2);

    // ---- right: prices and production
    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget, further down, hands it to the scroll area.
    auto* right = new QFrame();
    Theme::apply_card_style(right);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(20, 18, 20, 20);
    rv->setSpacing(8);
    rv->addWidget(make_label(right, "Análisis de Precios", 16, true, "warning"));
    rv->addSpacing(6);
    cost_label_ = make_label(right, "Costo de Producción: $ 0.00", 18, true, "text");
    cost_label_->setWordWrap(true);
    rv->addWidget(cost_label_);
    rv->addSpacing(6);
    rv->addWidget(make_label(right, "Recargo sobre costo (%):", 12, false, "secondary"));
    margin_ = make_entry(right, "30", 13);
    rv->addWidget(margin_);
    // The product form prices by a margin on the price: the same figure in its terms beside it.
    price_margin_ = make_label(right, "", 11, false, "secondary");
    price_margin_->setObjectName("bakeryPriceMargin");
    rv->addWidget(price_margin_);
    // Shows the markup on cost as a margin on price. A 30 % markup turns a cost of 100 into 130,
    // and 30 out of 130 is about 23.08 % of the price. Text that does not parse, or a markup with
    // no matching margin, shows a dash.
    auto show_price_margin = [this] {
        auto k = parse_margin(margin_->text());
        auto m = k ? margin_for_markup(*k) : std::nullopt;
        price_margin_->setText(m ? QString("Margen sobre precio: %1 %").arg(QString::fromStdString(format_number(*m, 2)))
                                 : QString("Margen sobre precio: —"));
    };
    connect(margin_, &QLineEdit::textChanged, this, show_price_margin);
    // Needed once by hand: the field got its text before the connection was made, so no signal has
    // fired yet.
    show_price_margin();
    // Secondary rather than muted: the suggestion is read, not decoration.
    suggested_label_ = make_label(right, "Precio Sugerido: $ 0.00", 15, false, "secondary");
    rv->addWidget(suggested_label_);
    current_price_label_ = make_label(right, "Precio de Venta Actual: $ 0.00", 15, true, "primary");
    rv->addWidget(current_price_label_);
    rv->addSpacing(8);
    save_btn_ = make_button(right, "Guardar Receta", 12, 45, "primary");
    rv->addWidget(save_btn_);
    price_btn_ = make_button(right, "Actualizar Precio de Venta", 12, 45, "accent");
    rv->addWidget(price_btn_);
    rv->addSpacing(14);
    auto* order = make_label(right, "--- ORDEN DE PRODUCCIÓN ---", 10, true, "muted");
    order->setAlignment(Qt::AlignCenter);
    rv->addWidget(order);
    rv->addWidget(make_label(right, "Cantidad a Producir:", 12, false, "secondary"));
    quantity_ = make_entry(right, "1", 14);
    rv->addWidget(quantity_);
    batch_label_ = make_label(right, "Costo del lote: $ 0.00", 12, true, "secondary");
    rv->addWidget(batch_label_);
    produce_btn_ = make_button(right, "EJECUTAR PRODUCCIÓN", 14, 55, "danger");
    rv->addWidget(produce_btn_);
    // The last run's outcome stays in view after its box is closed.
    production_label_ = make_label(right, QString(), 11, true, "success");
    production_label_->setWordWrap(true);
    production_label_->setAlignment(Qt::AlignCenter);
    rv->addWidget(production_label_);
    rv->addStretch(1);
    scroll->setWidget(right);
    bh->addWidget(scroll, 1);

    // Applied once now and again on each theme change, because these style sheets hold fixed
    // colour values that would otherwise stay those of the previous theme.
    apply_colors();
    connect(Theme::notifier(), &ThemeNotifier::changed, this, &BakeryModule::apply_colors);
    connect(product_btn_, &QPushButton::clicked, this, [this] { open_final_product_picker(); });
    connect(recipes_btn_, &QPushButton::clicked, this, [this] { open_saved_recipes(); });
    connect(add_btn_, &QPushButton::clicked, this, [this] { open_add_ingredient(); });
    connect(save_btn_, &QPushButton::clicked, this, &BakeryModule::save_recipe);
    connect(price_btn_, &QPushButton::clicked, this, &BakeryModule::update_selling_price);
    connect(produce_btn_, &QPushButton::clicked, this, &BakeryModule::run_production);
    // A new markup changes the suggested price and so reruns the whole summary; a new quantity
    // touches only the batch cost.
    connect(margin_, &QLineEdit::textChanged, this, &BakeryModule::update_summary);
    connect(quantity_, &QLineEdit::textChanged, this, &BakeryModule::update_batch);
    connect(lines_view_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == RecipeLinesModel::Quitar) remove_line(i.row());
    });
}

// The few colours the application sheet does not give, taken again when the mode changes.
void BakeryModule::apply_colors() {
    lines_view_->horizontalHeader()->setStyleSheet(
        QString("QHeaderView::section { background-color: %1; color: %2; padding: 4px 8px; }")
            .arg(Theme::BG_ACCENT, Theme::TEXT_PRIMARY));
    // The button has its own text colour only until a product is chosen. After that the sheet is
    // emptied, so the colour of its "success" role can show; select_final_product calls this
    // method for that reason.
    product_btn_->setStyleSheet(producto_ ? QString() : QString("color: %1;").arg(Theme::TEXT_PRIMARY));
}

// ---------------------------------------------------------------- final product and recipe

ProductPickerDialog* BakeryModule::open_final_product_picker() {
    // The picker hands the product over and closes itself.
    auto self = std::make_shared<QPointer<ProductPickerDialog>>();
    // The callback has to close the very dialog it is passed to, whose address is not known until
    // the constructor returns. It therefore captures a shared QPointer that is empty at first and
    // filled right after. The QPointer turns null if the dialog is destroyed, hence the test
    // before close.
    auto* d = new ProductPickerDialog(this, db_, "Seleccionar Producto Final", "Selección de Producto Base",
                                      "Buscar producto...", ProductPickerDialog::Price::Venta,
                                      [this, self](const Product& product) {
                                          select_final_product({product.id, product.nombre, product.precio_venta});
                                          if (*self) (*self)->close();
                                      });
    *self = d;
    picker_ = d;
    Theme::center_window(d, 500, 500);
    d->show();
    return d;
}

// Keeps the remembered price and the label in step; with no product chosen only the label changes.
void BakeryModule::set_current_price(double precio) {
    if (producto_) producto_->precio_venta = precio;
    current_price_label_->setText("Precio de Venta Actual: " + money(precio));
}

// producto_ is set first because apply_colors and set_current_price both look at it. The
// production message is cleared since it belongs to the product shown before, and the lines are
// loaded last.
void BakeryModule::select_final_product(const ProductoFinal& product) {
    producto_ = product;
    product_btn_->setText(qs(producto_->nombre));
    Theme::set_role(product_btn_, "btn", "success");
    apply_colors();
    set_current_price(producto_->precio_venta);
    production_label_->clear();
    load_recipe(producto_->id);
}

// Replaces the lines on screen with the stored ones, so unsaved_ goes back to false. After a
// failed read the model is still set, so the previous product's lines do not stay under the new
// name.
void BakeryModule::load_recipe(int64_t producto_id) {
    std::vector<InsumoLinea> lines;
    try {
        lines = db_.get_receta(producto_id);
        // Lines whose ingredient left the catalogue stay on screen, marked, so the cost is never
        // quietly short of them.
        for (InsumoLinea& l : db_.get_insumos_eliminados(producto_id)) lines.push_back(std::move(l));
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    lines_->set_lines(std::move(lines));
    unsaved_ = false;
    draw_lines();
}

// ---------------------------------------------------------------- ingredients

ProductPickerDialog* BakeryModule::open_add_ingredient() {
    // A recipe is saved under its final product, so lines cannot be collected before one is
    // chosen. Callers get a null pointer when no picker was opened.
    if (!producto_) {
        dialogs().warning(this, "Atención", "Seleccione primero el producto final.");
        return nullptr;
    }
    auto self = std::make_shared<QPointer<ProductPickerDialog>>();
    auto* d = new ProductPickerDialog(
        this, db_, "Agregar Insumo", "Selección de Ingrediente", "Buscar insumo (Harina, Azúcar, etc)...",
        ProductPickerDialog::Price::Compra, [this, self](const Product& product) {
            // The check uses the product selected at the moment of the pick, not the one selected
            // when the picker opened. After the warning the picker stays open for another choice.
            if (producto_ && product.id == producto_->id) {
                dialogs().warning(*self, "Atención", "Un producto no puede ser insumo de su propia receta.");
                return;
            }
            // A quantity dialog left from an earlier pick is closed first, so it can no longer be
            // confirmed and add a line of its own.
            if (quantity_dialog_) quantity_dialog_->close();
            QPointer<ProductPickerDialog> picker = *self;
            // The dialog sits on top of the picker while that exists, and on this screen
            // otherwise.
            auto* q = new IngredientQuantityDialog(picker ? static_cast<QWidget*>(picker.data()) : this,
                                                   qs(product.nombre), qs(product.unidad), nullptr);
            QPointer<IngredientQuantityDialog> qd = q;
            // The product is captured by copy, because the reference given to the pick callback
            // need not last until the quantity is confirmed. The line is added before the dialogs
            // close, and both pointers are tested because either dialog may be gone by then.
            q->set_on_confirm([this, product, picker, qd](double cantidad) {
                add_line(product, cantidad);
                if (qd) qd->close();
                if (picker) picker->close();
            });
            quantity_dialog_ = q;
            q->show();
        });
    *self = d;
    picker_ = d;
    Theme::center_window(d, 500, 550);
    d->show();
    return d;
}

// Name, unit and purchase price are taken from the product as the picker delivered it. Nothing is
// stored yet, which is why the recipe is marked as unsaved.
void BakeryModule::add_line(const Product& product, double cantidad) {
    lines_->append({product.id, product.nombre, cantidad, product.precio_compra, product.unidad, false});
    unsaved_ = true;
    draw_lines();
}

void BakeryModule::remove_line(int row) {
    // A row outside the list is ignored before the flag is touched, so a stray index does not mark
    // the recipe as changed.
    if (row < 0 || row >= lines_->rowCount()) return;
    lines_->remove(row);
    unsaved_ = true;
    draw_lines();
}

// ---------------------------------------------------------------- figures

void BakeryModule::draw_lines() {
    // Must be called after each change of the lines, since this class listens to no signal of the
    // model. It finishes with update_summary, which in turn updates the batch cost.
    const auto& lines = lines_->lines();
    int missing = 0;
    for (const auto& l : lines)
        if (l.eliminado) ++missing;
    if (missing > 0) {
        // Only the plural text has a placeholder for the count: one missing line gets the fixed
        // sentence, three give "3 insumos de esta receta...".
        missing_label_->setText(
            missing == 1 ? QString("Un insumo de esta receta ya no existe en el catálogo: el costo no se puede calcular. "
                                   "Quítelo (✕), agregue su reemplazo y guarde la receta.")
                         : QString("%1 insumos de esta receta ya no existen en el catálogo: el costo no se puede "
                                   "calcular. Quítelos (✕), agregue sus reemplazos y guarde la receta.")
                               .arg(missing));
        missing_label_->show();
    } else {
        missing_label_->hide();
    }
    update_summary();
}

// Either branch ends in update_batch, so the batch cost cannot lag behind the lines or the notice
// about missing ingredients.
void BakeryModule::update_summary() {
    const auto& lines = lines_->lines();
    if (has_missing_ingredient(lines)) {
        // A cost without the missing ingredient would be a wrong cost: none is shown.
        cost_label_->setText("Costo de Producción: incompleto");
        Theme::set_role(cost_label_, "tone", "danger");
        suggested_label_->setText("Precio Sugerido: —");
        update_batch();
        return;
    }
    // Undoes the danger tone left by an incomplete recipe, once the missing lines have been
    // removed.
    Theme::set_role(cost_label_, "tone", "text");
    const double cost = production_cost(lines);
    // Rounding is for display only. A cost of 1.2345 appears with two decimals, but the suggested
    // price is worked out from the full 1.2345.
    cost_label_->setText("Costo de Producción: " + money(round_to(cost, 2)));
    if (auto m = parse_margin(margin_->text())) suggested_label_->setText("Precio Sugerido: " + money(price_from_margin(cost, *m)));
    update_batch();
}

// Missing ingredients are tested before the quantity, so an incomplete recipe says so even when
// the quantity is unreadable as well. A quantity that is empty, invalid, zero or negative gives a
// dash instead of an amount.
void BakeryModule::update_batch() {
    const auto& lines = lines_->lines();
    auto units = parse_amount_text(quantity_->text());
    if (has_missing_ingredient(lines)) {
        batch_label_->setText("Costo del lote: incompleto");
        return;
    }
    if (!units || *units <= 0) {
        batch_label_->setText("Costo del lote: —");
        return;
    }
    // The cost is taken afresh from the lines, not from the label, so the label's rounding is not
    // multiplied by the number of units.
    batch_label_->setText(QString("Costo del lote (%1 u.): %2")
                              .arg(qs(pynum(*units)), money(batch_cost(production_cost(lines), *units))));
}

// ---------------------------------------------------------------- store actions

void BakeryModule::save_recipe() {
    if (!producto_) return;
    std::vector<RecetaLinea> lineas;
    // A line hands over only its ingredient id and quantity; the names, units and prices on screen
    // are not part of what is saved.
    for (const auto& l : lines_->lines()) lineas.push_back({l.id, l.cantidad});
    Result r = db_.save_receta(producto_->id, producto_->nombre, lineas);
    // Cleared on success alone: after a failed save run_production must still ask before using the
    // stored recipe.
    if (r.ok) unsaved_ = false;
    if (r.ok) dialogs().info(this, "Éxito", qs(r.message));
    else dialogs().error(this, "Error", qs(r.message));
}

// Works through a chain of checks in which each return leaves the stored price as it was. Those
// that need only the screen come first, then the question about selling at a loss, then the
// database read that the purchase price check depends on, and last the write.
void BakeryModule::update_selling_price() {
    if (!producto_) {
        dialogs().warning(this, "Atención", "Seleccione un producto primero.");
        return;
    }
    // Database errors are caught here because this runs as a slot, and Qt does not support
    // exceptions leaving a slot through its event loop.
    try {
        const auto& lines = lines_->lines();
        if (has_missing_ingredient(lines)) {
            dialogs().warning(this, "Atención",
                              "La receta tiene insumos que ya no existen en el catálogo. Quítelos y agregue sus "
                              "reemplazos antes de calcular el precio.");
            return;
        }
        const double cost = production_cost(lines);
        // A recipe that costs nothing gives the markup nothing to work on.
        if (cost <= 0) {
            dialogs().warning(this, "Atención",
                              "El costo de producción debe ser mayor a 0. Agregue ingredientes a la receta.");
            return;
        }
        auto margin = parse_margin(margin_->text());
        if (!margin) {
            dialogs().error(this, "Error", "Margen de ganancia inválido.");
            return;
        }
        const double price = price_from_margin(cost, *margin);
        // Text that parses can still leave no usable price: a markup of -100 % would take away the
        // whole cost.
        if (price <= 0) {
            dialogs().error(this, "Error", "Margen de ganancia inválido.");
            return;
        }
        // Only a price strictly below cost is questioned. With a cost of 10.00, a price of 9.00
        // asks for confirmation and one of 10.00 does not. The comparison uses the unrounded
        // figures, while the message shows formatted ones.
        if (price < cost &&
            !dialogs().ask_yes_no(this, "Confirmar",
                                  QString("El precio de venta calculado (%1) es INFERIOR al costo de producción (%2)."
                                          "\n\n¿Está seguro de que desea vender a pérdida?")
                                      .arg(money(price), money(cost))))
            return;
        // Read again because the product kept on screen carries no purchase price, and because it
        // may have left the catalogue since it was selected.
        auto product = db_.get_producto_final(producto_->id);
        if (!product) {
            dialogs().error(this, "Error", "Producto original no encontrado.");
            return;
        }
        const double compra = product->precio_compra;
        // Separate from the loss question above, as the two can disagree: a price of 12 against a
        // recipe cost of 10 passes there, but is still questioned here if the purchase price is
        // 15.
        if (compra > 0 && price < compra &&
            !dialogs().ask_yes_no(this, "Alerta de Margen",
                                  QString("El nuevo precio (%1) es menor al precio de compra base (%2)."
                                          "\n\n¿Desea continuar con esta actualización?")
                                      .arg(money(price), money(compra))))
            return;
        Result r = db_.update_selling_price(producto_->id, price);
        if (!r.ok) {
            dialogs().error(this, "Error", "No se pudo actualizar: " + qs(r.message));
            return;
        }
        // The screen takes the new price only after the database has accepted it.
        set_current_price(price);
        dialogs().info(this, "Éxito", "Precio de venta actualizado correctamente.");
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString("Error inesperado: %1").arg(qs(e.what())));
    }
}

void BakeryModule::run_production() {
    if (!producto_) return;
    auto units = parse_amount_text(quantity_->text());
    // The upper limit itself is allowed. This check comes before the question about unsaved
    // changes, so nobody is asked to confirm a quantity that would be refused.
    if (!units || *units <= 0 || *units > RECETA_MAX_CANTIDAD_PRODUCIR) {
        dialogs().error(this, "Error", "Cantidad a producir inválida");
        return;
    }
    // Production takes the stored recipe; lines changed on screen and not saved do not count.
    if (unsaved_ &&
        !dialogs().ask_yes_no(this, "Confirmar",
                              "La receta en pantalla tiene cambios sin guardar.\nLa producción usa la receta "
                              "guardada.\n\n¿Desea producir con la receta guardada?"))
        return;
    // Only the product id and the quantity are passed; the lines on screen never reach this call.
    Result r = db_.producir_producto(producto_->id, *units);
    // The same message goes to the label and to the box. The label keeps it until the next run or
    // until another product is selected.
    production_label_->setText(qs(r.message));
    Theme::set_role(production_label_, "tone", r.ok ? "success" : "danger");
    if (r.ok) dialogs().info(this, "Producción Exitosa", qs(r.message));
    else dialogs().error(this, "Fallo en Producción", qs(r.message));
}

// ---------------------------------------------------------------- saved recipes

SavedRecipesDialog* BakeryModule::open_saved_recipes() {
    // The dialog gets its answer from load_saved_recipe: true when the recipe's product was
    // selected, false when that failed.
    auto* d = new SavedRecipesDialog(this, db_, [this](const RecetaResumen& receta) { return load_saved_recipe(receta); });
    d->show();
    return d;
}

// Looks the product up by id first, since a listed recipe may belong to one that no longer exists.
// Until that succeeds nothing on screen is touched, so a failure leaves the current product and
// its lines in place.
bool BakeryModule::load_saved_recipe(const RecetaResumen& receta) {
    std::optional<RecetaProducto> product;
    try {
        product = db_.get_producto_final(receta.producto_id);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
        return false;
    }
    if (!product) {
        dialogs().error(this, "Error", "Producto original no encontrado.");
        return false;
    }
    // Name and price come from this fresh read, not from the summary in the list.
    select_final_product({product->id, product->nombre, product->precio_venta});
    return true;
}

}  // namespace vendara::ui
