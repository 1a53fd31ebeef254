// The till's hardware as the terminal uses it: the receipt on the configured printer (ESC/POS or
// the PDF), the cash drawer, and the codes of a label scale.
#include <QHBoxLayout>
#include <QPushButton>

#include <cmath>
#include <thread>

#include "app_context.h"
#include "database_manager.h"
#include "models/product_catalog.h"
#include "modules/pos/cart_rules.h"
#include "modules/pos/pos_module.h"
#include "modules/pos/shell_rate_feed.h"
#include "printing/scale_barcode.h"
#include "records/permission.h"
#include "shell/shell_services.h"
#include "support/gui_post.h"
#include "support/permission_gate.h"
#include "support/settings_changes.h"
#include "support/till_printing.h"
#include "support/text.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/money.h"
#include "widgets/approval_dialog.h"
#include "widgets/dialogs.h"
#include "widgets/toast.h"

namespace vendara::ui {

printing::ReceiptPrinterSettings POSModule::receipt_printer_settings() const {
    return printing::receipt_printer_settings_from_json(machine_settings(rate_feed_ ? rate_feed_->shell() : nullptr));
}

void POSModule::print_sale_receipt(TicketData ticket) {
    if (!printer_) return;
    const printing::ReceiptPrinterSettings rp = receipt_printer_settings();
    if (rp.mode == printing::ReceiptMode::None) return;
    if (rp.mode == printing::ReceiptMode::EscPos) {
        // The drawer opens with the receipt when the customer paid (some of it) in cash.
        const bool drawer = rp.open_drawer_on_cash && printing::takes_cash(ticket);
        watch_document(printer_->print_receipt(std::move(ticket), rp, drawer), "Ticket impreso: ",
                       "No se pudo imprimir el ticket: ");
        return;
    }
    watch_document(printer_->generate_ticket(std::move(ticket)), "Ticket generado: ", "No se pudo generar el ticket: ");
}

void POSModule::send_kitchen_ticket(const QString& mesa, const std::vector<OrdenLinea>& lines) {
    printing::KitchenTicket ticket;
    ticket.mesa = mesa.toStdString();
    PrecuentaData pdf{ticket.mesa, {}, 0.0, true, {}};
    for (const OrdenLinea& l : lines) {
        // A whole count reads "2", a weight as it was weighed.
        const bool units = !is_weighed(l.unidad) && std::fabs(l.cantidad - std::round(l.cantidad)) < 1e-9;
        const Value q = units ? Value(static_cast<int64_t>(std::llround(l.cantidad))) : Value(l.cantidad);
        ticket.lineas.push_back({quantity_text(q), l.nombre, l.nota});
        DocumentLine d{q, l.nombre, l.precio};
        d.nota = l.nota;
        d.unidad = l.unidad;
        pdf.items.push_back(std::move(d));
    }
    print_kitchen_ticket(this, post_, *printer_, machine_settings(rate_feed_ ? rate_feed_->shell() : nullptr),
                         std::move(ticket), std::move(pdf));
}

void POSModule::add_drawer_button(QHBoxLayout* actions) {
    actions_ = actions;
    // A printer saved in the configuration shows (or takes away) the button at once.
    connect(&settings_changes(), &SettingsChanges::changed, this, [this](const QString& key) {
        if (key == "impresora_tickets") refresh_drawer_button();
    });
    refresh_drawer_button();
}

void POSModule::refresh_drawer_button() {
    const bool wanted = receipt_printer_settings().mode == printing::ReceiptMode::EscPos;
    if (!wanted) {
        if (drawer_btn_) {
            actions_->removeWidget(drawer_btn_);
            drawer_btn_->deleteLater();
            drawer_btn_ = nullptr;
        }
        return;
    }
    if (!drawer_btn_ && actions_) {
        drawer_btn_ = new QPushButton(" Abrir gaveta", cart_);
        drawer_btn_->setIconSize(QSize(20, 20));
        drawer_btn_->setFixedHeight(50);
        drawer_btn_->setFont(Theme::font(12, true));
        drawer_btn_->setCursor(Qt::PointingHandCursor);
        drawer_btn_->setToolTip("Abre la gaveta de dinero sin registrar una venta");
        Theme::set_role(drawer_btn_, "btn", "primary");
        connect(drawer_btn_, &QPushButton::clicked, this, [this] { abrir_gaveta(); });
        actions_->addWidget(drawer_btn_, 2);
    }
    gate_drawer_button();
}

void POSModule::gate_drawer_button() {
    if (!drawer_btn_) return;
    // A cashier without the permission sees it greyed with the reason; a press asks a supervisor.
    const bool allowed = gate_control(drawer_btn_, db_, perm::caja_abrir_gaveta, GateMode::Approve);
    drawer_btn_->setIcon(icons().icon(allowed ? "banknote" : "lock", 20, allowed ? "white" : Theme::DISABLED_TEXT));
}

void POSModule::abrir_gaveta() { pulse_drawer(false); }

void POSModule::pulse_drawer(bool approved) {
    const printing::ReceiptPrinterSettings rp = receipt_printer_settings();
    if (drawer_btn_) drawer_btn_->setEnabled(false);
    // The printer may take seconds to answer (or not answer): the pulse goes from a thread of
    // its own and the outcome comes back as a toast. The core decides who may: a cashier it
    // refuses (and records as refused) is offered a supervisor's approval, for one more try.
    auto post = post_;
    DatabaseManager* db = &db_;
    try {
        std::thread([this, post, db, rp, approved] {
            const Result r = db->abrir_gaveta(rp);
            // Runs only while the terminal exists: the poster drops it once the view is gone.
            post->post([this, r, approved] {
                if (drawer_btn_) drawer_btn_->setEnabled(true);
                gate_drawer_button();
                if (!r.ok && !approved && r.message == permission_refusal(perm::caja_abrir_gaveta)) {
                    if (approval_) approval_->close();
                    approval_ = ask_approval(this, db_, perm::caja_abrir_gaveta, qs(r.message),
                                             "la apertura de la gaveta sin venta", [this] { pulse_drawer(true); });
                    return;
                }
                show_toast(this, qs(r.message), r.ok ? "success" : "danger");
            });
        }).detach();
    } catch (const std::system_error&) {
        if (drawer_btn_) drawer_btn_->setEnabled(true);
        dialogs().error(this, "Error", "No se pudo abrir la gaveta.");
    }
}

bool POSModule::add_scale_code(const std::string& code, std::optional<double> cantidad) {
    // Only a 13-digit code of prefix 20..29 can be a scale's; the settings are read only then.
    if (code.size() != 13 || code[0] != '2') return false;
    const std::vector<printing::ScaleRule> rules =
        printing::scale_rules_from_json(machine_settings(rate_feed_ ? rate_feed_->shell() : nullptr));
    const printing::ScaleReading reading = printing::read_scale_code(code, rules);
    switch (reading.status) {
        case printing::ScaleStatus::NotScale: return false;
        case printing::ScaleStatus::BadCheckDigit:
        case printing::ScaleStatus::BadValueCheck:
            dialogs().warning(this, "Código de balanza",
                              QString::fromUtf8("El código %1 no es válido (dígito de control errado). Vuelva a "
                                                "escanear la etiqueta o escriba el código del producto.")
                                  .arg(qs(code)));
            return true;
        case printing::ScaleStatus::Ok: break;
    }
    std::optional<ProductItem> found;
    try {
        found = find_by_exact_code(db_, reading.item_code);
        if (!found) {
            // A catalogue that keeps its scale items without the leading zeros ("123" for 00123).
            const auto first = reading.item_code.find_first_not_of('0');
            if (first != std::string::npos && first > 0) found = find_by_exact_code(db_, reading.item_code.substr(first));
        }
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
        return true;
    }
    if (!found) {
        dialogs().warning(this, "Código de balanza",
                          QString::fromUtf8("La etiqueta de balanza es del artículo %1, que no está en el inventario.")
                              .arg(qs(reading.item_code)));
        return true;
    }
    double qty = reading.value;
    if (reading.kind == printing::ScaleValue::Price) {
        if (found->precio <= 0) {
            dialogs().warning(this, "Código de balanza",
                              QString("%1 no tiene precio: la etiqueta no dice cuánto se lleva.").arg(qs(found->nombre)));
            return true;
        }
        // The quantity the label's price buys at the product's price, to the gram.
        qty = round_to(reading.value / found->precio, 3);
    }
    // A typed "3*" before a label means three labels alike.
    if (cantidad) qty = round_to(qty * *cantidad, 3);
    if (qty <= 0) {
        dialogs().warning(this, "Código de balanza", "La etiqueta de balanza no trae cantidad.");
        return true;
    }
    const size_t lines = carrito_ ? carrito_->size() : 0;
    const double before = carrito_ ? cart_total_unrounded(*carrito_) : 0.0;
    agregar_al_carrito(*found, qty);
    const bool changed = carrito_ && (carrito_->size() != lines || cart_total_unrounded(*carrito_) != before);
    if (changed)
        show_toast(this, QString::fromUtf8("Agregado: %1 × %2").arg(amount_words(qty), qs(found->nombre)), "success");
    return true;
}

}  // namespace vendara::ui
