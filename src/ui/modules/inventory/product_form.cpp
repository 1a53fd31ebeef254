/*
 * Edits one product, new or existing, and keeps cost, margin and price consistent while the user
 * types. `product_id_` decides the mode: set, `save()` updates that product; empty, it adds one
 * and later finds it by its code. The constructor fills the fields first and connects the price
 * calculations afterwards, so opening a product does not recompute its stored figures. `save()`
 * checks the texts, then the code's uniqueness, then writes the product, its tax category and its
 * minimum stock in that order, stopping at the first failure.
 */
#include "modules/inventory/product_form.h"
#include "modules/inventory/product_tax_field.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "database_manager.h"
#include "records/permission.h"
#include "services/catalogue_csv.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/constants.h"
#include "util/money.h"
#include "util/pynum.h"
#include "widgets/amount_text.h"
#include "widgets/dialogs.h"
#include "widgets/native_scrollable_frame.h"
#include "support/text.h"
#include "services/margin_terms.h"
#include "util/number_format.h"

namespace vendara::ui {

namespace {

// A number that may carry a minus sign (a margin may be negative); empty counts as 0.
std::optional<double> signed_amount(const QString& text) {
    // The sign is taken off first and put back after parsing, so "- 5" gives -5. A lone "-" is not
    // a number and gives nothing, unlike an empty text.
    QString t = text.trimmed();
    if (t.isEmpty()) return 0.0;
    bool negative = t.startsWith('-');
    if (negative) t = t.mid(1).trimmed();
    if (t.isEmpty()) return std::nullopt;
    auto v = parse_amount_text(t);
    if (!v) return std::nullopt;
    return negative ? -*v : *v;
}

// An amount of the form that must be a number, not negative and not beyond any real shop.
// Empty counts as 0. The error text names the field.
std::optional<double> checked_amount(const QString& text, const QString& field, QString& error) {
    QString t = text.trimmed();
    if (t.isEmpty()) return 0.0;
    // Tested before parsing so that a negative figure gets its own message and not the general one
    // about invalid numbers.
    if (t.startsWith('-')) {
        error = QString("%1 no puede ser negativo.").arg(field);
        return std::nullopt;
    }
    auto v = parse_amount_text(t);
    if (!v) {
        error = QString("%1 no es un número válido («%2»).").arg(field, t);
        return std::nullopt;
    }
    // The message spells out the limit in digits, so a change to the constant needs a change to
    // this text too. The limit itself is still accepted.
    if (*v > CATALOGUE_MAX_AMOUNT) {
        error = QString("%1 no puede pasar de 1.000.000.000.").arg(field);
        return std::nullopt;
    }
    return v;
}

QLabel* field_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(11, true));
    Theme::set_role(l, "tone", "secondary");
    l->setContentsMargins(0, 8, 0, 0);
    return l;
}

QLabel* section_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(14, true));
    Theme::set_role(l, "tone", "secondary");
    return l;
}

}  // namespace

std::optional<QString> ProductForm::suggested_price(const QString& cost_text, const QString& margin_text) {
    // An empty cost counts as 0, which makes the suggested price 0.00 for a margin below 100.
    auto cost = parse_amount_text(cost_text.trimmed().isEmpty() ? QString("0") : cost_text);
    auto margin = signed_amount(margin_text);
    if (!cost || !margin) return std::nullopt;
    // At a margin of 100 the divisor below would be zero, and beyond it the price would turn
    // negative, hence the separate rule: a cost of 40 gives 80.
    if (*margin >= 100) return qs(pynum(*cost * 2));
    // The margin is a share of the price, not of the cost: cost 70 with margin 30 gives 70 / 0.7 =
    // 100.00, and cost 10 gives 14.29. A negative margin sells below cost: 80 with -25 gives
    // 64.00.
    double price = round_to(*cost / (1 - *margin / 100.0), 2);
    if (!std::isfinite(price)) return std::nullopt;
    return QString::number(price, 'f', 2);
}

std::optional<QString> ProductForm::margin_for_price(const QString& cost_text, const QString& price_text) {
    auto cost = parse_amount_text(cost_text.trimmed().isEmpty() ? QString("0") : cost_text);
    auto price = parse_amount_text(price_text);
    // The price is the divisor, so zero or less gives no margin, and the caller leaves the margin
    // field alone.
    if (!cost || !price || *price <= 0) return std::nullopt;
    // Cost 70 and price 100 give 30. A price under the cost gives a negative margin, such as -20
    // for cost 120 and price 100, which is why the margin field has to accept a minus sign.
    return qs(pynum(round_to((*price - *cost) / *price * 100.0, 2)));
}

