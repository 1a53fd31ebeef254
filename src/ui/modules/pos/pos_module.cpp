/*
 * Builds the sales terminal and keeps several sales open in tabs, with one cart panel and one set
 * of payment controls serving whichever tab is active. carrito_ points into the active tab's own
 * cart: cambiar_venta sets it and fills the controls from the tab, and save_current_settings
 * copies the controls back into the tab. Scans, searches and weighings end in add_line, and a
 * changed cart goes through update_cart_ui, which shows the totals, parks the tab and writes the
 * attached table order. Closing a tab has to drop carrito_ before the tab goes.
 */
#include "modules/pos/pos_module.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "auth.h"
#include "database_manager.h"
#include "modules/pos/cart_rules.h"
#include "modules/pos/shell_rate_feed.h"
#include "shell/shell_services.h"
#include "support/document_watch.h"
#include "support/gui_post.h"
#include "support/text.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/pynum.h"
#include "widgets/dialogs.h"
#include "widgets/segmented_button.h"
#include "widgets/toast.h"
#include "widgets/toast_area.h"
#include "util/number_format.h"

namespace vendara::ui {

namespace {

// Selector text that stands for a sale without a table. It is compared as plain text in
// on_mesa_change, mesa_label and enviar_comanda_restaurante, so it has to match the selector's own
// entry exactly.
constexpr const char* VENTA_DIRECTA = "Venta Directa";

}  // namespace

// ---------------------------------------------------------------- construction

POSModule::POSModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth, PrintService* printer,
                     ShellServices* shell)
    : QFrame(parent),
      db_(db),
      auth_(auth),
      printer_(printer),
      post_(std::make_shared<GuiPost>(this)),
      client_picker_(default_client_picker()),
      sales_(db, auth),
      orders_(db) {
    setObjectName("posModule");
    setStyleSheet(QString("QFrame#posModule { background-color: %1; }").arg(Theme::BG_ACCENT));

    // The feed's callback holds a QPointer, which turns null when the module is destroyed, so a
    // rate that arrives late is dropped instead of reaching a dead widget.
    QPointer<POSModule> self(this);
    rate_feed_ = std::make_unique<ShellRateFeed>(shell, this, [self](double bcv, double usdt, double euro) {
        if (self) self->on_tasa_changed(bcv, usdt, euro);
    });

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setRowStretch(1, 1);

    tab_bar_ = new SaleTabBar(this);
    grid->addWidget(tab_bar_, 0, 0, 1, 2);
    products_ = new ProductPanel(this, db_);
    grid->addWidget(products_, 1, 0);
    products_->load_categories();
    refresh_products();
    // Bound after the constructor has finished: bind_shortcuts looks at kitchen_btn_, which
    // build_checkout_buttons creates further down.
    QTimer::singleShot(100, this, [this] { bind_shortcuts(); });

    // A failed read is only logged. The terminal still opens with an empty method list, and the
    // default method below then falls back to "Efectivo".
    try {
        metodos_data_ = db_.get_metodos_pago(true);
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al leer métodos de pago: ") + e.what());
    }
    // The tables and the register session are loaded before the controls are built, because
    // PaymentControls takes the table texts and build_checkout_buttons tests both
    // orders_.enabled() and sesion_caja_.
    orders_.load();
    if (auto uid = user_id()) {
        try {
            sesion_caja_ = db_.get_caja_abierta(*uid);
        } catch (const std::exception& e) {
            db_.logger.error(std::string("Error al leer la sesión de caja: ") + e.what());
        }
    }
    cart_ = new CartPanel(this);
    payment_ = new PaymentControls(cart_, metodos_data_, orders_.has_tables() ? orders_.table_texts() : QStringList());
    cart_->add_below(payment_);
    build_checkout_buttons();
    grid->addWidget(cart_, 1, 1);
    connect_parts();

    // The default method is set before any tab is restored or created, and the controls exist by
    // now because cambiar_venta writes into them.
    sales_.set_default_method(metodos_data_.empty() ? "Efectivo" : metodos_data_.front().metodo_pago_nombre);
    sales_.restore();
    const QString short_stock = sales_.restored_stock_warning();
    // Once the terminal is on screen.
    if (!short_stock.isEmpty())
        QTimer::singleShot(0, this, [this, short_stock] { dialogs().warning(this, "Aviso", short_stock); });
    // cambiar_venta(0) returns at once when there is no tab, which would leave carrito_ null, so
    // at least one sale has to exist first.
    sales_.ensure_one();
    cambiar_venta(0);
    focus_barcode();
}

