/*
 * Runs a migration to a remote server on a detached thread and brings its progress and outcome
 * back through a GuiPost. start() launches the worker, each progress report replaces tables_ and
 * emits progressed(), and finish() closes the run, saves the server settings and tells the
 * operator. The worker does not touch the job's fields itself; it posts closures that do.
 */
#include "modules/config/migration_job.h"

#include <thread>

#include "app_context.h"
#include "database_manager.h"
#include "shell/shell_services.h"
#include "support/gui_post.h"
#include "widgets/dialogs.h"
#include "support/text.h"

namespace vendara::ui {

namespace {
}  // namespace

nlohmann::json mysql_section(const MySQLTarget& t) {
    return {{"host", t.host}, {"port", t.port}, {"user", t.user}, {"password", t.password}, {"database", t.database}};
}

MigrationJob* MigrationJob::of(ShellServices& shell) {
    // The anchor's children serve as the registry: a job found there by type is reused, so views
    // opened at different times share one.
    if (auto* job = shell.lifetime_anchor()->findChild<MigrationJob*>(QString(), Qt::FindDirectChildrenOnly)) return job;
    return new MigrationJob(shell);
}

MigrationJob::MigrationJob(ShellServices& shell)
    : QObject(shell.lifetime_anchor()), shell_(shell), post_(std::make_shared<GuiPost>(this)) {}

// The worker holds its own reference to the GuiPost, and its closures carry a raw pointer to this
// job, hence the detach before the job goes.
MigrationJob::~MigrationJob() { post_->detach(); }

bool MigrationJob::start(const MySQLTarget& target) {
    if (running_) return false;
    running_ = true;
    tables_.clear();
    // The thread keeps the context alive through this copy for as long as the migration needs the
    // database.
    auto ctx = shell_.context_ptr();
    auto post = post_;
    std::thread([ctx, post, target, self = this] {
        MigrationReport report;
        try {
            report = ctx->db->migrate_to_remote(target, [post, self](const std::vector<MigrationTable>& tables, int) {
                post->post([self, tables] {
                    self->tables_ = tables;
                    emit self->progressed();
                });
            });
        } catch (const std::exception& e) {
            report.result = Result::failure(std::string("Error crítico: ") + e.what());
        }
        post->post([self, report, target] { self->finish(report, target); });
    }).detach();
    return true;
}

void MigrationJob::finish(const MigrationReport& report, const MySQLTarget& target) {
    running_ = false;
    // A report without tables, as after an exception, leaves the last progress on show.
    if (!report.tables.empty()) tables_ = report.tables;
    last_ = report;
    emit finished();
    QWidget* parent = shell_.dialog_parent();
    if (!report.result.ok) {
        dialogs().error(parent, "Error", qs(report.result.message));
        return;
    }
    // The data has already been copied at this point, so a failed save is a warning and not a
    // failed migration.
    Result saved = shell_.context().save_mysql_config(mysql_section(target));
    if (!saved.ok) {
        dialogs().warning(parent, "Aviso",
                          qs(report.result.message) + "\n\nPero el servidor remoto NO quedó como predeterminado: " +
                              qs(saved.message));
        return;
    }
    dialogs().info(parent, "Éxito",
                   qs(report.result.message) +
                       "\n\nSe ha configurado el servidor remoto como predeterminado en settings.json.\n"
                       "Por favor, reinicie la aplicación para reflejar los cambios.");
}

}  // namespace vendara::ui
