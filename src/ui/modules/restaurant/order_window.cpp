/*
 * Builds the dialog for one table's order and carries out its actions. The constructor lays out
 * the widgets, connects the buttons, then reads the order's state and lines. read_lines() is the
 * shared path to the stored order: it fills the list model and the total, and the kitchen send and
 * the pre-bill go on only when it succeeds. The owning module supplies database, printer and shell
 * through a guarded pointer. Sending to the kitchen and freeing the table close the window and
 * reload the module's tables; charging closes it and hands both ids to the terminal.
 */
#include "modules/restaurant/order_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "database_manager.h"
#include "documents/print_service.h"
#include "models/order_lines_model.h"
#include "modules/restaurant/restaurant_module.h"
#include "shell/shell_services.h"
#include "support/document_watch.h"
#include "support/till_printing.h"
#include "documents/document_text.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "support/text.h"

namespace vendara::ui {

namespace {

QPushButton* make_button(const QString& text, const char* role, int font_size, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(Theme::font(font_size, true));
    b->setCursor(Qt::PointingHandCursor);
    Theme::set_role(b, "btn", role);
    return b;
}

std::vector<DocumentLine> document_lines(const std::vector<OrderLine>& lines) {
    std::vector<DocumentLine> out;
    for (const auto& l : lines) {
        DocumentLine d{Value(l.cantidad), l.nombre, l.precio};
        d.nota = l.nota;
        d.unidad = l.unidad;
        out.push_back(std::move(d));
    }
    return out;
}

// What the cook reads of each line: a whole count as "2", a weight as it was weighed.
printing::KitchenTicket kitchen_ticket(const QString& mesa, const std::vector<OrdenLinea>& lines) {
    printing::KitchenTicket t;
    t.mesa = mesa.toStdString();
    for (const auto& l : lines) {
        // The round trip through long long drops the fraction: 2.0 comes back as 2.0 and counts as
        // whole, 0.75 comes back as 0 and does not. quantity_text() so receives an integer for the
        // first and a double for the second.
        const bool whole = l.cantidad == static_cast<double>(static_cast<long long>(l.cantidad));
        const Value q = whole ? Value(static_cast<long long>(l.cantidad)) : Value(l.cantidad);
        t.lineas.push_back({vendara::quantity_text(q), l.nombre, l.nota});
    }
    return t;
}

// Settings are read at the moment of printing, not kept by the window. Without a module or a shell
// the result is an empty JSON object.
nlohmann::json settings_now(RestaurantModule* module) {
    ShellServices* shell = module ? module->shell() : nullptr;
    return shell ? settings_source(*shell)() : nlohmann::json::object();
}

}  // namespace

// The module is the Qt parent and is also held in a QPointer, so the methods can tell when it is
// gone. The two ids play different parts: orden_id_ selects the lines, mesa_id_ selects the state,
// the table's name and the table to free.
OrderWindow::OrderWindow(RestaurantModule* module, int64_t orden_id, int64_t mesa_id)
    : QDialog(module), module_(module), orden_id_(orden_id), mesa_id_(mesa_id) {
    setWindowTitle(QString("Detalle de Orden #%1").arg(orden_id));
    setModal(true);
    resize(560, 650);  // the width its row of three buttons needs
    setObjectName("orderWindow");
    setStyleSheet(QString("QDialog#orderWindow { background-color: %1; }").arg(Theme::BG_SECONDARY));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 12);
    v->setSpacing(8);

    auto* band = new QFrame(this);
    band->setObjectName("orderBand");
    band->setFixedHeight(60);
    band->setStyleSheet(QString("QFrame#orderBand { background-color: %1; }").arg(Theme::PRIMARY));
    auto* bv = new QVBoxLayout(band);
    bv->setContentsMargins(5, 5, 5, 5);
    bv->setSpacing(0);
    title_ = new QLabel(QString("ORDEN #%1").arg(orden_id), band);
    title_->setFont(Theme::font(20, true));
    title_->setStyleSheet("color: white;");
    title_->setAlignment(Qt::AlignCenter);
    state_ = new QLabel(band);
    state_->setFont(Theme::font(14, true));
    state_->setAlignment(Qt::AlignCenter);
    bv->addWidget(title_);
    bv->addWidget(state_);
    v->addWidget(band);