// Parked sales are flushed first, while all members are still alive. post_ is shared with
// background work and may outlive the module, so it is detached here; the rate feed is then
// released ahead of the other members.
POSModule::~POSModule() {
    sales_.flush_parked();
    post_->detach();
    rate_feed_.reset();
}

// Needs sesion_caja_, orders_ and cart_ to be ready. Disabling the button does not cover the F5
// shortcut, which calls finalizar_venta directly, so that method tests the session again.
void POSModule::build_checkout_buttons() {
    if (!sesion_caja_) {
        closed_warning_ = new QLabel(QString::fromUtf8("⚠ CAJA CERRADA. Abra caja antes de vender."), cart_);
        closed_warning_->setFont(Theme::font(11, true));
        closed_warning_->setAlignment(Qt::AlignCenter);
        Theme::set_role(closed_warning_, "tone", "danger");
        cart_->add_below(closed_warning_);
    }

    checkout_btn_ = new QPushButton(" FINALIZAR (F5)", cart_);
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
    // Without restaurant orders the button is not created and kitchen_btn_ stays null, which is
    // why its other uses test the pointer first.
    if (orders_.enabled()) {
        kitchen_btn_ = new QPushButton(" ENVIAR A COCINA (F4)", cart_);
        kitchen_btn_->setIcon(icons().icon("send", 20, "white"));
        kitchen_btn_->setIconSize(QSize(20, 20));
        kitchen_btn_->setFixedHeight(50);
        kitchen_btn_->setFont(Theme::font(12, true));
        kitchen_btn_->setCursor(Qt::PointingHandCursor);
        Theme::set_role(kitchen_btn_, "btn", "accent");
        // Hidden until on_mesa_change is given a table; the direct sale entry hides it again.
        kitchen_btn_->hide();
        connect(kitchen_btn_, &QPushButton::clicked, this, [this] { enviar_comanda_restaurante(); });
        actions->addWidget(kitchen_btn_, 2);
    }
    add_drawer_button(actions);
    cart_->add_below(actions);
}

// Must run once, after the panels exist: a second run would connect every signal twice, and one
// click on a quantity step would then count double.
void POSModule::connect_parts() {
    connect(tab_bar_, &SaleTabBar::tab_clicked, this, [this](int i) { cambiar_venta(i); });
    connect(tab_bar_, &SaleTabBar::close_clicked, this, [this](int i) { pedir_cerrar_venta_tab(i); });
    connect(tab_bar_, &SaleTabBar::new_tab_clicked, this, [this] { nueva_venta(); });

    connect(products_, &ProductPanel::scan_entered, this, [this] { procesar_lector(); });
    connect(products_, &ProductPanel::product_clicked, this, [this](const ProductItem& p) { agregar_al_carrito(p); });
    connect(products_, &ProductPanel::search_entered, this, [this] { agregar_desde_busqueda(); });

    connect(cart_, &CartPanel::clear_clicked, this, [this] { vaciar_carrito(); });
    connect(cart_, &CartPanel::remove_requested, this, [this](int row) { eliminar_item(row); });
    connect(cart_, &CartPanel::quantity_step, this, [this](int row, int delta) { cambiar_cantidad(row, delta); });
    connect(cart_, &CartPanel::leave_requested, this, [this] { focus_barcode(); });
    // A scan while the cart has the keyboard goes where scans belong.
    connect(cart_, &CartPanel::typed, this, [this](const QString& text) {
        // Focus moves first, so the rest of the scan is typed into the barcode field, and the text
        // the cart already received is inserted there to keep the code whole.
        focus_barcode();
        barcode_field()->insert(text);
    });

    connect(payment_, &PaymentControls::pay_type_clicked, this, [this](const QString& v) { on_pay_type_change(v); });
    connect(payment_, &PaymentControls::method_activated, this, [this] { save_current_settings(); });
    connect(payment_, &PaymentControls::methods_reload_clicked, this, [this] { refresh_payment_methods(); });
    connect(payment_, &PaymentControls::due_date_edited, this, [this] { save_current_settings(); });
    connect(payment_, &PaymentControls::date_clicked, this, [this] { open_date_window(); });
    connect(payment_, &PaymentControls::client_clicked, this, [this] { abrir_modal_credito(); });
    connect(payment_, &PaymentControls::client_clear_clicked, this, [this] { limpiar_cliente(); });
    connect(payment_, &PaymentControls::table_chosen, this, [this](const QString& v) { on_mesa_change(v); });
}

