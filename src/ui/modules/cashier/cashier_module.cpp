/*
 * Runs one user's cash session on screen: a form that opens the drawer while no session is open,
 * and otherwise a page that sets the expected cash beside the count that closes it. refresh_view
 * reads the store and picks the page, and a successful opening or closing ends by calling it. The
 * blind mode and the session have to be read before a page is built, because the builders and the
 * later refreshes work from those shared members. Store notices about the same session update the
 * figures in place, which keeps what the operator has typed. Closing runs in a fixed order: parse
 * the count, preview, question, store, report, rebuild.
 */
#include "modules/cashier/cashier_module.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "auth.h"
#include "database_manager.h"
#include "documents/closure_report.h"
#include "modules/cashier/fiscal_reports.h"
#include "widgets/select_on_focus.h"
#include "widgets/amount_text.h"
#include "support/document_watch.h"
#include "support/gui_post.h"
#include "support/store_changes.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/money.h"
#include "widgets/dialogs.h"
#include "widgets/toast.h"
#include "support/text.h"

namespace vendara::ui {

namespace {

QString money(double v) { return qs(format_currency(v)); }

// A null tone leaves the label without a "tone" role, so the theme's default text applies.
QLabel* text_label(const QString& text, int size, bool bold, const char* tone, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(size, bold));
    if (tone) Theme::set_role(l, "tone", tone);
    return l;
}

QLabel* icon_label(const QString& name, int size, const QString& color, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(icons().pixmap(name, size, color));
    l->setFixedSize(size, size);
    return l;
}

// The field takes any text, since no validator is set; parse_amount_text judges it when the form
// is sent. The initial text matters: "0.00" is already a valid amount, while an empty string is
// not.
QLineEdit* amount_entry(const QString& text, int font_size, QWidget* parent) {
    auto* e = new QLineEdit(text, parent);
    e->setFixedSize(200, Theme::INPUT_HEIGHT);
    e->setFont(Theme::font(font_size));
    e->setAlignment(Qt::AlignCenter);
    // The field shows a value to replace: typing the counted amount replaces it.
    select_on_focus(e);
    return e;
}

QPushButton* big_button(const QString& text, const QString& icon, int height, const char* kind, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(Theme::font(14, true));
    b->setFixedHeight(height);
    b->setIcon(icons().icon(icon, 20, "white"));
    b->setIconSize(QSize(20, 20));
    b->setCursor(Qt::PointingHandCursor);
    Theme::set_role(b, "btn", kind);
    return b;
}

// The "Bs " prefix is added here, so format_currency gets false as its second argument, unlike in
// money().
QString bolivares(double v) { return "Bs " + qs(format_currency(v, false)); }

}  // namespace

// The order matters at the end: content_layout_ has to exist before refresh_view puts a page into
// it. post_ is a shared pointer because the fiscal buttons and the document watch are handed it
// too.
CashierModule::CashierModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth, PrintService& printer)
    : QFrame(parent), db_(db), auth_(auth), printer_(printer), post_(std::make_shared<GuiPost>(this)) {
    // Registering the type with Qt's meta-object system lets a DocumentResult travel as a signal
    // argument through queued connections.
    qRegisterMetaType<vendara::DocumentResult>();
    Theme::set_role(this, "card", "transparent");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* header = new QWidget(this);
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(30, 20, 30, 20);
    hh->addWidget(text_label("Mi Caja Virtual", 26, true, "text", header));
    hh->addStretch(1);
    v->addWidget(header);

    auto* area = new QWidget(this);
    content_layout_ = new QVBoxLayout(area);
    content_layout_->setContentsMargins(30, 10, 30, 10);
    v->addWidget(area, 1);

    changes_ = new StoreChanges(db_.changes(), this);
    connect(changes_, &StoreChanges::changed, this, &CashierModule::on_store_changed);
    refresh_view();
}

// post_ can outlive this widget if another holder still has a copy of the shared pointer, so the
// tie is cut explicitly instead of relying on the member's destruction.
CashierModule::~CashierModule() {
    // A report that ends after the view is gone is told to nobody.
    post_->detach();
}

