// The paying side of the terminal: payment controls, client choice and the checkout.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "auth.h"
#include "database_manager.h"
#include "modules/pos/due_date_dialog.h"
#include "modules/pos/payment_window.h"
#include "modules/pos/pos_module.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/clock.h"
#include "util/money.h"
#include "widgets/dialogs.h"
#include "widgets/segmented_button.h"
#include "support/text.h"

namespace vendara::ui {

namespace {

// The stored tenders of a sale, as its ticket prints them.
std::vector<TicketTender> ticket_tenders(DatabaseManager& db, const std::string& code) {
    std::vector<TicketTender> out;
    for (const Row& r : db.get_raw_data("SELECT metodo_pago_nombre, pago_moneda, pago_monto, pago_referencia, "
                                        "pago_cambio, pago_igtf FROM venta_pago WHERE venta_codigo = %s ORDER BY pago_id",
                                        {code}))
        out.push_back({r[0].as_text(), r[1].as_text(), r[2].as_double(),
                       r[3].is_null() ? std::nullopt : std::optional<std::string>(r[3].as_text()), r[4].as_int() != 0,
                       r[5].as_double()});
    return out;
}

QPushButton* small_button(QWidget* parent, const QString& text, const QString& object_name, int w, int h,
                          const QString& bg, const QString& hover) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(object_name);
    b->setFixedSize(w, h);
    b->setCursor(Qt::PointingHandCursor);
    // A sheet's size rules win over setFixedSize once the sheet is polished: state the size there too.
    b->setStyleSheet(QString("QPushButton#%1 { background-color: %2; color: %3; border: none; border-radius: 6px;"
                             " padding: 0px; min-width: %5px; max-width: %5px; min-height: %6px; max-height: %6px; }"
                             "QPushButton#%1:hover { background-color: %4; }")
                         .arg(object_name, bg, Theme::TEXT_PRIMARY, hover)
                         .arg(w)
                         .arg(h));
    return b;
}

}  // namespace