ProductForm::ProductForm(QWidget* parent, DatabaseManager& db, std::optional<InventoryProduct> product)
    : QDialog(parent), db_(db) {
    // Set only for an existing product; from here on the id, not the `product` argument, tells
    // `save()` which mode it is in.
    if (product) product_id_ = product->id;
    setWindowTitle(product ? "Editar Producto" : "Nuevo Producto");
    setModal(true);
    setAttribute(Qt::WA_StyledBackground);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 20);
    v->setSpacing(0);

    auto* header = new QFrame(this);
    header->setObjectName("productFormHeader");
    header->setFixedHeight(70);
    header->setStyleSheet(QString("QFrame#productFormHeader { background-color: %1; border: 1px solid %2; }")
                              .arg(Theme::BG_SECONDARY, Theme::BORDER));
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(30, 0, 30, 0);
    auto* title = new QLabel(product ? "Editando: " + product->name : QString("Ficha de Producto"), header);
    title->setFont(Theme::font(18, true));
    Theme::set_role(title, "tone", "primary");
    hl->addWidget(title);
    v->addWidget(header);

    auto* scroll = new NativeScrollableFrame(this);
    auto* grid = new QGridLayout(scroll->inner());
    grid->setContentsMargins(30, 20, 30, 20);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    QWidget* in = scroll->inner();
    auto entry = [&](const QString& object_name) {
        auto* e = new QLineEdit(in);
        e->setObjectName(object_name);
        e->setFixedHeight(Theme::INPUT_HEIGHT);
        e->setFont(Theme::font(13));
        return e;
    };
    auto combo = [&](const QStringList& items) {
        auto* c = new QComboBox(in);
        c->addItems(items);
        c->setFixedHeight(Theme::INPUT_HEIGHT);
        c->setFont(Theme::font(12));
        return c;
    };

    QStringList categories;
    try {
        for (const auto& c : db_.get_categories()) categories << qs(c.nombre);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    // Keeps the list from being empty, also after a failed read. The entry is only text: `save()`
    // looks the name up in the database and passes no category id if it finds none.
    if (categories.isEmpty()) categories << "General";
    QStringList units;
    // The length is passed along because a string_view need not end in a null character.
    for (std::string_view u : PRODUCTO_UNIDAD) units << QString::fromUtf8(u.data(), int(u.size()));

    // `row` is the grid line being filled. The last widget on a line advances it, so a left cell
    // uses `row` and its right neighbour `row++`. Changing which of the two increments shifts
    // everything below.
    int row = 0;
    grid->addWidget(section_label("Información Básica", in), row++, 0, 1, 2);
    grid->setRowMinimumHeight(row - 1, 36);
    grid->addWidget(field_label("Código Barras/Ref", in), row, 0);
    grid->addWidget(field_label("Categoría", in), row++, 1);
    code_ = entry("productCode");
    category_ = combo(categories);
    grid->addWidget(code_, row, 0);
    grid->addWidget(category_, row++, 1);
    grid->addWidget(field_label("Nombre del Producto", in), row++, 0, 1, 2);
    name_ = entry("productName");
    grid->addWidget(name_, row++, 0, 1, 2);
    // An empty line used as a gap between the two sections.
    grid->setRowMinimumHeight(row++, 16);
    grid->addWidget(section_label("Inventario y Precios", in), row++, 0, 1, 2);
    grid->setRowMinimumHeight(row - 1, 36);
    QLabel* cost_label = field_label("Precio Compra ($)", in);
    QLabel* margin_label = field_label("Margen sobre precio (%)", in);
    grid->addWidget(cost_label, row, 0);
    grid->addWidget(margin_label, row++, 1);
    cost_ = entry("productCost");
    margin_ = entry("productMargin");
    grid->addWidget(cost_, row, 0);
    grid->addWidget(margin_, row++, 1);
    // The bakery prices by a markup on the cost: the same figure in its terms, so neither misleads.
    markup_ = new QLabel(in);
    markup_->setObjectName("productMarkup");
    markup_->setFont(Theme::font(11));
    Theme::set_role(markup_, "tone", "secondary");
    grid->addWidget(markup_, row++, 1);
    QLabel* price_label = field_label("Precio Venta Sugerido ($)", in);
    grid->addWidget(price_label, row, 0);
    grid->addWidget(field_label("Stock Actual", in), row++, 1);
    price_ = entry("productPrice");
    stock_ = entry("productStock");
    grid->addWidget(price_, row, 0);
    grid->addWidget(stock_, row++, 1);
    grid->addWidget(field_label("Unidad Medida", in), row, 0);
    grid->addWidget(field_label("IVA", in), row++, 1);
    unit_ = combo(units);
    // Each entry keeps the stored name as its data; the list shows it spelt as Spanish writes it.
    for (int i = 0; i < unit_->count(); ++i) {
        // The data is set before the text changes, so "Galon" remains the stored name while the
        // list reads "Galón". Later lookups and `save()` go by the data for this reason.
        unit_->setItemData(i, unit_->itemText(i));
        if (unit_->itemText(i) == "Galon") unit_->setItemText(i, "Galón");
    }
    tax_ = tax_category_combo(in, db_);
    tax_->setFixedHeight(Theme::INPUT_HEIGHT);
    tax_->setFont(Theme::font(12));
    grid->addWidget(unit_, row, 0);
    grid->addWidget(tax_, row++, 1);
    grid->addWidget(field_label("Stock mínimo", in), row++, 0);
    minimum_ = entry("productMinimum");
    minimum_->setPlaceholderText("Predeterminado del negocio");
    grid->addWidget(minimum_, row++, 0);
    grid->setRowStretch(row, 1);
    v->addWidget(scroll, 1);
    // Cost and margin are for whoever may see costs. The fields stay behind, holding the stored
    // figures, so that saving keeps them (and the margin follows a price typed by hand).
    costs_visible_ = db_.may(perm::costos_ver);
    if (!costs_visible_) {
        // Hidden fields still take part in everything: they are filled below, `save()` validates
        // and writes them, and a typed price still updates the margin.
        for (QWidget* w : std::initializer_list<QWidget*>{cost_label, margin_label, cost_, margin_, markup_}) w->hide();
        price_label->setText("Precio Venta ($)");
    }

    save_btn_ = new QPushButton("Guardar Cambios", this);
    save_btn_->setFont(Theme::font(14, true));
    save_btn_->setFixedHeight(45);
    save_btn_->setCursor(Qt::PointingHandCursor);
    save_btn_->setIcon(icons().icon("save", 18, "white"));
    Theme::set_role(save_btn_, "btn", "success");
    auto* bl = new QHBoxLayout;
    bl->setContentsMargins(30, 10, 30, 0);
    bl->addWidget(save_btn_);
    v->addLayout(bl);

    if (product) {
        code_->setText(product->code);
        name_->setText(product->name);
        cost_->setText(qs(pynum(product->purchase_price)));
        margin_->setText(qs(pynum(product->margin)));
        price_->setText(qs(pynum(product->selling_price)));
        stock_->setText(qs(pynum(product->stock)));
        if (product->category && category_->findText(*product->category) >= 0)
            category_->setCurrentText(*product->category);
        const QString stored = product->unit.isEmpty() ? QString("Unidad") : product->unit;
        // A stored unit that is not in the standard list is added to it, so that opening and
        // saving the product does not replace its unit.
        if (unit_->findData(stored) < 0) unit_->addItem(stored, stored);
        // Searches by data because the visible text may be spelt differently from the stored name.
        unit_->setCurrentIndex(unit_->findData(stored));
        select_tax_category(tax_, product->impuesto);
        try {
            // A minimum of 0 leaves the field empty, so its placeholder says that the business's
            // default applies.
            if (product_id_)
                if (double m = db_.get_stock_minimo(*product_id_); m > 0) minimum_->setText(qs(pynum(m)));
        } catch (const std::exception& e) {
            dialogs().error(this, "Error", qs(e.what()));
        }
    } else {
        margin_->setText("30");
        unit_->setCurrentText("Unidad");
    }

    // The price follows cost and margin as they are typed; a price typed by hand gives the margin.
    auto suggest = [this] {
        // If either text is not a number, for instance halfway through typing, the price keeps its
        // last value.
        if (auto p = suggested_price(cost_->text(), margin_->text())) price_->setText(*p);
    };
    // `textEdited` fires only for the user's typing, not for `setText()`. With `textChanged` the
    // fields would set each other off: cost 10 and margin 30 suggest 14.29, which turns the margin
    // into 30.02 and overwrites what was typed.
    connect(cost_, &QLineEdit::textEdited, this, suggest);
    connect(margin_, &QLineEdit::textEdited, this, suggest);
    connect(price_, &QLineEdit::textEdited, this, [this] {
        if (auto m = margin_for_price(cost_->text(), price_->text())) margin_->setText(*m);
    });
    auto show_markup = [this] {
        // From the cost and the price when both are there (the margin field is rounded), else
        // from the margin alone.
        auto cost = parse_amount_text(cost_->text());
        auto price = parse_amount_text(price_->text());
        auto m = signed_amount(margin_->text());
        auto k = m ? markup_for_margin(*m) : std::nullopt;
        // Cost 10 and price 15 give exactly 50. Going through the margin field, rounded to 33.33,
        // would give 49.99.
        if (cost && price && *cost > 0 && *price > 0) k = (*price / *cost - 1.0) * 100.0;
        markup_->setText(k ? QString("Recargo sobre costo: %1 %").arg(qs(format_number(*k, 2)))
                           : QString("Recargo sobre costo: —"));
    };
    // Here `textChanged` is the right signal: the label must also follow values that the handlers
    // above set from code, and it changes none of the three fields itself.
    for (QLineEdit* e : {margin_, cost_, price_}) connect(e, &QLineEdit::textChanged, this, show_markup);
    // The fields were filled before the connections existed, so the label needs this first call.
    show_markup();
    connect(save_btn_, &QPushButton::clicked, this, [this] { save(); });

    Theme::center_window(this, 550, 750);
}

