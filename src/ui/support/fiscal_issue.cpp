/*
 * Issues the pending fiscal documents on a detached thread and reports back through GuiPost, so
 * the screen stays responsive meanwhile. An empty message in the report means success; any other
 * text goes into a warning.
 */
#include "support/fiscal_issue.h"

#include <QPointer>
#include <QWidget>
#include <thread>

#include "database_manager.h"
#include "support/gui_post.h"
#include "support/text.h"
#include "widgets/dialogs.h"
#include "widgets/toast.h"

namespace vendara::ui {

QString fiscal_failure_text(const FiscalIssueReport& r) {
    return qs(r.message) + "\nLa venta quedó registrada; su factura fiscal queda en espera y se imprimirá al reintentar.";
}

void issue_fiscal_in_background(QWidget* view, std::shared_ptr<GuiPost> post, DatabaseManager& db,
                                std::function<void(const FiscalIssueReport&)> done) {
    show_toast(view, "Imprimiendo factura fiscal…", "info");
    // The thread carries a plain pointer, so the database must outlive the issuing.
    DatabaseManager* dbp = &db;
    std::thread([dbp, post, view, done = std::move(done)] {
        FiscalIssueReport r = dbp->issue_pending_fiscal_documents();
        post->post([view, r, done] {
            if (r.message.empty()) {
                // A report with neither message nor numbers shows nothing more.
                if (!r.numbers.empty()) show_toast(view, "Factura fiscal N° " + qs(r.numbers.back()) + " impresa", "success");
            } else {
                dialogs().warning(view, "Impresora Fiscal", fiscal_failure_text(r));
            }
            if (done) done(r);
        });
    }).detach();
}

}  // namespace vendara::ui
