/*
 * Builds the product side of the sale screen and keeps the grid in step with the search text and
 * the category. Typing, choosing a category and search_for all lead to refresh_products, which
 * builds a query, reloads the model, sets the highlight and lets show_results pick the grid or the
 * empty page. Enter and clicks leave the panel as signals; chosen_product then answers which card
 * is meant. load_categories must run before a category can be chosen.
 */
#include "modules/pos/product_panel.h"

#include <QComboBox>
#include <QKeyEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "database_manager.h"
#include "models/product_grid_model.h"
#include "modules/pos/product_grid_view.h"
#include "support/text.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/empty_state.h"

namespace vendara::ui {

namespace {

// Both the first entry of the filter and the mark for no category: the current text is compared
// with it, so the two uses must stay the same string.
constexpr const char* TODAS = "Todas las Categorías";

}  // namespace

ProductPanel::ProductPanel(QWidget* parent, DatabaseManager& db) : QWidget(parent), db_(db) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 5, 10);
    auto* card = new QFrame(this);
    Theme::apply_card_style(card);
    outer->addWidget(card);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(15, 15, 15, 15);
    v->setSpacing(10);

    auto* header = new QFrame(card);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(new QLabel("Punto de Venta", header));
    hl->addStretch(1);
    Theme::apply_header_style(header);
    v->addWidget(header);

    auto* strip = new QFrame(card);
    strip->setFixedHeight(50);
    Theme::set_role(strip, "card", "accent");
    auto* sl = new QHBoxLayout(strip);
    sl->setContentsMargins(10, 0, 10, 0);
    auto* tag = new QLabel(" [ BARCODE ] ", strip);
    tag->setFont(Theme::font(10, true));
    Theme::set_role(tag, "tone", "primary");
    tag->setStyleSheet("border: none;");
    sl->addWidget(tag);
    barcode_ = new QLineEdit(strip);
    // The style sheet below selects the field by this name, so change them together.
    barcode_->setObjectName("barcodeField");
    barcode_->setPlaceholderText("Escanee código de barras...");
    barcode_->setFixedHeight(35);
    barcode_->setFont(Theme::font(14, true));
    barcode_->setStyleSheet(QString("QLineEdit#barcodeField { border: none; background: transparent; color: %1; }")
                                .arg(Theme::TEXT_PRIMARY));
    // The panel neither reads nor clears the scanned text; whoever receives the signal does that
    // through barcode_field().
    connect(barcode_, &QLineEdit::returnPressed, this, [this] { emit scan_entered(); });
    sl->addWidget(barcode_, 1);
    auto* qty_hint = new QLabel("12* + código = 12 unidades", strip);
    qty_hint->setObjectName("barcodeHint");
    qty_hint->setFont(Theme::font(10, true));
    Theme::set_role(qty_hint, "tone", "secondary");
    qty_hint->setStyleSheet("border: none;");
    sl->addWidget(qty_hint);
    v->addWidget(strip);

    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    search_ = new QLineEdit(card);
    search_->setPlaceholderText("Búsqueda manual (F1)...");
    search_->setFixedHeight(Theme::INPUT_HEIGHT);
    search_->setFont(Theme::get_input_params().font);
    // textEdited fires for the user's typing but not for setText, so code that sets the text has
    // to reload the grid itself.
    connect(search_, &QLineEdit::textEdited, this, [this] { refresh_products(); });
    // Enter sells the highlighted card (the first one until the arrows move the highlight).
    connect(search_, &QLineEdit::returnPressed, this, [this] { emit search_entered(); });
    search_->installEventFilter(this);
    row->addWidget(search_, 1);
    category_ = new QComboBox(card);
    category_->setFixedWidth(200);
    category_->setFixedHeight(Theme::INPUT_HEIGHT);
    category_->setFont(Theme::get_combo_params().font);
    category_->addItem(TODAS);
    // activated fires only when the user picks an entry, so filling the combo in load_categories
    // starts no reload.
    connect(category_, &QComboBox::activated, this, [this](int) { refresh_products(); });
    row->addWidget(category_);
    v->addLayout(row);

    grid_model_ = new ProductGridModel(
        [this](const ProductQuery& q, const std::optional<ProductItem>& after, int limit) {
            return fetch_sellable_page(db_, q, after, limit);
        },
        120, this);
    grid_view_ = new ProductGridView(card);
    grid_view_->setModel(grid_model_);
    // Replaces the NoSelection set by the view's constructor. Without it setCurrentIndex would
    // select nothing and the delegate would draw no thick border.
    grid_view_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(grid_view_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() < grid_model_->rowCount()) {
            // A copy, so the product stays valid if a slot reloads the grid while the signal is
            // being handled.
            ProductItem p = grid_model_->item(index.row());
            emit product_clicked(p);
        }
    });
    product_stack_ = new QStackedWidget(card);
    product_stack_->addWidget(grid_view_);
    no_results_ = new EmptyState(product_stack_, "Sin resultados", "Revise lo escrito o elija otra categoría.",
                                 "search-slash", &icons());
    product_stack_->addWidget(no_results_);
    v->addWidget(product_stack_, 1);
}

