// Sales per second with terminals spread over a Galera cluster, against the same terminals on one
// server, in one run. Each terminal is a thread with its own facade (its own pool), selling the
// same few products as fast as it can for a fixed time.
//
//   vendara-bench-cluster --single 127.0.0.1:3306 --cluster 127.0.0.1:34106,127.0.0.1:34107,127.0.0.1:34108
//                         [--user root] [--password ""] [--seconds 10] [--terminals 6,12] [--rounds 1]
//
// A fresh database is made on the single server and on the cluster for every figure and dropped
// after. Failed sales are counted and their first message printed: the goal is none. With several
// rounds the two alternate (one server first in odd rounds, the cluster first in even ones), so a
// machine that is busier for a while weighs on both; the medians close each terminal count.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "database_manager.h"
#include "db/connection.h"
#include "util/log.h"

using namespace vendara;

namespace {

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(sep, start);
        if (end == std::string::npos) end = s.size();
        if (end > start) out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

struct Figure {
    long sales = 0;
    long failures = 0;
    double seconds = 0;
    std::string first_failure;
};

nlohmann::json section(const std::vector<std::string>& hosts, const std::string& user, const std::string& password,
                       const std::string& database) {
    nlohmann::json s = {{"engine", "mysql"}, {"user", user}, {"password", password}, {"database", database}};
    s["hosts"] = hosts;
    return s;
}

Figure measure(const std::vector<std::string>& servers, int terminals, int seconds, const std::string& user,
               const std::string& password) {
    static int run = 0;
    const std::string database = "vendara_bench_cluster_" + std::to_string(getpid()) + "_" + std::to_string(++run);
    const auto dir = std::filesystem::temp_directory_path();
    Logger quiet("bench");
    FacadeOptions base;
    base.optimize_at_start = false;
    base.maintenance_at_close = false;
    auto owner = std::make_unique<DatabaseManager>(section(servers, user, password, database), quiet, dir, base);
    std::vector<int64_t> products;
    {
        UniversalConnection conn(owner->connection_source()->connection(), "mysql");
        for (int i = 0; i < 3; ++i) {
            products.push_back(
                conn.execute("INSERT INTO producto (producto_codigo, producto_nombre, producto_precio_compra, "
                             "producto_precio_venta_1, producto_stock_total) VALUES (%s, %s, 0.5, 1.5, 10000000)",
                             {"B-" + std::to_string(i), "Producto " + std::to_string(i)})
                    .lastrowid());
        }
        conn.commit();
    }
    // Terminal t starts on server t (mod their number) and knows the others after it.
    std::vector<std::unique_ptr<DatabaseManager>> facades;
    for (int t = 0; t < terminals; ++t) {
        std::vector<std::string> order;
        for (size_t k = 0; k < servers.size(); ++k) order.push_back(servers[(t + k) % servers.size()]);
        FacadeOptions o = base;
        o.terminal_id = "B" + std::to_string(t);
        facades.push_back(std::make_unique<DatabaseManager>(section(order, user, password, database), quiet, dir, o));
    }
    std::atomic<bool> go{false}, stop{false};
    std::atomic<long> sales{0}, failures{0};
    std::mutex m;
    std::string first_failure;
    std::vector<std::thread> threads;
    for (int t = 0; t < terminals; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int n = 0; !stop; ++n) {
                SaleData s;
                s.usuario_id = 1;
                SaleLine l;
                l.id = products[static_cast<size_t>(t + n) % products.size()];
                l.nombre = "Producto";
                l.precio = 1.5;
                l.cantidad = 1;
                s.items.push_back(l);
                s.total = 1.5;
                s.tipo_pago = "Contado";
                auto r = facades[static_cast<size_t>(t)]->process_sale(s);
                if (r.ok) {
                    ++sales;
                } else {
                    ++failures;
                    std::lock_guard lock(m);
                    if (first_failure.empty()) first_failure = r.message;
                }
            }
        });
    }
    auto start = std::chrono::steady_clock::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& th : threads) th.join();
    Figure f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.sales = sales;
    f.failures = failures;
    f.first_failure = first_failure;
    facades.clear();
    // VENDARA_BENCH_KEEP_FAILED: a database where a sale failed stays, to be looked at.
    if (f.failures && std::getenv("VENDARA_BENCH_KEEP_FAILED")) {
        std::printf("kept %s\n", database.c_str());
        return f;
    }
    {
        UniversalConnection conn(owner->connection_source()->connection(), "mysql");
        conn.execute("DROP DATABASE `" + database + "`");
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    std::string single, cluster, user = "root", password;
    int seconds = 10, rounds = 1;
    std::vector<int> counts = {6, 12};
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--single") single = v;
        else if (k == "--cluster") cluster = v;
        else if (k == "--user") user = v;
        else if (k == "--password") password = v;
        else if (k == "--seconds") seconds = std::stoi(v);
        else if (k == "--rounds") rounds = std::max(1, std::stoi(v));
        else if (k == "--terminals") {
            counts.clear();
            for (const auto& c : split(v, ',')) counts.push_back(std::stoi(c));
        }
    }
    if (single.empty() || cluster.empty()) {
        std::cerr << "usage: vendara-bench-cluster --single HOST:PORT --cluster H:P,H:P,H:P [--user U] [--password P] "
                     "[--seconds N] [--terminals 6,12]\n";
        return 2;
    }
    // A line per sale on the console would cost both sides alike and bury the figures.
    // VENDARA_BENCH_LOGS=DIR keeps the log (the engine's own words for each failure) there.
    if (const char* logs = std::getenv("VENDARA_BENCH_LOGS")) AppLogger::setup_logger(logs);
    AppLogger::set_console(false);
    const std::vector<std::string> one = {single}, nodes = split(cluster, ',');
    std::printf("%-10s %-9s %9s %9s %10s %8s\n", "terminals", "where", "sales", "failed", "sales/s", "vs one");
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        size_t h = v.size() / 2;
        return v.empty() ? 0.0 : v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
    };
    for (int n : counts) {
        std::vector<double> singles, clusters, ratios;
        long failed = 0;
        for (int round = 1; round <= rounds; ++round) {
            Figure a, b;
            if (round % 2) {
                a = measure(one, n, seconds, user, password);
                b = measure(nodes, n, seconds, user, password);
            } else {
                b = measure(nodes, n, seconds, user, password);
                a = measure(one, n, seconds, user, password);
            }
            double ra = a.sales / a.seconds, rb = b.sales / b.seconds;
            singles.push_back(ra);
            clusters.push_back(rb);
            if (ra > 0) ratios.push_back(rb / ra);
            failed += a.failures + b.failures;
            std::printf("%-10d %-9s %9ld %9ld %10.1f %8s\n", n, "one", a.sales, a.failures, ra, "");
            std::printf("%-10d %-9s %9ld %9ld %10.1f %7.0f%%\n", n, "cluster", b.sales, b.failures, rb,
                        ra > 0 ? 100 * rb / ra : 0.0);
            for (const Figure* f : {&a, &b})
                if (!f->first_failure.empty()) std::printf("  first failure: %s\n", f->first_failure.c_str());
            std::fflush(stdout);
        }
        if (rounds > 1)
            std::printf("%-10d median: one %.1f/s, cluster %.1f/s, cluster/one per round %.0f%% (lowest %.0f%%), "
                        "%ld failed\n",
                        n, median(singles), median(clusters), 100 * median(ratios),
                        ratios.empty() ? 0.0 : 100 * *std::min_element(ratios.begin(), ratios.end()), failed);
        std::fflush(stdout);
    }
    return 0;
}
