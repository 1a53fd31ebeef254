#include <QFileInfo>

#include "shell/app_pos.h"
#include "support/gui_post.h"
#include "support/text.h"
#include "update/updater.h"

// The scheduled backup off the GUI thread: started at each close of the register (the
// schedule makes only the first one of the day copy anything), its steps on the status line.

namespace vendara::ui {

void AppPOS::watch_for_backups() {
    backup_watch_ = std::make_unique<StoreChanges>(ctx_->db->changes());
    connect(backup_watch_.get(), &StoreChanges::changed, this, [this](const StoreChange& c) {
        if (c.kind == StoreChangeKind::SessionClosed && !quitting_) start_scheduled_backup();
    });
}

void AppPOS::start_scheduled_backup() {
    auto post = post_;
    ctx_->start_scheduled_backup(
        [post, self = this](const BackupProgress& p) { post->post([self, p] { self->show_backup_progress(p); }); },
        [post, self = this](const Result& r) { post->post([self, r] { self->show_backup_result(r); }); });
}

void AppPOS::show_backup_progress(const BackupProgress& p) {
    if (quitting_) return;
    set_status(QString("Copia de seguridad: %1… %2 %").arg(qs(p.step).toLower()).arg(p.percent), "info");
}

void AppPOS::show_backup_result(const Result& r) {
    if (quitting_) return;
    const std::string taken = "Backup en: ";
    if (!r.ok) {
        set_status("No se pudo hacer la copia de seguridad: " + qs(r.message), "error");
    } else if (r.message.rfind(taken, 0) == 0) {
        set_status("Copia de seguridad guardada: " + QFileInfo(qs(r.message.substr(taken.size()))).fileName(),
                   "success");
    } else {
        set_status(QString());  // nothing changed, or the last one is recent: nothing to tell
    }
}

void AppPOS::restart_app() {
    quitting_ = true;
    if (options_.restart_process) {
        options_.restart_process();
        return;
    }
    Updater updater(options_.updater_options.value_or(UpdaterOptions::from_settings(ctx_->settings)), logger());
    if (!updater.restart_application()) end_process(0);
}

}  // namespace vendara::ui