void POSModule::bind_shortcuts() {
    // A second set of shortcuts on the same keys would make them ambiguous to Qt, and activated
    // would then no longer fire, so repeated calls do nothing.
    if (shortcuts_bound_) return;
    shortcuts_bound_ = true;
    auto bind = [this](int key, std::function<void()> fn) {
        auto* s = new QShortcut(QKeySequence(key), this);
        // Window scope lets the keys work wherever the focus is in the window, including fields
        // outside this widget's own focus.
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, std::move(fn));
    };
    // F1 is the manual search's key, as its field says; pressed there, it goes back to the
    // barcode field.
    bind(Qt::Key_F1, [this] {
        if (search_field()->hasFocus()) focus_barcode();
        else focus_search();
    });
    bind(Qt::Key_F3, [this] { focus_cart(); });
    bind(Qt::Key_F2, [this] { nueva_venta(); });
    if (kitchen_btn_) bind(Qt::Key_F4, [this] { enviar_comanda_restaurante(); });
    bind(Qt::Key_F5, [this] { finalizar_venta(); });
    bind(Qt::Key_F12, [this] { vaciar_carrito(); });
    bind(Qt::Key_Escape, [this] { pedir_cerrar_terminal(); });
    set_toast_area(products_);
}

// Returns false when the module is itself the top-level window or when the operator declines. True
// means the close was requested from the window. The question appears only if at least one tab has
// lines, and its wording depends on whether there is one such tab or more.
bool POSModule::pedir_cerrar_terminal() {
    QWidget* w = window();
    if (!w || w == this) return false;
    int with_lines = 0;
    for (const auto& tab : sales_.all())
        if (!tab->carrito.empty()) ++with_lines;
    if (with_lines > 0) {
        // The carts stay parked and come back with the terminal, but a stray Esc should not
        // take the sale off the screen in front of the client.
        const QString question =
            with_lines == 1
                ? QString::fromUtf8("Hay una venta con productos en el carrito. Quedará guardada y volverá al abrir "
                                    "el terminal.\n¿Cerrar el terminal de ventas?")
                : QString::fromUtf8("Hay %1 ventas con productos en el carrito. Quedarán guardadas y volverán al "
                                    "abrir el terminal.\n¿Cerrar el terminal de ventas?")
                      .arg(with_lines);
        if (!dialogs().ask_yes_no(this, "Confirmar", question)) return false;
    }
    w->close();
    return true;
}

void POSModule::focus_search() {
    if (!products_) return;
    search_field()->setFocus(Qt::ShortcutFocusReason);
    search_field()->selectAll();
}

// Adds the product chosen in the panel. The success toast depends on agregar_al_carrito returning
// true: a weighed product returns false here because its window has only just opened, and that
// window shows its own toast later. With no choice and an empty search field nothing is said.
void POSModule::agregar_desde_busqueda() {
    std::optional<ProductItem> p = products_->chosen_product();
    if (!p) {
        if (!search_field()->text().trimmed().isEmpty())
            show_toast(this, QString::fromUtf8("Ningún producto coincide con «%1».").arg(search_field()->text().trimmed()),
                       "warning");
        return;
    }
    if (agregar_al_carrito(*p)) show_toast(this, "Agregado: " + qs(p->nombre), "success");
}

void POSModule::focus_barcode() {
    if (products_) barcode_field()->setFocus(Qt::ShortcutFocusReason);
}

// ---------------------------------------------------------------- tabs

void POSModule::nueva_venta() {
    // The test is >= because load_order_from_restaurant may add tabs past the limit; the count can
    // therefore already be above it.
    if (sales_.size() >= MAX_TABS) {
        dialogs().warning(this, "Límite Alcanzado", "No puede tener más de 8 ventas simultáneas.");
        return;
    }
    cambiar_venta(sales_.add(sales_.make_tab(sales_.next_id())));
}