    lines_ = new OrderLinesModel(this);
    lines_view_ = new QTableView(this);
    lines_view_->setModel(lines_);
    lines_view_->horizontalHeader()->hide();
    lines_view_->verticalHeader()->hide();
    // The model has to be set before this, because a resize mode for a single column needs that
    // column to exist in the header. The item column takes the width the amounts leave over.
    lines_view_->horizontalHeader()->setSectionResizeMode(OrderLinesModel::ItemColumn, QHeaderView::Stretch);
    lines_view_->horizontalHeader()->setSectionResizeMode(OrderLinesModel::AmountColumn, QHeaderView::ResizeToContents);
    lines_view_->verticalHeader()->setDefaultSectionSize(34);
    lines_view_->setShowGrid(false);
    // A line is chosen to lower, remove or annotate it.
    // A click adds a line to the choice or takes it out (several for a split bill).
    lines_view_->setSelectionMode(QAbstractItemView::MultiSelection);
    lines_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lines_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines_view_->setFrameShape(QFrame::NoFrame);
    lines_view_->setStyleSheet(QString("QTableView { background-color: %1; color: %2; border: none; }")
                                   .arg(Theme::BG_SECONDARY, Theme::TEXT_PRIMARY));
    auto* lines_box = new QHBoxLayout();
    lines_box->setContentsMargins(20, 2, 20, 2);
    lines_box->addWidget(lines_view_);
    v->addLayout(lines_box, 1);
    // Called between adding the list and adding the total, because a box layout keeps the order of
    // insertion: whatever this adds to the layout lands between the two.
    build_line_actions(v);

    total_ = new QLabel(this);
    total_->setFont(Theme::font(18, true));
    total_->setStyleSheet(QString("color: %1;").arg(Theme::TONE_PRIMARY));
    total_->setAlignment(Qt::AlignCenter);
    v->addWidget(total_);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(20, 0, 20, 0);
    body->setSpacing(8);
    add_btn_ = make_button("+ AÑADIR/EDITAR PEDIDO", "primary", 12, this);
    add_btn_->setFixedHeight(40);
    free_btn_ = make_button("LIBERAR MESA Y FINALIZAR", "danger", 11, this);
    free_btn_->setFixedHeight(35);
    body->addWidget(add_btn_);
    body->addWidget(free_btn_);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(8);
    auto* stacked = new QVBoxLayout();
    stacked->setSpacing(6);
    // One button for each action: the kitchen send and the pre-bill.
    imprimir_btn_ = make_button("IMPRIMIR PRE-CUENTA", "primary", 12, this);
    kitchen_btn_ = make_button("ENVIAR A COCINA", "warning", 12, this);
    // Two more names for the same two widgets, not new buttons. The clicks are connected below
    // once per widget; connecting an alias as well would run its action twice per click.
    comandar_btn_ = kitchen_btn_;
    ver_precuenta_btn_ = imprimir_btn_;
    charge_btn_ = make_button("LIBERAR Y COBRAR EN POS", "success", 12, this);
    for (QPushButton* b : {imprimir_btn_, kitchen_btn_, charge_btn_}) {
        b->setFixedHeight(45);
        stacked->addWidget(b);
    }
    imprimir_btn_->setStyleSheet(QString("QPushButton { background-color: %1; color: white; border-radius: 8px; }"
                                         "QPushButton:hover { background-color: %2; }")
                                     .arg(Theme::INFO, Theme::INFO_HOVER));
    bar->addLayout(stacked, 1);
    body->addSpacing(4);
    body->addLayout(bar);
    v->addLayout(body);

    connect(add_btn_, &QPushButton::clicked, this, [this] { open_selector(); });
    connect(free_btn_, &QPushButton::clicked, this, [this] { free_table(); });
    connect(kitchen_btn_, &QPushButton::clicked, this, [this] { send_to_kitchen(); });
    connect(imprimir_btn_, &QPushButton::clicked, this, [this] { pre_bill(); });
    connect(charge_btn_, &QPushButton::clicked, this, [this] { charge_in_pos(); });

    read_state();
    refresh_lines();
}

// Looks the state up by table, not by order id. With no active order, or when the read fails, the
// label keeps "ABIERTA"; a failure goes to the log without a dialog, so the window still comes up.
// A stored "en_preparacion" becomes "EN_PREPARACION", then "EN PREPARACION", and the last replace
// adds the accent.
void OrderWindow::read_state() {
    QString text = "ABIERTA";
    try {
        if (auto activa = module_->db().get_mesa_orden_activa(mesa_id_))
            text = qs(activa->estado).toUpper().replace('_', ' ').replace("PREPARACION", "PREPARACIÓN");
    } catch (const std::exception& e) {
        module_->db().logger.error(std::string("Error al leer el estado de la orden: ") + e.what());
    }
    // The tests run on the upper-case text and the first match wins. "ABIERTA" and "EN
    // PREPARACIÓN" match none of them and take the light default.
    QString color = text.contains("LISTO")       ? Theme::SUCCESS
                    : text.contains("PAGADA")    ? QString("#d97706")
                    : text.contains("ENTREGADO") ? Theme::ACCENT
                                                 : QString("#EEEEEE");
    state_->setText("ESTADO: " + text);
    state_->setStyleSheet(QString("color: %1;").arg(color));
}

bool OrderWindow::read_lines() {
    try {
        // If the read throws, neither the model nor the total is touched, so the window goes on
        // showing the last lines it read.
        lines_->set_lines(module_->db().get_orden_detalle(orden_id_));
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", "No se pudieron leer los productos de la orden: " + QString::fromUtf8(e.what()));
        return false;
    }
    total_->setText("TOTAL PEDIDO: $" + QString::number(lines_->total(), 'f', 2));
    return true;
}

