#include "modules/pos/pos_module.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <cmath>

#include "auth.h"
#include "database_manager.h"
#include "models/cart_model.h"
#include "models/product_grid_model.h"
#include "modules/pos/cart_line_delegate.h"
#include "modules/pos/product_grid_view.h"
#include "modules/pos/weighing_dialog.h"
#include "support/document_watch.h"
#include "support/gui_post.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/money.h"
#include "util/pynum.h"
#include "widgets/dialogs.h"
#include "widgets/empty_state.h"
#include "widgets/segmented_button.h"
#include "widgets/amount_text.h"
#include "widgets/toast.h"
#include "support/text.h"

namespace vendara::ui {

namespace {

constexpr const char* TODAS = "Todas las Categorías";

// The shell is the first parent that carries the rate values.
AppPOS* find_shell(QObject* from) {
    for (QObject* p = from; p; p = p->parent())
        if (auto* shell = qobject_cast<AppPOS*>(p)) return shell;
    return nullptr;
}

bool is_weighed(const std::string& unidad) { return unidad == "Kilogramo" || unidad == "Libra"; }

// A typed quantity as the operator reads it: "12" for units, "0.75" for a weight.
QString amount_words(double q) {
    if (std::fabs(q - std::round(q)) < 1e-9) return QString::number(static_cast<long long>(std::llround(q)));
    return QString::fromStdString(pynum(q));
}

}  // namespace

// ---------------------------------------------------------------- construction

POSModule::POSModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth, PrintService* printer)
    : QFrame(parent),
      db_(db),
      auth_(auth),
      printer_(printer),
      post_(std::make_shared<GuiPost>(this)),
      client_picker_(default_client_picker()) {
    setObjectName("posModule");
    setStyleSheet(QString("QFrame#posModule { background-color: %1; }").arg(Theme::BG_ACCENT));

    shell_ = find_shell(parent);
    if (shell_) {
        QPointer<POSModule> self(this);
        tasa_token_ = shell_->subscribe_to_tasa(
            [self](double bcv, double usdt, double euro) {
                if (self) self->on_tasa_changed(bcv, usdt, euro);
            },
            this);
    }

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setRowStretch(1, 1);

    build_tab_bar();
    grid->addWidget(tab_bar_, 0, 0, 1, 2);
    grid->addWidget(build_product_panel(), 1, 0);
    try {
        categories_data_ = db_.get_categories();
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
    }
    for (const Row& c : categories_data_) category_->addItem(qs(c["categoria_nombre"].as_text()));
    refresh_products();
    QTimer::singleShot(100, this, [this] { bind_shortcuts(); });

    try {
        metodos_data_ = db_.get_metodos_pago(true);
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al leer métodos de pago: ") + e.what());
    }
    Row config;
    try {
        config = db_.get_config();
    } catch (const std::exception&) {
    }
    if (const Value* m = config.find("mod_restaurante")) mod_restaurante_ = m->as_int() != 0;
    if (mod_restaurante_) {
        try {
            mesas_existentes_ = db_.get_mesas();
        } catch (const std::exception& e) {
            db_.logger.error(std::string("Error al leer mesas: ") + e.what());
        }
    }
    if (auto uid = user_id()) {
        try {
            sesion_caja_ = db_.get_caja_abierta(*uid);
        } catch (const std::exception& e) {
            db_.logger.error(std::string("Error al leer la sesión de caja: ") + e.what());
        }
    }
    grid->addWidget(build_cart_panel(), 1, 1);

    load_parked_sales();
    warn_restored_stock();
    if (ventas_activas_.empty()) ventas_activas_.push_back(new_tab(1));
    cambiar_venta(0);
    focus_barcode();
}

POSModule::~POSModule() {
    post_->detach();
    // While the shell itself is being torn down it is no longer an AppPOS, and its observer list
    // may already be gone: only a live shell is told.
    if (tasa_token_ && shell_ && qobject_cast<AppPOS*>(shell_.data())) shell_->unsubscribe_from_tasa(tasa_token_);
}

