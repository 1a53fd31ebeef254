/*
 * Takes one payment against a receivable. The constructor builds the form and loads the payment
 * methods and the rate; on_method_changed() then fits the labels, the balance note and the
 * reference field to the chosen method. on_procesar() checks the number, the method, the limit and
 * the reference in that order, and only then asks the store to record the payment. A refusal shows
 * a message and leaves the dialog open; success sets cash_taken_ and accepts.
 */
#include "modules/accounts_receivable/abono_dialog.h"

#include <QVBoxLayout>

#include <cmath>

#include "database_manager.h"
#include "theme/theme.h"
#include "util/cash_rule.h"
#include "util/money.h"
#include "widgets/amount_text.h"
#include "widgets/dialogs.h"
#include "widgets/labels.h"

namespace vendara::ui {

// saldo is in dollars and sets the limit, while saldo_text is shown as given, so the caller must
// pass two that agree. Neither the balance nor the rate is read again while the dialog is open. db
// is held by reference and must outlive the dialog.
AbonoDialog::AbonoDialog(QWidget* parent, DatabaseManager& db, int64_t cuenta_id, QString factura, double saldo,
                         QString saldo_text, int64_t usuario_id, int64_t sesion_id)
    : QDialog(parent), db_(db), cuenta_id_(cuenta_id), saldo_(saldo), usuario_id_(usuario_id), sesion_id_(sesion_id) {
    setWindowTitle("Registrar Abono");
    setModal(true);
    resize(400, 500);
    Theme::center_window(this, 400, 500);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(25, 20, 25, 20);
    v->setSpacing(10);
    auto* title = make_label("REGISTRAR PAGO", 18, true, "primary", this);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);

    auto* panel = new QFrame(this);
    Theme::set_role(panel, "card", "accent");
    auto* pv = new QVBoxLayout(panel);
    pv->setContentsMargins(15, 12, 15, 12);
    pv->setSpacing(6);
    auto* f = make_label("Factura: " + factura, 12, true, "text", panel);
    auto* s = make_label("Saldo Pendiente: " + saldo_text, 16, true, "danger", panel);
    f->setAlignment(Qt::AlignCenter);
    s->setAlignment(Qt::AlignCenter);
    pv->addWidget(f);
    pv->addWidget(s);
    v->addWidget(panel);
    v->addSpacing(8);

    currency_note_ = make_label("", 12, false, "muted", this);
    currency_note_->setAlignment(Qt::AlignCenter);
    currency_note_->setWordWrap(true);
    v->addWidget(currency_note_);
    amount_label_ = make_label("Monto a Abonar ($):", 12, false, "text", this);
    v->addWidget(amount_label_, 0, Qt::AlignHCenter);
    amount_ = new QLineEdit(this);
    amount_->setFixedSize(200, Theme::INPUT_HEIGHT);
    amount_->setFont(Theme::font(16, true));
    amount_->setAlignment(Qt::AlignCenter);
    v->addWidget(amount_, 0, Qt::AlignHCenter);

    v->addWidget(make_label("Método de Pago:", 12, false, "text", this), 0, Qt::AlignHCenter);
    method_ = new QComboBox(this);
    method_->setFixedSize(200, 36);
    method_->setFont(Theme::font(12));
    try {
        // If this fails the dialog still opens with an empty list, and on_procesar() stops at the
        // missing method.
        metodos_ = db_.get_metodos_pago(true);
    } catch (const std::exception& e) {
        db_.logger.error(std::string("No se pudieron leer los métodos de pago: ") + e.what());
    }
    int preset = -1;
    for (const MetodoPago& m : metodos_) {
        method_->addItem(qs(m.metodo_pago_nombre));
        // The first cash method is the usual way a debt is paid at the counter.
        if (preset < 0 && is_cash_method(m.metodo_pago_nombre)) preset = method_->count() - 1;
    }
    // Without a cash method the combo box stays on its first entry, which Qt selects by itself
    // when items are added.
    if (preset >= 0) method_->setCurrentIndex(preset);
    v->addWidget(method_, 0, Qt::AlignHCenter);
    reference_label_ = make_label("Referencia:", 12, false, "text", this);
    v->addWidget(reference_label_, 0, Qt::AlignHCenter);
    reference_ = new QLineEdit(this);
    reference_->setFixedSize(200, Theme::INPUT_HEIGHT);
    reference_->setFont(Theme::font(12));
    reference_->setAlignment(Qt::AlignCenter);
    reference_->setMaxLength(64);
    reference_->setPlaceholderText("Número de referencia");
    v->addWidget(reference_, 0, Qt::AlignHCenter);
    v->addStretch(1);
    try {
        tasa_ = db_.get_tasa_dolar();
    } catch (const std::exception& e) {
        db_.logger.error(std::string("No se pudo leer la tasa del día: ") + e.what());
    }
    // Written as a negated comparison so that NaN is replaced too, along with zero and negative
    // rates.
    if (!(tasa_ > 0)) tasa_ = 1.0;

