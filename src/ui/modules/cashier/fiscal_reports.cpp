/*
 * Runs the fiscal X and Z reports and shows the outcome over the view that asked. The button row
 * and the question after a closing both end in run_fiscal_report, which shows a toast, calls the
 * database manager on a separate thread and hands the result back through GuiPost, where widgets
 * are touched again. The row disables both its buttons for the length of a run, and the done
 * callback enables them.
 */
#include "modules/cashier/fiscal_reports.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <thread>

#include "database_manager.h"
#include "support/gui_post.h"
#include "support/text.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/toast.h"

namespace vendara::ui {

namespace {
QPushButton* report_button(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFont(Theme::font(12, true));
    b->setFixedHeight(40);
    b->setIcon(icons().icon("printer", 18, "white"));
    b->setIconSize(QSize(18, 18));
    b->setCursor(Qt::PointingHandCursor);
    Theme::set_role(b, "btn", "secondary");
    return b;
}
}  // namespace

// sesion_id counts only for a Z; an X ignores it. The thread holds its own reference to post, so
// the GuiPost lasts until the result has been handed over.
void run_fiscal_report(QWidget* view, std::shared_ptr<GuiPost> post, DatabaseManager& db, bool z,
                       std::optional<int64_t> sesion_id, std::function<void()> done) {
    show_toast(view, z ? "Imprimiendo reporte Z…" : "Imprimiendo reporte X…", "info");
    DatabaseManager* dbp = &db;
    std::thread([dbp, post, view, z, sesion_id, done = std::move(done)] {
        // Both branches of ?: need one type, so the Z's return value is converted to a plain
        // Result.
        Result r = z ? static_cast<Result>(dbp->fiscal_report_z(sesion_id)) : dbp->fiscal_report_x();
        post->post([view, r, z, done] {
            if (r.ok) show_toast(view, qs(r.message), "success");
            else dialogs().warning(view, z ? "Reporte Z" : "Reporte X", qs(r.message));
            // Called after a failure too; otherwise a refused report would leave the caller's
            // buttons disabled.
            if (done) done();
        });
    }).detach();
}

FiscalReportButtons make_fiscal_report_buttons(QWidget* parent, DatabaseManager& db, std::shared_ptr<GuiPost> post,
                                               std::function<std::optional<int64_t>()> session) {
    FiscalReportButtons b;
    b.row = new QWidget(parent);
    auto* h = new QHBoxLayout(b.row);
    h->setContentsMargins(0, 0, 0, 0);
    b.x = report_button(" Reporte X", "fiscalReportX", b.row);
    b.z = report_button(" Reporte Z", "fiscalReportZ", b.row);
    h->addWidget(b.x);
    h->addWidget(b.z);
    DatabaseManager* dbp = &db;
    // A QPointer turns null when its button is destroyed, so the callback that comes after the
    // report tests each one first.
    QPointer<QPushButton> x = b.x, zb = b.z;
    auto run = [parent, post, dbp, x, zb](bool z, std::optional<int64_t> sid) {
        if (x) x->setEnabled(false);
        if (zb) zb->setEnabled(false);
        run_fiscal_report(parent, post, *dbp, z, sid, [x, zb] {
            if (x) x->setEnabled(true);
            if (zb) zb->setEnabled(true);
        });
    };
    QObject::connect(b.x, &QPushButton::clicked, b.row, [run] { run(false, std::nullopt); });
    QObject::connect(b.z, &QPushButton::clicked, b.row, [parent, run, session] {
        if (!dialogs().ask_yes_no(parent, "Reporte Z",
                                  "¿Emitir el reporte Z (cierre diario de la impresora fiscal)?\nSolo se hace una vez al día."))
            return;
        // The session is asked for at the click, after the confirmation, so it is the current one
        // and not the one open when the row was built. Without a session function the Z runs
        // unattached.
        run(true, session ? session() : std::nullopt);
    });
    return b;
}

void ask_for_closing_z(QWidget* view, std::shared_ptr<GuiPost> post, DatabaseManager& db, int64_t sesion_id) {
    if (!dialogs().ask_yes_no(view, "Reporte Z",
                              "La caja quedó cerrada.\n¿Emitir ahora el reporte Z de la impresora fiscal?"))
        return;
    run_fiscal_report(view, post, db, true, sesion_id);
}

}  // namespace vendara::ui
