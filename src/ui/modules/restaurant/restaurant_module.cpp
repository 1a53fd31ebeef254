/*
 * Shows the restaurant in four tabs: table cards, kitchen board, deliveries board and table
 * administration. Showing a tab loads its data, and a timer reloads the visible one, except
 * administration. The cards and the administration list share mesas_model_, so one load updates
 * both. A click on a table card goes to handle_mesa_action(), which checks the stored state before
 * opening a new or existing order in an OrderWindow; a click on an order card moves that order to
 * its next state. Order window, selector and table form delete themselves on close, and opening
 * one closes the earlier one of its kind.
 */
#include "modules/restaurant/restaurant_module.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <map>
#include <set>

#include "auth.h"
#include "database_manager.h"
#include "models/mesa_table_model.h"
#include "models/order_board_model.h"
#include "modules/restaurant/board_cards.h"
#include "modules/restaurant/card_board_view.h"
#include "modules/restaurant/mesa_form.h"
#include "modules/restaurant/order_window.h"
#include "modules/restaurant/product_selector.h"
#include "support/gui_post.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/pynum.h"
#include "widgets/dialogs.h"
#include "widgets/empty_state.h"
#include "widgets/segmented_button.h"
#include "support/text.h"
#include "support/export_helper.h"

namespace vendara::ui {

namespace {

QLabel* title_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(22, true));
    Theme::set_role(l, "tone", "text");
    return l;
}

// A board with its empty state in front while it has nothing to show.
QStackedWidget* with_empty_state(QWidget* view, EmptyState* empty, QWidget* parent) {
    // The order sets the page numbers: 0 is the board, 1 the empty state. show_empty() depends on
    // it.
    auto* stack = new QStackedWidget(parent);
    stack->addWidget(view);
    stack->addWidget(empty);
    return stack;
}

void show_empty(QWidget* board, bool empty) {
    if (auto* stack = qobject_cast<QStackedWidget*>(board->parentWidget())) stack->setCurrentIndex(empty ? 1 : 0);
}

}  // namespace

// setup_ui() comes first because the timer's handler and load_mesas() use the models and boards it
// creates. The first load runs at once, so the tables do not wait for the first tick.
RestaurantModule::RestaurantModule(QWidget* parent, DatabaseManager& db, AuthSystem* auth, PrintService* printer,
                                   ShellServices* shell)
    : QFrame(parent), db_(db), auth_(auth), printer_(printer), shell_(shell), post_(std::make_shared<GuiPost>(this)) {
    setObjectName("restaurantModule");
    setStyleSheet(QString("QFrame#restaurantModule { background-color: %1; }").arg(Theme::BG_ACCENT));
    setup_ui();
    timer_ = new QTimer(this);
    timer_->setInterval(REFRESH_MS);
    connect(timer_, &QTimer::timeout, this, [this] { auto_refresh(); });
    timer_->start();
    load_mesas();
}

// post_ is shared, so another holder can keep it alive after the module is gone. It is detached
// here, while the module still exists.
RestaurantModule::~RestaurantModule() { post_->detach(); }

OrderWindow* RestaurantModule::order_window() const { return order_window_; }
ProductSelector* RestaurantModule::product_selector() const { return selector_; }
MesaForm* RestaurantModule::mesa_form() const { return form_; }

