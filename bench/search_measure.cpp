// The product search's query alone, over a set of terms (search_terms.h), answered from the
// catalogue copy held in memory and by the engine as before the copy, alternated term by term;
// prints the median, p90 and worst per kind of term and for all of them.
//
//   vendara-bench-search --engine sqlite --path /tmp/bench.db [--rounds 5]
//   vendara-bench-search --engine mysql --host 127.0.0.1 --port 3306 --user root --password ''
//                        --database vendara_bench [--rounds 5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

#include "bench_target.h"
#include "database_manager.h"
#include "repositories/product_repository.h"
#include "search_terms.h"

using namespace vendara;
using namespace vendara::bench;

namespace {

double ms_of(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Resident memory of this process in kB, from a line like "VmRSS:   51200 kB": the 6 skips the
// label and atol skips the blanks. Gives 0 where /proc is not available.
long rss_kb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Collects the samples of one way and one kind of term, and sorts a copy when printing, so the
// samples keep their order.
struct Figures {
    std::vector<double> ms;
    void print(const std::string& what) const {
        // Also protects the lambda below, where size() - 1 would wrap around on an empty list.
        if (ms.empty()) return;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        // Rounds to the nearest position. Of 5 samples the median is at 0.5 * 4 + 0.5 = 2.5, cut
        // to index 2, and p90 at 4.1, index 4, the slowest. Of 10, the median is index 5, the
        // upper of the middle two.
        auto at = [&](double q) { return s[std::min(s.size() - 1, static_cast<size_t>(q * (s.size() - 1) + 0.5))]; };
        std::printf("  %-34s n=%4zu  median %7.2f  p90 %7.2f  max %7.2f ms\n", what.c_str(), s.size(), at(0.5),
                    at(0.9), s.back());
    }
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    Target t = parse_target(
        argc, argv,
        [&](const std::string& flag, const std::string& value) {
            // Returning false tells the parser that the flag is not one of this program's own.
            if (flag != "--rounds") return false;
            // At least one round is run; text that is not a number counts as 0 and so becomes 1.
            rounds = std::max(1, std::atoi(value.c_str()));
            return true;
        },
        "usage: vendara-bench-search --engine sqlite --path FILE | --engine mysql --host H --port P --user U "
        "--password W --database D [--rounds N]");
    AppLogger::set_console(false);
    const std::unique_ptr<DatabaseManager> store = open_bench_store(t);
    DatabaseManager& db = *store;
    // A second repository over the same connection source, with a new cache of its own and the
    // catalogue copy turned off, so both ways search the same store.
    ProductRepository engine_side(db.connection_source(), Logger("ROV_Ivo"), std::make_shared<SimpleCache>(),
                                  db.engine);
    engine_side.use_catalogue_copy(false);

    // Memory and time are taken around the very first search, before any other, so that loading
    // the copy is reported here and does not weigh on the "copy" samples below.
    long rss0 = rss_kb();
    double first = ms_of([&] { db.get_sellable_page("harina", std::nullopt, std::nullopt, 121); });
    std::printf("%s: first search, reading the catalogue copy: %.1f ms, +%.1f MB resident\n", db.engine.c_str(), first,
                (rss_kb() - rss0) / 1024.0);

    const auto terms = search_terms();
    // Per operation and way: every sample, and per kind of term.
    struct Way {
        const char* name;
        std::function<void(const std::string&)> run;
    };
    // Both ways of an operation make the same call with the same limits, one on the facade and one
    // on engine_side, so their times can be compared directly. The lambdas hold references to both
    // objects.
    std::vector<std::pair<std::string, std::vector<Way>>> ops = {
        {"terminal page (120)",
         {{"copy", [&](const std::string& s) { db.get_sellable_page(s, std::nullopt, std::nullopt, 121); }},
          {"engine", [&](const std::string& s) { engine_side.get_sellable_page(s, std::nullopt, std::nullopt, 121); }}}},
        {"picker page (51)",
         {{"copy", [&](const std::string& s) { db.get_products(s, std::nullopt, 51); }},
          {"engine", [&](const std::string& s) { engine_side.get_products(s, std::nullopt, 51); }}}},
        {"category 3 page (120)",
         {{"copy", [&](const std::string& s) { db.get_sellable_page(s, 3, std::nullopt, 121); }},
          {"engine", [&](const std::string& s) { engine_side.get_sellable_page(s, 3, std::nullopt, 121); }}}},
    };
    for (auto& [op, ways] : ops) {
        std::map<std::string, std::map<std::string, Figures>> by;  // way -> kind -> figures
        std::map<std::string, std::pair<double, std::string>> worst;
        for (int r = 0; r < rounds; ++r)
            for (size_t k = 0; k < terms.size(); ++k)
                for (size_t w = 0; w < ways.size(); ++w) {
                    // Alternated: which way goes first changes every term and round.
                    const Way& way = ways[(w + k + static_cast<size_t>(r)) % ways.size()];
                    double ms = ms_of([&] { way.run(terms[k].text); });
                    by[way.name][terms[k].kind].ms.push_back(ms);
                    by[way.name]["all terms"].ms.push_back(ms);
                    // A way not seen before starts at 0 ms with no term, so its first measurable
                    // sample becomes the worst.
                    if (ms > worst[way.name].first) worst[way.name] = {ms, terms[k].text};
                }
        std::printf("\n%s, %zu terms x %d rounds (query alone):\n", op.c_str(), terms.size(), rounds);
        for (auto& [way, kinds] : by) {
            std::printf(" %s (worst \"%s\"):\n", way.c_str(), worst[way].second.c_str());
            // The total is printed first and then left out of the loop, which runs through the
            // kinds in alphabetical order.
            kinds["all terms"].print("all terms");
            for (auto& [kind, f] : kinds)
                if (kind != "all terms") f.print(kind);
        }
    }
    return 0;
}
