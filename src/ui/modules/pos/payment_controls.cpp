/*
 * Builds the column of payment widgets under the cart: cash or credit, method, due date, client
 * and, where there are tables, the table. It decides nothing itself: each action of the operator
 * is passed on as a signal, and the owner answers through set_methods, set_client_text and
 * show_pay_type. The method row and the due-date row take turns, so the column starts in its cash
 * form with the due date hidden.
 */
#include "modules/pos/payment_controls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "modules/pos/sale_tab.h"
#include "support/text.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/clock.h"
#include "widgets/segmented_button.h"

namespace vendara::ui {

namespace {

// Makes a fixed-size button whose style is bound to its object name, so the sheet does not reach
// other widgets. The first arg call fills %1 to %4 with the strings; the two after it each take
// the lowest number left, so the width must come before the height. A 30 by 28 button thus gets
// 30px as both its least and greatest width.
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

PaymentControls::PaymentControls(QWidget* parent, const std::vector<MetodoPago>& metodos, const QStringList& tables)
    : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(6);

    pay_type_ = new SegmentedButton({"Contado", "Crédito"}, this);
    pay_type_->setFixedHeight(35);
    for (const QString& s : pay_type_->values()) pay_type_->segment(s)->setFont(Theme::font(11, true));
    // Signals are passed on from lambdas, so the owner connects to this widget alone and need not
    // know which control inside was used.
    connect(pay_type_, &SegmentedButton::clicked, this, [this](const QString& value) { emit pay_type_clicked(value); });
    v->addWidget(pay_type_);

    method_row_ = new QWidget(this);
    auto* mr = new QHBoxLayout(method_row_);
    mr->setContentsMargins(0, 0, 0, 0);
    mr->setSpacing(6);
    method_ = new QComboBox(method_row_);
    method_->setFixedHeight(36);
    method_->setFont(Theme::get_combo_params().font);
    fill_methods(metodos);
    // `activated` fires for the operator's choice only, so refilling the list in set_methods does
    // not look like a new choice.
    connect(method_, &QComboBox::activated, this, [this](int) { emit method_activated(); });
    mr->addWidget(method_, 1);
    method_refresh_ = small_button(method_row_, QString::fromUtf8("↻"), "methodRefresh", 30, 28, Theme::BG_ACCENT,
                                   Theme::BORDER);
    method_refresh_->setFont(Theme::font(14, true));
    method_refresh_->setToolTip("Recargar métodos de pago");
    connect(method_refresh_, &QPushButton::clicked, this, [this] { emit methods_reload_clicked(); });
    mr->addWidget(method_refresh_);
    v->addWidget(method_row_);

    due_row_ = new QWidget(this);
    auto* dr = new QHBoxLayout(due_row_);
    dr->setContentsMargins(0, 0, 0, 0);
    dr->setSpacing(6);
    auto* vence = new QLabel("Vence:", due_row_);
    vence->setFont(Theme::font(11, true));
    dr->addWidget(vence);
    // The proposed due date is 15 days from today, taken once when the controls are built; it is
    // put in as YYYY-MM-DD text, the form the date dialog accepts.
    due_date_ = new QLineEdit(qs(add_days_ymd(today_ymd(), 15)), due_row_);
    due_date_->setFixedSize(120, 30);
    due_date_->setFont(Theme::font(12));
    // Comes on Enter and also when the field loses the keyboard, so a date typed and left by a
    // click is reported too.
    connect(due_date_, &QLineEdit::editingFinished, this, [this] { emit due_date_edited(); });
    dr->addWidget(due_date_);
    date_btn_ = small_button(due_row_, QString(), "dateButton", 35, 30, Theme::BG_ACCENT, Theme::BORDER);
    // The program's font has no calendar glyph: the icon, or a plain mark without it.
    date_btn_->setIcon(icons().icon("calendar", 16, Theme::TEXT_PRIMARY));
    date_btn_->setIconSize(QSize(16, 16));
    // The text is set only when there is no icon, otherwise both would have to share the 35
    // pixels.
    if (date_btn_->icon().isNull()) date_btn_->setText("...");
    date_btn_->setToolTip("Seleccionar Fecha");
    connect(date_btn_, &QPushButton::clicked, this, [this] { emit date_clicked(); });
    dr->addWidget(date_btn_);
    dr->addStretch(1);
    // Matches the cash form, in which the method row is the visible one; show_pay_type swaps the
    // two later.
    due_row_->hide();
    v->addWidget(due_row_);

