// vendara-bench-history --engine sqlite --path FILE | --engine mysql ... [--runs N]
// The sales history's reads as the view makes them, the way it read before (a COUNT of the whole
// list when opened, a middle page skipped to with OFFSET from the nearer end) beside the way it
// reads now (the first page and one sale more when opened, "más de 100" until the exact count by
// blocks of ids arrives from one pass off the GUI thread; a jump's key from its block, then the
// page by key). The two ways alternate run by run; medians and p90 in milliseconds. Not a test:
// it asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "bench_target.h"
#include "database_manager.h"
#include "util/clock.h"
#include "util/log.h"

using namespace vendara;
using namespace vendara::bench;

namespace {

constexpr int64_t PAGE = 100;

double ms_of(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double pct(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    Target t = parse_target(
        argc, argv,
        [&](const std::string& flag, const std::string& value) {
            if (flag != "--runs") return false;
            runs = std::max(1, std::stoi(value));
            return true;
        },
        "usage: vendara-bench-history --engine sqlite --path FILE | --engine mysql --host H --port P --user U "
        "--password W --database D [--runs N]");
    AppLogger::set_console(false);
    const std::unique_ptr<DatabaseManager> store = open_bench_store(t);
    DatabaseManager& db = *store;

    const std::string today = today_ymd();
    HistoryFilter all, month, client;
    month.date_from = add_days_ymd(today, -30);
    month.date_to = today;
    client.search = "Cliente 55";
    const std::vector<std::pair<const char*, HistoryFilter>> filters = {
        {"todas las fechas", all}, {"este mes", month}, {"búsqueda cliente", client}};

    for (const auto& [label, f] : filters) {
        const int64_t upto = db.newest_sale_id();
        const int64_t total = db.count_sales_history(f, upto);
        const HistoryBlocks blocks = db.get_sales_history_blocks(f, upto);
        const int64_t pages = (total + PAGE - 1) / PAGE;
        const int64_t mid = pages / 2;
        std::printf("%s: %lld ventas, %lld páginas\n", label, static_cast<long long>(total), static_cast<long long>(pages));
        std::map<std::string, std::vector<double>> times;
        for (int r = 0; r < runs + 1; ++r) {
            const bool keep = r > 0;  // the first round only warms the caches
            for (int side = 0; side < 2; ++side) {
                const bool now_way = ((r + side) % 2) == 1;  // alternate which way goes first
                const std::string tag = now_way ? "ahora" : "antes";
                double open = 0, middle = 0, count = 0;
                if (!now_way) {
                    open = ms_of([&] {
                        HistoryCursor c;
                        c.upto_id = db.newest_sale_id();
                        (void)db.count_sales_history(f, c.upto_id);
                        (void)db.get_sales_history(f, c, PAGE);
                    });
                    middle = ms_of([&] {
                        HistoryCursor c;
                        c.upto_id = upto;
                        const int64_t first_row = mid * PAGE, size = std::min(PAGE, total - first_row);
                        if (first_row <= total - first_row - size) {
                            c.offset = first_row;
                        } else {
                            c.from_oldest = true;
                            c.offset = total - first_row - size;
                        }
                        (void)db.get_sales_history(f, c, size);
                    });
                    count = ms_of([&] { (void)db.count_sales_history(f, upto); });
                } else {
                    // The first page and one sale more (is there a second page?), by key.
                    open = ms_of([&] {
                        HistoryCursor c;
                        c.upto_id = db.newest_sale_id();
                        c.from_id = c.upto_id;
                        (void)db.get_sales_history(f, c, PAGE + 1);
                    });
                    // A jump: the page's key from the blocks (one block walked), then the page by key.
                    middle = ms_of([&] {
                        const auto key = db.get_sales_history_key_at(f, blocks, mid * PAGE);
                        if (!key) return;
                        HistoryCursor c;
                        c.upto_id = upto;
                        c.from_id = *key;
                        (void)db.get_sales_history(f, c, PAGE);
                    });
                    count = ms_of([&] { (void)db.get_sales_history_blocks(f, upto); });
                }
                if (!keep) continue;
                times[tag + " abrir + primera página"].push_back(open);
                times[tag + " página del medio"].push_back(middle);
                times[tag + (now_way ? " conteo por bloques (en segundo plano)" : " conteo")].push_back(count);
            }
        }
        double totals = ms_of([&] { (void)db.get_sales_history_totals(f, upto); });
        for (const auto& [what, v] : times)
            std::printf("  %-62s mediana %8.2f ms  p90 %8.2f ms\n", what.c_str(), pct(v, 0.5), pct(v, 0.9));
        std::printf("  %-62s %8.2f ms (una vez; igual antes y ahora)\n", "totales (en segundo plano)", totals);
        std::fflush(stdout);
    }
    return 0;
}
