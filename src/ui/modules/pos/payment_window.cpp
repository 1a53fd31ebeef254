/*
 * Builds the dialog that takes the payment of one sale as a list of tenders in dollars or
 * bolívares. Each change to the tenders or the rate follows the same path: plan_tenders works out
 * a new plan from the whole list, the model receives tenders and plan together, and refresh()
 * rewrites the labels and the proposed change. charge() then reads that plan and split, closes the
 * dialog and hands the result to the callback. Plan, tenders and split must describe the same
 * state, so a new step has to replan before it refreshes.
 */
#include "modules/pos/payment_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

#include "theme/theme.h"
#include "util/cash_rule.h"
#include "util/money.h"
#include "widgets/amount_text.h"
#include "widgets/segmented_button.h"
#include "support/text.h"

namespace vendara::ui {

namespace {

// format_currency leaves the currency sign out when its second argument is false, which is why
// bs() puts its own "Bs " in front.
QString usd(double v) { return qs(format_currency(v)); }
QString bs(double v) { return "Bs " + qs(format_currency(v, false)); }
// Turns integer cents into units, for bolívar cents as well as dollar cents: 1250 gives 12.5,
// which the caller then passes to usd() or bs().
double dollars(long long c) { return static_cast<double>(c) / 100; }
// A currency code other than "VES" is shown as dollars, the same fallback moneda_of_chosen() uses.
QString in_currency(const std::string& moneda, double v) { return moneda == "VES" ? bs(v) : usd(v); }

QLabel* label(const QString& text, int size, bool bold, QWidget* parent, const char* tone = "text") {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(size, bold));
    Theme::set_role(l, "tone", tone);
    return l;
}

}  // namespace

// ------------------------------------------------------------------ tender list

int TenderListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent means a cell, and cells have no children, so Qt must be
    // told 0 there.
    return parent.isValid() ? 0 : static_cast<int>(tenders_.size());
}
// The 4 has to agree with the names in headerData() and the cases in data().
int TenderListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant TenderListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Indexed directly by section, so a column added to columnCount() needs its name here too, or
    // the read runs past the array.
    static const char* names[] = {"Método", "Monto", "Referencia", "Equivale"};
    return QString::fromUtf8(names[section]);
}

// Builds each cell from the tender of that row, and the last column from the plan's share at the
// same index.
QVariant TenderListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SaleTender& t = tenders_[static_cast<size_t>(index.row())];
    // Columns 1 and 3, the two money columns, are aligned right; the others keep the view's
    // default.
    if (role == Qt::TextAlignmentRole && index.column() != 0 && index.column() != 2)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    // Shares are matched to tenders by position. A row the plan has no share for gets a null
    // pointer and an empty last column instead of a read past the end.
    const TenderShare* share =
        static_cast<size_t>(index.row()) < plan_.shares.size() ? &plan_.shares[static_cast<size_t>(index.row())] : nullptr;
    switch (index.column()) {
        case 0: return qs(t.metodo_nombre);
        case 1: return in_currency(t.moneda, t.monto);
        case 2: return t.referencia ? qs(*t.referencia) : QString();
        case 3: {
            if (!share) return {};
            QString text = usd(dollars(share->usd_cents));
            if (share->igtf_cents > 0) text += " (IGTF " + usd(dollars(share->igtf_cents)) + ")";
            return text;
        }
    }
    return {};
}

// Swaps tenders and plan inside one model reset, so a view cannot draw new rows against old
// shares. Both arrive by value, which lets set_tasa() pass the model's own tenders() back in: the
// copy is made before tenders_ is overwritten.
void TenderListModel::set(std::vector<SaleTender> tenders, TenderPlan plan) {
    beginResetModel();
    tenders_ = std::move(tenders);
    plan_ = std::move(plan);
    endResetModel();
}

// ------------------------------------------------------------------ window