// Makes a tab the active one and loads the whole screen from it. An index out of range is ignored.
// The order matters: set_active comes before anything that uses current_tab(), and the controls
// are filled before on_pay_type_change, which saves them back into the active tab. Saving earlier
// would copy the previous sale's settings into this one.
void POSModule::cambiar_venta(int index) {
    if (index < 0 || index >= sales_.size()) return;
    sales_.flush_parked();  // the tab left behind is written as the operator left it
    sales_.set_active(index);
    SaleTab& tab = sales_.at(index);
    // A tab tied to a table order picks up the lines stored for that order, since the restaurant
    // view may have added some while the tab was in the background.
    if (tab.orden_id) orders_.take_stored_lines(*tab.orden_id, tab.carrito);
    carrito_ = &tab.carrito;
    cart_->show_lines(carrito_);
    cart_->set_tab_number(tab.id);
    payment_->pay_type_selector()->set_value(qs(tab.tipo_pago));
    payment_->method_selector()->setCurrentText(qs(tab.metodo_pago));
    set_client_text(qs(tab.cliente));
    set_mesa_selector_from_tab(tab);
    // set_client_text has already run, so the test for a missing client sees this tab's client.
    // Switching to a credit sale that has none opens the client picker.
    on_pay_type_change(qs(tab.tipo_pago));
    draw_tab_bar();
    update_cart_ui();
    // The newest line is the one in view.
    if (!tab.carrito.empty()) cart_->scroll_to_newest();
    focus_barcode();
}

// Closes without asking, which is what complete_sale needs once the sale is stored.
// pedir_cerrar_venta_tab is the variant that asks the operator.
void POSModule::cerrar_venta_tab(int index) {
    if (index < 0 || index >= sales_.size()) return;
    // The pointer and the panel let go of the cart before the tab that owns it is destroyed.
    // cambiar_venta then points both at the cart of the tab that is active afterwards.
    carrito_ = nullptr;
    cart_->show_lines(nullptr);
    sales_.close(index);
    cambiar_venta(sales_.active_index());
}

