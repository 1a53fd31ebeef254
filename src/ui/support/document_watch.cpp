/*
 * Follows a document job from its start to the message the operator sees. start_document runs the
 * caller's start function and hands the job to watch_document, whose detached thread blocks on the
 * result and posts the outcome back through GuiPost. A success toast offers the document's folder,
 * which opens through the one replaceable opener kept here.
 */
#include "support/document_watch.h"

#include <QDesktopServices>
#include <QUrl>
#include <thread>

#include "database_manager.h"
#include "documents/document_folder.h"
#include "widgets/dialogs.h"
#include "widgets/toast.h"

namespace vendara::ui {

namespace {
// Built on first use, so a replacement set early is not overwritten by later static
// initialization.
DocumentFolderOpener& opener_ref() {
    static DocumentFolderOpener o = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    return o;
}
}  // namespace

void set_document_folder_opener(DocumentFolderOpener opener) {
    // An empty function brings the desktop's opener back, so the stored one stays callable.
    if (opener) opener_ref() = std::move(opener);
    else opener_ref() = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
}

void open_document_folder(const QString& folder) { opener_ref()(folder); }

QString document_place(const char* subfolder) {
    return QString::fromStdString((document_root() / subfolder).string());
}

void watch_document(QWidget* view, std::shared_ptr<GuiPost> post, const PrintService& printer, DocumentJob job,
                    const QString& done_prefix, const QString& failed_prefix,
                    std::function<void(const DocumentResult&)> then) {
    // An invalid job ends here, with no toast and no call to `then`.
    if (!job.valid()) return;
    // Read before the thread starts, so the thread needs no reference to the printer.
    const bool failures_told_elsewhere = printer.has_observer();
    // The waiting thread holds the job and the poster, never a widget: the poster runs the toast
    // on the GUI thread and drops it once the view is gone.
    try {
        std::thread([=] {
        const DocumentResult r = job.get();
        post->post([=] {
            if (r.ok) {
                ToastNotification* t =
                    show_toast(view, done_prefix + QString::fromStdString(r.path.filename().string()), "success");
                const QString folder = QString::fromStdString(r.path.parent_path().string());
                if (t && !folder.isEmpty()) t->add_action("Abrir carpeta", [folder] { open_document_folder(folder); });
            }
            else if (!failures_told_elsewhere)
                show_toast(view, failed_prefix + QString::fromStdString(r.error), "danger");
            if (then) then(r);
        });
        }).detach();
    } catch (const std::system_error&) {
        // No thread to wait with: the outcome still reaches the log and the service's observer.
    }
}

std::optional<BusinessConfig> document_business_config(DatabaseManager& db) {
    try {
        return business_config_from_row(db.get_config());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool start_document(QWidget* view, std::shared_ptr<GuiPost> post, const PrintService& printer,
                    const std::function<DocumentJob()>& start, const QString& done_prefix,
                    const QString& failed_prefix) {
    DocumentJob job;
    try {
        // Only a failure to start is caught here; a job that starts and fails later is told by
        // watch_document, after true has been returned.
        job = start();
    } catch (const std::exception& e) {
        dialogs().error(view, "Error", failed_prefix + QString::fromStdString(e.what()));
        return false;
    }
    watch_document(view, std::move(post), printer, job, done_prefix, failed_prefix);
    return true;
}

}  // namespace vendara::ui