PaymentWindow::PaymentWindow(QWidget* parent, double total, double tasa, double igtf_pct,
                             std::vector<MetodoPago> metodos, const QString& metodo_inicial,
                             std::function<void(const PaymentResult&)> on_charge)
    : QDialog(parent), total_(total), tasa_(tasa), igtf_(igtf_pct), metodos_(std::move(metodos)),
      on_charge_(std::move(on_charge)) {
    setWindowTitle("Cobrar Venta");
    setModal(true);
    // The dialog destroys itself once closed, so it must be created with new, and callers must not
    // keep its pointer past the close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 560);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 18, 20, 18);
    v->setSpacing(10);

    total_label_ = label(QString(), 20, true, this);
    total_label_->setText("TOTAL: " + usd(total_) + "   ·   " + bs(to_bolivares(total_, tasa_)));
    v->addWidget(total_label_);
    rate_line_ = label(QString("Tasa: %1 Bs/$").arg(qs(format_currency(tasa_, false))), 11, false, this, "secondary");
    v->addWidget(rate_line_);
    note_ = label(QString(), 12, true, this, "secondary");
    note_->hide();
    v->addWidget(note_);

    model_ = new TenderListModel(this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c) table_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    table_->setMinimumHeight(130);
    v->addWidget(table_, 1);

    // The tender being typed.
    auto* entry = new QWidget(this);
    auto* er = new QHBoxLayout(entry);
    er->setContentsMargins(0, 0, 0, 0);
    er->setSpacing(6);
    method_ = new QComboBox(entry);
    method_->setFixedHeight(36);
    method_->setFont(Theme::get_combo_params().font);
    for (const MetodoPago& m : metodos_) method_->addItem(qs(m.metodo_pago_nombre));
    // With no methods configured the box still offers one entry. It matches nothing in metodos_,
    // so chosen() returns null and the tender is taken in dollars, without a method id or a
    // reference.
    if (method_->count() == 0) method_->addItem("Efectivo");
    // findText gives -1 for a name that is not listed; the first method is then selected.
    int i = method_->findText(metodo_inicial);
    method_->setCurrentIndex(i >= 0 ? i : 0);
    er->addWidget(method_, 2);
    currency_ = label("$", 12, true, entry);
    currency_->setMinimumWidth(24);
    currency_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    er->addWidget(currency_);
    amount_ = new QLineEdit(entry);
    amount_->setObjectName("tenderAmount");
    amount_->setFixedHeight(36);
    amount_->setFont(Theme::font(14, true));
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    er->addWidget(amount_, 1);
    exact_btn_ = new QPushButton("Exacto", entry);
    exact_btn_->setFixedHeight(36);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would click one
    // of them. Turning that off on every button here leaves Enter to keyPressEvent().
    exact_btn_->setAutoDefault(false);
    Theme::set_role(exact_btn_, "btn", "ghost");
    er->addWidget(exact_btn_);
    add_btn_ = new QPushButton("Agregar (Enter)", entry);
    add_btn_->setFixedHeight(36);
    add_btn_->setAutoDefault(false);
    Theme::set_role(add_btn_, "btn", "primary");
    er->addWidget(add_btn_);
    v->addWidget(entry);

    reference_row_ = new QWidget(this);
    auto* rr = new QHBoxLayout(reference_row_);
    rr->setContentsMargins(0, 0, 0, 0);
    rr->addWidget(label("Referencia:", 11, true, reference_row_));
    reference_ = new QLineEdit(reference_row_);
    reference_->setObjectName("tenderReference");
    reference_->setFixedHeight(32);
    reference_->setMaxLength(30);
    reference_->setPlaceholderText("Solo dígitos");
    // The pattern also accepts an empty text. That matters because QLineEdit emits returnPressed
    // only for acceptable input: Enter in an empty field still reaches add_tender(), which asks
    // for the reference.
    reference_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), reference_));
    rr->addWidget(reference_, 1);
    v->addWidget(reference_row_);

    message_ = label(QString(), 11, true, this, "danger");
    message_->setWordWrap(true);
    v->addWidget(message_);

    owed_ = label(QString(), 16, true, this, "warning");
    v->addWidget(owed_);
    igtf_line_ = label(QString(), 11, false, this, "secondary");
    v->addWidget(igtf_line_);

    drawer_ = label(QString(), 11, false, this, "secondary");
    drawer_->setObjectName("drawerCash");
    drawer_->hide();
    v->addWidget(drawer_);

    change_row_ = new QWidget(this);
    auto* cr = new QHBoxLayout(change_row_);
    cr->setContentsMargins(0, 0, 0, 0);
    change_ = label(QString(), 16, true, change_row_, "success");
    cr->addWidget(change_, 1);
    cr->addWidget(label("Vuelto en:", 11, true, change_row_));
    change_currency_ = new SegmentedButton({"Bs", "$"}, change_row_);
    change_currency_->setFixedSize(140, 32);
    change_currency_->set_value("Bs");
    cr->addWidget(change_currency_);
    v->addWidget(change_row_);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton("Cancelar (Esc)", this);
    cancel->setAutoDefault(false);
    cancel->setFixedHeight(44);
    Theme::set_role(cancel, "btn", "ghost");
    remove_btn_ = new QPushButton("Quitar último", this);
    remove_btn_->setAutoDefault(false);
    remove_btn_->setFixedHeight(44);
    remove_btn_->setMinimumWidth(140);
    Theme::set_role(remove_btn_, "btn", "ghost");
    charge_btn_ = new QPushButton("COBRAR (F5)", this);
    charge_btn_->setAutoDefault(false);
    charge_btn_->setFixedHeight(44);
    charge_btn_->setFont(Theme::font(14, true));
    Theme::set_role(charge_btn_, "btn", "success");
    buttons->addWidget(cancel);
    buttons->addWidget(remove_btn_);
    buttons->addStretch(1);
    buttons->addWidget(charge_btn_, 1);
    v->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(remove_btn_, &QPushButton::clicked, this, [this] { remove_last(); });
    connect(charge_btn_, &QPushButton::clicked, this, [this] { charge(); });
    connect(exact_btn_, &QPushButton::clicked, this, [this] { fill_exact(); });
    connect(add_btn_, &QPushButton::clicked, this, [this] { add_tender(); });
    connect(amount_, &QLineEdit::returnPressed, this, [this] { add_tender(); });
    connect(reference_, &QLineEdit::returnPressed, this, [this] { add_tender(); });
    // Connected after the initial setCurrentIndex, so the first selection does not fire it; the
    // constructor calls on_method_changed() itself below.
    connect(method_, &QComboBox::currentIndexChanged, this, [this](int) { on_method_changed(); });
    // A new choice of currency needs a new split, which refresh() works out through
    // propose_change(). The old message goes first, since refresh() may put a new one in its
    // place.
    connect(change_currency_, &SegmentedButton::clicked, this, [this](const QString&) {
        message_->clear();
        refresh();
    });

    // Planning with no tenders gives the opening state. It has to come before on_method_changed(),
    // whose fill_exact() reads the plan to offer the amount left to pay.
    plan_ = plan_tenders(total_, tasa_, igtf_, {});
    on_method_changed();
    refresh();
    amount_->setFocus();
    amount_->selectAll();
}

