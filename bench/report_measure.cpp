// vendara-bench-reports --engine sqlite --path FILE | --engine mysql ... (the generator's store)
// Times each sales report for the last month and the last year, the day's closing, the ageing
// of receivables, and the history with a date range and with a search: its totals and its first
// pages by key. Each read runs five times; the median, the first (which adds up the days a report
// has not kept yet) and the worst are printed in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "bench_target.h"
#include "database_manager.h"
#include "util/clock.h"
#include "util/log.h"

using namespace vendara;
using namespace vendara::bench;

namespace {

// Runs the read five times and prints one line. The text that `run` returns is shown beside the
// times, taken from the last run, so a reader can see how much data the figures stand for.
void measure(const std::string& what, const std::function<std::string()>& run) {
    std::vector<double> times;
    std::string note;
    for (int i = 0; i < 5; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        note = run();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // Taken before the sort, which loses the order of the runs. After it, times[2] is the middle
    // of the five and times.back() the slowest.
    const double first = times.front();
    std::sort(times.begin(), times.end());
    std::printf("%-48s %9.1f ms  (first %9.1f, worst %9.1f)  %s\n", what.c_str(), times[2], first, times.back(),
                note.c_str());
    // Pushes the line out at once, so progress shows during a long run even when the output goes
    // to a pipe.
    std::fflush(stdout);
}

// The switch has no default, so a compiler can warn when a new grouping lacks a name here. The
// empty string after it covers a value outside the enumeration.
const char* grouping_name(ReportGrouping g) {
    switch (g) {
        case ReportGrouping::Product: return "producto";
        case ReportGrouping::Category: return "categoría";
        case ReportGrouping::Cashier: return "cajero";
        case ReportGrouping::Method: return "método";
        case ReportGrouping::Hour: return "hora";
    }
    return "";
}

// Reads the first `pages` pages of the history by key, as the view scrolls down.
std::string pages_by_key(DatabaseManager& db, const HistoryFilter& f, int pages) {
    // upto_id is fixed once, before the first page, so every page is asked for with the same upper
    // bound even if sales are added meanwhile.
    HistoryCursor c;
    c.upto_id = db.newest_sale_id();
    size_t rows = 0;
    for (int p = 0; p < pages; ++p) {
        Rows page = db.get_sales_history(f, c, 100);
        rows += page.size();
        // Fewer than 100 rows means the history has ended. The check also keeps page.back() below
        // from being called on an empty page.
        if (page.size() < 100) break;
        // The last row's id is the key for the next page. This relies on pages coming newest
        // first, so that the last row has the lowest id read so far.
        c.before_id = page.back()["venta_id"].as_int();
    }
    return std::to_string(rows) + " filas";
}

}  // namespace

int main(int argc, char** argv) {
    // The callback refuses every extra flag, as this program has no options beyond those that
    // choose the store.
    Target t = parse_target(argc, argv, [](const std::string&, const std::string&) { return false; },
                            "usage: vendara-bench-reports --engine sqlite --path FILE | --engine mysql --host H "
                            "--port P --user U --password W --database D");
    AppLogger::set_console(false);
    const std::unique_ptr<DatabaseManager> store = open_bench_store(t);
    DatabaseManager& db = *store;

    const std::string today = today_ymd();
    // "Mes" and "año" are counted back from today, 30 and 365 days, and are not calendar periods.
    const std::string month_from = add_days_ymd(today, -30), year_from = add_days_ymd(today, -365);
    for (ReportGrouping g : {ReportGrouping::Product, ReportGrouping::Category, ReportGrouping::Cashier,
                             ReportGrouping::Method, ReportGrouping::Hour}) {
        for (auto [label, from] : {std::pair{"mes", month_from}, std::pair{"año", year_from}}) {
            // `from = from` makes a named copy, because a lambda cannot capture a structured
            // binding directly before C++20.
            measure(std::string("reporte por ") + grouping_name(g) + ", " + label, [&, from = from] {
                SalesReport r = db.get_sales_report(g, from, today);
                return std::to_string(r.lines.size()) + " grupos, " + std::to_string(r.total.sales) + " ventas, $" +
                       std::to_string(r.total.revenue_usd);
            });
        }
    }
    measure("cierre del día (hoy)", [&] {
        DayClosing d = db.get_day_closing(today);
        return std::to_string(d.ventas) + " ventas";
    });
    measure("antigüedad de cuentas por cobrar", [&] {
        ReceivablesAgeing a = db.get_receivables_ageing(today);
        return std::to_string(a.clientes.size()) + " clientes, $" + std::to_string(a.total.total);
    });

    HistoryFilter month;
    month.date_from = month_from;
    month.date_to = today;
    HistoryFilter year = month;
    year.date_from = year_from;
    HistoryFilter search_month = month;
    search_month.search = "Cliente 55";
    HistoryFilter search_all;
    search_all.search = "Cliente 55";
    HistoryFilter code_all;
    // Takes the year from the front of today's date, so a day in 2031 gives "V-2031". It is meant
    // to match a large share of the codes, unlike the search for one customer.
    code_all.search = "V-" + today.substr(0, 4);
    HistoryFilter method_month = month;
    method_month.metodo = "Pago Móvil";
    for (auto [label, f] : {std::pair{"mes", month}, std::pair{"año", year}, std::pair{"mes + búsqueda cliente", search_month},
                            std::pair{"todo + búsqueda cliente", search_all}, std::pair{"todo + búsqueda código", code_all},
                            std::pair{"mes + método Pago Móvil", method_month}}) {
        // The lookup of the newest sale id is inside the timed part, here and in the two reads
        // below.
        measure(std::string("historial ") + label + ": totales", [&, f = f] {
            HistoryTotals h = db.get_sales_history_totals(f, db.newest_sale_id());
            return std::to_string(h.shown) + " ventas, $" + std::to_string(h.total_usd);
        });
        measure(std::string("historial ") + label + ": 10 páginas por clave", [&, f = f] { return pages_by_key(db, f, 10); });
        // Reaches the end of the history directly with from_oldest instead of paging down to it,
        // so its time can be set beside that of the first pages.
        measure(std::string("historial ") + label + ": última página", [&, f = f] {
            HistoryCursor c;
            c.upto_id = db.newest_sale_id();
            c.from_oldest = true;
            return std::to_string(db.get_sales_history(f, c, 100).size()) + " filas";
        });
    }
    return 0;
}