void RestaurantModule::setup_ui() {
    auto* outer = new QVBoxLayout(this);
    // The content area already keeps 20 px around every view.
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName("restaurantTabs");
    frame->setStyleSheet(QString("QFrame#restaurantTabs { background-color: %1; border-radius: %2px; }")
                             .arg(Theme::BG_PRIMARY)
                             .arg(Theme::CORNER_RADIUS));
    outer->addWidget(frame);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(14, 10, 14, 14);
    v->setSpacing(10);
    // These names and the addWidget() calls below follow the same order, because show_tab() uses a
    // tab's position as the page number. A new tab needs its page at the same place in both.
    tabs_ = new SegmentedButton({TAB_MESAS, TAB_COCINA, TAB_ENTREGAS, TAB_GESTION}, frame);
    v->addWidget(tabs_, 0, Qt::AlignHCenter);
    stack_ = new QStackedWidget(frame);
    v->addWidget(stack_, 1);

    mesas_model_ = new MesaTableModel(this);
    stack_->addWidget(build_mesas_tab());
    stack_->addWidget(build_board_tab("Monitor de Cocina", kitchen_board_, kitchen_model_, "LISTO PARA SERVIR",
                                      Theme::SUCCESS, "listo"));
    stack_->addWidget(build_board_tab("Pedidos Listos para Servir", deliveries_board_, deliveries_model_,
                                      "MARCAR COMO ENTREGADO", Theme::ACCENT, "entregado"));
    stack_->addWidget(build_gestion_tab());
    tabs_->set_value(TAB_MESAS);
    connect(tabs_, &SegmentedButton::clicked, this, [this](const QString& name) { show_tab(name); });
}

QWidget* RestaurantModule::build_mesas_tab() {
    auto* page = new QWidget(stack_);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout();
    header->addWidget(title_label("Panel de Control de Mesas", page));
    header->addStretch(1);
    for (const char* estado : {"disponible", "ocupada", "reservada"}) {
        MesaStateStyle s = mesa_state_style(estado);
        auto* dot = new QLabel(page);
        dot->setFixedSize(12, 12);
        dot->setStyleSheet(QString("background-color: %1; border-radius: 6px;").arg(s.badge_color));
        auto* text = new QLabel(s.legend, page);
        text->setFont(Theme::font(11));
        header->addSpacing(12);
        header->addWidget(dot);
        header->addSpacing(4);
        header->addWidget(text);
    }
    v->addLayout(header);
    mesas_board_ = new CardBoardView(5, &MesaCardDelegate::button_rect, page);
    mesas_board_->setItemDelegate(new MesaCardDelegate(mesas_board_));
    mesas_board_->setModel(mesas_model_);
    connect(mesas_board_, &CardBoardView::button_clicked, this, [this](const QModelIndex& i) {
        // The card's own state goes along with the id, so the handler can tell whether the card
        // was out of date when it was clicked.
        handle_mesa_action(i.data(MesaTableModel::MesaIdRole).toLongLong(), i.data(MesaTableModel::EstadoRole).toString(),
                           i.data(MesaTableModel::ReservaRole));
    });
    mesas_empty_ = new EmptyState(page, "No hay mesas registradas",
                                  "Agregue las mesas del local en \"Gestión de Mesas\".", "utensils", &icons());
    v->addWidget(with_empty_state(mesas_board_, mesas_empty_, page), 1);
    return page;
}

// Builds one stage of the order flow. The kitchen page passes "listo" and the deliveries page
// "entregado" as the state its button gives an order; board and model are output parameters filled
// in here, so they must not be used before this call.
QWidget* RestaurantModule::build_board_tab(const QString& title, CardBoardView*& board, OrderBoardModel*& model,
                                           const QString& button_text, const QString& button_color,
                                           const QString& next_state) {
    auto* page = new QWidget(stack_);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(title_label(title, page));
    model = new OrderBoardModel(this);
    board = new CardBoardView(3, &OrderCardDelegate::button_rect, page);
    board->setItemDelegate(new OrderCardDelegate(button_text, button_color, board));
    board->setModel(model);
    // next_state is captured by value: the parameter refers to a temporary made from a literal in
    // setup_ui(), which is gone by the time a button is clicked.
    connect(board, &CardBoardView::button_clicked, this, [this, next_state](const QModelIndex& i) {
        change_order_status(i.data(OrderBoardModel::OrdenIdRole).toLongLong(), next_state);
    });
    auto* empty = new EmptyState(page, "No hay pedidos en esta etapa", "Los pedidos aparecen aquí en cuanto avanzan.",
                                 "chef-hat", &icons());
    v->addWidget(with_empty_state(board, empty, page), 1);
    show_empty(board, true);
    return page;
}