// Gives 0 when nobody is logged in. The same value goes to the store as the owner of the session,
// both when looking for an open one and when opening a new one.
int64_t CashierModule::user_id() const { return auth_.current_user ? auth_.current_user->id : 0; }

QString CashierModule::user_name() const { return auth_.current_user ? qs(auth_.current_user->nombre) : QString(); }

// A failed read keeps the mode already in force and is only logged, so a passing store error does
// not switch a blind page to one that shows the expected amounts.
bool CashierModule::read_blind() {
    try {
        return db_.cierre_a_ciegas();
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al leer la configuración del cierre: ") + e.what());
        return blind_;
    }
}

// Rebuilds the whole page, which discards anything typed in it. Callers that only need new numbers
// use refresh_figures or update_live_amount instead.
void CashierModule::refresh_view() {
    blind_ = read_blind();
    // Cleared before the read, so that if the store throws, the old session is not kept: the error
    // is shown and the opening form follows.
    session_.reset();
    try {
        session_ = db_.get_caja_abierta(user_id());
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    if (content_) {
        content_->hide();
        // Deletion is deferred because this method is reached from signals of buttons and fields
        // inside the old page; deleting it at once would destroy the sender while its signal is
        // still being handled. Hiding it first takes it out of view and out of the layout's space
        // until then.
        content_->deleteLater();
    }
    content_ = session_ ? build_session_status(*session_) : build_opening_form();
    content_layout_->addWidget(content_, 1);
    // The session page is built with an empty totals block; this fills it once the page is in
    // place.
    if (session_) refresh_method_totals();
}

// Returns a page without a parent; refresh_view's addWidget gives it one. The stretches of 1 above
// and 2 below put the card at a third of the spare height: with 300 pixels free, 100 go above and
// 200 below.
QWidget* CashierModule::build_opening_form() {
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);

    auto* card = new QFrame(page);
    Theme::apply_card_style(card);
    card->setFixedWidth(440);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(40, 35, 40, 35);
    v->setSpacing(10);
    v->addWidget(icon_label("lock", 50, Theme::WARNING, card), 0, Qt::AlignHCenter);
    auto* title = text_label("La caja está cerrada", 20, true, "text", card);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto* subtitle = text_label("Para comenzar a vender, primero debes abrir tu caja del día.", 12, false,
                                "secondary", card);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    v->addWidget(subtitle);
    v->addSpacing(15);
    auto* prompt = text_label("Monto Inicial ($):", 14, true, "text", card);
    prompt->setAlignment(Qt::AlignCenter);
    v->addWidget(prompt);
    opening_entry_ = amount_entry("0.00", 16, card);
    v->addWidget(opening_entry_, 0, Qt::AlignHCenter);
    auto* prompt_bs = text_label("Monto Inicial (Bs):", 14, true, "text", card);
    prompt_bs->setAlignment(Qt::AlignCenter);
    v->addWidget(prompt_bs);
    opening_bs_entry_ = amount_entry("0.00", 16, card);
    v->addWidget(opening_bs_entry_, 0, Qt::AlignHCenter);
    // Enter in either amount field does the same as the button, so both amounts are read and
    // checked together whichever way the form is sent.
    connect(opening_bs_entry_, &QLineEdit::returnPressed, this, &CashierModule::on_abrir_caja);
    v->addSpacing(10);
    open_btn_ = big_button(" ABRIR CAJA AHORA", "key", 45, "success", card);
    v->addWidget(open_btn_);
    connect(open_btn_, &QPushButton::clicked, this, &CashierModule::on_abrir_caja);
    connect(opening_entry_, &QLineEdit::returnPressed, this, &CashierModule::on_abrir_caja);

    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(2);
    return page;
}

