#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "shell/app_pos.h"
#include "shell/terminal_lock.h"
#include "support/scheduler.h"
#include "support/text.h"
#include "theme/theme.h"
#include "util/clock.h"
#include "widgets/dialogs.h"
#include "widgets/toast.h"

// The login screen, the session it opens, the main shell (header, menu, content area) and the
// first-run wizard that takes the shell's place until the setup is complete.

namespace vendara::ui {

namespace {

bool config_flag(const Row& row, const char* key) {
    const Value* v = row.find(key);
    return v && !v->is_null() && v->as_int() != 0;
}

}  // namespace

void AppPOS::clear_frames() {
    close_module_windows();
    if (rate_dialog_) {
        rate_dialog_->hide();
        rate_dialog_->deleteLater();
        rate_dialog_ = nullptr;
    }
    for (auto* t : findChildren<ToastNotification*>(Qt::FindDirectChildrenOnly)) {
        t->hide();
        t->deleteLater();
    }
    if (QWidget* old = takeCentralWidget()) {
        old->hide();
        // Still the window's child until it goes: should the window close first, the old frame
        // (and the timers of its sidebar, which call back into the window) go with it.
        old->setParent(this);
        old->deleteLater();
    }
    login_ = nullptr;
    sidebar_ = nullptr;
    content_frame_ = nullptr;
    current_view_ = nullptr;
    header_bar_ = nullptr;
    user_label_ = nullptr;
    status_label_ = nullptr;
    session_timer_ = nullptr;
    shell_grid_ = nullptr;
}

void AppPOS::show_login() {
    if (lock_) lock_->session_ended();
    clear_frames();
    LoginConfig remembered;
    try {
        remembered = ctx_->login_config().load();
    } catch (const std::exception& e) {
        logger().warning(std::string("No se pudo leer la configuración de inicio de sesión: ") + e.what());
    }
    login_ = new LoginScreen(this, qs(remembered.username), qs(remembered.password), remembered.remember);
    connect(login_, &LoginScreen::login_requested, this, &AppPOS::process_login);
    setCentralWidget(login_);
    if (login_->user_entry()->text().isEmpty()) login_->user_entry()->setFocus();
    else login_->pass_entry()->setFocus();
}

void AppPOS::process_login() {
    if (!login_) return;
    const std::string user = login_->username().toStdString();
    const std::string password = login_->password().toStdString();
    const bool remember = login_->remember();
    Result r;
    try {
        r = auth().authenticate(user, password);
    } catch (const std::exception& e) {
        logger().error(std::string("Error durante el login: ") + e.what());
        dialogs().error(this, "Error", qs(e.what()));
        return;
    }
    if (!r.ok) {
        logger().warning("Intento de login fallido: " + user);
        dialogs().error(this, "Error de Acceso", qs(r.message));
        return;
    }
    logger().info("Login exitoso: Usuario " + user);
    try {
        ctx_->login_config().save(remember, user, password);
    } catch (const std::exception& e) {
        logger().warning(std::string("No se pudo guardar la configuración de inicio de sesión: ") + e.what());
    }
    show_main_shell();
    // Before anyone sells: a store that takes no writes would refuse every sale.
    if (auto warning = ctx_->take_store_warning()) dialogs().warning(this, "Base de datos", qs(*warning));
}

void AppPOS::show_main_shell() {
    login_time_ = vendara::clock().now();
    clear_frames();
    // Another terminal (or a person at this one) may have stored a rate since the start.
    try {
        TasaInfo stored = db().get_tasa_info();
        if (stored.stored) {
            tasa_info_ = stored;
            tasa_.tasa_val = stored.tasa;
        }
    } catch (const std::exception&) {
        // the rate held since the start stays in force
    }

    auto* root = new QWidget(this);
    root->setObjectName("shellRoot");
    root->setAttribute(Qt::WA_StyledBackground);
    Theme::set_role(root, "card", "page");
    shell_grid_ = new QGridLayout(root);
    shell_grid_->setContentsMargins(0, 0, 0, 0);
    shell_grid_->setSpacing(0);
    shell_grid_->setColumnStretch(0, 0);
    shell_grid_->setColumnStretch(1, 1);
    shell_grid_->setRowStretch(0, 0);
    shell_grid_->setRowStretch(1, 1);

    // Header bar.
    auto* header = new QFrame(root);
    header->setObjectName("headerBar");
    Theme::set_role(header, "card", "panel");
    header->setFixedHeight(50);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(20, 0, 25, 0);
    h->setSpacing(0);
    auto* brand = new QLabel("VENDARA POS", header);
    brand->setFont(Theme::font(14, true));
    Theme::set_role(brand, "tone", "primary");
    h->addWidget(brand);
    h->addSpacing(10);
    auto* rule = new QFrame(header);
    rule->setFixedSize(1, 25);
    Theme::set_role(rule, "card", "rule-strong");
    h->addWidget(rule);
    h->addSpacing(10);
    const auto& u = auth().current_user;
    QString nombre = u ? qs(u->nombre) : QString("Usuario");
    QString rol = u ? qs(u->rol).toUpper() : QString();
    // The person pictogram is drawn as an icon: the theme font has no glyph for it.
    auto* who = new QLabel(header);
    who->setPixmap(icon_factory_.pixmap("user", 14, Theme::TEXT_SECONDARY));
    h->addWidget(who);
    h->addSpacing(5);
    user_label_ = new QLabel(QString("%1 | %2").arg(nombre, rol), header);
    user_label_->setFont(Theme::font(12, true));
    Theme::set_role(user_label_, "tone", "secondary");
    h->addWidget(user_label_);
    h->addSpacing(20);
    status_label_ = new QLabel(header);
    status_label_->setFont(Theme::font(11, false, true));
    status_label_->setStyleSheet(QString("color: %1;").arg(Theme::SUCCESS));
    h->addWidget(status_label_, 1);
    session_timer_ = new SessionTimer(header, login_time_);
    h->addWidget(session_timer_);
    shell_grid_->addWidget(header, 0, 0, 1, 2);
    header_bar_ = header;

    // Menu.
    sidebar_ = new Sidebar(*this, root);
    shell_grid_->addWidget(sidebar_, 1, 0);
    sidebar_->refresh_menu("Inicio");
    sidebar_->update_tasa(tasa_.tasa_val, tasa_.usdt_val, tasa_.euro_val);

    // Content area, with 15 of space around it.
    auto* wrap = new QWidget(root);
    wrap->setObjectName("contentWrap");
    auto* wl = new QVBoxLayout(wrap);
    wl->setContentsMargins(15, 15, 15, 15);
    content_frame_ = new QFrame(wrap);
    content_frame_->setObjectName("contentFrame");
    Theme::set_role(content_frame_, "card", "content");
    auto* cl = new QVBoxLayout(content_frame_);
    cl->setContentsMargins(20, 20, 20, 20);
    wl->addWidget(content_frame_);
    shell_grid_->addWidget(wrap, 1, 1);

    setCentralWidget(root);

    Row config;
    try {
        config = db().get_config();
    } catch (const std::exception& e) {
        logger().error(std::string("No se pudo leer la configuración: ") + e.what());
    }
    if (lock_) lock_->session_started();
    if (!config_flag(config, "setup_completado")) {
        show_welcome();  // the wizard comes first; the rate is asked for once it is done
    } else {
        route(module_ids::dashboard);
        prompt_daily_rate();
    }
}

void AppPOS::set_status(const QString& text, const QString& type) {
    if (!status_label_) return;
    QString color = type == "info" ? Theme::PRIMARY : type == "success" ? Theme::SUCCESS : Theme::DANGER;
    status_label_->setText(text);
    status_label_->setStyleSheet(QString("color: %1;").arg(color));
    if (text.isEmpty()) return;
    // Each message schedules its own clearing, whatever is shown when it fires.
    QPointer<QLabel> label = status_label_;
    scheduler_->after(5000, status_label_, [label] {
        if (label) label->clear();
    });
}

void AppPOS::toggle_sidebar() {
    if (sidebar_) sidebar_->toggle_sidebar();
}

void AppPOS::show_welcome() {
    if (!content_frame_ || !shell_grid_) return;
    if (sidebar_) sidebar_->hide();
    QWidget* wrap = content_frame_->parentWidget();
    shell_grid_->removeWidget(wrap);
    shell_grid_->addWidget(wrap, 1, 0, 1, 2);
    wrap->layout()->setContentsMargins(20, 20, 20, 20);
    // The wizard fills the frame up to its border; views get their 20 of space back afterwards.
    content_frame_->layout()->setContentsMargins(1, 1, 1, 1);
    for (QWidget* child : content_frame_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        content_frame_->layout()->removeWidget(child);
        child->hide();
        child->deleteLater();
    }
    QWidget* w = build_view(module_ids::welcome, content_frame_);
    content_frame_->layout()->addWidget(w);
    w->show();
    current_view_ = w;
}

void AppPOS::show_welcome_done() {
    if (!content_frame_ || !shell_grid_) return;
    QWidget* wrap = content_frame_->parentWidget();
    shell_grid_->removeWidget(wrap);
    shell_grid_->addWidget(wrap, 1, 1);
    wrap->layout()->setContentsMargins(15, 15, 15, 15);
    content_frame_->layout()->setContentsMargins(20, 20, 20, 20);
    if (sidebar_) {
        sidebar_->show();
        sidebar_->refresh_menu("Inicio");
    }
    route(module_ids::dashboard);
    prompt_daily_rate();
}

void AppPOS::setup_finished() {
    // The wizard calls from its own button: rebuild the content once that click is over.
    QMetaObject::invokeMethod(this, [this] { show_welcome_done(); }, Qt::QueuedConnection);
}

void AppPOS::refresh_user() {
    const auto& u = auth().current_user;
    if (u && user_label_)
        user_label_->setText(QString("%1 | %2").arg(QString::fromStdString(u->nombre),
                                                   QString::fromStdString(u->rol).toUpper()));
    refresh_menu();  // the menu's user block and the entries of the role
}

void AppPOS::refresh_menu() {
    if (sidebar_) sidebar_->refresh_menu(sidebar_->active_text());
}

}  // namespace vendara::ui