void POSModule::build_tab_bar() {
    tab_bar_ = new QFrame(this);
    tab_bar_->setFixedHeight(45);
    Theme::set_role(tab_bar_, "card", "panel");
    auto* h = new QHBoxLayout(tab_bar_);
    h->setContentsMargins(10, 5, 10, 5);
    h->setSpacing(4);
    // Tabs beyond the bar's width scroll (arrows, wheel) instead of widening the window.
    auto arrow = [this](const char* text, const QString& tip, int step) {
        auto* b = new QPushButton(QString::fromUtf8(text), tab_bar_);
        b->setObjectName("tabArrow");
        b->setFixedSize(24, 35);
        b->setFont(Theme::font(16, true));
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(tip);
        b->setStyleSheet(QString("QPushButton#tabArrow { background-color: %1; color: %2; border: none; border-radius: 8px; }"
                                 "QPushButton#tabArrow:hover { background-color: %3; }")
                             .arg(Theme::BG_ACCENT, Theme::TEXT_PRIMARY, Theme::BORDER));
        connect(b, &QPushButton::clicked, this, [this, step] {
            tab_scroll_->horizontalScrollBar()->setValue(tab_scroll_->horizontalScrollBar()->value() + step);
        });
        b->hide();
        return b;
    };
    tab_left_ = arrow("‹", "Pestañas anteriores", -150);
    tab_right_ = arrow("›", "Pestañas siguientes", 150);
    tab_scroll_ = new QScrollArea(tab_bar_);
    tab_scroll_->setObjectName("tabScroll");
    tab_scroll_->setFrameShape(QFrame::NoFrame);
    tab_scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tab_scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tab_scroll_->setWidgetResizable(true);
    tab_scroll_->setFixedHeight(35);
    tab_scroll_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    tab_scroll_->setStyleSheet("QScrollArea#tabScroll, QWidget#tabStrip { background: transparent; }");
    tab_scroll_->viewport()->setAutoFillBackground(false);
    tab_scroll_->viewport()->installEventFilter(this);
    auto* strip = new QWidget();
    strip->setObjectName("tabStrip");
    tabs_layout_ = new QHBoxLayout(strip);
    tabs_layout_->setContentsMargins(0, 0, 0, 0);
    tabs_layout_->setSpacing(2);
    tab_scroll_->setWidget(strip);
    connect(tab_scroll_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        tab_left_->setVisible(max > 0);
        tab_right_->setVisible(max > 0);
        ensure_tab_visible();
    });
    h->addWidget(tab_left_);
    h->addWidget(tab_scroll_, 1);
    h->addWidget(tab_right_);
    new_tab_btn_ = new QPushButton("+ Nueva Venta (F2)", tab_bar_);
    new_tab_btn_->setFixedSize(140, 35);
    new_tab_btn_->setFont(Theme::font(11, true));
    new_tab_btn_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(new_tab_btn_, "btn", "primary");
    connect(new_tab_btn_, &QPushButton::clicked, this, [this] { nueva_venta(); });
    h->addWidget(new_tab_btn_);
}

void POSModule::ensure_tab_visible() {
    if (idx_actual_ < 0 || idx_actual_ >= static_cast<int>(tab_buttons_.size())) return;
    QPointer<QWidget> entry = tab_buttons_[static_cast<size_t>(idx_actual_)]->parentWidget();
    // Now, and again once the strip has laid the new entries out (the range then changes too).
    tab_scroll_->ensureWidgetVisible(entry, 0, 0);
    QTimer::singleShot(0, this, [this, entry] {
        if (entry) tab_scroll_->ensureWidgetVisible(entry, 0, 0);
    });
}

QWidget* POSModule::build_product_panel() {
    auto* wrap = new QWidget(this);
    auto* outer = new QVBoxLayout(wrap);
    outer->setContentsMargins(10, 10, 5, 10);
    auto* card = new QFrame(wrap);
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
    barcode_->setObjectName("barcodeField");
    barcode_->setPlaceholderText("Escanee código de barras...");
    barcode_->setFixedHeight(35);
    barcode_->setFont(Theme::font(14, true));
    barcode_->setStyleSheet(QString("QLineEdit#barcodeField { border: none; background: transparent; color: %1; }")
                                .arg(Theme::TEXT_PRIMARY));
    connect(barcode_, &QLineEdit::returnPressed, this, [this] { procesar_lector(); });
    sl->addWidget(barcode_, 1);
    auto* qty_hint = new QLabel("12* + código = 12 unidades · F1", strip);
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
    connect(search_, &QLineEdit::textEdited, this, [this] { refresh_products(); });
    row->addWidget(search_, 1);
    category_ = new QComboBox(card);
    category_->setFixedWidth(200);
    category_->setFixedHeight(Theme::INPUT_HEIGHT);
    category_->setFont(Theme::get_combo_params().font);
    category_->addItem(TODAS);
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
    connect(grid_view_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() < grid_model_->rowCount()) {
            ProductItem p = grid_model_->item(index.row());
            agregar_al_carrito(p);
        }
    });
    product_stack_ = new QStackedWidget(card);
    product_stack_->addWidget(grid_view_);
    no_results_ = new EmptyState(product_stack_, "Sin resultados", "Revise lo escrito o elija otra categoría.",
                                 "search-slash", &icons());
    product_stack_->addWidget(no_results_);
    v->addWidget(product_stack_, 1);
    return wrap;
}