// Builds both columns for the session given. It only lays out the widgets: the totals block is
// filled later by refresh_method_totals, and what a blind close hides is settled by apply_blind at
// the end.
QWidget* CashierModule::build_session_status(const CajaSesionRow& s) {
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    outer->addLayout(row);
    outer->addStretch(1);

    // Left: the session and the expected cash.
    auto* left = new QFrame(page);
    Theme::apply_card_style(left);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(25, 25, 25, 25);
    lv->setSpacing(12);
    lv->addWidget(text_label("ESTADO DE CAJA", 14, true, "success", left));
    lv->addSpacing(5);
    auto add_info = [&](const QString& icon, const QString& title, const QString& value) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(icon_label(icon, 16, Theme::TEXT_MUTED, left));
        line->addWidget(text_label(title + ":", 12, true, "secondary", left));
        line->addStretch(1);
        line->addWidget(text_label(value, 12, false, "text", left));
        lv->addLayout(line);
    };
    add_info("calendar", "Fecha Apertura", qs(s.fecha_apertura));
    add_info("user", "Usuario", user_name());
    add_info("banknote", "Monto Inicial", money(s.monto_inicial));
    auto* rule = new QFrame(left);
    Theme::set_role(rule, "card", "rule");
    rule->setFixedHeight(1);
    lv->addSpacing(5);
    lv->addWidget(rule);
    lv->addSpacing(5);
    live_heading_ = text_label("TOTAL EN EFECTIVO ACTUAL", 12, true, "muted", left);
    lv->addWidget(live_heading_);
    // In blind mode the text itself is left empty, not just hidden, so the label holds no expected
    // amount. Every later update of this label follows the same rule.
    live_amount_ = text_label(blind_ ? QString() : money(s.monto_sistema), 36, true, "success", left);
    lv->addWidget(live_amount_);
    blind_note_ = text_label("CIERRE A CIEGAS\nCuente el efectivo de la caja: los montos esperados se muestran al "
                             "confirmar el conteo.",
                             12, false, "secondary", left);
    blind_note_->setWordWrap(true);
    lv->addWidget(blind_note_);
    refresh_btn_ = new QPushButton("Actualizar Monto", left);
    refresh_btn_->setFont(Theme::font(11));
    refresh_btn_->setFixedHeight(30);
    refresh_btn_->setIcon(icons().icon("refresh-cw", 14, Theme::TEXT_SECONDARY));
    refresh_btn_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(refresh_btn_, "btn", "ghost");
    lv->addWidget(refresh_btn_, 0, Qt::AlignLeft);
    // Beside the cash, what the other methods and the credit sales took, so the count reconciles.
    method_totals_ = new QWidget(left);
    // A widget of its own, so that refresh_method_totals can throw away its layout and children
    // without touching the rest of the column.
    lv->addWidget(method_totals_);
    lv->addStretch(1);
    connect(refresh_btn_, &QPushButton::clicked, this, &CashierModule::update_live_amount);

    // Right: the count and the closing.
    auto* right = new QFrame(page);
    Theme::apply_card_style(right);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(25, 25, 25, 25);
    rv->setSpacing(12);
    rv->addWidget(text_label("CIERRE DE CAJA", 14, true, "text", right));
    rv->addSpacing(5);
    rv->addWidget(text_label("Monto Real en Caja ($):", 12, false, "secondary", right));
    // Empty: the cashier types what was counted, never accepts a figure the program proposed.
    counted_entry_ = amount_entry(QString(), 18, right);
    rv->addWidget(counted_entry_);
    rv->addWidget(text_label("Bolívares en Caja (Bs):", 12, false, "secondary", right));
    counted_bs_entry_ = amount_entry(QString(), 18, right);
    // A hint, never a figure: an empty field must not read as a count of 0.00.
    counted_entry_->setPlaceholderText("Monto contado");
    counted_bs_entry_->setPlaceholderText("Monto contado");
    rv->addWidget(counted_bs_entry_);
    // Both fields lead to the same call, since the cashier may start with either currency;
    // open_drawer_for_count remembers the session, so moving from one field to the other does not
    // open the drawer again.
    when_focused_by_user(counted_entry_, [this] { open_drawer_for_count(); });
    when_focused_by_user(counted_bs_entry_, [this] { open_drawer_for_count(); });
    auto* hint = text_label("Contabilice el efectivo físico antes de cerrar.", 10, false, "muted", right);
    hint->setWordWrap(true);
    rv->addWidget(hint);
    rv->addSpacing(10);
    close_btn_ = big_button(" CERRAR CAJA Y TURNO", "lock", 50, "danger", right);
    rv->addWidget(close_btn_);
    if (db_.fiscal_enabled()) {
        // The callback reads session_ each time it is asked, so the reports get the session
        // current at that moment and nothing when there is none.
        auto reports = make_fiscal_report_buttons(right, db_, post_, [this]() -> std::optional<int64_t> {
            return session_ ? std::optional<int64_t>(session_->sesion_id) : std::nullopt;
        });
        rv->addWidget(reports.row);
    }
    rv->addStretch(1);
    connect(close_btn_, &QPushButton::clicked, this, &CashierModule::on_cerrar_caja);

    row->addWidget(left, 1);
    row->addWidget(right, 1);
    // Comes after both columns are built, because it sets the visibility of widgets created along
    // the way.
    apply_blind();
    return page;
}