    process_btn_ = new QPushButton("PROCESAR ($)", this);
    process_btn_->setFont(Theme::font(14, true));
    process_btn_->setFixedSize(250, 45);
    process_btn_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(process_btn_, "btn", "success");
    v->addWidget(process_btn_, 0, Qt::AlignHCenter);
    connect(process_btn_, &QPushButton::clicked, this, &AbonoDialog::on_procesar);
    connect(amount_, &QLineEdit::returnPressed, this, &AbonoDialog::on_procesar);
    connect(reference_, &QLineEdit::returnPressed, this, &AbonoDialog::on_procesar);
    // Connected after the list is filled and preset, because the handler uses process_btn_, which
    // does not exist until just above. The direct call that follows sets up the initial state in
    // its place.
    connect(method_, &QComboBox::currentIndexChanged, this, [this] { on_method_changed(); });
    on_method_changed();
    amount_->setFocus();
}

const MetodoPago* AbonoDialog::chosen() const {
    // Matches by the name shown, so of two methods with one name the first is taken. The pointer
    // looks into metodos_, which is filled only in the constructor, and so stays valid while the
    // dialog lives.
    const QString nombre = method_->currentText();
    for (const MetodoPago& m : metodos_)
        if (qs(m.metodo_pago_nombre) == nombre) return &m;
    return nullptr;
}

void AbonoDialog::on_method_changed() {
    const MetodoPago* m = chosen();
    // With no method chosen both flags are false, and the form falls back to dollars without a
    // reference.
    const bool bs = m && m->moneda == "VES";
    const bool ref = m && m->metodo_pago_referencia != 0;
    amount_label_->setText(bs ? "Monto a Abonar (Bs):" : "Monto a Abonar ($):");
    process_btn_->setText(bs ? "PROCESAR (Bs)" : "PROCESAR ($)");
    // Rounded in the same way as the limit in on_procesar(), so the balance shown is exactly the
    // most that can be paid: 26.50 at 300 gives 7,950.00.
    currency_note_->setText(bs ? QString("Saldo en bolívares: Bs %1 a %2 Bs/$")
                                     .arg(qs(format_currency(round_to(saldo_ * tasa_, 2), false)))
                                     .arg(qs(format_currency(tasa_, false)))
                               : QString());
    currency_note_->setVisible(bs);
    reference_label_->setVisible(ref);
    reference_->setVisible(ref);
    // A hidden reference is not kept for later. Between two methods that both ask for one, the
    // typed text stays.
    if (!ref) reference_->clear();
}

void AbonoDialog::on_procesar() {
    QString text = amount_->text().trimmed();
    // A minus sign is a number the operator meant, only not an amount that can be paid.
    const bool negative = text.startsWith('-');
    // The sign is taken off so that "-5" parses and is refused as an invalid amount, not as an
    // unreadable number.
    if (negative) text = text.mid(1).trimmed();
    std::optional<double> monto = parse_amount_text(text);
    if (!monto) {
        dialogs().error(this, "Error", "Ingrese un número válido");
        return;
    }
    // Rounded before the checks so that the figure compared is the figure sent: 0.004 becomes 0
    // and is refused.
    const double pago = round_to(*monto, 2);
    const MetodoPago* m = chosen();
    if (!m) {
        dialogs().error(this, "Error", "Seleccione un método de pago.");
        return;
    }
    // Bolívars against the balance in bolívars at the same rate the store uses, cent for cent.
    const bool bs = m->moneda == "VES";
    const double tope = bs ? round_to(saldo_ * tasa_, 2) : round_to(saldo_, 2);
    // Compared in whole cents so that binary fractions cannot tip an equal amount over the limit:
    // against 7,950.00, which is 795000 cents, 7,950.01 is 795001 and is refused, while the full
    // balance passes.
    if (negative || pago <= 0 || std::llround(pago * 100) > std::llround(tope * 100)) {
        dialogs().error(this, "Error", "Monto inválido (no puede ser mayor al saldo).");
        return;
    }
    // Stays without a value when the method asks for no reference; where it does ask, blanks alone
    // count as missing.
    std::optional<std::string> referencia;
    if (m->metodo_pago_referencia != 0) {
        const QString ref = reference_->text().trimmed();
        if (ref.isEmpty()) {
            dialogs().error(this, "Error", "Falta la referencia del pago por " + qs(m->metodo_pago_nombre));
            reference_->setFocus();
            return;
        }
        referencia = ref.toStdString();
    }
    // pago goes out in the method's own currency, not converted to dollars; the method's id goes
    // with it.
    Result r = db_.registrar_abono_moneda(cuenta_id_, pago, usuario_id_, m->metodo_pago_id, sesion_id_, referencia);
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return;
    }
    // Set before accept() so that the caller finds it ready when the dialog closes; it stays false
    // while no payment has been recorded.
    cash_taken_ = is_cash_method(m->metodo_pago_nombre);
    accept();
}

}  // namespace vendara::ui
