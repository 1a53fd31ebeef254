/*
 * Lets the operator add products to one order. The constructor builds the search field, the paged
 * list and the empty state, then reads the order's lines into a working copy and sets ready_.
 * Typing calls fill(), which reloads the list; clicking a product's button calls add_product(),
 * which changes the working copy, saves it whole and then tells the opener through on_added_. If
 * the save is refused, the copy goes back to what it was, so it keeps matching the store.
 */
#include "util/constants.h"
#include "modules/restaurant/product_selector.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "database_manager.h"
#include "models/product_grid_model.h"
#include "modules/restaurant/board_cards.h"
#include "modules/restaurant/card_board_view.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/pynum.h"
#include "widgets/amount_text.h"
#include "widgets/dialogs.h"
#include "widgets/empty_state.h"
#include "support/text.h"

namespace vendara::ui {

namespace {

constexpr int PAGE_SIZE = 60;

bool weighed(const std::string& unidad) { return is_sold_by_weight(unidad); }

}  // namespace

ProductSelector::ProductSelector(QWidget* parent, DatabaseManager& db, int64_t orden_id, std::function<void()> on_added)
    : QDialog(parent), db_(db), orden_id_(orden_id), on_added_(std::move(on_added)) {
    setWindowTitle("Añadir Productos a la Orden");
    setModal(true);
    Theme::center_window(this, 600, 600);
    setObjectName("productSelector");
    setStyleSheet(QString("QDialog#productSelector { background-color: %1; }").arg(Theme::BG_PRIMARY));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 16, 0, 16);
    v->setSpacing(10);
    auto* heading = new QLabel("Búsqueda de Productos", this);
    heading->setFont(Theme::font(18, true));
    Theme::set_role(heading, "tone", "primary");
    heading->setAlignment(Qt::AlignCenter);
    v->addWidget(heading);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText("Nombre del producto...");
    search_->setFixedWidth(500);
    search_->setMinimumHeight(Theme::INPUT_HEIGHT - 5);
    search_->setMaxLength(100);
    v->addWidget(search_, 0, Qt::AlignHCenter);

    auto* card = new QFrame(this);
    Theme::apply_card_style(card);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(4, 4, 4, 4);
    view_ = new CardBoardView(1, &SelectorProductDelegate::button_rect, card);
    view_->setItemDelegate(new SelectorProductDelegate(view_));
    // Bounded like the terminal's grid: one page per key, the next pages as the list scrolls.
    model_ = new ProductGridModel(
        [&db](const ProductQuery& q, const std::optional<ProductItem>& after, int limit) {
            // The lambda outlives the constructor. It captures a reference to the manager itself,
            // so the database has to live as long as the model.
            return fetch_sellable_page(db, q, after, limit);
        },
        PAGE_SIZE, this);
    view_->setModel(model_);
    empty_ = new EmptyState(card, "No se encontraron productos",
                            "Solo se ofrecen productos con existencia. Pruebe con otra parte del nombre.",
                            "search-slash", &icons());
    auto* stack = new QStackedWidget(card);
    stack->addWidget(view_);
    stack->addWidget(empty_);
    cv->addWidget(stack);
    auto* wrap = new QVBoxLayout();
    wrap->setContentsMargins(20, 0, 20, 0);
    wrap->addWidget(card);
    v->addLayout(wrap, 1);

    connect(search_, &QLineEdit::textChanged, this, [this] { fill(); });
    connect(view_, &CardBoardView::button_clicked, this,
            [this](const QModelIndex& i) { add_product(model_->item(i.row())); });

    try {
        // ready_ is set after the read returns. If the read throws, lines_ is empty, and saving it
        // plus one product would replace the stored order with that one product; add_product()
        // refuses while ready_ is false.
        lines_ = db_.get_orden_detalle(orden_id_);
        ready_ = true;
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", "No se pudieron leer los productos de la orden: " + QString::fromUtf8(e.what()));
    }
    fill();
    search_->setFocus();
}

void ProductSelector::fill() {
    try {
        model_->reload(ProductQuery{search_->text().trimmed().toStdString(), std::nullopt});
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al buscar productos: ") + e.what());
    }
    // Adding the view to the stack made the stack its parent, which is how it is found here. Page
    // 0 is the list and page 1 the empty state, in the order the constructor added them.
    if (auto* stack = qobject_cast<QStackedWidget*>(view_->parentWidget()))
        stack->setCurrentIndex(model_->rowCount() == 0 ? 1 : 0);
}

// Searches the rows the model has loaded so far, so a product on a page not yet scrolled to gives
// -1 as well.
int ProductSelector::row_of(const QString& nombre) const {
    for (int r = 0; r < model_->rowCount(); ++r)
        if (qs(model_->item(r).nombre) == nombre) return r;
    return -1;
}

bool ProductSelector::add_product(const ProductItem& product) {
    if (!ready_) {
        dialogs().error(this, "Error", "La orden no se pudo leer; cierre esta ventana y ábrala de nuevo.");
        return false;
    }
    double cantidad = 1.0;
    if (weighed(product.unidad)) {
        auto typed = dialogs().ask_text(this, "Pesaje", "Ingrese cantidad (" + qs(product.unidad) + "):");
        // A cancelled or blank entry ends quietly; text that is not a number, or a number of zero
        // or less, gets a warning.
        if (!typed || typed->trimmed().isEmpty()) return false;
        auto value = parse_amount_text(*typed);
        if (!value || *value <= 0) {
            dialogs().warning(this, "Cantidad inválida",
                              "Ingrese una cantidad mayor que cero, con coma o punto decimal (por ejemplo 0,75).");
            return false;
        }
        cantidad = *value;
    }
    if (cantidad > product.stock) {
        dialogs().error(this, "Stock Insuficiente", "Solo quedan " + qs(pynum(product.stock)) + " disponibles.");
        return false;
    }
    std::vector<OrderLine> before = lines_;
    bool merged = false;
    // A product already on the order grows its line: 2 plus 1 more gives one line of 3, which
    // keeps its earlier price and note.
    for (auto& l : lines_)
        if (l.id == product.id) {
            l.cantidad += cantidad;
            merged = true;
            break;
        }
    if (!merged) lines_.push_back(OrderLine{product.id, product.nombre, cantidad, product.precio, product.unidad, orden_id_});
    std::vector<OrdenItem> items;
    for (const auto& l : lines_) items.push_back(l.item());
    Result r = db_.save_orden_detalle(orden_id_, items);
    if (!r.ok) {
        // The copy stays what the store holds.
        lines_ = std::move(before);
        dialogs().error(this, "Error", qs(r.message));
        return false;
    }
    // Runs after the save, since the order window rereads its lines from the store when called.
    // The dialog stays open for the next product, with the title as confirmation.
    if (on_added_) on_added_();
    setWindowTitle("Producto añadido: " + qs(product.nombre));
    return true;
}

}  // namespace vendara::ui