QWidget* POSModule::build_payment_controls(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(6);

    pay_type_ = new SegmentedButton({"Contado", "Crédito"}, box);
    pay_type_->setFixedHeight(35);
    for (const QString& s : pay_type_->values()) pay_type_->segment(s)->setFont(Theme::font(11, true));
    connect(pay_type_, &SegmentedButton::clicked, this, [this](const QString& value) { on_pay_type_change(value); });
    v->addWidget(pay_type_);

    method_row_ = new QWidget(box);
    auto* mr = new QHBoxLayout(method_row_);
    mr->setContentsMargins(0, 0, 0, 0);
    mr->setSpacing(6);
    method_ = new QComboBox(method_row_);
    method_->setFixedHeight(36);
    method_->setFont(Theme::get_combo_params().font);
    for (const auto& m : metodos_data_) method_->addItem(qs(m.metodo_pago_nombre));
    if (method_->count() == 0) method_->addItem("Efectivo");
    connect(method_, &QComboBox::activated, this, [this](int) { save_current_settings(); });
    mr->addWidget(method_, 1);
    method_refresh_ = small_button(method_row_, QString::fromUtf8("↻"), "methodRefresh", 30, 28, Theme::BG_ACCENT,
                                   Theme::BORDER);
    method_refresh_->setFont(Theme::font(14, true));
    method_refresh_->setToolTip("Recargar métodos de pago");
    connect(method_refresh_, &QPushButton::clicked, this, [this] { refresh_payment_methods(); });
    mr->addWidget(method_refresh_);
    v->addWidget(method_row_);


    due_row_ = new QWidget(box);
    auto* dr = new QHBoxLayout(due_row_);
    dr->setContentsMargins(0, 0, 0, 0);
    dr->setSpacing(6);
    auto* vence = new QLabel("Vence:", due_row_);
    vence->setFont(Theme::font(11, true));
    dr->addWidget(vence);
    due_date_ = new QLineEdit(qs(add_days_ymd(today_ymd(), 15)), due_row_);
    due_date_->setFixedSize(120, 30);
    due_date_->setFont(Theme::font(12));
    connect(due_date_, &QLineEdit::editingFinished, this, [this] { save_current_settings(); });
    dr->addWidget(due_date_);
    date_btn_ = small_button(due_row_, QString(), "dateButton", 35, 30, Theme::BG_ACCENT, Theme::BORDER);
    // The program's font has no calendar glyph: the icon, or a plain mark without it.
    date_btn_->setIcon(icons().icon("calendar", 16, Theme::TEXT_PRIMARY));
    date_btn_->setIconSize(QSize(16, 16));
    if (date_btn_->icon().isNull()) date_btn_->setText("...");
    date_btn_->setToolTip("Seleccionar Fecha");
    connect(date_btn_, &QPushButton::clicked, this, [this] { open_date_window(); });
    dr->addWidget(date_btn_);
    dr->addStretch(1);
    due_row_->hide();
    v->addWidget(due_row_);

    auto* client_row = new QFrame(box);
    client_row->setObjectName("clientStrip");
    client_row->setFixedHeight(35);
    client_row->setStyleSheet(QString("QFrame#clientStrip { background-color: %1; border-radius: %2px; }")
                                  .arg(Theme::BG_ACCENT)
                                  .arg(Theme::INPUT_CORNER_RADIUS));
    auto* cr = new QHBoxLayout(client_row);
    cr->setContentsMargins(4, 2, 4, 2);
    cr->setSpacing(2);
    client_btn_ = new QPushButton(VENTA_GENERAL, client_row);
    client_btn_->setObjectName("clientText");
    client_btn_->setFont(Theme::font(11));
    client_btn_->setCursor(Qt::PointingHandCursor);
    client_btn_->setStyleSheet(QString("QPushButton#clientText { background: transparent; color: %1; border: none;"
                                       " border-radius: 6px; text-align: left; padding: 0px 8px; }"
                                       "QPushButton#clientText:hover { background-color: %2; }")
                                   .arg(Theme::TEXT_PRIMARY, Theme::BORDER));
    connect(client_btn_, &QPushButton::clicked, this, [this] { abrir_modal_credito(); });
    cr->addWidget(client_btn_, 1);
    client_search_ = small_button(client_row, QString(), "clientSearch", 30, 30, "transparent", Theme::PRIMARY);
    client_search_->setIcon(icons().icon("search", 16, Theme::TEXT_PRIMARY));
    client_search_->setIconSize(QSize(16, 16));
    client_search_->setToolTip("Buscar cliente");
    connect(client_search_, &QPushButton::clicked, this, [this] { abrir_modal_credito(); });
    cr->addWidget(client_search_);
    client_clear_ = small_button(client_row, QString(), "clientClear", 30, 30, "transparent", Theme::DANGER);
    client_clear_->setIcon(icons().icon("x", 14, Theme::TEXT_PRIMARY));
    client_clear_->setIconSize(QSize(14, 14));
    client_clear_->setToolTip("Quitar cliente");
    if (client_clear_->icon().isNull()) client_clear_->setText(QString::fromUtf8("✕"));
    if (client_search_->icon().isNull()) client_search_->setText(QString::fromUtf8("🔍"));
    connect(client_clear_, &QPushButton::clicked, this, [this] { limpiar_cliente(); });
    cr->addWidget(client_clear_);
    v->addWidget(client_row);

    if (mod_restaurante_ && !mesas_existentes_.empty()) {
        mesa_ = new QComboBox(box);
        mesa_->setFixedHeight(36);
        mesa_->setFont(Theme::get_combo_params().font);
        mesa_->addItem("Venta Directa");
        for (const Row& m : mesas_existentes_) mesa_->addItem("Mesa " + qs(m["mesa_numero"].as_text()));
        connect(mesa_, &QComboBox::textActivated, this, [this](const QString& value) { on_mesa_change(value); });
        auto* ml = new QVBoxLayout();
        ml->setContentsMargins(0, 5, 0, 5);
        ml->addWidget(mesa_);
        v->addLayout(ml);
    }
    return box;
}

void POSModule::set_client_text(const QString& text) {
    client_text_ = text;
    client_btn_->setText(text);
    client_btn_->setToolTip(text);
}

void POSModule::on_pay_type_change(const QString& value) {
    save_current_settings();
    client_btn_->parentWidget()->show();
    if (value == "Crédito") {
        method_row_->hide();
        due_row_->show();
        if (client_text_ == VENTA_GENERAL) abrir_modal_credito();
    } else {
        method_row_->show();
        due_row_->hide();
    }
}