Result ProductForm::save_minimum(const std::string& code, double minimum) {
    try {
        std::optional<int64_t> id = product_id_;
        // A product just added has no id in this form, so it is looked up by the code it was saved
        // under.
        if (!id)
            if (auto p = db_.get_product_by_code(code)) id = p->id;
        if (!id) return Result::failure("No se encontró el producto guardado.");
        // Skips the write when nothing changes, as when the field is empty and the stored minimum
        // is already 0.
        if (db_.get_stock_minimo(*id) == minimum) return Result::success("");
        return db_.set_stock_minimo(*id, minimum);
    } catch (const std::exception& e) {
        return Result::failure(e.what());
    }
}

bool ProductForm::save() {
    const QString code = code_->text().trimmed();
    const QString name = name_->text().trimmed();
    if (code.isEmpty()) {
        dialogs().error(this, "Error", "El código del producto es obligatorio.");
        return false;
    }
    if (name.isEmpty()) {
        dialogs().error(this, "Error", "El nombre del producto es obligatorio.");
        return false;
    }
    QString problem;
    auto cost = checked_amount(cost_->text(), "El precio de compra", problem);
    // Each check runs only if the one before passed, so `problem` describes the first bad field:
    // with cost "abc" and price "-1" only the cost is reported. From here `stock` doubles as the
    // flag for the whole chain, and a bad margin or minimum resets it.
    auto price = cost ? checked_amount(price_->text(), "El precio de venta", problem) : std::nullopt;
    auto stock = price ? checked_amount(stock_->text(), "El stock", problem) : std::nullopt;
    auto margin = signed_amount(margin_->text());
    // The margin may be negative, so its size is limited in both directions. Testing `stock` first
    // keeps an earlier error message from being overwritten.
    if (stock && (!margin || std::fabs(*margin) > CATALOGUE_MAX_AMOUNT)) {
        problem = QString("El margen no es un número válido («%1»).").arg(margin_->text().trimmed());
        stock.reset();
    }
    // An empty field saves 0, which stands for the business's default.
    std::optional<double> minimum = 0.0;
    if (stock && !minimum_->text().trimmed().isEmpty()) {
        minimum = checked_amount(minimum_->text(), "El stock mínimo", problem);
        if (!minimum) stock.reset();
    }
    // Past this point cost, price, stock, margin and minimum all hold values, which the
    // dereferences further down rely on.
    if (!stock) {
        dialogs().error(this, "Error", "Revise los campos numéricos\n" + problem);
        return false;
    }
    try {
        if (auto other = db_.get_product_by_code(code.toStdString())) {
            // An existing product may keep its own code; for a new one, whatever product already
            // has the code is a conflict.
            if (!product_id_ || other->id != *product_id_) {
                dialogs().error(this, "Error",
                                QString("El código «%1» ya pertenece a «%2».")
                                    .arg(code, qs(other->nombre)));
                return false;
            }
        }
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
        return false;
    }
    // The first category of that name; none when the shop has no categories yet.
    std::optional<int64_t> cid;
    try {
        for (const auto& c : db_.get_categories())
            if (qs(c.nombre) == category_->currentText()) {
                cid = c.id;
                break;
            }
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
        return false;
    }
    const QString unit_data = unit_->currentData().toString();
    // The data is the stored name of the unit; the visible text is used only when an entry carries
    // no data.
    const std::string unit = (unit_data.isEmpty() ? unit_->currentText() : unit_data).toStdString();
    Result r = product_id_ ? db_.update_product(*product_id_, code.toStdString(), name.toStdString(), *cost, *price,
                                                *stock, unit, cid, *margin)
                           : db_.add_product(code.toStdString(), name.toStdString(), *cost, *price, *stock, unit, cid,
                                             *margin);
    // Runs after the product is written, because a new product has no id here and is identified by
    // its code.
    if (r.ok) r = save_tax_category(db_, product_id_, code.toStdString(), tax_);
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return false;
    }
    if (Result m = save_minimum(code.toStdString(), *minimum); !m.ok) {
        dialogs().error(this, "Error", qs(m.message));
        return false;
    }
    accept();
    emit saved();
    // The form has been closed by `accept()`, so the message is attached to the parent window when
    // there is one.
    dialogs().info(parentWidget() ? parentWidget() : this, "Éxito",
                   product_id_ ? "Producto actualizado con éxito" : "Producto creado con éxito");
    return true;
}

}  // namespace vendara::ui