void PaymentWindow::set_note(const QString& text) {
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
}

// Finds the selected method by its displayed name; if two share a name, the first one wins. The
// pointer refers into metodos_, and is null when the box shows the fallback entry.
const MetodoPago* PaymentWindow::chosen() const {
    const std::string name = method_->currentText().toStdString();
    for (const MetodoPago& m : metodos_)
        if (m.metodo_pago_nombre == name) return &m;
    return nullptr;
}

QString PaymentWindow::moneda_of_chosen() const {
    const MetodoPago* m = chosen();
    return m && m->moneda == "VES" ? "VES" : "USD";
}

// Currency, reference and amount all depend on the method, so a typed reference is dropped and the
// amount is replaced by what is left in the new currency.
void PaymentWindow::on_method_changed() {
    const MetodoPago* m = chosen();
    currency_->setText(moneda_of_chosen() == "VES" ? "Bs" : "$");
    reference_row_->setVisible(m && m->metodo_pago_referencia != 0);
    reference_->clear();
    fill_exact();
}

void PaymentWindow::fill_exact() {
    const double exact = exact_tender(plan_, moneda_of_chosen().toStdString(), tasa_, igtf_);
    // Nothing left to pay leaves the field blank rather than "0.00". The text is selected
    // afterwards so that typing replaces the suggestion.
    amount_->setText(exact > 0 ? QString::number(exact, 'f', 2) : QString());
    amount_->selectAll();
}