// Returns true only when the tab was closed. An empty cart closes without a question; declining
// the question or passing a bad index returns false and changes nothing.
bool POSModule::pedir_cerrar_venta_tab(int index) {
    if (index < 0 || index >= sales_.size()) return false;
    const SaleTab& tab = sales_.at(index);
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

void POSModule::draw_tab_bar() { tab_bar_->draw(sales_.all(), sales_.active_index()); }

// ---------------------------------------------------------------- products

void POSModule::refresh_products() { products_->refresh_products(); }

// Returns true only when a line went into the cart at once. A weighed product without a quantity
// opens the weighing window and returns false, so callers do not announce it as added; with a
// quantity, that number is taken as the weight.
bool POSModule::agregar_al_carrito(const ProductItem& p, std::optional<double> cantidad) {
    if (!carrito_) return false;
    if (is_weighed(p.unidad)) {
        if (!cantidad) {
            abrir_ventana_pesaje(p);
            return false;
        }
        const bool added = add_line(p, Value(*cantidad), this);
        focus_barcode();
        return added;
    }
    // Unit products need a whole quantity, with a small tolerance for floating point noise. 2.5
    // rounds to 3, differs by 0.5 and is refused; 3.0000000001 differs by about 1e-10, passes and
    // becomes 3 through llround.
    if (cantidad && std::fabs(*cantidad - std::round(*cantidad)) > 1e-9) {
        dialogs().warning(this, "Aviso",
                          QString("%1 se vende por unidades: escriba una cantidad entera.").arg(qs(p.nombre)));
        return false;
    }
    const long long units = cantidad ? std::llround(*cantidad) : 1;
    if (!add_line(p, Value(units), this)) return false;
    focus_barcode();
    return true;
}

// Shared last step for scans, searches and weighings. carrito_ is dereferenced without a test, so
// callers check it first. A refusal is shown over the window given in over, so that it appears in
// front of the weighing window when the weight came from there.
bool POSModule::add_line(const ProductItem& p, const Value& cantidad, QWidget* over) {
    const CartChange change = add_to_cart(*carrito_, p, cantidad);
    if (change.refusal) {
        if (change.refusal->error) dialogs().error(over, change.refusal->title, change.refusal->text);
        else dialogs().warning(over, change.refusal->title, change.refusal->text);
        return false;
    }
    update_cart_ui();
    cart_->show_line(change.row);
    return true;
}

// Resolves the scanned text in a fixed order: exact product code, then scale code, then a search
// in the product panel. A product's own code therefore wins over reading the same digits as a
// scale label.
void POSModule::procesar_lector() {
    QLineEdit* field = barcode_field();
    if (field->text().trimmed().isEmpty()) return;
    const ScanInput scan = parse_scan(field->text());
    if (scan.invalid) {
        field->clear();
        dialogs().warning(this, "Aviso",
                          QString::fromUtf8("Cantidad no válida: «%1». Escriba la cantidad, * y el código "
                                            "(por ejemplo 12*7591001).")
                              .arg(*scan.invalid));
        return;
    }
    if (scan.code.isEmpty()) return;
    // Refers to the parsed scan and not to the field, so clearing the field later does not change
    // the code.
    const QString& code = scan.code;
    const std::optional<double>& cantidad = scan.cantidad;
    std::optional<ProductItem> found;
    try {
        found = find_by_exact_code(db_, code.toStdString());
    } catch (const std::exception& e) {
        // The field keeps its text when the lookup fails, so the operator can send the same code
        // again.
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
        return;
    }
    if (found) {
        // A weighed product is "Agregado" once its weight is in, from the weighing window.
        const bool added = agregar_al_carrito(*found, cantidad);
        // Cleared even when nothing was added, because a refusal has already been shown and the
        // next scan must not be appended to this code.
        field->clear();
        if (added)
            show_toast(this,
                       cantidad ? QString::fromUtf8("Agregado: %1 × %2").arg(amount_words(*cantidad), qs(found->nombre))
                                : "Agregado: " + qs(found->nombre),
                       "success");
        return;
    }
    if (add_scale_code(code.toStdString(), cantidad)) {
        field->clear();
        return;
    }
    show_toast(this, QString("Código '%1' no encontrado. Buscando...").arg(code), "info");
    products_->search_for(code);
    field->clear();
}

// Only one weighing window is open at a time. The callback copies the product and remembers the id
// of the tab it was opened for; if another tab is active when the weight arrives, it returns false
// and adds nothing, so the weight cannot land in another customer's sale.
void POSModule::abrir_ventana_pesaje(const ProductItem& p) {
    if (weighing_) weighing_->close();
    const int64_t tab_id = current_tab() ? current_tab()->id : 0;
    auto* dlg = new WeighingDialog(this, p, terminal_rate(), [this, p, tab_id](double q) {
        SaleTab* tab = current_tab();
        if (!tab || tab->id != tab_id || !carrito_) return false;
        if (!add_line(p, Value(q), weighing_)) return false;
        show_toast(this, QString::fromUtf8("Agregado: %1 × %2").arg(amount_words(q), qs(p.nombre)), "success");
        return true;
    });
    weighing_ = dlg;
    // Scanning resumes when the window is gone, whether a weight was accepted or not.
    connect(dlg, &QObject::destroyed, this, [this] { focus_barcode(); });
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
    dlg->quantity_field()->setFocus();
}

// ---------------------------------------------------------------- cart

void POSModule::eliminar_item(int row) {
    // The row comes from the panel, so it is checked against the current cart before erasing.
    if (!carrito_ || row < 0 || row >= static_cast<int>(carrito_->size())) return;
    carrito_->erase(carrito_->begin() + row);
    update_cart_ui();
    if (!carrito_->empty()) {
        // The line that moved into the gap is shown, or the new last one. With three lines,
        // removing row 0 shows row 0 again; removing row 2 leaves two lines, and min(2, 1) shows
        // row 1.
        cart_->show_line(std::min(row, static_cast<int>(carrito_->size()) - 1));
    } else if (cart_->has_focus()) {
        focus_barcode();
    }
}

// step_quantity decides the outcome and this method reports it: weighed lines are not stepped, a
// refusal is shown as a warning, and without a change the totals, the parked sale and the table
// order are left alone.
void POSModule::cambiar_cantidad(int row, int delta) {
    if (!carrito_) return;
    const QuantityStep step = step_quantity(*carrito_, row, delta);
    if (step.weighed) {
        show_toast(this, "Para cambiar el peso, quite la línea (Supr) y pésela de nuevo.", "info");
        return;
    }
    if (step.refusal) {
        dialogs().warning(this, step.refusal->title, step.refusal->text);
        return;
    }
    if (!step.changed) return;
    update_cart_ui();
    cart_->show_line(row);
}

void POSModule::focus_cart() {
    if (!carrito_ || carrito_->empty()) {
        focus_barcode();
        return;
    }
    const int last = static_cast<int>(carrito_->size()) - 1;
    // Keeps the row the operator was on, or takes the newest line when none is current. The min
    // guards against a remembered row beyond the end: with row 4 remembered and three lines left,
    // row 2 gets the focus.
    const int row = cart_->current_row() >= 0 ? cart_->current_row() : last;
    cart_->take_focus(std::min(row, last));
}

void POSModule::vaciar_carrito() {
    if (!carrito_) return;
    carrito_->clear();
    update_cart_ui();
}

// Picks the rate for totals and new sales. The defaults, BCV and 1.0, remain for whatever could
// not be read: if the configuration loads but the rate read fails, the preference is kept and
// stored stays 1.0. Without a shell the other two rates go in as 0.0, with a flag saying that no
// shell is there.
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
    ShellServices* shell = rate_feed_ ? rate_feed_->shell() : nullptr;
    return pick_terminal_rate(pref, stored, shell != nullptr, shell ? shell->usdt_val() : 0.0,
                              shell ? shell->euro_val() : 0.0);
}