// Changes visibility only. When the mode changes on a live page, refresh_figures has to follow so
// that the texts match.
void CashierModule::apply_blind() {
    if (live_heading_) live_heading_->setHidden(blind_);
    if (live_amount_) live_amount_->setHidden(blind_);
    if (refresh_btn_) refresh_btn_->setHidden(blind_);
    if (method_totals_) method_totals_->setHidden(blind_);
    if (blind_note_) blind_note_->setHidden(!blind_);
}

// Notices arrive without the operator asking for anything, so failures on this path go to the log
// instead of a dialog, except those met inside refresh_view.
void CashierModule::on_store_changed(const StoreChange& change) {
    switch (change.kind) {
    case StoreChangeKind::Configuration: {
        const bool blind = read_blind();
        // A configuration notice may concern some other setting; with the mode unchanged there is
        // nothing to redraw.
        if (blind == blind_) return;
        blind_ = blind;
        apply_blind();
        // Switching to blind empties the amount and the totals, and switching back fills them with
        // fresh values from the store.
        refresh_figures();
        return;
    }
    case StoreChangeKind::SessionOpened:
    case StoreChangeKind::SessionClosed: {
        // A usuario_id of 0 names no particular user and is let through; another user's session is
        // ignored.
        if (change.usuario_id != 0 && change.usuario_id != user_id()) return;
        // Compared with session_ by presence and id. With session 7 on screen, finding 7 again
        // leaves the page alone, while finding 8 or none rebuilds it; with the opening form on
        // screen, finding any session rebuilds it.
        std::optional<CajaSesionRow> now;
        try {
            now = db_.get_caja_abierta(user_id());
        } catch (const std::exception& e) {
            db_.logger.error(std::string("Error al leer la sesión de caja: ") + e.what());
            return;
        }
        // Only a session that opened or closed elsewhere rebuilds the page: what the operator
        // is typing stays otherwise.
        if (now.has_value() != session_.has_value() || (now && now->sesion_id != session_->sesion_id)) refresh_view();
        return;
    }
    default:
        if (!session_) return;
        // As with users, a sesion_id of 0 is not tied to one session and refreshes the figures; a
        // different session's change is skipped.
        if (change.sesion_id != 0 && change.sesion_id != session_->sesion_id) return;
        refresh_figures();
    }
}

// Updates the numbers without rebuilding, so the count fields keep their text. If the total cannot
// be read, the last known one stays on screen and the totals by method are still tried.
void CashierModule::refresh_figures() {
    if (!session_) return;
    try {
        session_->monto_sistema = db_.get_caja_total(session_->sesion_id);
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al leer el efectivo de la sesión: ") + e.what());
    }
    if (live_amount_) live_amount_->setText(blind_ ? QString() : money(session_->monto_sistema));
    refresh_method_totals();
}