// Checks the typed amount, the rate and the reference in that order, and leaves the list untouched
// if one fails. Otherwise it appends the tender, replans the whole sale and prepares the field for
// the next one. When it ends in a charge, the return value is that of charge().
bool PaymentWindow::add_tender() {
    message_->clear();
    if (plan_.settled()) {
        // Nothing is owed: Enter charges, as F5 does.
        return charge();
    }
    // An emptied field means "the rest", so it is filled before parsing.
    if (amount_->text().trimmed().isEmpty()) fill_exact();
    std::optional<double> amount = parse_amount_text(amount_->text());
    if (!amount || *amount <= 0) {
        message_->setText("Monto inválido: escriba un número mayor que cero.");
        amount_->setFocus();
        amount_->selectAll();
        return false;
    }
    // Applies to bolívar tenders, and only when a guard was set. The tender is refused even if the
    // rate gets entered during ask_rate_(): the operator has to add it again, at the new rate.
    if (moneda_of_chosen() == "VES" && rate_known_ && !rate_known_()) {
        // At 1.00 Bs/$ a bolívar payment would be taken as that many dollars.
        message_->setText("Falta la tasa del día: ingrésela antes de cobrar en bolívares.");
        if (ask_rate_) ask_rate_();
        return false;
    }
    const MetodoPago* m = chosen();
    SaleTender t;
    if (m) t.metodo_pago_id = m->metodo_pago_id;
    t.metodo_nombre = method_->currentText().toStdString();
    t.moneda = moneda_of_chosen().toStdString();
    // Kept to two decimals, so a typed 12.345 is not stored with a fraction of a cent.
    t.monto = round_to(*amount, 2);
    if (m && m->metodo_pago_referencia != 0) {
        const QString ref = reference_->text().trimmed();
        if (ref.isEmpty()) {
            message_->setText("Ingrese la referencia del pago por " + method_->currentText() + " (solo dígitos).");
            reference_->setFocus();
            return false;
        }
        t.referencia = ref.toStdString();
    }
    // Works on a copy of the list, and replans from all tenders rather than adjusting the old
    // plan. Inputs go in list order, which keeps share i belonging to tender i.
    std::vector<SaleTender> tenders = model_->tenders();
    tenders.push_back(t);
    std::vector<TenderInput> inputs;
    for (const SaleTender& x : tenders) inputs.push_back({x.moneda, x.monto});
    plan_ = plan_tenders(total_, tasa_, igtf_, inputs);
    model_->set(std::move(tenders), plan_);
    reference_->clear();
    // Must run before the charge below: it is what brings split_ up to date, and charge() reads
    // split_ when there is change.
    refresh();
    // A first tender that settles the sale exactly charges at once: F5, Enter.
    if (plan_.settled() && plan_.change_cents == 0 && model_->rowCount() == 1) return charge();
    // Offers the new remainder for a further tender, or a blank field when the sale is settled.
    fill_exact();
    amount_->setFocus();
    return true;
}

void PaymentWindow::set_rate_guard(std::function<bool()> known, std::function<void()> ask) {
    rate_known_ = std::move(known);
    ask_rate_ = std::move(ask);
}

// Keeps the tenders' own amounts and recalculates what they are worth at the new rate. The negated
// test also turns away NaN, which a plain "tasa <= 0" would let through.
void PaymentWindow::set_tasa(double tasa) {
    if (!(tasa > 0) || tasa == tasa_) return;
    tasa_ = tasa;
    std::vector<TenderInput> inputs;
    for (const SaleTender& x : model_->tenders()) inputs.push_back({x.moneda, x.monto});
    plan_ = plan_tenders(total_, tasa_, igtf_, inputs);
    model_->set(model_->tenders(), plan_);
    total_label_->setText("TOTAL: " + usd(total_) + "   ·   " + bs(to_bolivares(total_, tasa_)));
    if (rate_line_) rate_line_->setText(QString("Tasa: %1 Bs/$").arg(qs(format_currency(tasa_, false))));
    refresh();
    // With no tender added yet, the suggested amount was worked out at the old rate and is
    // replaced. Once there are tenders, the field is left as it stands.
    if (model_->rowCount() == 0) fill_exact();
}

