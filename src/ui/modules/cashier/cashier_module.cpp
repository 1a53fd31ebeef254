#include "modules/cashier/cashier_module.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "auth.h"
#include "database_manager.h"
#include "widgets/select_on_focus.h"
#include "widgets/amount_text.h"
#include "shell/document_watch.h"
#include "shell/gui_post.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/money.h"
#include "widgets/dialogs.h"
#include "widgets/toast.h"

namespace vendara::ui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
QString money(double v) { return qs(format_currency(v)); }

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

QString two_decimals(double v) { return QString::number(round_to(v, 2) + 0.0, 'f', 2); }

}  // namespace

CashierModule::CashierModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth, PrintService& printer)
    : QFrame(parent), db_(db), auth_(auth), printer_(printer), post_(std::make_shared<GuiPost>(this)) {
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

    refresh_view();
}

CashierModule::~CashierModule() {
    // A report that ends after the view is gone is told to nobody.
    post_->detach();
}

int64_t CashierModule::user_id() const { return auth_.current_user ? auth_.current_user->id : 0; }

QString CashierModule::user_name() const { return auth_.current_user ? qs(auth_.current_user->nombre) : QString(); }

void CashierModule::refresh_view() {
    session_.reset();
    try {
        session_ = db_.get_caja_abierta(user_id());
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = session_ ? build_session_status(*session_) : build_opening_form();
    content_layout_->addWidget(content_, 1);
}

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
    v->addSpacing(10);
    open_btn_ = big_button(" ABRIR CAJA AHORA", "key", 45, "success", card);
    v->addWidget(open_btn_);
    connect(open_btn_, &QPushButton::clicked, this, &CashierModule::on_abrir_caja);
    connect(opening_entry_, &QLineEdit::returnPressed, this, &CashierModule::on_abrir_caja);

    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(2);
    return page;
}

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
    lv->addWidget(text_label("TOTAL EN EFECTIVO ACTUAL", 12, true, "muted", left));
    live_amount_ = text_label(money(s.monto_sistema), 36, true, "success", left);
    lv->addWidget(live_amount_);
    refresh_btn_ = new QPushButton("Actualizar Monto", left);
    refresh_btn_->setFont(Theme::font(11));
    refresh_btn_->setFixedHeight(30);
    refresh_btn_->setIcon(icons().icon("refresh-cw", 14, Theme::TEXT_SECONDARY));
    refresh_btn_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(refresh_btn_, "btn", "ghost");
    lv->addWidget(refresh_btn_, 0, Qt::AlignLeft);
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
    counted_entry_ = amount_entry(two_decimals(s.monto_sistema), 18, right);
    rv->addWidget(counted_entry_);
    auto* hint = text_label("Contabilice el efectivo físico antes de cerrar.", 10, false, "muted", right);
    hint->setWordWrap(true);
    rv->addWidget(hint);
    rv->addSpacing(10);
    close_btn_ = big_button(" CERRAR CAJA Y TURNO", "lock", 50, "danger", right);
    rv->addWidget(close_btn_);
    rv->addStretch(1);
    connect(close_btn_, &QPushButton::clicked, this, &CashierModule::on_cerrar_caja);

    row->addWidget(left, 1);
    row->addWidget(right, 1);
    return page;
}

void CashierModule::on_abrir_caja() {
    if (!opening_entry_) return;
    std::optional<double> monto = parse_amount_text(opening_entry_->text());
    if (!monto) {
        dialogs().error(this, "Error", "Monto inicial inválido");
        return;
    }
    Result r = db_.abrir_caja(user_id(), *monto);
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return;
    }
    dialogs().info(this, "Éxito", qs(r.message));
    refresh_view();
}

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
    if (live_amount_) live_amount_->setText(money(total));
    if (counted_entry_) counted_entry_->setText(two_decimals(total));
}

void CashierModule::on_cerrar_caja() {
    if (!session_ || !counted_entry_) return;
    std::optional<double> counted = parse_amount_text(counted_entry_->text());
    if (!counted) {
        dialogs().error(this, "Error", "Monto real inválido");
        return;
    }
    double real = round_to(*counted, 2);
    double expected = 0;
    try {
        expected = db_.get_caja_total(session_->sesion_id);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
        return;
    }
    // In cents, so that counting exactly what is expected shows no difference.
    double diff = round_to(real - expected, 2) + 0.0;
    QString question = "¿Cerrar caja ahora?\n\nEsperado: " + money(expected) + "\nReal: " + money(real);
    if (diff != 0) question += "\n\nDiferencia: " + money(diff);
    if (!dialogs().ask_yes_no(this, "Confirmar Cierre", question)) return;

    const CajaSesionRow closing = *session_;
    Result r = db_.cerrar_caja(closing.sesion_id, real);
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        // A session closed from another window leaves this one showing the opening form.
        std::optional<CajaSesionRow> now;
        try {
            now = db_.get_caja_abierta(user_id());
        } catch (const std::exception&) {
            return;
        }
        if (!now || now->sesion_id != closing.sesion_id) refresh_view();
        return;
    }
    ClosureData data;
    data.id = closing.sesion_id;
    data.usuario = user_name().toStdString();
    data.apertura = closing.fecha_apertura;
    data.monto_inicial = closing.monto_inicial;
    data.monto_sistema = expected;
    data.monto_real = real;
    start_closure_report(data);

    dialogs().info(this, "Caja Cerrada", qs(r.message) + "\n\nReporte de cierre generado en el escritorio.");
    refresh_view();
}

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
