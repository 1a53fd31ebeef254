/*
 * Shows the cart of a sale and reports what the user wants done with it. Clicks and keys do not
 * change a line here; they leave as signals such as quantity_step and remove_requested, and the
 * receiver acts on them. show_lines sets what the model lists, and show_totals refreshes it,
 * writes the totals and picks the empty picture or the table. The table gets the keyboard through
 * take_focus, and eventFilter then sees its keys first.
 */
#include "modules/pos/cart_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "models/cart_model.h"
#include "modules/pos/cart_line_delegate.h"
#include "support/text.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/money.h"
#include "widgets/empty_state.h"

namespace vendara::ui {

CartPanel::CartPanel(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(5, 10, 10, 10);
    auto* card = new QFrame(this);
    Theme::apply_card_style(card);
    outer->addWidget(card);
    auto* v = new QVBoxLayout(card);
    // Kept so that add_below can append further controls to the card after construction.
    card_layout_ = v;
    v->setContentsMargins(15, 12, 15, 12);
    v->setSpacing(6);

    auto* title_row = new QHBoxLayout();
    title_row->setContentsMargins(0, 0, 0, 0);
    cart_title_ = new QLabel("Carrito de Compras #1", card);
    cart_title_->setFont(Theme::font(18, true));
    Theme::set_role(cart_title_, "tone", "text");
    title_row->addWidget(cart_title_, 1);
    v->addLayout(title_row);

    cart_stack_ = new QStackedWidget(card);
    auto* empty = new EmptyState(cart_stack_, "Carrito de compras vacío",
                                 "Busca productos a la izquierda para comenzar la venta.", "shopping-cart", &icons());
    empty->layout()->setContentsMargins(10, 50, 10, 50);
    // The order of the pages counts: show_totals switches by number, 0 for this picture and 1 for
    // the table.
    cart_stack_->addWidget(empty);
    cart_model_ = new CartModel(this);
    cart_view_ = new QTableView(cart_stack_);
    cart_view_->setModel(cart_model_);
    // setItemDelegate does not take ownership, so the view is made the delegate's parent and
    // deletes it.
    cart_view_->setItemDelegate(new CartLineDelegate(cart_view_));
    // A line is chosen with the keyboard (F3, arrows); clicks leave the focus with the scanner.
    cart_view_->setSelectionMode(QAbstractItemView::SingleSelection);
    cart_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    cart_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // This stops focus by click or Tab only; the explicit setFocus in take_focus still works.
    cart_view_->setFocusPolicy(Qt::NoFocus);
    cart_view_->installEventFilter(this);
    cart_view_->setShowGrid(false);
    cart_view_->setMouseTracking(true);
    cart_view_->setWordWrap(false);
    cart_view_->verticalHeader()->hide();
    // Fixed mode with a default size gives the rows ROW_HEIGHT without measuring their contents.
    cart_view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    cart_view_->verticalHeader()->setDefaultSectionSize(CartLineDelegate::ROW_HEIGHT);
    cart_view_->horizontalHeader()->setSectionResizeMode(CartModel::ProductColumn, QHeaderView::Stretch);
    cart_view_->horizontalHeader()->setSectionResizeMode(CartModel::SubtotalColumn, QHeaderView::Fixed);
    cart_view_->horizontalHeader()->setSectionResizeMode(CartModel::DeleteColumn, QHeaderView::Fixed);
    cart_view_->horizontalHeader()->resizeSection(CartModel::SubtotalColumn, 130);
    cart_view_->horizontalHeader()->resizeSection(CartModel::DeleteColumn, 44);
    cart_view_->horizontalHeader()->setHighlightSections(false);
    cart_view_->horizontalHeader()->setFixedHeight(32);
    cart_view_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cart_view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(cart_view_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() == CartModel::DeleteColumn) emit remove_requested(index.row());
    });
    cart_stack_->addWidget(cart_view_);
    // The cart takes the height that is left, however tall its empty picture would like to be,
    // so the window fits a 768-pixel screen with every control shown.
    cart_stack_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // 2 * 52 + 40 = 144 pixels: two lines below the 32-pixel header, with 8 to spare.
    cart_stack_->setMinimumHeight(2 * CartLineDelegate::ROW_HEIGHT + 40);
    v->addWidget(cart_stack_, 1);
    auto* cart_keys = new QLabel(QString::fromUtf8("F3 carrito · flechas: línea · + − cantidad · Supr quitar · Enter volver"), card);
    cart_keys->setObjectName("cartKeys");
    cart_keys->setFont(Theme::font(10, true));
    Theme::set_role(cart_keys, "tone", "secondary");
    v->addWidget(cart_keys);

    auto* totals = new QFrame(card);
    Theme::set_role(totals, "card", "accent");
    auto* tl = new QVBoxLayout(totals);
    tl->setContentsMargins(15, 6, 15, 6);
    tl->setSpacing(0);
    total_ = new QLabel("TOTAL: $0.00", totals);
    total_->setFont(Theme::font(26, true));
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Theme::set_role(total_, "tone", "success");
    tl->addWidget(total_);
    total_bs_ = new QLabel("TOTAL Bs: " + qs(format_currency(0.0, false)), totals);
    total_bs_->setFont(Theme::font(15, true));
    total_bs_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Theme::set_role(total_bs_, "tone", "warning");
    tl->addWidget(total_bs_);
    v->addWidget(totals);

    // Beside the title: the cart's height goes to its lines.
    clear_btn_ = new QPushButton(" Vaciar Carrito (F12)", card);
    clear_btn_->setObjectName("clearCartButton");
    clear_btn_->setIcon(icons().icon("trash-2", 20, Theme::TEXT_SECONDARY));
    clear_btn_->setIconSize(QSize(18, 18));
    clear_btn_->setFixedHeight(30);
    clear_btn_->setFont(Theme::font(11));
    clear_btn_->setCursor(Qt::PointingHandCursor);
    clear_btn_->setStyleSheet(QString("QPushButton#clearCartButton { background: transparent; color: %1; border: none;"
                                      " border-radius: 8px; padding: 0px 8px; }"
                                      "QPushButton#clearCartButton:hover { background-color: %2; }")
                                  .arg(Theme::TEXT_SECONDARY, Theme::BG_ACCENT));
    connect(clear_btn_, &QPushButton::clicked, this, [this] { emit clear_clicked(); });
    title_row->addWidget(clear_btn_);
}