// Has to follow each change to the cart: it redraws the totals, parks the tab and writes the lines
// to the attached order. It does nothing until a tab is active and carrito_ is set.
void POSModule::update_cart_ui() {
    SaleTab* tab = current_tab();
    if (!tab || !carrito_) return;
    // An empty cart needs no rate and returns before sync_order, so emptying the cart does not
    // write an empty order for the table.
    if (carrito_->empty()) {
        cart_->show_totals(*carrito_, 0.0, QString());
        save_current_settings();
        return;
    }
    const TerminalRate rate = terminal_rate();
    cart_->show_totals(*carrito_, rate.value, qs(rate.name));
    save_current_settings();
    sync_order(*tab);
}

void POSModule::on_tasa_changed(double bcv, double, double) {
    update_cart_ui();
    // An open payment window gets terminal_rate() and not bcv, because the preferred rate may be
    // another one. complete_sale later stores the rate that the window hands back.
    if (payment_window_) payment_window_->set_tasa(terminal_rate().value);
    show_toast(this, QString("Tasa actualizada: %1 Bs/$").arg(QString::fromStdString(vendara::format_number(bcv, 2))), "info");
}

// ---------------------------------------------------------------- parked sales

void POSModule::save_current_settings() {
    SaleTab* tab = current_tab();
    if (!tab) return;
    tab->tipo_pago = payment_->pay_type_selector()->value().toStdString();
    tab->metodo_pago = payment_->method_selector()->currentText().toStdString();
    std::string cliente = client_text_.toStdString();
    if (tab->cliente != cliente) {
        tab->cliente = cliente;
        draw_tab_bar();
    }
    sales_.park(*tab);
    schedule_parked_write();
}

// ---------------------------------------------------------------- restaurant tables

void POSModule::set_mesa_selector_from_tab(const SaleTab& tab) {
    QComboBox* mesa = mesa_selector();
    if (!mesa) return;
    QString text = tab.mesa_id ? orders_.table_text(*tab.mesa_id) : QString();
    // A table that has no text in the list is shown as a direct sale, but the tab keeps its
    // mesa_id and mesa_label still looks the table up by that id.
    mesa->setCurrentText(text.isEmpty() ? QString(VENTA_DIRECTA) : text);
}

// Gives nullopt for a sale without a table. The selector's text is passed along only when it names
// a table, otherwise an empty text goes in with the id.
std::optional<std::string> POSModule::mesa_label(const SaleTab& tab) const {
    if (!tab.mesa_id) return std::nullopt;
    QString shown;
    if (QComboBox* mesa = mesa_selector(); mesa && mesa->currentText() != VENTA_DIRECTA) shown = mesa->currentText();
    return orders_.table_label(*tab.mesa_id, shown);
}