// Drops the newest tender and replans from those that remain, so what is owed, the tax and the
// change all step back together. Does nothing on an empty list.
void PaymentWindow::remove_last() {
    std::vector<SaleTender> tenders = model_->tenders();
    if (tenders.empty()) return;
    tenders.pop_back();
    std::vector<TenderInput> inputs;
    for (const SaleTender& x : tenders) inputs.push_back({x.moneda, x.monto});
    plan_ = plan_tenders(total_, tasa_, igtf_, inputs);
    model_->set(std::move(tenders), plan_);
    refresh();
    fill_exact();
}

// Refuses while something is owed or the change cannot be paid, otherwise builds the result,
// closes the window and runs the callback. A list without tenders is refused too, even if the plan
// counts as settled.
bool PaymentWindow::charge() {
    if (charged_) return false;
    if (!plan_.settled() || model_->rowCount() == 0) {
        const double owed = dollars(plan_.owed_cents);
        message_->setText("Falta por pagar " + usd(owed) + " (" + bs(dollars(plan_.owed_bs_cents)) + ").");
        return false;
    }
    // Change is tested in both currencies, because either figure alone may be above zero.
    const bool has_change = plan_.change_cents > 0 || plan_.change_bs_cents > 0;
    if (has_change && !split_.fits) {
        message_->setText("No hay efectivo suficiente en caja para el vuelto (disponible: " +
                          bs(dollars(drawer_cents_ ? available().second : 0)) + " y " +
                          usd(dollars(drawer_cents_ ? available().first : 0)) +
                          "). Reciba otro pago o quite el último.");
        return false;
    }
    PaymentResult r;
    r.pagos = model_->tenders();
    r.tasa = tasa_;
    if (has_change) {
        // "USD" stands for change made up of dollars alone. With usd_cents 500 and no bolívar part
        // the result is "USD" and vuelto_usd stays empty; with usd_cents 500 and bs_cents 12000 it
        // is "VES" and vuelto_usd is 5.00.
        const bool all_usd = split_.usd_cents > 0 && split_.bs_cents == 0 && split_.bs_usd_cents == 0;
        r.moneda_cambio = all_usd ? "USD" : "VES";
        if (!all_usd && split_.usd_cents > 0) r.vuelto_usd = dollars(split_.usd_cents);
    }
    // Set before closing so that a second F5 or click cannot charge the same sale again. The
    // callback is copied to a local because accept() closes a window that deletes itself, and the
    // call comes after that.
    charged_ = true;
    auto done = on_charge_;
    accept();
    if (done) done(r);
    return true;
}

// Rewrites the labels from plan_ without recalculating it, so callers must have stored the new
// plan, and given the model its tenders, beforehand.
void PaymentWindow::refresh() {
    const double owed = dollars(plan_.owed_cents);
    if (plan_.settled())
        owed_->setText("Pagado: nada pendiente. Pulse F5 para cobrar.");
    else
        owed_->setText("Falta: " + usd(owed) + "   ·   " + bs(dollars(plan_.owed_bs_cents)));
    igtf_line_->setVisible(igtf_ > 0);
    igtf_line_->setText(QString("IGTF (%1%) sobre pagos en divisas: %2")
                       .arg(qs(format_currency(igtf_, false)), usd(dollars(plan_.igtf_cents))));
    const double change = dollars(plan_.change_cents);
    // Has to come before the change text, which reads the split_ it sets. It can also write the
    // message and move the currency selector.
    propose_change();
    change_row_->setVisible(plan_.change_cents > 0 || plan_.change_bs_cents > 0);
    // Both parts are listed when the change is split between currencies. Otherwise the line shows
    // the same change expressed in dollars and in bolívares, not two sums to hand over.
    if (split_.usd_cents > 0 && (split_.bs_cents > 0 || split_.bs_usd_cents > 0))
        change_->setText("Vuelto: " + bs(dollars(split_.bs_cents)) + " + " + usd(dollars(split_.usd_cents)));
    else
        change_->setText("Vuelto: " + usd(change) + "   ·   " + bs(dollars(plan_.change_bs_cents)));
    remove_btn_->setEnabled(model_->rowCount() > 0);
}

