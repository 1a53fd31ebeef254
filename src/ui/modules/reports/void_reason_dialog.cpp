/*
 * Asks why a sale is being voided and hands the answer over as one line of text. The choice and
 * the typed detail are joined by reason(), which on_confirm() uses both to check the answer and to
 * build what reason_chosen carries. Nothing is voided here: that is left to whoever receives the
 * signal.
 */
#include "modules/reports/void_reason_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/labels.h"

namespace vendara::ui {

namespace {
constexpr int MAX_REASON = 255;  // the column's width
}

// The last entry must stay spelled as in reason(), which compares the chosen text with "Otro" to
// decide whether the detail stands alone.
const QStringList& VoidReasonDialog::reasons() {
    static const QStringList list = {"Error de cobro", "Devolución del cliente", "Producto dañado", "Otro"};
    return list;
}

VoidReasonDialog::VoidReasonDialog(QWidget* parent, const QString& codigo) : QDialog(parent) {
    setWindowTitle("Motivo de Anulación");
    setModal(true);
    setMinimumWidth(380);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(10);
    v->addWidget(make_label("Anular la venta " + codigo, 14, true, "danger", this));
    v->addWidget(make_label("Motivo:", 12, true, "text", this));
    reason_box_ = new QComboBox(this);
    reason_box_->addItems(reasons());
    reason_box_->setFixedHeight(35);
    v->addWidget(reason_box_);
    v->addWidget(make_label("Detalle (obligatorio si elige \"Otro\"):", 11, false, "secondary", this));
    detail_ = new QLineEdit(this);
    detail_->setMaxLength(MAX_REASON);
    detail_->setFixedHeight(35);
    detail_->setPlaceholderText("Describa el motivo");
    v->addWidget(detail_);

    auto* buttons = new QHBoxLayout;
    cancel_btn_ = new QPushButton("Cancelar", this);
    cancel_btn_->setFixedHeight(38);
    Theme::set_role(cancel_btn_, "btn", "secondary");
    confirm_btn_ = new QPushButton("ANULAR VENTA", this);
    confirm_btn_->setFixedHeight(38);
    confirm_btn_->setFont(Theme::font(12, true));
    Theme::set_role(confirm_btn_, "btn", "danger");
    buttons->addWidget(cancel_btn_);
    buttons->addWidget(confirm_btn_);
    v->addLayout(buttons);

    connect(cancel_btn_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_btn_, &QPushButton::clicked, this, &VoidReasonDialog::on_confirm);
    connect(detail_, &QLineEdit::returnPressed, this, &VoidReasonDialog::on_confirm);
}

// simplified() trims the detail and joins runs of spaces, so a detail of blanks counts as empty.
// "Producto dañado" with " caja   rota " gives "Producto dañado - caja rota".
QString VoidReasonDialog::reason() const {
    const QString choice = reason_box_->currentText();
    const QString detail = detail_->text().simplified();
    if (choice == "Otro") return detail;
    return detail.isEmpty() ? choice : choice + " - " + detail;
}

// Only "Otro" without a detail gives an empty reason; the dialog then stays open with the cursor
// in the detail field.
void VoidReasonDialog::on_confirm() {
    const QString motivo = reason();
    if (motivo.isEmpty()) {
        dialogs().warning(this, "Motivo requerido", "Escriba el motivo de la anulación.");
        detail_->setFocus();
        return;
    }
    // The field's limit covers the detail alone. "Devolución del cliente" (22) with " - " and 255
    // typed characters makes 280, so the last 25 are cut.
    emit reason_chosen(motivo.left(MAX_REASON));
    accept();
}

}  // namespace vendara::ui