// Writes the cart to its table order after a change. A tab without an order or with an empty cart
// is skipped. A failure does not undo the cart change; callers that need the stored order to be
// right, such as enviar_comanda_restaurante, save it again and check the result.
void POSModule::sync_order(const SaleTab& tab) {
    if (!tab.orden_id || tab.carrito.empty()) return;
    Result r = orders_.save_order(*tab.orden_id, tab.carrito);
    if (!r.ok) {
        db_.logger.error("Error al guardar la orden " + std::to_string(*tab.orden_id) + ": " + r.message);
        // The kitchen and the restaurant view read the stored order: the operator must know it
        // no longer matches this cart.
        show_toast(this, "No se pudo guardar la orden de la mesa: " + qs(r.message), "error");
    }
}

// Loads lines that were added to the order elsewhere and returns true only if there were some.
// finalizar_venta and enviar_comanda_restaurante call it before testing for an empty cart, so
// lines that exist only in the stored order still count.
bool POSModule::take_order_changes() {
    SaleTab* tab = current_tab();
    if (!tab || !tab->orden_id || !orders_.take_stored_lines(*tab->orden_id, tab->carrito)) return false;
    carrito_ = &tab->carrito;
    cart_->show_lines(carrito_);
    update_cart_ui();
    show_toast(this, "Se cargaron los productos añadidos a la orden desde Restaurante.", "info");
    return true;
}

void POSModule::on_mesa_change(const QString& value) {
    SaleTab* tab = current_tab();
    if (!tab) return;
    if (value == VENTA_DIRECTA) {
        // The tab is unlinked from the order while its cart lines stay, so they can be charged as
        // a direct sale. The order itself is not changed here.
        tab->mesa_id.reset();
        tab->orden_id.reset();
        if (kitchen_btn_) kitchen_btn_->hide();
        save_current_settings();
        return;
    }
    const std::optional<int64_t> mesa_id = orders_.table_of(value);
    // Text that matches no table leaves the tab's table and order as they were.
    if (!mesa_id) {
        save_current_settings();
        return;
    }
    if (kitchen_btn_) kitchen_btn_->show();
    // Puts the selector and the kitchen button back when the table could not be taken or the
    // operator declined.
    auto back_to_direct = [this] {
        if (QComboBox* mesa = mesa_selector()) mesa->setCurrentText(VENTA_DIRECTA);
        if (kitchen_btn_) kitchen_btn_->hide();
    };
    std::optional<int64_t> activa;
    try {
        activa = orders_.open_order_of(*mesa_id);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
        back_to_direct();
        return;
    }
    if (activa) {
        if (!dialogs().ask_yes_no(this, "Mesa Ocupada",
                                  QString("La %1 ya tiene una orden abierta. ¿Desea cargar los productos actuales de "
                                          "esa mesa?")
                                      .arg(value))) {
            back_to_direct();
            return;
        }
        // Loading replaces the lines in this tab's cart with those of the order; the two are not
        // merged.
        cargar_orden_restaurante(*activa, *mesa_id, value);
    } else {
        OrdenResult r = orders_.start_order(*mesa_id, user_id().value_or(0));
        // The tab is linked to the table only once the order exists, so a failed start leaves no
        // table id without an order behind it.
        if (r.ok) {
            tab->mesa_id = *mesa_id;
            tab->orden_id = r.orden_id;
        } else {
            dialogs().error(this, "Error", "No se pudo asignar la mesa.");
            back_to_direct();
        }
    }
    save_current_settings();
}

void POSModule::cargar_orden_restaurante(int64_t orden_id, int64_t mesa_id, const QString& mesa_text) {
    SaleTab* tab = current_tab();
    if (!tab) return;
    std::vector<CartLine> lines;
    try {
        // Read before the tab is touched: if this throws, the tab keeps its table, order and cart.
        lines = orders_.order_lines(orden_id);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
        return;
    }
    tab->mesa_id = mesa_id;
    tab->orden_id = orden_id;
    if (QComboBox* mesa = mesa_selector()) mesa->setCurrentText(mesa_text);
    // The ids are already set at this point, since update_cart_ui below parks the tab and saves
    // these lines under tab->orden_id.
    tab->carrito = std::move(lines);
    carrito_ = &tab->carrito;
    cart_->show_lines(carrito_);
    update_cart_ui();
}