// Entries are added without clearing the combo, so call this once per panel. The list is kept
// because refresh_products needs it to turn a name back into an id.
void ProductPanel::load_categories() {
    try {
        categories_ = db_.get_categories();
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
    }
    for (const Category& c : categories_) category_->addItem(qs(c.nombre));
}

// Reads both filters from the widgets on each call, so there is no separate copy of them to keep
// in step. If the reload fails the error is shown, and the highlight and page are still set from
// the rows the model then has.
void ProductPanel::refresh_products() {
    ProductQuery q;
    q.search = search_->text().toStdString();
    const QString cat = category_->currentText();
    if (cat != TODAS) {
        // The combo holds only names, so the id is looked up by name and the first match wins.
        for (const Category& c : categories_)
            if (qs(c.nombre) == cat) {
                q.categoria_id = c.id;
                break;
            }
    }
    try {
        grid_model_->reload(q);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
    }
    grid_view_->scrollToTop();
    // With a search typed, the first card is the one Enter sells, and is shown so.
    if (grid_model_->rowCount() > 0 && !search_->text().trimmed().isEmpty())
        grid_view_->setCurrentIndex(grid_model_->index(0));
    else
        grid_view_->clearSelection();
    show_results();
}

// Gives nothing while the empty page is showing. A current index that is missing or past the last
// row falls back to row 0, so Enter works before the arrows have been used.
std::optional<ProductItem> ProductPanel::chosen_product() const {
    if (grid_model_->rowCount() == 0 || product_stack_->currentWidget() != grid_view_) return std::nullopt;
    const QModelIndex current = grid_view_->currentIndex();
    const int row = current.isValid() && current.row() < grid_model_->rowCount() ? current.row() : 0;
    return grid_model_->item(row);
}

bool ProductPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress && grid_model_->rowCount() > 0) {
        // The arrows move the highlight over the cards while the typing stays in the field.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The member is declared as a plain QListView, but the constructor always puts a
        // ProductGridView in it, which this cast relies on.
        const int cols = std::max(1, static_cast<ProductGridView*>(grid_view_)->columns());
        int step = 0;
        if (key == Qt::Key_Down) step = cols;
        else if (key == Qt::Key_Up) step = -cols;
        if (step != 0) {
            const QModelIndex current = grid_view_->currentIndex();
            // With 4 columns and 10 cards, Down from row 1 gives 5, Down from row 8 gives 12 and
            // is held at 9, and Up from row 1 gives -3 and is held at 0. With no current card
            // either key goes to the first.
            int row = current.isValid() ? current.row() + step : 0;
            row = std::clamp(row, 0, grid_model_->rowCount() - 1);
            const QModelIndex next = grid_model_->index(row);
            grid_view_->setCurrentIndex(next);
            grid_view_->scrollTo(next);
            // The key stops here and does not reach the field; Left and Right are not taken, so
            // they still move the text cursor.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProductPanel::search_for(const QString& text) {
    search_->setText(text);
    refresh_products();
}

// The empty page names one reason: the typed text comes first, even with a category chosen as
// well, then the category, then the lack of stock. Spaces alone do not count as typed text.
void ProductPanel::show_results() {
    if (grid_model_->rowCount() > 0) {
        product_stack_->setCurrentWidget(grid_view_);
        return;
    }
    const QString text = search_->text().trimmed();
    if (!text.isEmpty())
        no_results_->title_label()->setText(QString::fromUtf8("Sin resultados para «%1»").arg(text));
    else if (category_->currentText() != TODAS)
        no_results_->title_label()->setText(QString::fromUtf8("Sin productos en «%1»").arg(category_->currentText()));
    else
        no_results_->title_label()->setText("No hay productos con existencias");
    product_stack_->setCurrentWidget(no_results_);
}

}  // namespace vendara::ui