void PaymentWindow::set_drawer(double efectivo_usd, double efectivo_bs) {
    // Converts to whole cents, 12.34 becoming 1234. llround keeps a product a hair under 1234 from
    // being cut to 1233, and a NaN or infinite value counts as 0.
    auto c = [](double v) { return std::llround(round_to(std::isfinite(v) ? v : 0, 2) * 100); };
    drawer_cents_ = std::make_pair(c(efectivo_usd), c(efectivo_bs));
    drawer_->setText("En caja: " + bs(efectivo_bs) + "   ·   " + usd(efectivo_usd));
    drawer_->show();
    refresh();
}

// Adds this sale's cash tenders to the drawer figures, dollars first and bolívares second, both in
// cents. A drawer of $20.00 and a cash tender whose share is 1000 dollar cents give 2000 + 1000 =
// 3000. Without drawer figures the count starts at zero.
std::pair<long long, long long> PaymentWindow::available() const {
    // What the drawers will hold once this sale's cash is in them.
    std::pair<long long, long long> out = drawer_cents_.value_or(std::make_pair(0LL, 0LL));
    const auto& tenders = model_->tenders();
    for (size_t i = 0; i < tenders.size() && i < plan_.shares.size(); ++i) {
        // Other methods put no notes in the drawer, so they cannot help pay the change.
        if (!is_cash_method(tenders[i].metodo_nombre)) continue;
        if (tenders[i].moneda == "VES")
            out.second += plan_.shares[i].bs_cents;
        else
            out.first += plan_.shares[i].usd_cents;
    }
    return out;
}

// Works out split_ for the currency selected, and moves the selector when the drawer forces
// another one. Reading the choice from the selector means a later refresh starts from the moved
// value.
void PaymentWindow::propose_change() {
    const std::string wanted = change_currency_->value() == "$" ? "USD" : "VES";
    if (!drawer_cents_) {
        // No drawer to go by: the change goes whole in the chosen currency.
        split_ = change_with_dollars(plan_, tasa_, wanted == "USD" ? plan_.change_cents : 0);
        return;
    }
    const auto [usd_avail, bs_avail] = available();
    // The namespace is spelled out because this member has the same name and would hide the free
    // function.
    split_ = vendara::propose_change(plan_, tasa_, wanted, usd_avail, bs_avail);
    // split_ is already updated at this point; with no change to give, the message and the
    // selector stay as they are.
    if (plan_.change_cents <= 0 && plan_.change_bs_cents <= 0) return;
    const bool all_usd = split_.usd_cents > 0 && split_.bs_cents == 0 && split_.bs_usd_cents == 0;
    // A mixed split counts as "Bs". If dollars were chosen and part must go in bolívares, the
    // selector moves and the message explains it; if bolívares were chosen, nothing is announced
    // and the change line shows both parts. A split that does not fit is left for charge() to
    // refuse.
    const QString shown = all_usd ? "$" : "Bs";
    if (split_.fits && shown != change_currency_->value()) {
        // The chosen drawer cannot pay it: say so, and offer the one that can.
        message_->setText(wanted == "VES" ? "No hay suficientes bolívares en caja para el vuelto (disponible: " +
                                                bs(dollars(bs_avail)) + ")."
                                          : "No hay suficientes dólares en caja para el vuelto (disponible: " +
                                                usd(dollars(usd_avail)) + ").");
        change_currency_->set_value(shown);
    }
}

// Handles F5 and Enter here and passes other keys to QDialog, which closes the window on Esc.
void PaymentWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F5) {
        charge();
        return;
    }
    // Enter in the amount or the reference field adds the tender (their returnPressed). Anywhere
    // else (the method chosen from its list, the change currency, the list of tenders) it does
    // what that Enter would: charges once nothing is owed, as F5, else adds what is typed.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        QWidget* focus = focusWidget();
        // QLineEdit lets Enter travel on to its parent after emitting returnPressed. Without this
        // test, one press in either field would act twice: once through the signal and once here.
        if (focus != amount_ && focus != reference_) {
            if (plan_.settled()) charge();
            else add_tender();
        }
        // Returns without calling QDialog, whose own Enter handling looks for a default button to
        // click.
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace vendara::ui