QWidget* RestaurantModule::build_gestion_tab() {
    auto* page = new QWidget(stack_);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout();
    header->addWidget(title_label("Administración de Mesas", page));
    header->addStretch(1);
    add_btn_ = new QPushButton("+ Agregar Mesa", page);
    add_btn_->setFont(Theme::font(12, true));
    add_btn_->setFixedHeight(40);
    add_btn_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(add_btn_, "btn", "success");
    connect(add_btn_, &QPushButton::clicked, this, [this] { open_mesa_form(); });
    delete_btn_ = new QPushButton(" Eliminar Seleccionados", page);
    delete_btn_->setIcon(icons().icon("trash-2", 20, "white"));
    delete_btn_->setIconSize(QSize(20, 20));
    delete_btn_->setFont(Theme::font(12, true));
    delete_btn_->setFixedHeight(40);
    delete_btn_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(delete_btn_, "btn", "danger");
    delete_btn_->setEnabled(false);
    connect(delete_btn_, &QPushButton::clicked, this, [this] { delete_selected(); });
    header->addWidget(add_btn_);
    header->addSpacing(8);
    header->addWidget(delete_btn_);
    auto* export_btn = new QPushButton("Exportar", page);
    export_btn->setObjectName("listExport");
    export_btn->setFont(Theme::font(12, true));
    export_btn->setFixedHeight(40);
    export_btn->setCursor(Qt::PointingHandCursor);
    Theme::set_role(export_btn, "btn", "outline");
    header->addSpacing(8);
    header->addWidget(export_btn);
    // The table is created further down, which works because the lambda reads mesas_table_ at the
    // click. It also exports the model the table has then, after make_sortable().
    connect(export_btn, &QPushButton::clicked, this,
            [this] { export_list(this, *mesas_table_->model(), "Mesas", "Mesas"); });
    v->addLayout(header);

    auto* card = new QFrame(page);
    Theme::apply_card_style(card);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(10, 10, 10, 10);
    mesas_table_ = new QTableView(card);
    Theme::style_table(mesas_table_);
    mesas_table_->setModel(mesas_model_);
    mesas_table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mesas_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    mesas_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mesas_table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mesas_table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    mesas_table_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    mesas_table_->setMinimumHeight(15 * 40 / 2);
    // Goes before the selection connections: a view gets a new selection model when its model is
    // set, and a connection to the earlier one would stop reporting.
    make_sortable(mesas_table_);
    // The sorted view can show rows in another order than the model, so the clicked row is mapped
    // back through source_row() before it indexes mesas_model_.
    connect(mesas_table_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { open_mesa_form(mesas_model_->row_at(source_row(mesas_table_, i.row()))); });
    connect(mesas_table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { delete_btn_->setEnabled(mesas_table_->selectionModel()->hasSelection()); });
    // A reset clears the selection without a selectionChanged signal. Without this connection the
    // delete button would stay enabled with nothing selected.
    connect(mesas_model_, &QAbstractItemModel::modelReset, this,
            [this] { delete_btn_->setEnabled(mesas_table_->selectionModel()->hasSelection()); });
    cv->addWidget(mesas_table_);
    v->addWidget(card, 1);
    return page;
}

// ---------------------------------------------------------------- tabs and loads

void RestaurantModule::show_tab(const QString& name) {
    // An unknown name gives -1 and leaves the current tab as it is. A known one is loaded again
    // even if it is already showing.
    const int index = tabs_->values().indexOf(name);
    if (index < 0) return;
    tabs_->set_value(name);
    stack_->setCurrentIndex(index);
    on_tab_shown(name);
}

QString RestaurantModule::current_tab() const { return tabs_->value(); }

void RestaurantModule::on_tab_shown(const QString& name) {
    // Each tab shows the store as it is now, not as it was at the last tick.
    if (name == TAB_MESAS || name == TAB_GESTION) load_mesas();
    else if (name == TAB_COCINA) load_cocina();
    else if (name == TAB_ENTREGAS) load_entregas();
}

