// The paying side of the terminal: the pay type, the client choice, the payment methods and the
// checkout with its ticket. The controls themselves are PaymentControls.
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <utility>

#include "auth.h"
#include "database_manager.h"
#include "modules/pos/due_date_dialog.h"
#include "modules/pos/payment_window.h"
#include "modules/pos/pos_module.h"
#include "modules/pos/shell_rate_feed.h"
#include "records/sale_receipt.h"
#include "shell/shell_services.h"
#include "support/fiscal_issue.h"
#include "util/clock.h"
#include "util/money.h"
#include "widgets/approval_dialog.h"
#include "widgets/dialogs.h"
#include "widgets/segmented_button.h"
#include "support/text.h"

namespace vendara::ui {

void POSModule::set_client_text(const QString& text) {
    client_text_ = text;
    payment_->set_client_text(text);
}

void POSModule::on_pay_type_change(const QString& value) {
    save_current_settings();
    const bool credito = value == "Crédito";
    payment_->show_pay_type(credito);
    if (credito && client_text_ == VENTA_GENERAL) abrir_modal_credito();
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
    // The client's own credit terms decide when a credit sale falls due.
    payment_->due_date_field()->setText(qs(add_days_ymd(today_ymd(), credit_days_or_default(row.dias))));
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
    payment_->set_methods(metodos_data_);
}

void POSModule::open_date_window() {
    if (date_window_) date_window_->close();
    auto* dlg = new DueDateDialog(this, payment_->due_date_field()->text(), [this](const QString& date) {
        payment_->due_date_field()->setText(date);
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
    double total_venta = stored_sale_total(sale_lines(*carrito_));
    // With shelf prices that do not hold the IVA, the tax comes on top of the lines.
    try {
        total_venta = db_.sale_total_due(sale_lines(*carrito_));
    } catch (const std::exception&) {
    }
    const std::string tipo = payment_->pay_type_selector()->value().toStdString();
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
        Result check = db_.verify_credit_limit(*cliente_id, total_venta);
        if (!check.ok) {
            dialogs().error(this, "Crédito Denegado", qs(check.message));
            return;
        }
    } else if (has_client) {
        cliente_id = client_id_of(cliente);
    }

    // The rate is read once here: the payment window shows it and the sale stores it, even if
    // a new rate arrives while the customer pays.
    const CheckoutChoice choice{total, total_venta, terminal_rate().value, credito, cliente_id, cliente, has_client};
    if (!credito) {
        // The payment window is the cash sale's confirmation: it charges once nothing is owed.
        open_payment_window(choice);
        return;
    }

    const std::optional<std::string> mesa = mesa_label(*tab);
    const std::string summary = sale_summary(*carrito_, total_venta, credito, mesa);
    if (!dialogs().ask_yes_no(this, "Confirmar Finalización", qs(summary) + "\n" + credit_question(choice)))
        return;
    complete_sale(choice, std::nullopt);
}

QString POSModule::credit_question(const CheckoutChoice& choice) const {
    const std::string& cliente = choice.cliente;
    const auto dash = cliente.find(" - ");
    const QString nombre = qs(dash == std::string::npos ? cliente : cliente.substr(dash + 3));
    const QString due = payment_->due_date_field()->text().trimmed();
    const QDate date = QDate::fromString(due, "yyyy-MM-dd");
    return QString("¿Registrar la venta a crédito de %1 por %2, con vencimiento el %3?")
        .arg(nombre, qs(format_currency(choice.total)), date.isValid() ? date.toString("dd/MM/yyyy") : due);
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
    auto* w = new PaymentWindow(this, choice.total_venta, choice.tasa, igtf_in_force(), metodos_data_,
                                payment_->method_selector()->currentText(), [self, choice](const PaymentResult& paid) {
                                    if (self) self->complete_sale(choice, paid);
                                });
    payment_window_ = w;
    w->set_rate_guard(
        [self] {
            if (!self) return true;
            try {
                const TasaInfo info = self->db_.get_tasa_info();
                return info.stored && round_to(info.tasa, 2) != 1.0;
            } catch (const std::exception& e) {
                self->db_.logger.error(std::string("Error al leer la tasa: ") + e.what());
                return true;  // the rate in use stays the one shown; a read failure is no 1.00
            }
        },
        [self] {
            if (!self) return;
            ShellServices* shell = self->rate_feed_ ? self->rate_feed_->shell() : nullptr;
            if (shell) shell->update_tasa_ui("Falta la tasa del día: ingrésela para cobrar en bolívares.");
        });
    if (SaleTab* tab = current_tab())
        if (auto mesa = mesa_label(*tab)) w->set_note("UBICACIÓN: Mesa " + qs(*mesa));
    try {
        if (auto drawer = db_.get_resumen_sesion(sesion_caja_->sesion_id))
            w->set_drawer(drawer->efectivo_usd, drawer->efectivo_bs);
    } catch (const std::exception& e) {
        // Without the drawer's figures the store still refuses change it cannot pay.
        db_.logger.error(std::string("Error al leer el efectivo en caja: ") + e.what());
    }
    w->open();
    w->amount_field()->setFocus();
}

void POSModule::complete_sale(const CheckoutChoice& choice, const std::optional<PaymentResult>& paid) {
    const double total = choice.total;
    const bool credito = choice.credito;
    const std::string tipo = credito ? "Crédito" : "Contado";
    const std::optional<int64_t> cliente_id = choice.cliente_id;
    SaleTab* tab = nullptr;
    // The question may have let other work run: read the tab afresh.
    tab = current_tab();
    if (!tab || !carrito_ || carrito_->empty()) return;
    std::optional<int64_t> metodo_id;
    const std::string metodo = payment_->method_selector()->currentText().toStdString();
    for (const auto& m : metodos_data_)
        if (m.metodo_pago_nombre == metodo) {
            metodo_id = m.metodo_pago_id;
            break;
        }
    std::optional<std::string> vencimiento;
    if (credito) vencimiento = payment_->due_date_field()->text().toStdString();

    SaleData sale;
    sale.usuario_id = user_id().value_or(0);
    sale.total = total;
    sale.items = sale_lines(*carrito_);
    sale.cliente_id = cliente_id;
    sale.tipo_pago = tipo;
    // The rate the payment window worked the tenders at is the sale's rate.
    sale.tasa = paid ? paid->tasa : choice.tasa;
    sale.sesion_caja_id = sesion_caja_->sesion_id;
    sale.metodo_pago_id = metodo_id;
    sale.restaurante_orden_id = tab->orden_id;
    sale.fecha_vencimiento = vencimiento;
    sale.codigo = tab->codigo_pendiente;
    if (paid) {
        sale.pagos = paid->pagos;
        sale.moneda_cambio = paid->moneda_cambio;
        sale.vuelto_usd = paid->vuelto_usd;
    }
    sale.referencia_repetida_aprobada_por = std::exchange(reference_approved_by_, std::nullopt);

    auto r = db_.process_sale(sale);
    if (!r.ok) {
        // A failure that names a code may have been stored after all: charging again asks for it.
        if (!r.value.codigo.empty()) tab->codigo_pendiente = r.value.codigo;
        // A bank reference already used: an administrator may accept it on the spot, and the
        // same sale is sent again once, under that approval.
        if (r.message.rfind("La referencia ", 0) == 0 && r.message.find(" ya se usó en la venta ") != std::string::npos &&
            !sale.referencia_repetida_aprobada_por) {
            approval_ = ask_approval(this, db_, audit_event::referencia_repetida, qs(r.message),
                                     "esta referencia repetida", [this, choice, paid] {
                                         reference_approved_by_ = db_.pending_approver(audit_event::referencia_repetida);
                                         complete_sale(choice, paid);
                                     });
            return;
        }
        db_.drop_approval();
        dialogs().error(this, "Error", "No se pudo completar la venta: " + qs(r.message));
        return;
    }
    const std::string code = r.value.codigo;
    // The sale stands; its fiscal invoice follows through the outbox, off the GUI thread.
    if (db_.fiscal_enabled()) issue_fiscal_in_background(this, post_, db_);
    if (printer_) {
        try {
            // The ticket is the stored sale's document, the same a reprint reads later.
            // The receipt is that stored sale, read back once; only a sale that could not be
            // read back is looked up again.
            std::optional<TicketData> ticket =
                r.value.venta_id != 0 ? std::optional<TicketData>(db_.get_sale_document(r.value)) : db_.get_sale_document(code);
            if (ticket)
                print_sale_receipt(std::move(*ticket));
            else
                db_.logger.error("Error al iniciar el ticket: no se encontró la venta " + code);
        } catch (const std::exception& e) {
            // The sale stands whatever happens to its ticket.
            db_.logger.error(std::string("Error al iniciar el ticket: ") + e.what());
        }
    }
    dialogs().info(this, "Éxito", "Venta " + qs(tipo) + " registrada: " + qs(code));
    const int index = sales_.index_of(tab);
    if (index >= 0) cerrar_venta_tab(index);
    refresh_products();
    QTimer::singleShot(100, this, [this] { focus_barcode(); });
}

}  // namespace vendara::ui
