// vendara-bench-history-view --engine sqlite --path FILE | --engine mysql ... [--runs N]
// Opening the sales history as a shopkeeper does: the view is made, shown at 1366×768 and painted
// with its first page; the clock stops there ("abrir"). The count and the totals arrive after it
// from their own threads ("totales", timed from the same start). Each run makes the view afresh
// on the same open store. Medians and p90 in milliseconds. Not a test: it asserts nothing.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "auth.h"
#include "bench_target.h"
#include "database_manager.h"
#include "documents/print_service.h"
#include "modules/reports/reports_module.h"
#include "theme/theme.h"
#include "util/log.h"

using namespace vendara;
using Steady = std::chrono::steady_clock;

namespace {
double ms_since(Steady::time_point t0) {
    return std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
}
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}
}  // namespace

int main(int argc, char** argv) {
    int runs = 15;
    const bench::Target target = bench::parse_target(
        argc, argv,
        [&](const std::string& name, const std::string& value) {
            if (name != "--runs") return false;
            runs = std::max(1, std::stoi(value));
            return true;
        },
        "vendara-bench-history-view --engine sqlite --path FILE | --engine mysql --host H --port P --user U "
        "--password W --database D [--runs N]");
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    ui::register_fonts();
    QApplication::setFont(ui::Theme::font(ui::Theme::FONT_SIZE_NORMAL));
    ui::Theme::update_palette();
    AppLogger::set_console(false);
    const std::unique_ptr<DatabaseManager> store = bench::open_bench_store(target);
    DatabaseManager& db = *store;
    AuthSystem auth(db);
    PrintService printer(db.logger);
    std::vector<double> open, totals;
    for (int i = 0; i < runs + 1; ++i) {
        const auto t0 = Steady::now();
        ui::ReportsModule history(nullptr, db, auth, &printer);
        history.resize(1366, 768);
        history.show();
        history.grab();  // painted, first page and all
        const double opened = ms_since(t0);
        if (history.totals_pending()) {
            QEventLoop loop;
            QObject::connect(&history, &ui::ReportsModule::totals_ready, &loop, &QEventLoop::quit);
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const double counted = ms_since(t0);
        if (i == 0) continue;  // the first run warms the caches
        open.push_back(opened);
        totals.push_back(counted);
    }
    std::printf("%-10s %8s %8s\n", "", "p50", "p90");
    std::printf("%-10s %8.1f %8.1f\n", "abrir", percentile(open, 0.5), percentile(open, 0.9));
    std::printf("%-10s %8.1f %8.1f\n", "totales", percentile(totals, 0.5), percentile(totals, 0.9));
    return 0;
}