void RestaurantModule::load_mesas() {
    std::vector<Mesa> rows;
    try {
        rows = db_.get_mesas();
    } catch (const std::exception& e) {
        // The board stays as it was; the operator learns why it did not change.
        dialogs().error(this, "Error", "No se pudieron leer las mesas: " + QString::fromUtf8(e.what()));
        return;
    }
    mesas_model_->set_rows(std::move(rows));
    show_empty(mesas_board_, mesas_model_->rowCount() == 0);
}

// Builds the cards for the orders in the given states. The lines are grouped by order id first;
// the sequence of the cards comes from the second read, and the map is just looked up. If either
// read throws, partly built cards are dropped and the board is emptied, with the error in the log
// and no dialog, since the timer also comes through here.
void RestaurantModule::fill_board(OrderBoardModel* model, const std::vector<std::string>& estados) {
    std::vector<OrderCard> cards;
    try {
        // Two reads for the whole board, whatever the number of orders.
        std::map<int64_t, QStringList> lines;
        for (const OrdenLinea& line : db_.get_lineas_por_estado(estados))
            lines[line.orden_id] << "• " + qs(pynum(line.cantidad)) + "x " + qs(line.nombre) +
                                        (line.nota.empty() ? QString() : QString::fromUtf8(" · ") + qs(line.nota));
        for (OrdenResumen& summary : db_.get_ordenes_por_estado(estados)) {
            OrderCard card;
            card.lines = lines[summary.orden_id];
            card.summary = std::move(summary);
            cards.push_back(std::move(card));
        }
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al leer los pedidos del tablero: ") + e.what());
        cards.clear();
    }
    model->set_orders(std::move(cards));
}

// Both "abierta" and "en_preparacion" count as kitchen work. The board's button sets "listo",
// which takes the order out of this set and into that of load_entregas().
void RestaurantModule::load_cocina() {
    fill_board(kitchen_model_, {"abierta", "en_preparacion"});
    show_empty(kitchen_board_, kitchen_model_->rowCount() == 0);
}

void RestaurantModule::load_entregas() {
    fill_board(deliveries_model_, {"listo"});
    show_empty(deliveries_board_, deliveries_model_->rowCount() == 0);
}

// Reloads what is on screen. The administration tab has no branch, so a tick does not replace rows
// while the operator is selecting some there.
void RestaurantModule::auto_refresh() {
    const QString tab = current_tab();
    if (tab == TAB_MESAS) {
        // A failed read every 10 s must not pile up boxes: the log has it, the board stays.
        try {
            mesas_model_->set_rows(db_.get_mesas());
            show_empty(mesas_board_, mesas_model_->rowCount() == 0);
        } catch (const std::exception& e) {
            db_.logger.error(std::string("Error al refrescar las mesas: ") + e.what());
        }
    } else if (tab == TAB_COCINA) {
        load_cocina();
    } else if (tab == TAB_ENTREGAS) {
        load_entregas();
    }
}

// ---------------------------------------------------------------- dining tables

int64_t RestaurantModule::current_user_id() const {
    if (auth_ && auth_->current_user) return auth_->current_user->id;
    return 1;
}

// Returns a name even when the lookup fails: the table's number when it is found, otherwise its
// id. A table with id 7 and number 12 is "Mesa 12", or "Mesa 7" if it was deleted or the read
// failed.
QString RestaurantModule::mesa_nombre(int64_t mesa_id) {
    try {
        for (const Mesa& m : db_.get_mesas())
            if (m.id == mesa_id) return "Mesa " + qs(m.numero);
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al leer las mesas: ") + e.what());
    }
    return "Mesa " + QString::number(mesa_id);
}