void OrderWindow::refresh_lines() { read_lines(); }

void OrderWindow::open_selector() {
    if (!module_) return;
    // The selector keeps this callback, so it holds a guarded pointer in place of a bare this:
    // once the window is destroyed, the callback does nothing.
    QPointer<OrderWindow> self = this;
    module_->open_product_selector(orden_id_, [self] {
        if (self) self->refresh_lines();
    });
}

void OrderWindow::send_to_kitchen() {
    if (!module_ || !read_lines()) return;
    if (lines_->lines().empty()) {
        dialogs().warning(this, "Vacío", "No hay productos para enviar a cocina.");
        return;
    }
    // The kitchen ticket goes out only once the order is on the kitchen board, and holds only
    // what the kitchen was not sent yet (here or from the terminal's F4).
    ComandaEnvio r = module_->db().enviar_a_cocina(orden_id_);
    if (!r.ok) {
        dialogs().error(this, "Error", "No se pudo enviar la orden a cocina: " + qs(r.message));
        return;
    }
    if (r.lineas.empty()) {
        dialogs().info(this, "Cocina", QString::fromUtf8("La cocina ya tiene todo el pedido: no hay productos nuevos que enviar."));
        return;
    }
    const QString mesa = module_->mesa_nombre(mesa_id_);
    // By now the order is already on the kitchen board. Without a printer the paper step is
    // skipped, and a printing error is reported but does not undo the send, so in both cases the
    // window goes on to close.
    if (PrintService* printer = module_->printer()) {
        try {
            // Only what the kitchen had not been sent; the roll prints "2 x", the PDF as stored.
            print_kitchen_ticket(module_, module_->post(), *printer, settings_now(module_),
                                 kitchen_ticket(mesa, r.lineas),
                                 PrecuentaData{mesa.toStdString(), document_lines(r.lineas), 0.0, true, {}});
        } catch (const std::exception& e) {
            dialogs().error(this, "Error", "No se pudo imprimir la comanda: " + QString::fromUtf8(e.what()));
        }
    }
    dialogs().info(this, "Cocina", "Comanda enviada a cocina.");
    // close() leads to the deletion of this window, which the module opens with WA_DeleteOnClose.
    // The local guarded copy lets the reload below run without touching a member, and skips it if
    // the module is gone too.
    QPointer<RestaurantModule> module = module_;
    close();
    if (module) module->load_mesas();
}

void OrderWindow::pre_bill() {
    // An empty order ends here without a message; a failed read ends here after the message from
    // read_lines().
    if (!module_ || !read_lines() || lines_->lines().empty()) return;
    const double total = lines_->total();
    const QString mesa = module_->mesa_nombre(mesa_id_);
    if (PrintService* printer = module_->printer()) {
        try {
            const std::optional<BusinessConfig> business = document_business_config(module_->db());
            print_pre_bill(module_, module_->post(), *printer, settings_now(module_),
                           PrecuentaData{mesa.toStdString(), document_lines(lines_->lines()), total, false,
                                         business ? business->empresa_nombre : std::string()});
        } catch (const std::exception& e) {
            dialogs().error(this, "Error", "No se pudo imprimir la precuenta: " + QString::fromUtf8(e.what()));
            return;
        }
    }
    dialogs().info(this, "Impresión", QString("Documento de %1 generado.").arg(mesa));
}

void OrderWindow::free_table() {
    if (!module_) return;
    if (!dialogs().ask_yes_no(this, "Liberar Mesa", "¿Desea finalizar el servicio y liberar la mesa?")) return;
    // Frees by table id, not by order id. On failure the window stays open with the order still in
    // view.
    Result r = module_->db().liberar_mesa(mesa_id_);
    if (!r.ok) {
        dialogs().error(this, "Error", "No se pudo liberar la mesa: " + qs(r.message));
        return;
    }
    QPointer<RestaurantModule> module = module_;
    close();
    if (module) module->load_mesas();
}

void OrderWindow::charge_in_pos() {
    if (!module_) return;
    const QString mesa = module_->mesa_nombre(mesa_id_);
    if (!dialogs().ask_yes_no(this, "Finalizar", QString("¿Abrir terminal de ventas para cobrar la %1?").arg(mesa)))
        return;
    ShellServices* shell = module_->shell();
    if (!shell) {
        dialogs().error(this, "Error", "No se pudo conectar con el terminal de ventas.");
        return;
    }
    // The ids are copied into locals and the window is closed before the terminal is called. While
    // open, the dialog blocks the window it belongs to, and after close() the call depends on no
    // member of it.
    const Value orden(orden_id_), mesa_value(mesa_id_);
    close();
    shell->show_pos_with_order(orden, mesa_value);
}

}  // namespace vendara::ui
