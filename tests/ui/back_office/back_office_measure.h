/*
 * Prints two groups of figures: bare DatabaseManager reads first, then whole widgets built in one
 * shared window, so a slow view can be told apart from a slow query. Opening the store is timed
 * once; everything else runs six times and its first run is left out of the figures. The views
 * take turns in the same layout, each deleted before the next is built.
 */
#pragma once
// `back_office_test --measure DBFILE`: times the dashboard, the sales history (opened, its totals,
// scrolled to the end) and the receivables view against a large SQLite store (a copy of the
// benchmark generator's database) and prints the figures. It asserts nothing; the test run never
// calls it.
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTableView>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>

#include "auth.h"
#include "database_manager.h"
#include "documents/print_service.h"
#include "modules/accounts_receivable/accounts_receivable_module.h"
#include "modules/accounts_receivable/client_debt_model.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/reports/reports_module.h"
#include "modules/reports/sales_history_model.h"
#include "ui/pos/pos_measure.h"
#include "ui/support/scripted_dialogs.h"

namespace vendara::test {

// Returns 2 when the store can't be opened and 0 otherwise, whatever the timings are. db and auth
// are references into store, so store has to live until the last view is gone.
inline int measure_back_office(const char* db_file) {
    QElapsedTimer open;
    open.start();
    auto store = open_measure_store(db_file);
    if (!store) return 2;
    std::printf("facade opened (schema upgrade included): %.1f ms\n", open.nsecsElapsed() / 1e6);
    DatabaseManager& db = store->db;
    AuthSystem& auth = store->auth;
    PrintService printer(db.logger);
    std::printf("store: %lld sales in %s\n", static_cast<long long>(db.count_sales()), db.db_path.c_str());

    QWidget window;
    window.resize(1366, 768);
    auto* lay = new QVBoxLayout(&window);
    lay->setContentsMargins(0, 0, 0, 0);
    window.show();
    flush_events();

    // The reads alone, which are what could grow with the store.
    auto time_call = [](const char* what, auto&& fn) {
        Timing t;
        for (int i = 0; i < 6; ++i) {
            QElapsedTimer e;
            e.start();
            fn();
            // Run 0 is executed but not counted, which leaves five samples per read.
            if (i) t.add(e.nsecsElapsed() / 1e6);
        }
        t.print(what);
    };
    // Counted once, outside the timed calls, so the three history pages don't include the cost of
    // counting. With 1,000,000 sales the last page starts at row 999,900 and the middle one at
    // 500,000.
    const int64_t total = db.count_sales();
    time_call("read: get_daily_stats", [&] { db.get_daily_stats(); });
    time_call("read: get_sales_last_7_days", [&] { db.get_sales_last_7_days(); });
    time_call("read: get_payment_methods_dist", [&] { db.get_payment_methods_dist(); });
    time_call("read: count_sales", [&] { db.count_sales(); });
    time_call("read: history first page", [&] { db.get_sales_window(0, 100, total); });
    time_call("read: history last page", [&] { db.get_sales_window(total - 100, 100, total); });
    time_call("read: history middle page", [&] { db.get_sales_window(total / 2, 100, total); });
    time_call("read: get_sales_summary (background)", [&] { db.get_sales_summary(); });
    time_call("read: get_client_debts", [&] { db.get_client_debts(); });
    time_call("read: get_overdue_total", [&] { db.get_overdue_total(); });

    // Each view built, laid out and painted, five times (the first one warms the caches).
    Timing dashboard, history_open, history_totals, history_end, cxc;
    for (int i = 0; i < 6; ++i) {
        QElapsedTimer t;
        t.start();
        auto* d = new ui::DashboardModule(&window, db, &printer);
        lay->addWidget(d);
        d->show();
        flush_events();
        // repaint() paints at once instead of queuing a paint event, so the painting falls inside
        // the measured time.
        d->repaint();
        if (i) dashboard.add(t.nsecsElapsed() / 1e6);
        // Deleting the view also takes it out of the layout, so the next one gets the whole
        // window. The sample is already stored, so destruction isn't timed.
        delete d;

        t.restart();
        auto* h = new ui::ReportsModule(&window, db, auth, &printer);
        // The spy is connected before any events are processed, so a totals signal sent during
        // flush_events() is recorded too.
        QSignalSpy ready(h, &ui::ReportsModule::totals_ready);
        lay->addWidget(h);
        h->show();
        flush_events();
        h->table()->viewport()->repaint();
        if (i) history_open.add(t.nsecsElapsed() / 1e6);
        // wait() only returns early for a new signal, so it is skipped when the totals are already
        // in; otherwise the full 30 seconds would be lost.
        if (h->totals_pending()) ready.wait(30000);
        // The timer hasn't been restarted since construction, so this figure includes the time of
        // history_open.
        if (i) history_totals.add(t.nsecsElapsed() / 1e6);
        t.restart();
        h->table()->scrollToBottom();
        h->table()->viewport()->repaint();
        if (i) history_end.add(t.nsecsElapsed() / 1e6);
        if (i == 5)
            std::printf("history: %d rows, last row %s, pages read %d\n", h->model()->rowCount(),
                        qPrintable(h->model()->index(h->model()->rowCount() - 1, 0).data().toString()),
                        h->model()->pages_read());
        delete h;

        t.restart();
        auto* c = new ui::AccountsReceivableModule(&window, db, auth);
        lay->addWidget(c);
        c->show();
        flush_events();
        c->repaint();
        if (i) cxc.add(t.nsecsElapsed() / 1e6);
        if (i == 5) std::printf("CxC: %d clients with debt\n", c->client_model()->rowCount());
        delete c;
    }
    dashboard.print("dashboard built and painted");
    history_open.print("history built, first page painted");
    history_totals.print("history totals arrived (background)");
    history_end.print("history scrolled to its end, painted");
    cxc.print("CxC built and painted");
    return 0;
}

}  // namespace vendara::test