QWidget* POSModule::build_cart_panel() {
    auto* wrap = new QWidget(this);
    auto* outer = new QVBoxLayout(wrap);
    outer->setContentsMargins(5, 10, 10, 10);
    auto* card = new QFrame(wrap);
    Theme::apply_card_style(card);
    outer->addWidget(card);
    auto* v = new QVBoxLayout(card);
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
    cart_stack_->addWidget(empty);
    cart_model_ = new CartModel(this);
    cart_view_ = new QTableView(cart_stack_);
    cart_view_->setModel(cart_model_);
    cart_view_->setItemDelegate(new CartLineDelegate(cart_view_));
    // A line is chosen with the keyboard (F3, arrows); clicks leave the focus with the scanner.
    cart_view_->setSelectionMode(QAbstractItemView::SingleSelection);
    cart_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    cart_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cart_view_->setFocusPolicy(Qt::NoFocus);
    cart_view_->installEventFilter(this);
    cart_view_->setShowGrid(false);
    cart_view_->setMouseTracking(true);
    cart_view_->setWordWrap(false);
    cart_view_->verticalHeader()->hide();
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
        if (index.isValid() && index.column() == CartModel::DeleteColumn) eliminar_item(index.row());
    });
    cart_stack_->addWidget(cart_view_);
    // The cart takes the height that is left, however tall its empty picture would like to be,
    // so the window fits a 768-pixel screen with every control shown.
    cart_stack_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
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
    total_bs_ = new QLabel("TOTAL Bs: 0.00", totals);
    total_bs_->setFont(Theme::font(15, true));
    total_bs_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Theme::set_role(total_bs_, "tone", "warning");
    tl->addWidget(total_bs_);
    v->addWidget(totals);

    v->addWidget(build_payment_controls(card));

    if (!sesion_caja_) {
        closed_warning_ = new QLabel(QString::fromUtf8("⚠ CAJA CERRADA. Abra caja antes de vender."), card);
        closed_warning_->setFont(Theme::font(11, true));
        closed_warning_->setAlignment(Qt::AlignCenter);
        Theme::set_role(closed_warning_, "tone", "danger");
        v->addWidget(closed_warning_);
    }

    checkout_btn_ = new QPushButton(" FINALIZAR (F5)", card);
    checkout_btn_->setIcon(icons().icon("shopping-cart", 20, "white"));
    checkout_btn_->setIconSize(QSize(20, 20));
    checkout_btn_->setFixedHeight(50);
    checkout_btn_->setFont(Theme::font(16, true));
    checkout_btn_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(checkout_btn_, "btn", "success");
    checkout_btn_->setEnabled(sesion_caja_.has_value());
    connect(checkout_btn_, &QPushButton::clicked, this, [this] { finalizar_venta(); });
    // The kitchen button of a dining table's tab sits beside it: the cart keeps its lines.
    auto* actions = new QHBoxLayout();
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    actions->addWidget(checkout_btn_, 3);
    if (mod_restaurante_) {
        kitchen_btn_ = new QPushButton(" ENVIAR A COCINA (F4)", card);
        kitchen_btn_->setIcon(icons().icon("send", 20, "white"));
        kitchen_btn_->setIconSize(QSize(20, 20));
        kitchen_btn_->setFixedHeight(50);
        kitchen_btn_->setFont(Theme::font(12, true));
        kitchen_btn_->setCursor(Qt::PointingHandCursor);
        Theme::set_role(kitchen_btn_, "btn", "accent");
        kitchen_btn_->hide();
        connect(kitchen_btn_, &QPushButton::clicked, this, [this] { enviar_comanda_restaurante(); });
        actions->addWidget(kitchen_btn_, 2);
    }
    v->addLayout(actions);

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
    connect(clear_btn_, &QPushButton::clicked, this, [this] { vaciar_carrito(); });
    title_row->addWidget(clear_btn_);
    return wrap;
}