// Reads the session summary again and redraws the block from method_lines. In blind mode those
// lines are empty, so the block ends up with a bare grid.
void CashierModule::refresh_method_totals() {
    if (!session_ || !method_totals_) return;
    try {
        summary_ = db_.get_resumen_sesion(session_->sesion_id);
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al leer el resumen de la sesión: ") + e.what());
        // Dropping the old summary empties the block, so figures that could not be confirmed are
        // not shown as current.
        summary_.reset();
    }
    // The old layout has to go first, because a widget that still has a layout does not accept
    // another. Deleting a layout leaves its widgets alive, so the labels are deleted separately
    // below.
    delete method_totals_->layout();
    for (QWidget* w : method_totals_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
    auto* grid = new QGridLayout(method_totals_);
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(0, 1);
    int r = 0;
    for (const QString& line : method_lines()) {
        // The gap takes a grid row of its own, hence the increment. The cash heading and its two
        // amounts fill rows 0 to 2; the next heading finds r at 3, makes row 3 the gap and lands
        // on row 4.
        if (r > 0 && line.endsWith('\t')) grid->setRowMinimumHeight(r++, 6);  // a gap before each heading
        const QString title = line.section('\t', 0, 0);
        // Everything after the first tab. A heading ends in its tab, so this comes out empty, and
        // that is how headings are told from amounts.
        const QString amount = line.section('\t', 1);
        const bool heading = amount.isEmpty();
        grid->addWidget(text_label(title, heading ? 11 : 11, heading, heading ? "muted" : "secondary", method_totals_), r, 0);
        if (!heading) {
            auto* value = text_label(amount, 11, false, "text", method_totals_);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(value, r, 1);
        }
        ++r;
    }
}

// Each line is a title, a tab and an amount; a heading has nothing after the tab.
// refresh_method_totals relies on that form, so a new line must keep the tab even when it has no
// amount.
QStringList CashierModule::method_lines() const {
    QStringList out;
    // A blind close shows nothing of what is expected.
    if (!summary_ || blind_) return out;
    out << QString("EFECTIVO EN CAJA\t");
    out << "Dólares\t" + money(summary_->efectivo_usd);
    out << "Bolívares\tBs " + qs(format_currency(summary_->efectivo_bs, false));
    // Methods in VES show the amount in their own currency; the others show their dollar value.
    auto amount_of = [](const MethodTotal& m) {
        return m.moneda == "VES" ? "Bs " + qs(format_currency(m.monto, false)) : money(m.monto_usd);
    };
    // A list without entries adds no heading either. The credit section further down is added
    // regardless, even with zero sales.
    auto add = [&](const QString& heading, const std::vector<MethodTotal>& list) {
        if (list.empty()) return;
        out << heading + "\t";
        for (const MethodTotal& m : list)
            out << qs(m.metodo) + (m.efectivo ? QString() : QString(" (no entra en caja)")) + "\t" + amount_of(m);
    };
    add("VENTAS POR MÉTODO", summary_->ventas);
    add("ABONOS POR MÉTODO", summary_->abonos);
    out << QString("A CRÉDITO (no entra en caja)\t");
    out << QString("Ventas a crédito (%1)").arg(summary_->ventas_credito) + "\t" + money(summary_->total_credito);
    return out;
}

// Checks the form, opens the session through the store and rebuilds the page on success. Each
// failure returns before the rebuild, so the typed amounts stay for correction.
void CashierModule::on_abrir_caja() {
    if (!opening_entry_) return;
    std::optional<double> monto = parse_amount_text(opening_entry_->text());
    if (!monto) {
        dialogs().error(this, "Error", "Monto inicial inválido");
        return;
    }
    // Blank bolívares count as zero, but text that does not parse stops the opening. The dollar
    // field has no such allowance: blank there is an error.
    std::optional<double> monto_bs = 0.0;
    if (opening_bs_entry_ && !opening_bs_entry_->text().trimmed().isEmpty())
        monto_bs = parse_amount_text(opening_bs_entry_->text());
    if (!monto_bs) {
        dialogs().error(this, "Error", "Monto inicial en bolívares inválido");
        return;
    }
    double tasa = 1;
    try {
        // The rate is read only when there are bolívares to convert, so a dollars-only opening
        // does not depend on it. With "100" and "0.00" the call is abrir_caja with 100; with "100"
        // and "50" the rate is read and abrir_caja_monedas gets both amounts.
        if (*monto_bs != 0) tasa = db_.get_tasa_dolar();
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
        return;
    }
    Result r = *monto_bs == 0 ? db_.abrir_caja(user_id(), *monto) : db_.abrir_caja_monedas(user_id(), *monto, *monto_bs, tasa);
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return;
    }
    dialogs().info(this, "Éxito", qs(r.message));
    refresh_view();
}

