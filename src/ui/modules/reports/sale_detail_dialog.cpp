/*
 * Shows one stored sale from the copy kept in sale_ and runs its two actions. A reprint reads the
 * sale's document from the store again and sends it out marked as a copy. A void passes through
 * on_void, ask_void_reason and void_with_reason, with a supervisor's approval in front when the
 * user lacks the permission; the steps are joined by callbacks and signals, so no function waits
 * for the reason window. An approval is dropped when the reason is cancelled or the attempt ends.
 * A void that succeeds emits sale_voided and closes the window.
 */
#include "modules/reports/sale_detail_dialog.h"

#include "records/permission.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "auth.h"
#include "database_manager.h"
#include "documents/print_service.h"
#include "support/document_watch.h"
#include "support/gui_post.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/money.h"
#include "widgets/dialogs.h"
#include "modules/reports/void_reason_dialog.h"
#include "widgets/labels.h"

namespace vendara::ui {

namespace {

QString quantity_text(const Value& v) {
    // The quantity as stored: 2.0 stays "2.0", 0.75 stays "0.75".
    if (v.is_text()) return qs(v.as_text());
    double q = v.as_double();
    // Fifteen significant digits hide binary noise (0.1 + 0.2 reads "0.3") but also cut trailing
    // zeros, so 2.0 comes out as "2" and gets its ".0" back below. Text with an exponent, such as
    // "1e+20", is left alone.
    QString s = QString::number(q, 'g', 15);
    if (!s.contains('.') && !s.contains('e')) s += ".0";
    return s;
}

}  // namespace

SaleDetailDialog::SaleDetailDialog(QWidget* parent, DatabaseManager& db, AuthSystem& auth, PrintService& printer,
                                   SaleReceipt sale)
    : QDialog(parent),
      db_(db),
      auth_(auth),
      printer_(printer),
      post_(std::make_shared<GuiPost>(this)),
      sale_(std::move(sale)) {
    // From here on the sale is read through sale_: the parameter `sale` was moved into it and no
    // longer holds the data.
    const QString codigo = qs(sale_.codigo);
    setWindowTitle("Detalle de Venta: " + codigo);
    setModal(true);
    setFixedSize(500, 650);
    Theme::center_window(this, 500, 650);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(8);
    v->addWidget(make_label("VENTA: " + codigo, 20, true, "primary", this));
    v->addSpacing(4);
    auto info = [&](const QString& icon, const QString& text) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(make_icon_label(icon, 16, Theme::TEXT_MUTED, this));
        line->addWidget(make_label(text, 12, false, "text", this), 1);
        v->addLayout(line);
    };
    // A name stored with an occasional customer is ignored, so that case and an empty name both
    // read "Ocasional".
    const std::string cliente = sale_.cliente_ocasional ? "" : sale_.cliente_nombre;
    info("calendar", "Fecha: " + qs(sale_.fecha) + (sale_.hora.empty() ? QString() : "  " + qs(sale_.hora)));
    info("user", "Cajero: " + qs(sale_.usuario_nombre));
    info("users", "Cliente: " + (cliente.empty() ? QString("Ocasional") : qs(cliente)));
    info("credit-card", "Método Pago: " + qs(tender_methods_text(sale_)));
    // The sale's fiscal invoice: its number and machine once printed, or that it waits.
    if (const std::string fiscal = db_.fiscal_ticket_note(sale_.codigo); !fiscal.empty() && fiscal != "Documento no fiscal")
        info("printer", qs(fiscal));
    if (voided()) {
        // A voided sale stays on record: why, who and when.
        auto* mark = make_label("ANULADA: " + qs(sale_.anulacion_motivo), 12, true, "danger", this);
        mark->setObjectName("voidMark");
        mark->setWordWrap(true);
        v->addWidget(mark);
        info("user", "Anulada por: " + qs(sale_.anulacion_usuario_nombre) + " el " + qs(sale_.anulacion_fecha));
    }
    v->addSpacing(6);