void POSModule::bind_shortcuts() {
    if (shortcuts_bound_) return;
    shortcuts_bound_ = true;
    auto bind = [this](int key, std::function<void()> fn) {
        auto* s = new QShortcut(QKeySequence(key), this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, std::move(fn));
    };
    bind(Qt::Key_F1, [this] { focus_barcode(); });
    bind(Qt::Key_F3, [this] { focus_cart(); });
    bind(Qt::Key_F2, [this] { nueva_venta(); });
    if (kitchen_btn_) bind(Qt::Key_F4, [this] { enviar_comanda_restaurante(); });
    bind(Qt::Key_F5, [this] { finalizar_venta(); });
    bind(Qt::Key_F12, [this] { vaciar_carrito(); });
    bind(Qt::Key_Escape, [this] {
        if (QWidget* w = window(); w && w != this) w->close();
    });
}

void POSModule::focus_barcode() {
    if (barcode_) barcode_->setFocus(Qt::ShortcutFocusReason);
}

// ---------------------------------------------------------------- tabs

std::optional<int64_t> POSModule::user_id() const {
    if (!auth_.current_user) return std::nullopt;
    return auth_.current_user->id;
}

SaleTab* POSModule::current_tab() const {
    if (idx_actual_ < 0 || idx_actual_ >= static_cast<int>(ventas_activas_.size())) return nullptr;
    return ventas_activas_[static_cast<size_t>(idx_actual_)].get();
}

std::unique_ptr<SaleTab> POSModule::new_tab(int64_t id) const {
    auto tab = std::make_unique<SaleTab>();
    tab->id = id;
    tab->metodo_pago = metodos_data_.empty() ? "Efectivo" : metodos_data_.front().metodo_pago_nombre;
    return tab;
}

int64_t POSModule::next_tab_id() const {
    int64_t top = 0;
    for (const auto& t : ventas_activas_) top = std::max(top, t->id);
    return top + 1;
}

void POSModule::nueva_venta() {
    if (static_cast<int>(ventas_activas_.size()) >= MAX_TABS) {
        dialogs().warning(this, "Límite Alcanzado", "No puede tener más de 8 ventas simultáneas.");
        return;
    }
    ventas_activas_.push_back(new_tab(next_tab_id()));
    cambiar_venta(static_cast<int>(ventas_activas_.size()) - 1);
}

void POSModule::cambiar_venta(int index) {
    if (index < 0 || index >= static_cast<int>(ventas_activas_.size())) return;
    idx_actual_ = index;
    SaleTab& tab = *ventas_activas_[static_cast<size_t>(index)];
    refresh_attached_order(tab);
    carrito_ = &tab.carrito;
    cart_model_->set_lines(carrito_);
    cart_title_->setText(QString("Carrito de Compras #%1").arg(tab.id));
    pay_type_->set_value(qs(tab.tipo_pago));
    method_->setCurrentText(qs(tab.metodo_pago));
    set_client_text(qs(tab.cliente));
    set_mesa_selector_from_tab(tab);
    on_pay_type_change(qs(tab.tipo_pago));
    draw_tab_bar();
    update_cart_ui();
    // The newest line is the one in view.
    if (!tab.carrito.empty()) cart_view_->scrollToBottom();
    focus_barcode();
}

void POSModule::cerrar_venta_tab(int index) {
    if (index < 0 || index >= static_cast<int>(ventas_activas_.size())) return;
    if (auto uid = user_id()) db_.delete_temp_cart(*uid, std::to_string(ventas_activas_[static_cast<size_t>(index)]->id));
    const bool was_active = index == idx_actual_;
    ventas_activas_.erase(ventas_activas_.begin() + index);
    carrito_ = nullptr;
    cart_model_->set_lines(nullptr);
    if (ventas_activas_.empty()) {
        ventas_activas_.push_back(new_tab(1));
        idx_actual_ = 0;
    } else {
        // Closing a tab left of the active one keeps the same sale in front of the operator.
        if (!was_active && index < idx_actual_) --idx_actual_;
        if (idx_actual_ >= static_cast<int>(ventas_activas_.size()))
            idx_actual_ = static_cast<int>(ventas_activas_.size()) - 1;
    }
    cambiar_venta(idx_actual_);
}