    auto* client_row = new QFrame(this);
    client_row->setObjectName("clientStrip");
    client_row->setFixedHeight(35);
    // The selector names the strip, so the buttons inside it do not inherit its background and
    // corners.
    client_row->setStyleSheet(QString("QFrame#clientStrip { background-color: %1; border-radius: %2px; }")
                                  .arg(Theme::BG_ACCENT)
                                  .arg(Theme::INPUT_CORNER_RADIUS));
    auto* cr = new QHBoxLayout(client_row);
    cr->setContentsMargins(4, 2, 4, 2);
    cr->setSpacing(2);
    // The client's name is itself a button and sends the same signal as the magnifier beside it,
    // which gives the operator a wide target. It starts with the text for a sale without a chosen
    // client.
    client_btn_ = new QPushButton(VENTA_GENERAL, client_row);
    client_btn_->setObjectName("clientText");
    client_btn_->setFont(Theme::font(11));
    client_btn_->setCursor(Qt::PointingHandCursor);
    client_btn_->setStyleSheet(QString("QPushButton#clientText { background: transparent; color: %1; border: none;"
                                       " border-radius: 6px; text-align: left; padding: 0px 8px; }"
                                       "QPushButton#clientText:hover { background-color: %2; }")
                                   .arg(Theme::TEXT_PRIMARY, Theme::BORDER));
    connect(client_btn_, &QPushButton::clicked, this, [this] { emit client_clicked(); });
    cr->addWidget(client_btn_, 1);
    client_search_ = small_button(client_row, QString(), "clientSearch", 30, 30, "transparent", Theme::PRIMARY);
    client_search_->setIcon(icons().icon("search", 16, Theme::TEXT_PRIMARY));
    client_search_->setIconSize(QSize(16, 16));
    client_search_->setToolTip("Buscar cliente");
    connect(client_search_, &QPushButton::clicked, this, [this] { emit client_clicked(); });
    cr->addWidget(client_search_);
    client_clear_ = small_button(client_row, QString(), "clientClear", 30, 30, "transparent", Theme::DANGER);
    client_clear_->setIcon(icons().icon("x", 14, Theme::TEXT_PRIMARY));
    client_clear_->setIconSize(QSize(14, 14));
    client_clear_->setToolTip("Quitar cliente");
    // Both icon buttons fall back to a character when their icon could not be loaded, so neither
    // is left blank.
    if (client_clear_->icon().isNull()) client_clear_->setText(QString::fromUtf8("✕"));
    if (client_search_->icon().isNull()) client_search_->setText(QString::fromUtf8("🔍"));
    connect(client_clear_, &QPushButton::clicked, this, [this] { emit client_clear_clicked(); });
    cr->addWidget(client_clear_);
    v->addWidget(client_row);

    // The table list is built only when there are tables to offer; its first entry stands for a
    // sale at no table and is reported by its text like the others.
    if (!tables.isEmpty()) {
        mesa_ = new QComboBox(this);
        mesa_->setFixedHeight(36);
        mesa_->setFont(Theme::get_combo_params().font);
        mesa_->addItem("Venta Directa");
        for (const QString& t : tables) mesa_->addItem(t);
        // Like the method list, this reports only what the operator picks, not a selection made by
        // code.
        connect(mesa_, &QComboBox::textActivated, this, [this](const QString& value) { emit table_chosen(value); });
        auto* ml = new QVBoxLayout();
        ml->setContentsMargins(0, 5, 0, 5);
        ml->addWidget(mesa_);
        v->addLayout(ml);
    }
}

// Appends without clearing, so a refill must empty the list first. "Efectivo" goes in only when
// nothing else did, which keeps at least one method to choose.
void PaymentControls::fill_methods(const std::vector<MetodoPago>& metodos) {
    for (const auto& m : metodos) method_->addItem(qs(m.metodo_pago_nombre));
    if (method_->count() == 0) method_->addItem("Efectivo");
}

// The choice is kept by name, since positions may shift on a reload: a method that moves from
// second to third stays selected. If it is gone, the first one is taken, and fill_methods makes
// sure there is a first one.
void PaymentControls::set_methods(const std::vector<MetodoPago>& metodos) {
    const QString selected = method_->currentText();
    method_->clear();
    fill_methods(metodos);
    int i = method_->findText(selected);
    method_->setCurrentIndex(i >= 0 ? i : 0);
}

// The tooltip repeats the text because a long name may not fit the strip.
void PaymentControls::set_client_text(const QString& text) {
    client_btn_->setText(text);
    client_btn_->setToolTip(text);
}

// Exactly one of the two rows is visible afterwards: the due date for credit, the method for cash.
// The client strip, reached as the button's parent, is shown for both.
void PaymentControls::show_pay_type(bool credito) {
    client_btn_->parentWidget()->show();
    method_row_->setVisible(!credito);
    due_row_->setVisible(credito);
}

}  // namespace vendara::ui