// Appends at the bottom of the card, so repeated calls stack downwards in call order. The card
// becomes the widget's parent and deletes it along with itself.
void CartPanel::add_below(QWidget* widget) {
    widget->setParent(card_layout_->parentWidget());
    card_layout_->addWidget(widget);
}

void CartPanel::add_below(QLayout* layout) { card_layout_->addLayout(layout); }

// Leaves the totals and the visible page as they were; call show_totals afterwards to bring them
// into line.
void CartPanel::show_lines(const std::vector<CartLine>* lines) { cart_model_->set_lines(lines); }

void CartPanel::set_tab_number(int64_t id) { cart_title_->setText(QString("Carrito de Compras #%1").arg(id)); }

// The sum and the page come from the lines passed here, but the rows come from what show_lines
// set, so both must describe the same cart. A total of 12.50 at a rate of 40 is shown as 12.50 in
// dollars and 500.00 in bolívares.
void CartPanel::show_totals(const std::vector<CartLine>& lines, double rate, const QString& rate_name) {
    if (lines.empty()) {
        // Refreshed even though the picture hides the table, so that the model can drop the lines
        // that are gone. The rate is not touched on this path, and the bolívar label carries no
        // rate name.
        cart_model_->refresh();
        cart_stack_->setCurrentIndex(0);
        total_->setText("TOTAL: " + qs(format_currency(0.0)));
        total_bs_->setText("TOTAL Bs: " + qs(format_currency(0.0, false)));
        return;
    }
    // Set before the refresh, so that the rows are redrawn with the new rate.
    cart_model_->set_rate(rate);
    cart_model_->refresh();
    cart_stack_->setCurrentIndex(1);
    const double total = cart_total_shown(lines);
    total_->setText("TOTAL: " + qs(format_currency(total)));
    // The bolívar figure is the whole dollar total times the rate, not a sum of the rows' own
    // bolívar texts.
    total_bs_->setText(QString("TOTAL Bs (%1): %2").arg(rate_name, qs(format_currency(total * rate, false))));
}

// A row outside the list is ignored: with three lines, 0 to 2 are accepted, while -1 and 3 do
// nothing.
void CartPanel::show_line(int row) {
    if (row < 0 || row >= cart_model_->rowCount()) return;
    const QModelIndex index = cart_model_->index(row, CartModel::ProductColumn);
    // With single row selection, making it current also selects the row.
    if (cart_view_->currentIndex() != index) cart_view_->setCurrentIndex(index);
    cart_view_->scrollTo(index, QAbstractItemView::EnsureVisible);
}

// Gives -1 when no line is current. eventFilter passes that on unchecked, so receivers of
// quantity_step and remove_requested must expect it.
int CartPanel::current_row() const {
    return cart_view_->currentIndex().isValid() ? cart_view_->currentIndex().row() : -1;
}

// A row that show_line ignores still leaves the table with the focus, only without a new current
// line.
void CartPanel::take_focus(int row) {
    show_line(row);
    cart_view_->setFocus(Qt::ShortcutFocusReason);
}

bool CartPanel::has_focus() const { return cart_view_->hasFocus(); }

void CartPanel::scroll_to_newest() { cart_view_->scrollToBottom(); }

bool CartPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != cart_view_) return QWidget::eventFilter(watched, event);
    // Qt sends this event before the key press to ask whether the focused widget wants the key for
    // itself. Accepting Escape makes it arrive as an ordinary key press, which ends in
    // leave_requested below; other keys may still act as shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        // Escape in the cart goes back to the scanner instead of closing the window.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const int row = current_row();
    switch (k->key()) {
        // Returning true ends the event here, so the table does not handle the key a second time.
        case Qt::Key_Plus: emit quantity_step(row, +1); return true;
        case Qt::Key_Minus: emit quantity_step(row, -1); return true;
        case Qt::Key_Delete:
        case Qt::Key_Backspace: emit remove_requested(row); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape: emit leave_requested(); return true;
        default: break;
    }
    const QString text = k->text();
    // Passes printable characters on as typed, so a "7" is not lost while the cart has the focus.
    // Plus and minus were taken above and never get this far. Combinations with Ctrl or Alt, and
    // arrows, whose text is empty, go on to the table, which moves its current line on an arrow.
    if (!text.isEmpty() && text.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        emit typed(text);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vendara::ui
