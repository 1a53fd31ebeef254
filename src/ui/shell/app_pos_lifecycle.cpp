#include <QApplication>
#include <QCloseEvent>
#include <thread>

#include "shell/app_pos.h"
#include "shell/tray.h"
#include "support/gui_post.h"
#include "support/scheduler.h"
#include "support/text.h"
#include "widgets/dialogs.h"

// The program's life around the window: the background tasks of the start (update check, rate
// synchronisation), updates, the tray, closing, the orderly quit with its backup, and the start.

namespace vendara::ui {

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
                // The service's rate is stored for the program, whoever is at the terminal.
                return ctx->db->update_tasa_sincronizada(t, fuente, fecha);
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
        logger().info("Cerrando aplicación totalmente...");
    } catch (...) {
    }
    // The window goes at once; a backup the schedule asks for (or one already running) ends on
    // its own thread, and the process right after it.
    try {
        if (tray_) tray_->hide();
        clear_frames();
        hide();
    } catch (...) {
    }
    std::thread([ctx = ctx_, post = post_, self = this] {
        Result r;
        try {
            ctx->backup_job().wait();
            r = ctx->shutdown_backup();
        } catch (const std::exception& e) {
            r = Result::failure(e.what());
        }
        post->post([self, r] { self->finish_quit(r); });
    }).detach();
}

void AppPOS::finish_quit(const Result& backup) {
    // The exit goes on, but a backup that failed is told, not only logged.
    if (!backup.ok)
        dialogs().error(this, "Error",
                        QString("No se pudo hacer la copia de seguridad de los datos:\n%1").arg(qs(backup.message)));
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