// Decides by state: a free table offers a new order, a reserved one asks whether the client has
// come, and every other state is treated as occupied.
void RestaurantModule::handle_mesa_action(int64_t mesa_id, const QString& estado, const QVariant& reserva_nombre) {
    // The card may be up to one refresh old: act only on the state the store holds now.
    std::optional<Mesa> current;
    try {
        for (Mesa& m : db_.get_mesas())
            if (m.id == mesa_id) current = std::move(m);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
        return;
    }
    // A card still showing "disponible" for a table now stored as "ocupada" stops here, as does a
    // table that no longer exists; no order is opened from an old card.
    if (!current || qs(current->estado) != estado) {
        load_mesas();
        dialogs().warning(this, "Aviso", "La mesa cambió en otro terminal. El tablero se actualizó; revise su estado.");
        return;
    }

    if (estado == "disponible") {
        if (dialogs().ask_yes_no(this, "Nueva Orden", "¿Abrir pedido para esta mesa?")) iniciar_orden_mesa(mesa_id);
        return;
    }
    if (estado == "reservada") {
        const QString name = reserva_nombre.isValid() ? reserva_nombre.toString() : QString();
        const QString arrival = "¿El cliente ha llegado? Iniciar servicio ahora.";
        const QString text = name.isEmpty() ? arrival : "Mesa reservada para: " + name + "\n\n" + arrival;
        if (!dialogs().ask_yes_no(this, "Mesa Reservada", text)) return;
        // The reservation is cleared before the order is created, and a failure here stops the
        // start of service. If creating the order fails afterwards, iniciar_orden_mesa() reloads
        // the board, which then shows the table as stored.
        Result r = db_.update_mesa_reserva(mesa_id, std::nullopt);
        if (!r.ok) {
            dialogs().error(this, "Error", qs(r.message));
            return;
        }
        iniciar_orden_mesa(mesa_id);
        return;
    }
    std::optional<Orden> activa;
    try {
        activa = db_.get_mesa_orden_activa(mesa_id);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
        return;
    }
    if (activa) {
        open_order_modal(activa->orden_id, mesa_id);
        return;
    }
    // An occupied table with no active order has no order window to open, so freeing it by hand is
    // offered as the way out.
    if (!dialogs().ask_yes_no(this, "Corrección de Estado", "No se encontró orden activa. ¿Liberar mesa manualmente?"))
        return;
    Result r = db_.liberar_mesa(mesa_id);
    if (!r.ok) dialogs().error(this, "Error", qs(r.message));
    load_mesas();
}

void RestaurantModule::iniciar_orden_mesa(int64_t mesa_id) {
    OrdenResult r = db_.crear_orden_mesa(mesa_id, current_user_id());
    if (!r.ok) {
        dialogs().error(this, "Error", "No se pudo abrir la orden: " + qs(r.message));
        load_mesas();
        return;
    }
    // The window is shown with open(), which returns at once, so the board is reloaded while the
    // order window is showing, not after it is closed.
    open_order_modal(r.orden_id, mesa_id);
    load_mesas();
}

void RestaurantModule::change_order_status(int64_t orden_id, const QString& new_state) {
    Result r = db_.actualizar_estado_orden(orden_id, new_state.toStdString());
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return;
    }
    // Reloads the board the order has just left: "listo" leaves the kitchen, "entregado" leaves
    // the deliveries. The kitchen's finished order turns up on the deliveries board when that tab
    // is shown.
    if (new_state == "listo") load_cocina();
    if (new_state == "entregado") load_entregas();
}

// Serves both uses: the add button gives no table, a double click gives the chosen row. The form
// is parented to the module, deletes itself on close and asks for a reload through its changed
// signal.
void RestaurantModule::open_mesa_form(std::optional<Mesa> mesa) {
    if (form_) form_->close();
    auto* form = new MesaForm(this, db_, std::move(mesa));
    form->setAttribute(Qt::WA_DeleteOnClose);
    connect(form, &MesaForm::changed, this, [this] { load_mesas(); });
    form_ = form;
    form->open();
}

