#include "shell/app_pos.h"

#include <QApplication>
#include <QFile>
#include <QShortcut>

#include "settings/app_paths.h"
#include "shell/terminal_lock.h"
#include "shell/tray.h"
#include "support/gui_post.h"
#include "support/scheduler.h"
#include "support/screen_fit.h"
#include "support/text.h"
#include "theme/app_icon.h"
#include "theme/theme.h"
#include "util/constants.h"
#include "widgets/toast.h"

// The main window is one class in five files, by what it does: this one builds and tears it down;
// app_pos_login.cpp (login, the main shell, the first-run wizard), app_pos_routing.cpp (views and
// their windows), app_pos_rates.cpp (the session's rates) and app_pos_lifecycle.cpp (background
// tasks, updates, tray, quit, start).

namespace vendara::ui {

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

    // Every window and dialog of the program opens inside the screen it is shown on.
    ScreenFit::install();

    setWindowTitle(QString("Vendara POS Professional Edition v%1").arg(QString::fromUtf8(vendara::VERSION)));
    resize(1200, 800);
    setMinimumSize(1000, 700);
    // Every window of the program (dialogs without a parent too) shows the program's icon.
    setWindowIcon(app_icon());
    QApplication::setWindowIcon(app_icon());

    QString mode = "System";
    if (ctx_->settings.is_object() && ctx_->settings.contains("appearance_mode") &&
        ctx_->settings["appearance_mode"].is_string())
        mode = qs(ctx_->settings["appearance_mode"].get<std::string>());
    Theme::set_appearance_mode(mode);
    Theme::update_palette();

    register_builtin_modules(modules_);
    if (!options_.builtin_modules) modules_.drop_menu_views();
    if (options_.register_modules) options_.register_modules(modules_);

    Theme::center_window(this, 1200, 800);
    if (options_.maximize) setWindowState(windowState() | Qt::WindowMaximized);

    tray_ = new Tray(this);
    connect(tray_, &Tray::show_requested, this, &AppPOS::show_from_tray);
    connect(tray_, &Tray::quit_requested, this, &AppPOS::quit_app);
    tray_->show();

    lock_ = new TerminalLock(*this, *scheduler_);
    auto* lock_key = new QShortcut(QKeySequence(TerminalLock::kShortcut), this);
    lock_key->setContext(Qt::ApplicationShortcut);
    connect(lock_key, &QShortcut::activated, this, [this] { lock_->lock(); });

    if (options_.show_login_on_start) scheduler_->after(100, this, [this] { show_login(); });

    try {
        tasa_info_ = db().get_tasa_info();
        tasa_.tasa_val = tasa_info_.tasa > 0 ? tasa_info_.tasa : 1.0;
    } catch (const std::exception&) {
        tasa_.tasa_val = 1.0;
    }
    if (options_.start_background_tasks) start_background_tasks();
    watch_for_backups();
}

AppPOS::~AppPOS() {
    post_->detach();
    // It listens to the facade, which goes with the context before the window's children do.
    delete lock_;
    lock_ = nullptr;
    // Views (in the content area and in the separate windows) use the print service and leave
    // the rate observers when they go: they go first, while those members still exist.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
}

QIcon AppPOS::get_icon(const QString& name, int size, const QString& color) const {
    return icon_factory_.icon(name, size, color);
}

}  // namespace vendara::ui
