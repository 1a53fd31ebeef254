// vendara-bench-report-screens STORE.db OUT_DIR
// Pictures of the sales history, two reports and the day's closing over a generated store, at
// 1366×768 and 1920×1080, on whatever platform Qt runs (offscreen for a headless machine).
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "auth.h"
#include "database_manager.h"
#include "documents/print_service.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/reports/reports_module.h"
#include "modules/reports/sales_reports_view.h"
#include "theme/theme.h"
#include "util/log.h"

using namespace vendara;

namespace {
// Runs an event loop until the signal arrives or `ms` has passed, and does not tell the caller
// which it was. A signal emitted before the call is missed, and the wait then lasts the full time.
// The timer is tied to the loop, so it cannot fire once the loop is gone.
void wait_for(QObject* o, const char* signal, int ms = 20000) {
    QEventLoop loop;
    QObject::connect(o, signal, &loop, SLOT(quit()));
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
// Lets queued layout, show and paint events run, including those that earlier ones post. It does
// not wait for work on other threads; wait_for() is for that.
void settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
}
// Draws the widget into an image itself, so it needs no visible screen. Qt picks the format from
// the .png ending. A failed save is reported and the run goes on to the next picture.
void shot(QWidget* w, const std::string& path) {
    settle();
    if (!w->grab().save(QString::fromStdString(path))) std::fprintf(stderr, "no se pudo guardar %s\n", path.c_str());
    else std::printf("%s\n", path.c_str());
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vendara-bench-report-screens STORE.db OUT_DIR\n");
        return 2;
    }
    // Must come before QApplication is built, since that is when Qt loads its platform plugin. A
    // platform already set in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    // Fonts can be registered only once the application object exists, and they must be there
    // before the default font is chosen from them.
    ui::register_fonts();
    QApplication::setFont(ui::Theme::font(ui::Theme::FONT_SIZE_NORMAL));
    ui::Theme::set_appearance_mode("Light");
    ui::Theme::update_palette();
    AppLogger::set_console(false);
    // Made absolute because the folder and the file name are passed on separately; a bare
    // "store.db" would have an empty parent path.
    const std::filesystem::path store = std::filesystem::absolute(argv[1]);
    const std::string out = argv[2];
    std::filesystem::create_directories(out);
    FacadeOptions o;
    o.optimize_at_start = false;
    o.maintenance_at_close = false;
    DatabaseManager db(nlohmann::json{{"engine", "sqlite"}, {"database", store.filename().string()}}, Logger("ROV_Ivo"),
                       store.parent_path(), o);
    AuthSystem auth(db);
    PrintService printer(db.logger);
    // Each size gets new views, destroyed at the end of its pass, while the database, session and
    // printer declared above outlive them. The size is part of the file name, so the second pass
    // does not overwrite the first one's pictures.
    for (auto [w, h] : {std::pair{1366, 768}, std::pair{1920, 1080}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        ui::ReportsModule history(nullptr, db, auth, &printer);
        history.resize(w, h);
        history.show();
        // Asked first because the totals may be ready already; waiting for a signal that has
        // passed would cost the whole 20 seconds.
        if (history.totals_pending()) wait_for(&history, SIGNAL(totals_ready()));
        shot(&history, out + "/historial_" + size + ".png");
        history.range_combo()->setCurrentIndex(4);  // this month
        history.search_edit()->setText("Cliente 55");
        history.apply_filter();
        if (history.totals_pending()) wait_for(&history, SIGNAL(totals_ready()));
        shot(&history, out + "/historial_filtrado_" + size + ".png");
        history.show_page(1);
        ui::SalesReportsView* r = history.reports_view();
        wait_for(r, SIGNAL(report_ready()));
        shot(&history, out + "/informe_producto_" + size + ".png");
        r->kind_combo()->setCurrentIndex(ui::SalesReportsView::ByHour);
        wait_for(r, SIGNAL(report_ready()));
        shot(&history, out + "/informe_hora_" + size + ".png");
        r->kind_combo()->setCurrentIndex(ui::SalesReportsView::ByCategory);
        wait_for(r, SIGNAL(report_ready()));
        shot(&history, out + "/informe_categoria_" + size + ".png");
        r->range_combo()->setCurrentIndex(0);
        r->kind_combo()->setCurrentIndex(ui::SalesReportsView::DayClosingKind);
        wait_for(r, SIGNAL(report_ready()));
        shot(&history, out + "/cierre_dia_" + size + ".png");
        ui::DashboardModule dash(nullptr, db, &printer);
        dash.resize(w, h);
        dash.show();
        settle();
        shot(&dash, out + "/inicio_" + size + ".png");
    }
    return 0;
}