    items_model_ = new QStandardItemModel(0, 4, this);
    items_model_->setHorizontalHeaderLabels({"PRODUCTO", "CANT", "PRECIO", "SUBTOTAL"});
    for (const SaleReceiptLine& it : sale_.lineas) {
        QList<QStandardItem*> row;
        // The line's total as stored, the figure the ticket and every report show.
        row << new QStandardItem(qs(it.descripcion)) << new QStandardItem(quantity_text(it.cantidad))
            << new QStandardItem(money_text(it.precio)) << new QStandardItem(money_text(it.total));
        // Starts at 1: the product name keeps the default alignment and the three figures are
        // centred.
        for (int c = 1; c < 4; ++c) row[c]->setTextAlignment(Qt::AlignCenter);
        for (auto* i : row) i->setEditable(false);
        items_model_->appendRow(row);
    }
    items_view_ = new QTableView(this);
    items_view_->setModel(items_model_);
    Theme::style_table(items_view_);
    items_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[] = {180, 60, 85, 100};
    for (int c = 0; c < 4; ++c) items_view_->setColumnWidth(c, widths[c]);
    // The product column takes whatever width the other three leave, so the 180 set for it above
    // gives way to the stretch.
    items_view_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    items_view_->setFocusPolicy(Qt::NoFocus);
    items_view_->setSelectionMode(QAbstractItemView::NoSelection);
    // About eight rows high, within the window's height.
    items_view_->setMinimumHeight(5 * 32 + 40);
    v->addWidget(items_view_, 1);

    auto* totals = new QFrame(this);
    Theme::set_role(totals, "card", "accent");
    auto* th = new QHBoxLayout(totals);
    th->setContentsMargins(15, 10, 15, 10);
    th->setSpacing(12);
    // How it was paid, tender by tender, beside the totals: method, amount in its currency,
    // the bank reference and the change given.
    auto* paid = new QVBoxLayout;
    paid->setSpacing(2);
    for (const TicketTender& t : sale_.pagos) {
        // A tender in VES shows its own bolívares behind "Bs"; other currencies take money_text's
        // default form. The IGTF below uses that default form on a VES tender too.
        QString amount = t.moneda == "VES" ? "Bs " + money_text(t.monto, false) : money_text(t.monto);
        QString text = (t.cambio ? "Vuelto (" + qs(t.metodo) + ")" : qs(t.metodo)) + ": " + amount;
        if (t.referencia) text += "  Ref. " + qs(*t.referencia);
        if (t.igtf > 0) text += "  IGTF " + money_text(t.igtf);
        auto* l = make_label(text, 11, false, t.cambio ? "secondary" : "text", totals);
        l->setObjectName("tender");
        paid->addWidget(l);
    }
    if (sale_.tipo == "Crédito")
        paid->addWidget(make_label(
            "Crédito" + (sale_.fecha_vencimiento ? " - vence " + qs(*sale_.fecha_vencimiento) : QString()), 11, false,
            "text", totals));
    // Keeps the tender lines at the top of the card when the totals beside them are taller.
    paid->addStretch(1);
    th->addLayout(paid, 1);
    auto* tv = new QVBoxLayout;
    auto* usd = make_label("TOTAL USD: " + money_text(sale_.total), 16, true, "success", totals);
    auto* bs = make_label("TOTAL BS: " + money_text(sale_.total_bs(), false) + " Bs", 14, false, "warning", totals);
    usd->setAlignment(Qt::AlignRight);
    bs->setAlignment(Qt::AlignRight);
    tv->addWidget(usd);
    tv->addWidget(bs);
    tv->addStretch(1);
    th->addLayout(tv);
    v->addWidget(totals);

    reprint_btn_ = new QPushButton(" REIMPRIMIR TICKET", this);
    reprint_btn_->setFont(Theme::font(14, true));
    reprint_btn_->setIcon(icons().icon("printer", 20, "white"));
    reprint_btn_->setIconSize(QSize(20, 20));
    reprint_btn_->setFixedHeight(45);
    reprint_btn_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(reprint_btn_, "btn", "primary");
    v->addWidget(reprint_btn_);
    void_btn_ = new QPushButton(" ANULAR VENTA", this);
    void_btn_->setFont(Theme::font(12, true));
    void_btn_->setIcon(icons().icon("trash-2", 18, Theme::DANGER));
    void_btn_->setFixedHeight(40);
    void_btn_->setCursor(Qt::PointingHandCursor);
    void_btn_->setStyleSheet(QString("QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                                     " border-radius: %2px; } QPushButton:hover { background-color: %3; }")
                                 .arg(Theme::DANGER)
                                 .arg(Theme::INPUT_CORNER_RADIUS)
                                 .arg(Theme::BG_ACCENT));
    v->addWidget(void_btn_);
    // Judged by the copy loaded with the window. A sale voided elsewhere since then still has the
    // button enabled, and the answer comes from anular_venta.
    void_btn_->setEnabled(!voided());
    connect(reprint_btn_, &QPushButton::clicked, this, &SaleDetailDialog::on_reprint);
    connect(void_btn_, &QPushButton::clicked, this, &SaleDetailDialog::on_void);
}

// post_ is shared and was built on this dialog, and print_receipt_copy is handed it too, so it is
// detached here instead of relying on the dialog's own reference being the last.
SaleDetailDialog::~SaleDetailDialog() { post_->detach(); }

