// "Respaldar ahora" and "Restaurar" of the "Red y Respaldo" tab: both run on the backup job's
// thread (one at a time, shared with the scheduled backup); their steps go to the status line,
// their outcome to a box once they end.
#include <QFileInfo>
#include <QPushButton>

#include "app_context.h"
#include "database_manager.h"
#include "modules/config/network_backup_tab.h"
#include "shell/shell_services.h"
#include "support/gui_post.h"
#include "support/text.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

namespace {
// Shown by both actions when the job refuses to start.
constexpr const char* kBusy = "Ya hay una copia de seguridad o una restauración en curso; espere a que termine.";
}

// Both buttons are blocked together because both actions use the same job. The progress caption
// goes on the backup button during a restore too, and going back to idle restores its normal text
// whatever `what` holds.
void NetworkBackupTab::set_backup_buttons_busy(bool busy, const QString& what) {
    backup_now_btn_->setEnabled(!busy);
    restore_btn_->setEnabled(!busy);
    backup_now_btn_->setText(busy && !what.isEmpty() ? what : " RESPALDAR AHORA");
}

// The plan is read before the job starts, so this run works with the settings of the moment of the
// click. The outcome comes later through the last callback.
void NetworkBackupTab::backup_now() {
    auto ctx = shell_.context_ptr();
    auto post = post_;
    ShellServices* shell = &shell_;
    const BackupPlan plan = ctx->backup_plan();
    DatabaseManager* db = ctx->db.get();
    set_backup_buttons_busy(true, " RESPALDANDO...");
    bool started = ctx->backup_job().start(
        [db, plan](const BackupProgressFn& p) { return db->backup_now(plan, p); },
        [post, shell](const BackupProgress& p) {
            // Progress goes to the status line through the GuiPost and needs only the shell, not
            // this tab. A step "Copiando" at 40 reads "Copia de seguridad: copiando… 40 %".
            post->post([shell, p] {
                shell->set_status(QString("Copia de seguridad: %1… %2 %").arg(qs(p.step).toLower()).arg(p.percent));
            });
        },
        [post, self = this](const Result& r) {
            post->post([self, r] {
                // The buttons are released before the box opens, on success and failure alike.
                self->set_backup_buttons_busy(false);
                if (r.ok) dialogs().info(self, "Respaldo", qs(r.message));
                else dialogs().error(self, "Error", "No se pudo hacer la copia de seguridad: " + qs(r.message));
            });
        });
    // The buttons were blocked before asking for the start, so a refusal has to release them here.
    if (!started) {
        set_backup_buttons_busy(false);
        dialogs().info(this, "Respaldo", kBusy);
    }
}

// Permission, file and confirmation come in that order, and leaving at one of them changes no
// data.
void NetworkBackupTab::restore_backup() {
    auto ctx = shell_.context_ptr();
    if (!ctx->db->may(perm::datos_mantenimiento)) {
        dialogs().error(this, "Acceso Denegado", qs(permission_refusal(perm::datos_mantenimiento)));
        return;
    }
    const BackupPlan plan = ctx->backup_plan();
    // The picker opens in the folder where the current plan puts its backups, but a file from
    // elsewhere can be chosen.
    auto file = dialogs().pick_file(this, "Seleccionar respaldo a restaurar",
                                    "Respaldos de Vendara POS (*.db.gz *.sql.gz *.db *.sql)", false,
                                    qs(ctx->db->backup_folder(plan).string()));
    if (!file || file->isEmpty()) return;
    if (!dialogs().ask_yes_no(this, "Restaurar respaldo",
                              QString("¿Reemplazar todos los datos actuales por los del respaldo %1?\n\n"
                                      "La base actual se guardará aparte antes de reemplazarla. Cierre el programa "
                                      "en las demás terminales. Al terminar, Vendara POS se reiniciará.")
                                  .arg(QFileInfo(*file).fileName())))
        return;
    auto post = post_;
    ShellServices* shell = &shell_;
    DatabaseManager* db = ctx->db.get();
    // Copied into the closure by value, since the local `file` is gone by the time the job reads
    // the path.
    const std::filesystem::path chosen = file->toStdString();
    set_backup_buttons_busy(true, " RESTAURANDO...");
    // The same job as in backup_now(), so a restore cannot start while a backup runs, nor the
    // other way round.
    bool started = ctx->backup_job().start(
        [db, plan, chosen](const BackupProgressFn& p) { return db->restore_backup(chosen, plan, p); },
        [post, shell](const BackupProgress& p) {
            post->post([shell, p] {
                shell->set_status(QString("Restaurar: %1… %2 %").arg(qs(p.step).toLower()).arg(p.percent));
            });
        },
        [post, self = this, shell](const Result& r) {
            post->post([self, shell, r] {
                self->set_backup_buttons_busy(false);
                // After a failure the program goes on running and the operator can try again; only
                // a success leads to the restart.
                if (!r.ok) {
                    dialogs().error(self, "Error", qs(r.message));
                    return;
                }
                dialogs().info(self, "Respaldo restaurado", qs(r.message) + "\nVendara POS se reiniciará ahora.");
                // Comes last, after the operator has read the message, because the running program
                // was started on the data just replaced.
                shell->restart_app();
            });
        });
    if (!started) {
        set_backup_buttons_busy(false);
        dialogs().info(this, "Restaurar respaldo", kBusy);
    }
}

}  // namespace vendara::ui