void POSModule::draw_tab_bar() {
    while (QLayoutItem* item = tabs_layout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    tab_buttons_.clear();
    tab_close_buttons_.clear();
    const bool closable = ventas_activas_.size() > 1;
    for (int i = 0; i < static_cast<int>(ventas_activas_.size()); ++i) {
        const SaleTab& tab = *ventas_activas_[static_cast<size_t>(i)];
        const bool active = i == idx_actual_;
        auto* entry = new QFrame(tab_bar_);
        entry->setObjectName("saleTab");
        entry->setFixedHeight(35);
        entry->setStyleSheet(
            QString("QFrame#saleTab { background-color: %1; border-radius: 8px; }"
                    "QFrame#saleTab:hover { background-color: %2; }"
                    "QFrame#saleTab QPushButton { background: transparent; border: none; color: %3; padding: 0px;"
                    " min-width: 110px; max-width: 110px; }"
                    "QFrame#saleTab QPushButton#closeTab { color: %4; min-width: 25px; max-width: 25px; }"
                    "QFrame#saleTab QPushButton#closeTab:hover { color: %5; }")
                .arg(active ? Theme::PRIMARY : Theme::BG_ACCENT, active ? Theme::PRIMARY_HOVER : Theme::BORDER,
                     active ? "#ffffff" : Theme::TEXT_SECONDARY, active ? "#ffffff" : Theme::TEXT_MUTED,
                     Theme::DANGER));
        auto* h = new QHBoxLayout(entry);
        h->setContentsMargins(4, 2, 4, 2);
        h->setSpacing(0);
        auto* b = new QPushButton(qs(tab_label(tab)), entry);
        b->setFixedSize(110, 30);
        b->setFont(Theme::font(11, active));
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(qs(tab.has_client() ? tab.cliente : "Venta #" + std::to_string(tab.id)));
        connect(b, &QPushButton::clicked, this, [this, i] { cambiar_venta(i); });
        h->addWidget(b);
        tab_buttons_.push_back(b);
        if (closable) {
            auto* x = new QPushButton(QString::fromUtf8("✕"), entry);
            x->setObjectName("closeTab");
            x->setFixedSize(25, 25);
            x->setFont(Theme::font(10));
            x->setCursor(Qt::PointingHandCursor);
            x->setToolTip("Cerrar venta");
            connect(x, &QPushButton::clicked, this, [this, i] { pedir_cerrar_venta_tab(i); });
            h->addWidget(x);
            tab_close_buttons_.push_back(x);
        }
        tabs_layout_->addWidget(entry);
    }
    tabs_layout_->addStretch(1);
    ensure_tab_visible();
}

bool POSModule::pedir_cerrar_venta_tab(int index) {
    if (index < 0 || index >= static_cast<int>(ventas_activas_.size())) return false;
    const SaleTab& tab = *ventas_activas_[static_cast<size_t>(index)];
    if (!tab.carrito.empty()) {
        const size_t n = tab.carrito.size();
        const QString question =
            QString::fromUtf8("La venta #%1 tiene %2 %3 en el carrito.\n¿Cerrar la venta y descartar su carrito?")
                .arg(tab.id)
                .arg(n)
                .arg(n == 1 ? "producto" : "productos");
        if (!dialogs().ask_yes_no(this, "Confirmar", question)) return false;
    }
    cerrar_venta_tab(index);
    return true;
}

// ---------------------------------------------------------------- products

void POSModule::refresh_products() {
    ProductQuery q;
    q.search = search_->text().toStdString();
    const QString cat = category_->currentText();
    if (cat != TODAS) {
        for (const Row& c : categories_data_)
            if (qs(c["categoria_nombre"].as_text()) == cat) {
                q.categoria_id = c["categoria_id"].as_int();
                break;
            }
    }
    try {
        grid_model_->reload(q);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
    }
    grid_view_->scrollToTop();
    show_product_results();
}

void POSModule::show_product_results() {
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

void POSModule::agregar_al_carrito(const ProductItem& p, std::optional<double> cantidad) {
    if (!carrito_) return;
    if (is_weighed(p.unidad)) {
        if (!cantidad) {
            abrir_ventana_pesaje(p);
            return;
        }
        add_line(p, Value(*cantidad), this);
        focus_barcode();
        return;
    }
    if (cantidad && std::fabs(*cantidad - std::round(*cantidad)) > 1e-9) {
        dialogs().warning(this, "Aviso",
                          QString("%1 se vende por unidades: escriba una cantidad entera.").arg(qs(p.nombre)));
        return;
    }
    const long long units = cantidad ? std::llround(*cantidad) : 1;
    if (add_line(p, Value(units), this)) focus_barcode();
}

bool POSModule::add_line(const ProductItem& p, const Value& cantidad, QWidget* over) {
    const double q = cantidad.as_double();
    const bool weighed = is_weighed(p.unidad);
    const QString abbr = WeighingDialog::abbreviation(qs(p.unidad));
    constexpr double eps = 1e-9;
    for (size_t i = 0; i < carrito_->size(); ++i) {
        CartLine& line = (*carrito_)[i];
        if (line.id != p.id) continue;
        if (line.quantity() + q <= p.stock + eps) {
            line.cantidad = add_quantity(line.cantidad, cantidad);
            update_cart_ui();
            show_line(static_cast<int>(i));
            return true;
        }
        if (weighed) dialogs().error(over, "Stock Insuficiente", "La suma del carrito excede el stock.");
        else dialogs().warning(over, "Sin Stock", "No hay más existencias de " + qs(p.nombre) + ".");
        return false;
    }
    // The first unit goes in without a check (the sale checks it again); a typed quantity must fit.
    const bool checked = weighed || q > 1;
    if (checked && q > p.stock + eps) {
        if (weighed)
            dialogs().error(over, "Stock Insuficiente",
                            QString("Solo hay %1 %2 disponibles.").arg(qs(pynum(p.stock)), abbr));
        else
            dialogs().warning(over, "Sin Stock",
                              QString("Solo hay %1 disponibles de %2.").arg(qs(pynum(p.stock)), qs(p.nombre)));
        return false;
    }
    CartLine line;
    line.id = p.id;
    line.nombre = p.nombre;
    line.precio = p.precio;
    line.cantidad = cantidad;
    line.max_stock = Value(p.stock);
    line.unidad = p.unidad;
    carrito_->push_back(std::move(line));
    update_cart_ui();
    show_line(static_cast<int>(carrito_->size()) - 1);
    return true;
}

void POSModule::procesar_lector() {
    QString code = barcode_->text().trimmed();
    if (code.isEmpty()) return;
    // "12*7591001": the quantity, a star, the code; "12*" alone waits for the code.
    std::optional<double> cantidad;
    if (const int star = code.indexOf('*'); star >= 0) {
        const QString qty_text = code.left(star).trimmed();
        code = code.mid(star + 1).trimmed();
        auto q = parse_amount_text(qty_text);
        if (!q || *q <= 0) {
            barcode_->clear();
            dialogs().warning(this, "Aviso",
                              QString::fromUtf8("Cantidad no válida: «%1». Escriba la cantidad, * y el código "
                                                "(por ejemplo 12*7591001).")
                                  .arg(qty_text));
            return;
        }
        if (code.isEmpty()) return;
        cantidad = q;
    }
    std::optional<ProductItem> found;
    try {
        found = find_by_exact_code(db_, code.toStdString());
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
        return;
    }
    if (found) {
        const size_t lines = carrito_ ? carrito_->size() : 0;
        const double before = carrito_ ? cart_total_unrounded(*carrito_) : 0.0;
        agregar_al_carrito(*found, cantidad);
        barcode_->clear();
        const bool changed = carrito_ && (carrito_->size() != lines || cart_total_unrounded(*carrito_) != before);
        if (changed || !cantidad)
            show_toast(this,
                       cantidad ? QString::fromUtf8("Agregado: %1 × %2").arg(amount_words(*cantidad), qs(found->nombre))
                                : "Agregado: " + qs(found->nombre),
                       "success");
        return;
    }
    show_toast(this, QString("Código '%1' no encontrado. Buscando...").arg(code), "info");
    search_->setText(code);
    refresh_products();
    barcode_->clear();
}

void POSModule::abrir_ventana_pesaje(const ProductItem& p) {
    if (weighing_) weighing_->close();
    const int64_t tab_id = current_tab() ? current_tab()->id : 0;
    auto* dlg = new WeighingDialog(this, p, terminal_rate(), [this, p, tab_id](double q) {
        SaleTab* tab = current_tab();
        if (!tab || tab->id != tab_id || !carrito_) return false;
        return add_line(p, Value(q), weighing_);
    });
    weighing_ = dlg;
    connect(dlg, &QObject::destroyed, this, [this] { focus_barcode(); });
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
    dlg->quantity_field()->setFocus();
}

// ---------------------------------------------------------------- cart

void POSModule::eliminar_item(int row) {
    if (!carrito_ || row < 0 || row >= static_cast<int>(carrito_->size())) return;
    carrito_->erase(carrito_->begin() + row);
    update_cart_ui();
    if (!carrito_->empty()) {
        show_line(std::min(row, static_cast<int>(carrito_->size()) - 1));
    } else if (cart_view_->hasFocus()) {
        focus_barcode();
    }
}

void POSModule::cambiar_cantidad(int row, int delta) {
    if (!carrito_ || row < 0 || row >= static_cast<int>(carrito_->size()) || delta == 0) return;
    CartLine& line = (*carrito_)[static_cast<size_t>(row)];
    if (is_weighed(line.unidad)) {
        show_toast(this, "Para cambiar el peso, quite la línea (Supr) y pésela de nuevo.", "info");
        return;
    }
    const double next = line.quantity() + delta;
    if (next < 1) return;  // one is the least; Supr removes the line
    if (delta > 0 && next > line.max_stock.as_double() + 1e-9) {
        dialogs().warning(this, "Sin Stock", "No hay más existencias de " + qs(line.nombre) + ".");
        return;
    }
    line.cantidad = Value(static_cast<long long>(std::llround(next)));
    update_cart_ui();
    show_line(row);
}

void POSModule::focus_cart() {
    if (!carrito_ || carrito_->empty()) {
        focus_barcode();
        return;
    }
    int row = cart_view_->currentIndex().isValid() ? cart_view_->currentIndex().row()
                                                   : static_cast<int>(carrito_->size()) - 1;
    show_line(std::min(row, static_cast<int>(carrito_->size()) - 1));
    cart_view_->setFocus(Qt::ShortcutFocusReason);
}

void POSModule::show_line(int row) {
    if (!carrito_ || row < 0 || row >= static_cast<int>(carrito_->size())) return;
    const QModelIndex index = cart_model_->index(row, CartModel::ProductColumn);
    // With single row selection, making it current also selects the row.
    if (cart_view_->currentIndex() != index) cart_view_->setCurrentIndex(index);
    cart_view_->scrollTo(index, QAbstractItemView::EnsureVisible);
}

bool POSModule::eventFilter(QObject* watched, QEvent* event) {
    if (tab_scroll_ && watched == tab_scroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* w = static_cast<QWheelEvent*>(event);
        const int delta = w->angleDelta().y() != 0 ? w->angleDelta().y() : w->angleDelta().x();
        QScrollBar* bar = tab_scroll_->horizontalScrollBar();
        bar->setValue(bar->value() - delta);
        return true;
    }
    if (watched != cart_view_) return QFrame::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Escape in the cart goes back to the scanner instead of closing the window.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const int row = cart_view_->currentIndex().isValid() ? cart_view_->currentIndex().row() : -1;
    switch (k->key()) {
        case Qt::Key_Plus: cambiar_cantidad(row, +1); return true;
        case Qt::Key_Minus: cambiar_cantidad(row, -1); return true;
        case Qt::Key_Delete:
        case Qt::Key_Backspace: eliminar_item(row); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape: focus_barcode(); return true;
        default: break;
    }
    // A scan while the cart has the keyboard goes where scans belong.
    const QString text = k->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        focus_barcode();
        barcode_->insert(text);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void POSModule::vaciar_carrito() {
    if (!carrito_) return;
    carrito_->clear();
    update_cart_ui();
}

TerminalRate POSModule::terminal_rate() const {
    std::string pref = "BCV";
    double stored = 1.0;
    try {
        Row config = db_.get_config();
        if (const Value* p = config.find("preferencia_tasa"); p && !p->is_null() && !p->as_text().empty())
            pref = p->as_text();
        stored = db_.get_tasa_dolar();
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al leer la tasa: ") + e.what());
    }
    AppPOS* shell = shell_.data();
    return pick_terminal_rate(pref, stored, shell != nullptr, shell ? shell->usdt_val() : 0.0,
                              shell ? shell->euro_val() : 0.0);
}

void POSModule::update_cart_ui() {
    SaleTab* tab = current_tab();
    if (!tab || !carrito_) return;
    if (carrito_->empty()) {
        cart_model_->refresh();
        cart_stack_->setCurrentIndex(0);
        total_->setText("TOTAL: " + qs(format_currency(0.0)));
        total_bs_->setText("TOTAL Bs: 0,00");
        save_current_settings();
        return;
    }
    TerminalRate rate = terminal_rate();
    cart_model_->set_rate(rate.value);
    cart_model_->refresh();
    cart_stack_->setCurrentIndex(1);
    double total = cart_total_shown(*carrito_);
    total_->setText("TOTAL: " + qs(format_currency(total)));
    total_bs_->setText(QString("TOTAL Bs (%1): %2").arg(qs(rate.name), qs(format_currency(total * rate.value, false))));
    save_current_settings();
    sync_order(*tab);
}

void POSModule::on_tasa_changed(double bcv, double, double) {
    update_cart_ui();
    show_toast(this, QString("Tasa actualizada: %1 Bs/$").arg(bcv, 0, 'f', 2), "info");
}

// ---------------------------------------------------------------- parked sales

void POSModule::save_current_settings() {
    SaleTab* tab = current_tab();
    if (!tab) return;
    tab->tipo_pago = pay_type_->value().toStdString();
    tab->metodo_pago = method_->currentText().toStdString();
    std::string cliente = client_text_.toStdString();
    if (tab->cliente != cliente) {
        tab->cliente = cliente;
        draw_tab_bar();
    }
    park(*tab);
}

void POSModule::park(const SaleTab& tab) {
    auto uid = user_id();
    if (!uid) return;
    try {
        bool ok = tab.worth_parking() ? db_.save_temp_cart(*uid, std::to_string(tab.id), tab_to_parked_text(tab))
                                      : db_.delete_temp_cart(*uid, std::to_string(tab.id));
        if (!ok) db_.logger.error("Error persistiendo venta: la base de datos no aceptó el cambio");
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error persistiendo venta: ") + e.what());
    }
}

void POSModule::load_parked_sales() {
    auto uid = user_id();
    if (!uid) return;
    std::vector<std::unique_ptr<SaleTab>> restored;
    try {
        for (const auto& [tab_id, text] : db_.get_temp_carts(*uid)) {
            (void)tab_id;
            auto tab = std::make_unique<SaleTab>(tab_from_parked_text(text));
            for (const auto& other : restored)
                if (other->id == tab->id) throw std::runtime_error("pestaña repetida " + std::to_string(tab->id));
            restored.push_back(std::move(tab));
        }
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error cargando ventas recuperadas: ") + e.what());
        restored.clear();
    }
    ventas_activas_ = std::move(restored);
}

void POSModule::warn_restored_stock() {
    // Order lines of a dining table carry no stock of their own (9999).
    std::vector<Value> ids;
    for (const auto& tab : ventas_activas_)
        for (const CartLine& line : tab->carrito)
            if (line.max_stock.as_double() < 9999) ids.emplace_back(static_cast<long long>(line.id));
    if (ids.empty()) return;
    std::string marks;
    for (size_t i = 0; i < ids.size(); ++i) marks += i ? ", %s" : "%s";
    std::map<int64_t, double> stock;
    try {
        for (const Row& r : db_.get_raw_data(
                 "SELECT producto_id, producto_stock_total FROM producto WHERE producto_id IN (" + marks + ")", ids))
            stock[r["producto_id"].as_int()] = r["producto_stock_total"].is_null() ? 0.0 : r["producto_stock_total"].as_double();
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al revisar el stock de las ventas recuperadas: ") + e.what());
        return;
    }
    QStringList short_lines;
    for (auto& tab : ventas_activas_) {
        for (CartLine& line : tab->carrito) {
            if (line.max_stock.as_double() >= 9999) continue;
            auto it = stock.find(line.id);
            if (it == stock.end()) {
                short_lines << QString::fromUtf8("• Venta #%1: %2 ya no existe en el inventario")
                                   .arg(tab->id)
                                   .arg(qs(line.nombre));
                continue;
            }
            line.max_stock = Value(it->second);
            if (line.quantity() > it->second + 1e-9)
                short_lines << QString::fromUtf8("• Venta #%1: %2 (%3 en el carrito, quedan %4)")
                                   .arg(tab->id)
                                   .arg(qs(line.nombre), qs(quantity_text(line.cantidad)), qs(pynum(it->second)));
        }
    }
    if (short_lines.isEmpty()) return;
    const QString text = "Estas ventas recuperadas tienen productos que ya no alcanzan en el inventario:\n\n" +
                         short_lines.join("\n") + "\n\nAjuste las cantidades antes de cobrar.";
    // Once the terminal is on screen.
    QTimer::singleShot(0, this, [this, text] { dialogs().warning(this, "Aviso", text); });
}

// ---------------------------------------------------------------- documents

void POSModule::watch_document(DocumentJob job, const QString& done_prefix, const QString& failed_prefix) {
    ui::watch_document(this, post_, *printer_, std::move(job), done_prefix, failed_prefix);
}

}  // namespace vendara::ui