// Sends a table's order to the kitchen in a strict sequence: take in lines added elsewhere, save
// the order, have the database work out what is new, then print only that.
void POSModule::enviar_comanda_restaurante() {
    SaleTab* tab = current_tab();
    if (!tab || !tab->orden_id) {
        dialogs().warning(this, "Aviso", "No hay una mesa/orden asignada.");
        return;
    }
    // Lines added to the order from the restaurant view go to the kitchen too.
    take_order_changes();
    if (tab->carrito.empty()) {
        dialogs().warning(this, "Vacío", "No hay productos para comandar.");
        return;
    }
    // Saved again although update_cart_ui also saves, because sync_order only reports a failure
    // while this step must stop on one.
    Result saved = orders_.save_order(*tab->orden_id, tab->carrito);
    if (!saved.ok) {
        // The kitchen must not cook from an order the store does not hold.
        dialogs().error(this, "Error", "No se pudo guardar la orden: " + qs(saved.message));
        return;
    }
    QString mesa_nom = mesa_selector() ? mesa_selector()->currentText() : QString();
    // Without a usable selector text the name comes from the tab's table id, and as a last resort
    // it is just "Mesa".
    if (mesa_nom.isEmpty() || mesa_nom == VENTA_DIRECTA) {
        auto label = mesa_label(*tab);
        mesa_nom = label ? "Mesa " + qs(*label) : QString("Mesa");
    }
    // Only what the kitchen was not sent yet (from here or from the restaurant's order window).
    ComandaEnvio sent = db_.enviar_a_cocina(*tab->orden_id);
    if (!sent.ok) {
        dialogs().error(this, "Error", "No se pudo actualizar el estado de la orden: " + qs(sent.message));
        return;
    }
    if (sent.lineas.empty()) {
        dialogs().info(this, "Comanda",
                       QString::fromUtf8("La cocina ya tiene todo el pedido de %1: no hay productos nuevos que enviar.")
                           .arg(mesa_nom));
        return;
    }
    if (printer_) {
        try {
            send_kitchen_ticket(mesa_nom, sent.lineas);
        } catch (const std::exception& e) {
            db_.logger.error(std::string("Error al iniciar la comanda: ") + e.what());
        }
    }
    dialogs().info(this, "Comanda", QString("Pedido de %1 enviado a cocina correctamente.").arg(mesa_nom));
}

// Opens a restaurant order as a sale ready to charge. A null table value gives a tab with an order
// but no table.
void POSModule::load_order_from_restaurant(const Value& orden_value, const Value& mesa_value) {
    const int64_t orden_id = orden_value.as_int();
    const std::optional<int64_t> mesa_id =
        mesa_value.is_null() ? std::nullopt : std::optional<int64_t>(mesa_value.as_int());
    // An order already open in a tab is brought to the front instead of loaded again, so the same
    // order does not sit in two tabs where each could be charged.
    if (const int open = sales_.index_of_order(orden_id); open >= 0) {
        cambiar_venta(open);
        return;
    }
    std::vector<CartLine> lines;
    try {
        // Read before a tab is made, so a failed read leaves no empty tab behind.
        lines = orders_.order_lines(orden_id);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
        return;
    }
    // Charging an order is never refused for the number of open tabs.
    auto tab = sales_.make_tab(sales_.next_id());
    tab->orden_id = orden_id;
    tab->mesa_id = mesa_id;
    tab->carrito = std::move(lines);
    // The tab is filled before it is added, because cambiar_venta draws the cart, the table and
    // the totals from what it already holds.
    cambiar_venta(sales_.add(std::move(tab)));
    dialogs().info(this, "Carga Exitosa", QString("Orden #%1 cargada. Proceda al pago.").arg(orden_id));
}

// ---------------------------------------------------------------- documents

void POSModule::watch_document(DocumentJob job, const QString& done_prefix, const QString& failed_prefix) {
    // The ui:: prefix selects the free function; without it the name would resolve to this method.
    // printer_ is dereferenced, so a caller has to make sure that there is a printer, as
    // complete_sale does before it prints the receipt.
    ui::watch_document(this, post_, *printer_, std::move(job), done_prefix, failed_prefix);
}

}  // namespace vendara::ui
