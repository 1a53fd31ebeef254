/*
 * Asks how much of one deposit to hand over and registers it. The dialog works on its own copy of
 * the deposit, taken when it was opened: the labels and the first upper limit come from that copy,
 * while dispatch_liquor has the final word. The callback runs after a hand-over and also after a
 * refusal by the store, but not when the input fails the checks made here. Only a successful
 * hand-over closes the dialog.
 */
#include "modules/liquor_store/dispatch_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "database_manager.h"
#include "modules/liquor_store/liquor_tables.h"
#include "theme/theme.h"
#include "util/pynum.h"
#include "widgets/amount_text.h"
#include "widgets/dialogs.h"
#include "widgets/text_label.h"
#include "support/text.h"

namespace vendara::ui {

namespace {
QLabel* label(QWidget* parent, const QString& text, int size, bool bold, const QString& tone = "text") {
    return make_text_label(parent, text, size, bold, tone, Qt::AlignCenter, true);
}
}  // namespace

DispatchDialog::DispatchDialog(QWidget* parent, DatabaseManager& db, const LiquorDeposit& deposit,
                               std::function<void()> on_done)
    : QDialog(parent), db_(db), deposit_(deposit), on_done_(std::move(on_done)) {
    setWindowTitle("Despachar de Reserva");
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* card = new QFrame(this);
    Theme::apply_card_style(card);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(20, 16, 20, 16);
    v->setSpacing(8);
    v->addWidget(label(card, "Confirmar Entrega", 20, true, "primary"));
    auto* panel = new QFrame(card);
    Theme::set_role(panel, "card", "accent");
    auto* pv = new QVBoxLayout(panel);
    pv->setContentsMargins(12, 8, 12, 8);
    pv->setSpacing(4);
    pv->addWidget(label(panel, "CLIENTE: " + qs(deposit_.cliente), 11, true));
    pv->addWidget(label(panel, "LICOR: " + qs(deposit_.producto), 12, false));
    // A deposit may have no ticket; the caption then stands alone.
    pv->addWidget(label(panel, "FACTURA: " + qs(deposit_.ticket.value_or("")), 10, false, "secondary"));
    v->addWidget(panel);
    v->addWidget(label(card, "EN RESERVA:", 12, false));
    v->addWidget(label(card, quantity_text(deposit_.disponible), 34, true, "success"));
    v->addWidget(label(card, "CANTIDAD A DESPACHAR:", 11, true));
    field_ = new QLineEdit("1", card);
    field_->setFixedSize(120, Theme::INPUT_HEIGHT - 5);
    field_->setFont(Theme::font(14, true));
    field_->setAlignment(Qt::AlignCenter);
    v->addWidget(field_, 0, Qt::AlignHCenter);
    confirm_ = new QPushButton("REGISTRAR SALIDA", card);
    confirm_->setFont(Theme::font(14, true));
    confirm_->setFixedSize(250, 50);
    // Enter in the field already reaches confirm() through returnPressed below. An auto-default
    // button would be clicked by the same key press and run confirm() a second time.
    confirm_->setAutoDefault(false);
    confirm_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(confirm_, "btn", "primary");
    v->addWidget(confirm_, 0, Qt::AlignHCenter);
    outer->addWidget(card);
    connect(confirm_, &QPushButton::clicked, this, &DispatchDialog::confirm);
    connect(field_, &QLineEdit::returnPressed, this, &DispatchDialog::confirm);
    Theme::center_window(this, 450, 450);
    field_->setFocus();
    // With the initial "1" selected, typing a number replaces it, and Enter alone hands over one
    // unit.
    field_->selectAll();
}

void DispatchDialog::confirm() {
    auto q = parse_amount_text(field_->text());
    // Stops text that is not a number as well as zero and negative amounts, before the deposit is
    // looked at.
    if (!q || *q <= 0) {
        dialogs().error(this, "Error", "Ingrese un número válido.");
        return;
    }
    // The same tolerance as the store: 0.1 + 0.2 of a 0.3 deposit is all of it, not more.
    if (*q > deposit_.disponible + 1e-9) {
        dialogs().error(this, "Error", "No puede despachar más de lo que el cliente tiene en reserva.");
        return;
    }
    // Only the deposit's id and the quantity are sent, so the outcome doesn't rest on the
    // available amount copied earlier.
    Result r = db_.dispatch_liquor(deposit_.id, *q);
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        // Another terminal may have handed bottles over meanwhile: the list behind shows what is left.
        if (on_done_) on_done_();
        return;
    }
    dialogs().info(this, "Despachado", QString("Se han entregado %1 unidades correctamente.").arg(qs(pynum(*q))));
    if (on_done_) on_done_();
    // Last on purpose: closing schedules the deletion set up by WA_DeleteOnClose.
    close();
}

}  // namespace vendara::ui