// The operator pressed the button, so a failure here is shown in a dialog, where refresh_figures
// would only log it. The old amount stays on screen in that case.
void CashierModule::update_live_amount() {
    if (!session_) return;
    double total = 0;
    try {
        total = db_.get_caja_total(session_->sesion_id);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
        return;
    }
    session_->monto_sistema = total;
    if (live_amount_) live_amount_->setText(blind_ ? QString() : money(total));
    refresh_method_totals();
}

// Nothing is stored until the operator answers yes. The preview and the closing get the same
// counts and the same rate, so what is confirmed and what is stored start from the same input.
void CashierModule::on_cerrar_caja() {
    if (!session_ || !counted_entry_) return;
    std::optional<double> counted = parse_amount_text(counted_entry_->text());
    if (!counted) {
        dialogs().error(this, "Error", "Monto real inválido");
        return;
    }
    // Blank bolívares are taken as 0, while a text such as "12,5" fails to parse because of the
    // comma and stops the closing.
    std::optional<double> counted_bs = 0.0;
    if (counted_bs_entry_ && !counted_bs_entry_->text().trimmed().isEmpty())
        counted_bs = parse_amount_text(counted_bs_entry_->text());
    if (!counted_bs) {
        dialogs().error(this, "Error", "Monto en bolívares inválido");
        return;
    }
    // What the dialogs below need, taken now: a notice may rebuild the page while they are open.
    const CajaSesionRow closing = *session_;
    // The question and the final message must agree on the mode, even if the setting changes while
    // a dialog is open.
    const bool blind = blind_;
    double tasa = 1;
    std::optional<CashClosure> preview;
    try {
        tasa = db_.get_tasa_dolar();
        // The figures the closing would store, worked out by the store itself.
        preview = db_.preview_cierre_caja(closing.sesion_id, *counted, *counted_bs, tasa);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
        return;
    }
    // The store no longer knows the session, so the page on screen is out of date and is rebuilt.
    if (!preview) {
        dialogs().error(this, "Error", "Sesión no encontrada");
        refresh_view();
        return;
    }
    // Either side is enough: 300 expected and 0 counted still brings up the bolívar figures, so a
    // shortage of the whole amount is shown. With both at 0 the question stays in dollars.
    const bool two_currencies = preview->esperado_bs != 0 || preview->contado_bs != 0;
    QString question = "¿Cerrar caja ahora?\n\n";
    // The difference is held back along with the expected amounts, since beside the count it would
    // give them away.
    if (blind) {
        question += "Contado en dólares: " + money(preview->contado_usd);
        if (preview->contado_bs != 0) question += "\nContado en bolívares: " + bolivares(preview->contado_bs);
        question += "\n\nLos montos esperados se muestran al confirmar.";
    } else if (!two_currencies) {
        question += "Esperado: " + money(preview->esperado_usd) + "\nReal: " + money(preview->contado_usd);
        if (preview->diferencia_usd != 0) question += "\n\nDiferencia: " + money(preview->diferencia_usd);
    } else {
        question += "Dólares: esperado " + money(preview->esperado_usd) + ", real " + money(preview->contado_usd) +
                    "\nBolívares: esperado " + bolivares(preview->esperado_bs) + ", real " +
                    bolivares(preview->contado_bs);
        if (preview->diferencia_usd != 0 || preview->diferencia_bs != 0)
            question += "\n\nDiferencia: " + money(preview->diferencia_usd) + " y " + bolivares(preview->diferencia_bs);
    }
    if (!dialogs().ask_yes_no(this, "Confirmar Cierre", question)) return;

    // Uses the copies taken before the question, because session_ may have been replaced or
    // cleared while it was open.
    auto r = db_.cerrar_caja_monedas(closing.sesion_id, *counted, *counted_bs, tasa);
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        // A session closed from another window leaves this one showing the opening form.
        std::optional<CajaSesionRow> now;
        try {
            now = db_.get_caja_abierta(user_id());
        } catch (const std::exception&) {
            // The operator has already seen the closing error; with no news of the session, the
            // page and the typed count are left as they are.
            return;
        }
        if (!now || now->sesion_id != closing.sesion_id) refresh_view();
        return;
    }
    // The report prints the closure as it was stored.
    ClosureData report = closure_data(r.value, user_name().toStdString());
    try {
        report.impuestos = db_.get_session_tax_totals(r.value.sesion_id).montos;
    } catch (const std::exception&) {
        // The report then goes without its IVA block.
    }
    // The closing is already stored at this point, so a report that fails is only announced and
    // does not undo it.
    start_closure_report(report);

    QString told = qs(r.message);
    if (blind) {
        // The count is confirmed: now the expected amounts, as the closure stored them.
        const CashClosure& c = r.value;
        told += "\n\nDólares: esperado " + money(c.esperado_usd) + ", contado " + money(c.contado_usd) +
                ", diferencia " + money(c.diferencia_usd);
        if (c.esperado_bs != 0 || c.contado_bs != 0)
            told += "\nBolívares: esperado " + bolivares(c.esperado_bs) + ", contado " + bolivares(c.contado_bs) +
                    ", diferencia " + bolivares(c.diferencia_bs);
    }
    dialogs().info(this, "Caja Cerrada", told + "\n\nReporte de cierre guardado en la carpeta " + document_place("Cierres_Caja") + ".");
    if (db_.fiscal_enabled()) ask_for_closing_z(this, post_, db_, closing.sesion_id);
    // Last, after the dialogs: the closed session is gone from the store's answer, so the opening
    // form normally takes its place.
    refresh_view();
}

