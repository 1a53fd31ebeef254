/*
 * Searches the catalogue as the user types and hands the chosen product to a callback. Each change
 * of the search text runs refresh, which queries the database, sets the hint and replaces the rows
 * of the list model; the view then asks the model for its texts, which come from product_text. A
 * click or an activated row goes to pick, which looks the product up in the same model, so row
 * numbers are valid only until the next refresh.
 */
#include "modules/bakery/product_picker_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include "database_manager.h"
#include "theme/theme.h"
#include "util/money.h"
#include "widgets/dialogs.h"
#include "support/text.h"

namespace vendara::ui {

void ProductListModel::set_products(std::vector<Product> products) {
    // The reset pair makes the view drop its old indexes and read the rows again. Pointers from
    // product_at die here, because the vector they point into is replaced.
    beginResetModel();
    products_ = std::move(products);
    endResetModel();
}

const Product* ProductListModel::product_at(int row) const {
    if (row < 0 || row >= static_cast<int>(products_.size())) return nullptr;
    return &products_[static_cast<size_t>(row)];
}

QString ProductListModel::cell_text(int row, int column) const {
    const Product* p = product_at(row);
    return p && column == 0 ? text_(*p) : QString();
}

int ProductListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means the view is asking for children of a row; a flat list has none.
    return parent.isValid() ? 0 : static_cast<int>(products_.size());
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return cell_text(index.row(), index.column());
}

QString ProductPickerDialog::product_text(const Product& product, Price price) {
    const bool venta = price == Price::Venta;
    double amount = venta ? product.precio_venta : product.precio_compra;
    // The code tells apart products with the same name.
    const QString code = product.codigo.empty() ? QString() : " · Cód. " + qs(product.codigo);
    // One arg call with all five values fills the markers in a single pass, so a "%1" inside a
    // product's name stays as text and isn't replaced by a later value.
    return QString("%1 (%2) - %3: %4%5")
        .arg(qs(product.nombre), qs(product.unidad), venta ? "PV" : "Costo", qs(format_currency(amount)), code);
}

ProductPickerDialog::ProductPickerDialog(QWidget* parent, DatabaseManager& db, const QString& title,
                                         const QString& heading, const QString& placeholder, Price price,
                                         std::function<void(const Product&)> on_pick)
    : QDialog(parent), db_(db), price_(price), on_pick_(std::move(on_pick)) {
    setWindowTitle(title);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(25, 20, 25, 20);
    v->setSpacing(10);
    auto* h = new QLabel(heading, this);
    h->setFont(Theme::font(20, true));
    h->setAlignment(Qt::AlignCenter);
    Theme::set_role(h, "tone", "primary");
    v->addWidget(h);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(placeholder);
    search_->setFont(Theme::font(13));
    search_->setFixedSize(450, Theme::INPUT_HEIGHT - 5);
    v->addWidget(search_, 0, Qt::AlignHCenter);
    auto* card = new QFrame(this);
    Theme::apply_card_style(card);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(4, 4, 4, 4);
    // The lambda captures the price kind by value, so the model can format its rows without
    // reaching back into the dialog.
    model_ = new ProductListModel([price](const Product& p) { return product_text(p, price); }, this);
    list_ = new QListView(card);
    list_->setModel(model_);
    list_->setFont(Theme::font(12));
    // Lets the view measure one row and reuse its size, which holds because each product takes one
    // line of the same font.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setStyleSheet(QString("QListView { background: transparent; color: %1; }"
                                 " QListView::item { min-height: 35px; padding-left: 8px; border-radius: 6px; }"
                                 " QListView::item:hover { background: %2; }")
                             .arg(Theme::TEXT_PRIMARY, Theme::BG_ACCENT));
    cv->addWidget(list_);
    v->addWidget(card, 1);
    hint_ = new QLabel(this);
    hint_->setFont(Theme::font(10));
    hint_->setAlignment(Qt::AlignCenter);
    Theme::set_role(hint_, "tone", "muted");
    v->addWidget(hint_);

    connect(search_, &QLineEdit::textChanged, this, &ProductPickerDialog::refresh);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { pick(i.row()); });
    // Activation covers the keyboard: Enter on the current row picks it as a click does.
    connect(list_, &QListView::activated, this, [this](const QModelIndex& i) { pick(i.row()); });
    // Setting up the empty field emits no textChanged, so the first list is loaded by hand. It has
    // to come after the model and the hint exist, since refresh writes to both.
    refresh();
    search_->setFocus();
}

void ProductPickerDialog::refresh() {
    std::vector<Product> rows;
    try {
        // If the query throws, rows stays empty: after the error message the old list is cleared
        // and the hint reads as for a search without matches.
        rows = db_.get_products(search_->text().trimmed().toStdString(), std::nullopt, LIMIT + 1);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    // One more than shown tells whether the search should be narrowed.
    const bool more = rows.size() > static_cast<size_t>(LIMIT);
    // With LIMIT at 50 the query asks for 51: 51 rows back means there are more, and the extra one
    // is dropped; exactly 50 are shown without the hint.
    if (more) rows.resize(LIMIT);
    if (rows.empty()) hint_->setText("No se encontraron productos.");
    else if (more) hint_->setText(QString("Se muestran los primeros %1; escriba más para afinar la búsqueda.").arg(LIMIT));
    else hint_->clear();
    model_->set_products(std::move(rows));
}

void ProductPickerDialog::pick(int row) {
    const Product* p = model_->product_at(row);
    if (!p || !on_pick_) return;
    // The callback gets a copy because p points into the model's vector, and a callback that
    // refreshes the list would leave that pointer dangling.
    Product copy = *p;
    on_pick_(copy);
}

}  // namespace vendara::ui