void POSModule::abrir_modal_credito() {
    if (!client_picker_) {
        dialogs().warning(this, "Aviso", "La selección de clientes no está disponible.");
        return;
    }
    const int64_t tab_id = current_tab() ? current_tab()->id : 0;
    QPointer<POSModule> self(this);
    client_picker_(this, db_, [self, tab_id](const ClientListRow& row) {
        // The client belongs to the tab the picker was opened for.
        if (!self || !self->current_tab() || self->current_tab()->id != tab_id) return;
        self->set_client_from_modal(row);
    });
}

void POSModule::set_client_from_modal(const ClientListRow& row) {
    set_client_text(QString("%1 - %2").arg(row.cliente_id).arg(qs(row.cliente_nombre)));
    save_current_settings();
    draw_tab_bar();
}

void POSModule::limpiar_cliente() {
    set_client_text(VENTA_GENERAL);
    save_current_settings();
    draw_tab_bar();
}

void POSModule::refresh_payment_methods() {
    try {
        metodos_data_ = db_.get_metodos_pago(true);
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al refrescar métodos: ") + e.what());
        return;
    }
    const QString selected = method_->currentText();
    method_->clear();
    for (const auto& m : metodos_data_) method_->addItem(qs(m.metodo_pago_nombre));
    if (method_->count() == 0) method_->addItem("Efectivo");
    int i = method_->findText(selected);
    method_->setCurrentIndex(i >= 0 ? i : 0);
}

void POSModule::open_date_window() {
    if (date_window_) date_window_->close();
    auto* dlg = new DueDateDialog(this, due_date_->text(), [this](const QString& date) {
        due_date_->setText(date);
        save_current_settings();
    });
    date_window_ = dlg;
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
    dlg->date_field()->setFocus();
}

void POSModule::finalizar_venta() {
    if (!sesion_caja_) {
        dialogs().error(this, "Error", "Debe abrir caja antes de realizar ventas.");
        return;
    }
    take_order_changes();  // an attached order is charged whole, as stored
    SaleTab* tab = current_tab();
    if (!tab || !carrito_ || carrito_->empty()) {
        dialogs().warning(this, "Carrito Vacío", "No hay productos para vender.");
        return;
    }
    save_current_settings();
    const double total = cart_total_unrounded(*carrito_);
    const std::string tipo = pay_type_->value().toStdString();
    const std::string cliente = client_text_.toStdString();
    const bool has_client = cliente != VENTA_GENERAL;
    const bool credito = tipo == "Crédito";

    std::optional<int64_t> cliente_id;
    if (credito) {
        if (!has_client) {
            dialogs().error(this, "Error", "Debe seleccionar un cliente para ventas a crédito");
            return;
        }
        cliente_id = client_id_of(cliente);
        if (!cliente_id) {
            dialogs().error(this, "Error", "Selección de cliente inválida");
            return;
        }
        Result check = db_.verify_credit_limit(*cliente_id, total);
        if (!check.ok) {
            dialogs().error(this, "Crédito Denegado", qs(check.message));
            return;
        }
    } else if (has_client) {
        cliente_id = client_id_of(cliente);
    }

    const CheckoutChoice choice{total, credito, cliente_id, cliente, has_client};
    if (!credito) {
        // The payment window is the cash sale's confirmation: it charges once nothing is owed.
        open_payment_window(choice);
        return;
    }

    const std::optional<std::string> mesa = mesa_label(*tab);
    const std::string summary = sale_summary(*carrito_, total, credito, mesa);
    if (!dialogs().ask_yes_no(this, "Confirmar Finalización", qs(summary) + "\n¿Proceder con el registro del pago?"))
        return;
    complete_sale(choice, std::nullopt);
}

double POSModule::igtf_in_force() {
    try {
        Row c = db_.get_config();
        if (!c.has("igtf_activo") || c["igtf_activo"].is_null() || c["igtf_activo"].as_int() == 0) return 0;
        double pct = c.has("igtf_porcentaje") && !c["igtf_porcentaje"].is_null() ? c["igtf_porcentaje"].as_double() : 3;
        return pct > 0 && pct < 100 ? pct : 0;
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al leer el IGTF: ") + e.what());
        return 0;
    }
}