void RestaurantModule::delete_selected() {
    const QModelIndexList selected = mesas_table_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    std::set<int64_t> ids;
    // Rows are turned into ids at once, because row numbers would lose their meaning if the model
    // were reloaded while a dialog is open.
    for (const QModelIndex& i : selected) ids.insert(mesas_model_->row_at(source_row(mesas_table_, i.row())).id);

    // The states as stored now: a table another terminal just occupied is not deleted.
    std::vector<Mesa> chosen;
    try {
        for (Mesa& m : db_.get_mesas())
            if (ids.count(m.id)) chosen.push_back(std::move(m));
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
        return;
    }
    // One occupied table refuses the whole batch, before anything is asked or deleted: with tables
    // 1, 2 and 3 chosen and 2 occupied, 1 and 3 stay too.
    for (const Mesa& m : chosen)
        if (m.estado == "ocupada") {
            dialogs().warning(this, "Acción Denegada",
                              QString("La Mesa %1 tiene un pedido activo y no se puede eliminar.")
                                  .arg(qs(m.numero)));
            return;
        }
    // Counts selected rows, not tables found. With 5 selected and 4 still stored, the question
    // says 5 and the report later adds "1 mesa(s) ya no existían."
    const int count = static_cast<int>(selected.size());
    const QString question =
        QString("¿Eliminar %1 mesa(s) seleccionada(s)?\n\n⚠️ ¡ADVERTENCIA CRÍTICA!\nSe borrarán permanentemente todos los "
                "registros asociados:\n• Historial de pedidos\n• Estadísticas de consumo\n• Datos de facturación de "
                "estas mesas\n\nEsta acción no se puede deshacer. ¿Desea continuar?")
            .arg(count);
    if (!dialogs().ask_yes_no(this, "Confirmar Eliminación Masiva", question)) return;

    QStringList failures;
    int deleted = 0;
    // Deletions are independent: a refusal is noted with its table and the loop goes on, so the
    // final message can report failures and successes together.
    for (const Mesa& m : chosen) {
        Result r = db_.delete_mesa(m.id);
        if (r.ok) ++deleted;
        else failures << "Mesa " + qs(m.numero) + ": " + qs(r.message);
    }
    // A table that vanished meanwhile was not deleted here, and is not counted.
    if (static_cast<int>(chosen.size()) < count)
        failures << QString("%1 mesa(s) ya no existían.").arg(count - static_cast<int>(chosen.size()));
    load_mesas();
    if (!failures.isEmpty()) {
        QString text = "Algunas mesas no pudieron eliminarse:\n" + failures.join("\n");
        if (deleted > 0) text += QString("\n\n%1 mesa(s) y sus registros eliminados.").arg(deleted);
        dialogs().error(this, "Error al eliminar", text);
    } else {
        dialogs().info(this, "Éxito", QString("%1 mesa(s) y sus registros eliminados correctamente").arg(deleted));
    }
}

// ---------------------------------------------------------------- order window and selector

void RestaurantModule::open_order_modal(int64_t orden_id, int64_t mesa_id) {
    // Closing the earlier window schedules its deletion. order_window_ takes the new window below,
    // and the late deletion of the old one does not affect it.
    if (order_window_) order_window_->close();
    auto* w = new OrderWindow(this, orden_id, mesa_id);
    w->setAttribute(Qt::WA_DeleteOnClose);
    order_window_ = w;
    w->open();
}

void RestaurantModule::open_product_selector(int64_t orden_id, std::function<void()> on_added) {
    if (selector_) selector_->close();
    // The order window is modal, so the selector becomes its child when it is open: it stays above
    // it and is destroyed with it. Otherwise the module is the parent.
    QWidget* owner = order_window_ ? static_cast<QWidget*>(order_window_.data()) : this;
    auto* s = new ProductSelector(owner, db_, orden_id, std::move(on_added));
    s->setAttribute(Qt::WA_DeleteOnClose);
    selector_ = s;
    s->open();
}

}  // namespace vendara::ui
