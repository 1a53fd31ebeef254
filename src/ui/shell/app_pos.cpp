#include "shell/app_pos.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <thread>

#include "modules/placeholder/placeholder_module.h"
#include "modules/welcome/welcome_module.h"
#include "settings/app_paths.h"
#include "support/gui_post.h"
#include "shell/login_screen.h"
#include "shell/module_window.h"
#include "rates/rate_age.h"
#include "shell/rate_dialog.h"
#include "support/scheduler.h"
#include "shell/sidebar.h"
#include "shell/tray.h"
#include "theme/theme.h"
#include "util/clock.h"
#include "util/constants.h"
#include "widgets/dialogs.h"
#include "widgets/session_timer.h"
#include "widgets/toast.h"
#include "support/text.h"

namespace vendara::ui {

namespace {

bool config_flag(const Row& row, const char* key) {
    const Value* v = row.find(key);
    return v && !v->is_null() && v->as_int() != 0;
}

// A numeric id given as text becomes an integer; anything else stays as it is.
Value as_id(const Value& v) {
    if (!v.is_text()) return v;
    const std::string& s = std::get<std::string>(v.raw());
    if (s.empty()) return v;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return v;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return v;
    try {
        return Value(static_cast<long long>(std::stoll(s)));
    } catch (const std::exception&) {
        return v;
    }
}

}  // namespace

AppPOS::AppPOS(std::shared_ptr<AppContext> context, ShellOptions options)
    : ctx_(std::move(context)),
      options_(std::move(options)),
      scheduler_(options_.scheduler ? options_.scheduler : default_scheduler()),
      post_(std::make_shared<GuiPost>(this)),
      icon_factory_(QString(), 24, "white"),
      observers_(ctx_->logger) {
    // A document job reports on its own thread; a failure reaches the operator as a toast.
    auto post = post_;
    printer_ = std::make_unique<PrintService>(ctx_->logger, [post, self = this](const DocumentResult& r) {
        if (r.ok) return;
        post->post([self, r] {
            show_toast(self,
                       QString("No se pudo generar %1: %2").arg(qs(document_kind_name(r.kind)), qs(r.error)),
                       "danger");
        });
    });

    setWindowTitle(QString("Vendara POS Professional Edition v%1").arg(QString::fromUtf8(vendara::VERSION)));
    resize(1200, 800);
    setMinimumSize(1000, 700);
    QString ico = qs(vendara::resource_path("assets/icono.ico").string());
    setWindowIcon(QFile::exists(ico) ? QIcon(ico) : Tray::image());

    QString mode = "System";
    if (ctx_->settings.is_object() && ctx_->settings.contains("appearance_mode") &&
        ctx_->settings["appearance_mode"].is_string())
        mode = qs(ctx_->settings["appearance_mode"].get<std::string>());
    Theme::set_appearance_mode(mode);
    Theme::update_palette();

    if (options_.builtin_modules) register_builtin_modules(modules_);
    if (options_.register_modules) options_.register_modules(modules_);

    Theme::center_window(this, 1200, 800);
    if (options_.maximize) setWindowState(windowState() | Qt::WindowMaximized);

    tray_ = new Tray(this);
    connect(tray_, &Tray::show_requested, this, &AppPOS::show_from_tray);
    connect(tray_, &Tray::quit_requested, this, &AppPOS::quit_app);
    tray_->show();

    if (options_.show_login_on_start) scheduler_->after(100, this, [this] { show_login(); });

    try {
        tasa_info_ = db().get_tasa_info();
        tasa_.tasa_val = tasa_info_.tasa > 0 ? tasa_info_.tasa : 1.0;
    } catch (const std::exception&) {
        tasa_.tasa_val = 1.0;
    }
    if (options_.start_background_tasks) start_background_tasks();
}

AppPOS::~AppPOS() {
    post_->detach();
    // Views (in the content area and in the separate windows) use the print service and leave
    // the rate observers when they go: they go first, while those members still exist.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
    pos_instance_ = nullptr;
}

QIcon AppPOS::get_icon(const QString& name, int size, const QString& color) const {
    return icon_factory_.icon(name, size, color);
}

// ---------------------------------------------------------------- login and main shell

void AppPOS::clear_frames() {
    for (View v : {View::Pos, View::Inventory, View::Cxc, View::Bakery}) close_window(v);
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
    if (!config_flag(config, "setup_completado")) {
        show_welcome();  // the wizard comes first; the rate is asked for once it is done
    } else {
        show_dashboard();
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

// ---------------------------------------------------------------- routing

QWidget* AppPOS::build_view(View view, QWidget* parent) {
    if (const ModuleFactory* factory = modules_.find(view)) {
        try {
            if (QWidget* w = (*factory)(parent, *this)) return w;
        } catch (const std::exception& e) {
            logger().error("Error al abrir " + view_label(view).toStdString() + ": " + e.what());
            dialogs().error(this, "Error", qs(e.what()));
        }
    }
    return new PlaceholderModule(parent, view_label(view), &icon_factory_);
}

void AppPOS::route(View view) {
    if (view_admin_only(view) && !auth().is_admin()) {
        dialogs().warning(this, "Acceso Denegado", "Solo administradores pueden acceder.");
        return;
    }
    if (window_spec(view)) {
        open_window(view);
        return;
    }
    switch_module(view);
    if (sidebar_) sidebar_->refresh_menu(view_label(view));
}

QWidget* AppPOS::switch_module(View view) {
    if (!content_frame_) return nullptr;
    for (QWidget* child : content_frame_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        content_frame_->layout()->removeWidget(child);
        child->hide();
        child->deleteLater();
    }
    QWidget* w = build_view(view, content_frame_);
    content_frame_->layout()->addWidget(w);
    w->show();
    current_view_ = w;
    return w;
}

QPointer<ModuleWindow>& AppPOS::window_slot(View view) {
    switch (view) {
        case View::Inventory: return inv_window_;
        case View::Cxc: return cxc_window_;
        case View::Bakery: return bakery_window_;
        default: return pos_window_;
    }
}

void AppPOS::open_window(View view) {
    QPointer<ModuleWindow>& slot = window_slot(view);
    if (slot) {
        slot->show();
        slot->raise();
        slot->activateWindow();
        return;
    }
    WindowSpec ws = *window_spec(view);
    const auto& u = auth().current_user;
    auto* w = new ModuleWindow(this, ws.title, ws.tag, u ? qs(u->nombre) : QString("Usuario"), login_time_);
    w->resize(ws.size);
    QWidget* v = build_view(view, w);
    w->set_view(v);
    if (view == View::Pos) pos_instance_ = v;
    connect(w, &ModuleWindow::closed, this, [this, view] { close_window(view); });
    slot = w;
    w->showMaximized();
    w->raise();
    w->activateWindow();
}

void AppPOS::close_window(View view) {
    QPointer<ModuleWindow>& slot = window_slot(view);
    if (slot) {
        slot->hide();
        slot->deleteLater();
    }
    slot = nullptr;
    if (view == View::Pos) pos_instance_ = nullptr;
}

void AppPOS::close_module_windows() {
    for (View view : {View::Pos, View::Inventory, View::Cxc, View::Bakery}) close_window(view);
}

QWidget* AppPOS::dialog_parent() { return current_view_ ? current_view_.data() : this; }

void AppPOS::refresh_user() {
    const auto& u = auth().current_user;
    if (u && user_label_)
        user_label_->setText(QString("%1 | %2").arg(QString::fromStdString(u->nombre),
                                                   QString::fromStdString(u->rol).toUpper()));
}

void AppPOS::on_pos_window_close() { close_window(View::Pos); }
void AppPOS::on_inv_window_close() { close_window(View::Inventory); }
void AppPOS::on_cxc_window_close() { close_window(View::Cxc); }
void AppPOS::on_bakery_window_close() { close_window(View::Bakery); }

void AppPOS::show_pos_with_order(const Value& orden_id, const Value& mesa_id) {
    show_pos();
    if (!pos_instance_) return;
    Value orden = as_id(orden_id), mesa = as_id(mesa_id);
    QPointer<QWidget> pos = pos_instance_;
    scheduler_->after(300, pos_instance_, [pos, orden, mesa] {
        if (auto* target = dynamic_cast<RestaurantOrderTarget*>(pos.data()))
            target->load_order_from_restaurant(orden, mesa);
    });
}

void AppPOS::show_welcome() {
    if (!content_frame_ || !shell_grid_) return;
    if (sidebar_) sidebar_->hide();
    QWidget* wrap = content_frame_->parentWidget();
    shell_grid_->removeWidget(wrap);
    shell_grid_->addWidget(wrap, 1, 0, 1, 2);
    wrap->layout()->setContentsMargins(40, 40, 40, 40);
    // The wizard fills the frame up to its border; views get their 20 of space back afterwards.
    content_frame_->layout()->setContentsMargins(1, 1, 1, 1);
    for (QWidget* child : content_frame_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        content_frame_->layout()->removeWidget(child);
        child->hide();
        child->deleteLater();
    }
    // The wizard calls back from its own button: rebuild the content once that click is over.
    auto* w = new WelcomeModule(
        content_frame_, db(), auth(),
        [this] { QMetaObject::invokeMethod(this, [this] { show_welcome_done(); }, Qt::QueuedConnection); },
        &icon_factory_);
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
    show_dashboard();
    prompt_daily_rate();
}

// ---------------------------------------------------------------- rates

TasaObservers::Token AppPOS::subscribe_to_tasa(TasaObservers::Callback callback, const void* owner) {
    return observers_.subscribe_to_tasa(std::move(callback), owner);
}

void AppPOS::unsubscribe_from_tasa(TasaObservers::Token token) { observers_.unsubscribe_from_tasa(token); }

void AppPOS::notify_tasa_change(double nueva_tasa, std::optional<double> usdt, std::optional<double> euro) {
    tasa_.apply(nueva_tasa, usdt, euro);
    if (sidebar_) sidebar_->update_tasa(tasa_.tasa_val, tasa_.usdt_val, tasa_.euro_val);
    observers_.notify_tasa_change(tasa_.tasa_val, tasa_.usdt_val, tasa_.euro_val);
}

void AppPOS::set_tasa_info(TasaInfo info) {
    tasa_info_ = std::move(info);
    if (sidebar_) sidebar_->update_tasa(tasa_.tasa_val, tasa_.usdt_val, tasa_.euro_val);
}

void AppPOS::update_tasa_ui(const QString& reason) {
    if (rate_dialog_) {
        rate_dialog_->raise();
        rate_dialog_->activateWindow();
        return;
    }
    rate_dialog_ = new RateDialog(*this, this, reason);
    rate_dialog_->show();
    if (QScreen* s = rate_dialog_->screen())
        rate_dialog_->move(Theme::centered_origin(s->geometry().size(), rate_dialog_->width(), rate_dialog_->height()));
}

void AppPOS::prompt_daily_rate() {
    if (!sidebar_ || !auth().current_user) return;
    if (rate_sync_pending_) {
        prompt_after_sync_ = true;  // the synchronisation may still bring today's rate
        return;
    }
    const auto now = vendara::clock().now();
    if (!tasa_is_stale(tasa_info_, now, TASA_STALE_PROMPT)) return;
    const std::string today = format_local(now, "%Y-%m-%d");
    if (rate_prompt_day_ == today) return;
    rate_prompt_day_ = today;
    const QString fecha = qs(tasa_fecha_corta(tasa_info_));
    update_tasa_ui(fecha.isEmpty() ? QString("No hay tasa del día guardada.")
                                   : QString("La tasa guardada es del %1.").arg(fecha));
}

void AppPOS::apply_rate_sync(const RateSyncDecision& d) {
    rate_sync_pending_ = false;
    if (d.store) {
        TasaInfo info;
        info.tasa = d.tasa;
        info.fuente = d.source;
        info.fecha = d.fecha_fuente;
        info.stored = true;
        tasa_info_ = info;
    }
    paralelo_val_ = d.paralelo;
    if (d.notify) {
        notify_tasa_change(d.tasa, d.usdt, d.euro);
    } else {
        // Nothing new to sell at: the menu shows what was fetched, the views are left alone.
        tasa_.apply(tasa_.tasa_val, d.usdt, d.euro);
        if (sidebar_) sidebar_->update_tasa(tasa_.tasa_val, tasa_.usdt_val, tasa_.euro_val);
    }
    if (d.show_box) {
        QString title = qs(d.box_title), text = qs(d.box_text);
        scheduler_->after(500, this, [this, title, text] { dialogs().info(this, title, text); });
    }
    if (prompt_after_sync_) {
        prompt_after_sync_ = false;
        prompt_daily_rate();
    }
}

// ---------------------------------------------------------------- updates

void AppPOS::show_update_notice(const UpdateNotice& n) {
    switch (n.kind) {
        case UpdateNotice::Kind::Question:
            if (dialogs().ask_yes_no(this, qs(n.title), qs(n.text))) perform_silent_update();
            break;
        case UpdateNotice::Kind::Information: dialogs().info(this, qs(n.title), qs(n.text)); break;
        case UpdateNotice::Kind::Error: dialogs().error(this, qs(n.title), qs(n.text)); break;
        case UpdateNotice::Kind::None: break;
    }
}

void AppPOS::perform_silent_update() {
    set_status(Updater::STATUS_APLICANDO, "info");
    Updater updater(options_.updater_options.value_or(UpdaterOptions::from_settings(ctx_->settings)), logger());
    UpdateApplyResult r = updater.perform_silent_update();
    show_update_notice(r.notice);
    if (r.restart) updater.restart_application();
}

void AppPOS::check_for_updates_now(std::function<void()> done) {
    auto post = post_;
    auto options = options_.updater_options.value_or(UpdaterOptions::from_settings(ctx_->settings));
    std::thread([ctx = ctx_, post, options, done = std::move(done), self = this] {
        Updater updater(options, ctx->logger);
        UpdateCheckResult r = updater.check_for_updates(false);
        post->post([self, n = r.notice, done] {
            self->show_update_notice(n);
            if (done) done();
        });
    }).detach();
}

// ---------------------------------------------------------------- background and lifecycle

void AppPOS::start_background_tasks() {
    rate_sync_pending_ = true;
    scheduler_->after(1000, this, [this] {
        auto ctx = ctx_;
        auto post = post_;
        auto fetch = options_.fetch_rates;
        if (!fetch) fetch = [s = RateSettings::from_settings(ctx_->settings)] { return get_rates(s); };
        auto updater_options = options_.updater_options.value_or(UpdaterOptions::from_settings(ctx_->settings));
        // The threads own what they use (the context, the poster); they never see a widget.
        std::thread([ctx, post, updater_options, self = this] {
            Updater updater(updater_options, ctx->logger);
            UpdateCheckResult r = updater.check_for_updates(true);
            if (r.notice.kind != UpdateNotice::Kind::None)
                post->post([self, n = r.notice] { self->show_update_notice(n); });
        }).detach();
        std::thread([ctx, post, fetch, self = this] {
            RateSyncHooks hooks;
            hooks.get_tasa_dolar = [ctx] { return ctx->db->get_tasa_dolar(); };
            hooks.update_tasa_dolar = [ctx](double t, const std::string& fuente, const std::string& fecha) {
                return ctx->db->update_tasa_dolar(t, fuente, fecha);
            };
            hooks.fetch_rates = fetch;
            RateSyncDecision d = run_rate_sync(hooks, ctx->logger);
            post->post([self, d] { self->apply_rate_sync(d); });
        }).detach();
    });
}

void AppPOS::withdraw_to_tray() {
    hide();
    logger().info("Aplicación minimizada a la bandeja del sistema");
}

void AppPOS::show_from_tray() {
    show();
    raise();
    activateWindow();
    logger().info("Aplicación restaurada desde la bandeja");
}

void AppPOS::closeEvent(QCloseEvent* event) {
    if (quitting_) {
        event->accept();
        return;
    }
    event->ignore();
    if (Tray::available()) {
        withdraw_to_tray();
        return;
    }
    // Without a tray a hidden window could never come back: closing asks to end the program,
    // and promises a backup only when one will be made.
    QString backup = ctx_->shutdown_backup_due() ? "Se hará una copia de seguridad antes de salir."
                                                 : "No hay cambios desde la última copia de seguridad.";
    if (dialogs().ask_yes_no(this, "Salir",
                             "No hay bandeja del sistema donde dejar la aplicación.\n"
                             "¿Desea cerrar Vendara POS? " + backup))
        quit_app();
}

void AppPOS::quit_app() {
    if (quitting_) return;
    quitting_ = true;
    try {
        Result r = ctx_->shutdown_backup();
        // The exit goes on, but a backup that failed is told, not only logged.
        if (!r.ok)
            dialogs().error(this, "Error",
                            QString("No se pudo hacer la copia de seguridad de los datos:\n%1").arg(qs(r.message)));
    } catch (...) {
    }
    try {
        logger().info("Cerrando aplicación totalmente...");
    } catch (...) {
    }
    try {
        if (tray_) tray_->hide();
        clear_frames();
        hide();
    } catch (...) {
    }
    if (options_.exit_process) options_.exit_process(0);
    else QCoreApplication::exit(0);
}

void AppPOS::end_process(int code) {
    quitting_ = true;
    logger().info("Cerrando aplicación totalmente...");
    if (tray_) tray_->hide();
    clear_frames();
    hide();
    if (options_.exit_process) options_.exit_process(code);
    else QCoreApplication::exit(code);
}

// ---------------------------------------------------------------- start

std::unique_ptr<AppPOS> start_shell(StartOptions start, ShellOptions options) {
    std::shared_ptr<AppContext> ctx;
    try {
        ctx = AppContext::start(std::move(start));
    } catch (const StartupError& e) {
        dialogs().error(nullptr, "Error Fatal", QString("No se pudo iniciar la base de datos:\n%1").arg(qs(e.what())));
        return nullptr;
    } catch (const std::exception& e) {
        dialogs().error(nullptr, "Error Fatal", QString("No se pudo iniciar la aplicación:\n%1").arg(qs(e.what())));
        return nullptr;
    }
    return std::make_unique<AppPOS>(std::move(ctx), std::move(options));
}

}  // namespace vendara::ui