void CashierModule::open_drawer_for_count() {
    // The cash is about to be counted: the drawer opens once for this session's closing, from a
    // thread of its own, so a printer that does not answer never holds up the closing.
    if (!session_ || !settings_ || count_drawer_opened_ == session_->sesion_id) return;
    // The session is marked only when the call returns true; otherwise the next focus on a count
    // field tries again. Keeping the session id instead of a flag means a new session starts
    // unmarked without any reset.
    if (pulse_drawer_for_cash(this, printing::receipt_printer_settings_from_json(settings_())))
        count_drawer_opened_ = session_->sesion_id;
}

// Starts the job and leaves its outcome to watch_document. Both a failed start and a watched end
// emit closure_report_finished, so a listener gets the result either way.
void CashierModule::start_closure_report(const ClosureData& data) {
    std::optional<BusinessConfig> config;
    try {
        config = business_config_from_row(db_.get_config());
    } catch (const std::exception&) {
        // The report then prints the default business data.
    }
    DocumentJob job;
    try {
        job = printer_.generate_cashier_closure_report(data, config);
    } catch (const std::exception& e) {
        // The job never started, so nobody else will tell the operator.
        show_toast(this, "No se pudo generar el reporte de cierre: " + qs(e.what()), "danger");
        emit closure_report_finished({DocumentKind::CierreCaja, false, {}, e.what()});
        return;
    }
    watch_document(this, post_, printer_, job, "Reporte de cierre generado: ", "No se pudo generar el reporte de cierre: ",
                   [this](const DocumentResult& r) { emit closure_report_finished(r); });
}

}  // namespace vendara::ui
