/*
 * Asks for the weight of a product and hands it to the terminal's callback. Each edit of the field
 * goes through parse_quantity() to update_subtotals(), which prices it in dollars and then in
 * bolívares. Enter or the button runs confirm(), which parses the text again instead of reading
 * the labels. The product and the rate are copied when the window is built, so both subtotals keep
 * to the same figures while it is open.
 */
#include "modules/pos/weighing_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/theme.h"
#include "util/money.h"
#include "widgets/amount_text.h"
#include "widgets/dialogs.h"
#include "support/text.h"

namespace vendara::ui {

namespace {

QLabel* make_label(QWidget* parent, const QString& text, int size, bool bold, const QString& tone = "text") {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(size, bold));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    Theme::set_role(l, "tone", tone);
    return l;
}

}  // namespace

QString WeighingDialog::abbreviation(const QString& unidad) {
    if (unidad == "Gramo") return "g";
    return unidad == "Kilogramo" ? "Kg" : "Lb";
}

std::optional<double> WeighingDialog::parse_quantity(const QString& text) { return parse_amount_text(text); }

WeighingDialog::WeighingDialog(QWidget* parent, const ProductItem& product, const TerminalRate& rate, Accept accept)
    : QDialog(parent), product_(product), rate_(rate), accept_(std::move(accept)), unidad_(qs(product.unidad)) {
    const QString abbr = abbreviation(unidad_);
    setWindowTitle(QString("Venta por %1: %2").arg(unidad_, qs(product.nombre)));
    setModal(true);
    // close() also schedules the window's deletion, so it has to be created with new and not used
    // by its owner after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("weighingDialog");

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(30, 25, 30, 25);
    lay->setSpacing(8);
    lay->addStretch(1);
    lay->addWidget(make_label(this, QString("Venta por %1").arg(unidad_), 20, true));
    lay->addWidget(make_label(this, "Producto: " + qs(product.nombre), 14, false));
    auto* price = make_label(this, QString("Precio por %1: %2").arg(abbr, qs(format_currency(product.precio))), 14,
                             true, "info");
    lay->addWidget(price);
    lay->addSpacing(10);
    lay->addWidget(make_label(this, QString("Ingrese Cantidad (%1):").arg(abbr), 12, false, "secondary"));
    field_ = new QLineEdit(this);
    field_->setFixedWidth(250);
    field_->setFixedHeight(Theme::INPUT_HEIGHT);
    field_->setFont(Theme::font(18));
    field_->setAlignment(Qt::AlignCenter);
    lay->addWidget(field_, 0, Qt::AlignHCenter);
    lay->addSpacing(6);
    subtotal_ = make_label(this, "Subtotal: $ 0.00", 16, true, "success");
    lay->addWidget(subtotal_);
    subtotal_bs_ = make_label(this, zero_bs_text(), 14, false, "warning");
    lay->addWidget(subtotal_bs_);
    lay->addSpacing(24);
    add_ = new QPushButton("AGREGAR AL CARRITO", this);
    add_->setFont(Theme::font(14, true));
    add_->setFixedSize(280, 45);
    add_->setCursor(Qt::PointingHandCursor);
    // In a QDialog a push button is auto-default, and Enter in the field would click it as well as
    // emit returnPressed, running confirm() twice.
    add_->setAutoDefault(false);
    Theme::set_role(add_, "btn", "success");
    lay->addWidget(add_, 0, Qt::AlignHCenter);
    lay->addStretch(1);

    connect(field_, &QLineEdit::textChanged, this, [this] { update_subtotals(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { confirm(); });
    connect(add_, &QPushButton::clicked, this, [this] { confirm(); });

    Theme::center_window(this, 400, 450);
    field_->setFocus();
}

QString WeighingDialog::zero_bs_text() const {
    return QString("Subtotal Bs (%1): 0.00").arg(qs(rate_.name));
}

// Bolívares come from the unrounded dollar amount: 0.125 at a price of 9.99 is 1.24875, which at a
// rate of 40 gives 49.95, not the 50.00 that a rounded 1.25 would give.
void WeighingDialog::update_subtotals() {
    auto q = parse_quantity(field_->text());
    // Half-typed or empty text shows zeros without an error; complaints wait for confirm().
    if (!q || *q < 0) {
        subtotal_->setText("Subtotal: $ 0.00");
        subtotal_bs_->setText(zero_bs_text());
        return;
    }
    double usd = *q * product_.precio;
    subtotal_->setText("Subtotal: " + qs(format_currency(usd)));
    subtotal_bs_->setText(QString("Subtotal Bs (%1): %2").arg(qs(rate_.name), qs(format_currency(usd * rate_.value, false))));
}

void WeighingDialog::confirm() {
    auto q = parse_quantity(field_->text());
    if (!q || *q <= 0) {
        dialogs().error(this, "Error", QString("Ingrese una cantidad de %1 válida.").arg(unidad_));
        return;
    }
    // A refusal leaves the window open with the typed text, so the operator can correct it.
    // Without a callback nothing is accepted and the window stays.
    if (accept_ && accept_(*q)) close();
}

}  // namespace vendara::ui