void SaleDetailDialog::on_reprint() {
    // The copy is the stored sale's own document (its time, tenders, references and change, at
    // its own rate), marked as a copy and written beside the original, never over it.
    std::optional<TicketData> ticket;
    // A failed read and a sale that is not there get different messages, and both end here, before
    // anything is sent to print.
    try {
        ticket = db_.get_sale_document(sale_.codigo);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", "No se pudo leer la venta: " + qs(e.what()));
        return;
    }
    if (!ticket) {
        dialogs().error(this, "Error", "No se encontró la venta " + qs(sale_.codigo) + ".");
        return;
    }
    ticket->copia = true;
    // The watcher reports to the window behind, which outlives this dialog.
    QWidget* owner = parentWidget() ? parentWidget() : this;
    // One read of the settings serves both the print and the message after it. `thermal` only
    // words that message; print_receipt_copy gets the same settings and is not told the mode.
    const nlohmann::json settings = settings_ ? settings_() : nlohmann::json::object();
    const bool thermal = printing::receipt_printer_settings_from_json(settings).mode == printing::ReceiptMode::EscPos;
    // On false the success message is skipped and the window stays open.
    if (!print_receipt_copy(owner, post_, printer_, settings, std::move(*ticket))) return;
    dialogs().info(this, "Éxito",
                   thermal ? QString("Copia enviada a la impresora de tickets.")
                           : "Ticket enviado a generación en la carpeta " + document_place("Ventas") + ".");
}

bool SaleDetailDialog::voided() const {
    return sale_.anulada();
}

void SaleDetailDialog::on_void() {
    // Read from the store now: the role may have changed since the window opened.
    if (!db_.may(perm::ventas_anular)) {
        // A supervisor may approve this one void on the spot; the reason is asked after.
        if (approval_dialog_) approval_dialog_->close();
        // The callback leads to the same step a permitted user reaches directly, so an approval
        // skips neither the reason nor the confirmation.
        approval_dialog_ = ask_approval(this, db_, perm::ventas_anular, ACCESS_DENIED_MESSAGE,
                                        "la anulación de la venta " + qs(sale_.codigo), [this] { ask_void_reason(); });
        return;
    }
    ask_void_reason();
}

void SaleDetailDialog::ask_void_reason() {
    // The reason first, in its own small window; the void goes on when it is given.
    if (reason_dialog_) reason_dialog_->deleteLater();
    reason_dialog_ = new VoidReasonDialog(this, qs(sale_.codigo));
    // The window deletes itself on closing and reason_dialog_, a QPointer, then turns null, so the
    // test above never sees a dangling pointer.
    reason_dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(reason_dialog_, &VoidReasonDialog::reason_chosen, this, &SaleDetailDialog::void_with_reason);
    // An approval not used goes with the cancelled reason.
    connect(reason_dialog_, &QDialog::rejected, this, [this] { db_.drop_approval(); });
    // open() returns at once. The void goes on from reason_chosen, or ends at rejected.
    reason_dialog_->open();
}

void SaleDetailDialog::void_with_reason(const QString& motivo) {
    // A supervisor's approval serves this attempt only, whatever its outcome.
    struct DropApproval {
        DatabaseManager& db;
        // Runs on each way out of the function: confirmation declined, void refused or void done.
        // Being a local declared first, it acts after anular_venta has had the use of the
        // approval.
        ~DropApproval() { db.drop_approval(); }
    } drop{db_};
    const QString codigo = qs(sale_.codigo);
    // Nothing has been written up to this point, so a "no" leaves the sale as it was.
    if (!dialogs().ask_yes_no(this, "Confirmar Anulación",
                              "¿Desea ANULAR la venta " + codigo + "?\nMotivo: " + motivo +
                                  "\nEsta acción devolverá los productos al inventario; la venta quedará registrada "
                                  "como anulada."))
        return;
    Result r = db_.anular_venta(sale_.venta_id, motivo.toStdString());
    if (!r.ok) {
        // A refusal for lack of permission is told apart by its exact message text and shown as a
        // warning; other failures show as errors. Either way the window stays open, so the user
        // can try again.
        if (r.message == ACCESS_DENIED_MESSAGE) dialogs().warning(this, ACCESS_DENIED_TITLE, qs(r.message));
        else dialogs().error(this, "Error", qs(r.message));
        return;
    }
    dialogs().info(this, "Éxito", qs(r.message));
    // Emitted while the window is still open, so directly connected listeners have run before
    // accept() closes it.
    emit sale_voided();
    accept();
}

}  // namespace vendara::ui