void POSModule::open_payment_window(const CheckoutChoice& choice) {
    if (payment_window_) payment_window_->close();
    QPointer<POSModule> self(this);
    auto* w = new PaymentWindow(this, choice.total, terminal_rate().value, igtf_in_force(), metodos_data_,
                                method_->currentText(), [self, choice](const PaymentResult& paid) {
                                    if (self) self->complete_sale(choice, paid);
                                });
    payment_window_ = w;
    if (SaleTab* tab = current_tab())
        if (auto mesa = mesa_label(*tab)) w->set_note("UBICACIÓN: Mesa " + qs(*mesa));
    w->open();
    w->amount_field()->setFocus();
}

void POSModule::complete_sale(const CheckoutChoice& choice, const std::optional<PaymentResult>& paid) {
    const double total = choice.total;
    const bool credito = choice.credito;
    const std::string tipo = credito ? "Crédito" : "Contado";
    const std::string& cliente = choice.cliente;
    const bool has_client = choice.has_client;
    const std::optional<int64_t> cliente_id = choice.cliente_id;
    SaleTab* tab = nullptr;
    // The question may have let other work run: read the tab afresh.
    tab = current_tab();
    if (!tab || !carrito_ || carrito_->empty()) return;
    const TerminalRate rate = terminal_rate();
    std::optional<int64_t> metodo_id;
    const std::string metodo = method_->currentText().toStdString();
    for (const auto& m : metodos_data_)
        if (m.metodo_pago_nombre == metodo) {
            metodo_id = m.metodo_pago_id;
            break;
        }
    std::optional<std::string> vencimiento;
    if (credito) vencimiento = due_date_->text().toStdString();

    SaleData sale;
    sale.usuario_id = user_id().value_or(0);
    sale.total = total;
    sale.items = sale_lines(*carrito_);
    sale.cliente_id = cliente_id;
    sale.tipo_pago = tipo;
    sale.tasa = rate.value;
    sale.sesion_caja_id = sesion_caja_->sesion_id;
    sale.metodo_pago_id = metodo_id;
    sale.restaurante_orden_id = tab->orden_id;
    sale.fecha_vencimiento = vencimiento;
    if (paid) {
        sale.pagos = paid->pagos;
        sale.moneda_cambio = paid->moneda_cambio;
    }

    auto r = db_.process_sale(sale);
    if (!r.ok) {
        dialogs().error(this, "Error", "No se pudo completar la venta: " + qs(r.message));
        return;
    }
    const std::string code = r.value;
    if (sale.restaurante_orden_id) free_charged_table(*sale.restaurante_orden_id);
    if (printer_) {
        try {
            std::vector<DocumentLine> lines;
            for (const auto& l : *carrito_) lines.push_back(DocumentLine{l.cantidad, l.nombre, l.precio});
            BusinessConfig config = business_config_from_row(db_.get_config());
            std::string seller = auth_.current_user ? auth_.current_user->nombre : std::string();
            TicketData ticket;
            ticket.venta_codigo = code;
            ticket.items = std::move(lines);
            ticket.total = total;
            ticket.usuario_nombre = seller;
            ticket.tasa = rate.value;
            ticket.config = config;
            ticket.fecha_vencimiento = vencimiento;
            ticket.credito = credito;
            if (has_client) {
                auto dash = cliente.find(" - ");
                ticket.cliente_nombre = dash == std::string::npos ? cliente : cliente.substr(dash + 3);
            }
            if (paid) ticket.pagos = ticket_tenders(db_, code);
            watch_document(printer_->generate_ticket(std::move(ticket)), "Ticket generado: ",
                           "No se pudo generar el ticket: ");
        } catch (const std::exception& e) {
            // The sale stands whatever happens to its ticket.
            db_.logger.error(std::string("Error al iniciar el ticket: ") + e.what());
        }
    }
    dialogs().info(this, "Éxito", "Venta " + qs(tipo) + " registrada: " + qs(code));
    int index = -1;
    for (int i = 0; i < static_cast<int>(ventas_activas_.size()); ++i)
        if (ventas_activas_[static_cast<size_t>(i)].get() == tab) index = i;
    if (index >= 0) cerrar_venta_tab(index);
    refresh_products();
    QTimer::singleShot(100, this, [this] { focus_barcode(); });
}

}  // namespace vendara::ui
