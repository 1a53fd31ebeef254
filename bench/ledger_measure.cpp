// vendara-bench-ledger DATA_DIR [SALES] [MOVEMENTS] [--mysql HOST PORT USER PASSWORD DATABASE]
// What the stock ledger costs: process_sale timed in one run with the ledger writing and with it
// switched off (the benchmark seam), alternating blocks so both see the same store and cache;
// then the kardex of one product with MOVEMENTS movements (default 100,000) read back.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database_manager.h"
#include "repositories/stock_ledger.h"
#include "util/clock.h"
#include "util/log.h"

namespace fs = std::filesystem;
using namespace vendara;

namespace {

// Stands in for the system clock once it is handed to set_clock: every reading is one second later
// than the one before, however fast the program runs. The timings below come from steady_clock, so
// this clock does not touch them.
class TickingClock : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return start_ + std::chrono::seconds(ticks_++); }

private:
    // 400 days back is 34,560,000 seconds, so that many readings pass before the simulated time
    // reaches the moment the clock was made.
    std::chrono::system_clock::time_point start_ = std::chrono::system_clock::now() - std::chrono::hours(24 * 400);
    // Mutable because now() is const yet must advance the count; the post-increment makes the
    // first reading exactly start_.
    mutable int64_t ticks_ = 0;
};

// Takes a copy so that sorting leaves the caller's samples in run order. An even count gives the
// upper middle value: {1, 2, 3, 4} has index 2, so 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / double(v.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATA_DIR [SALES] [MOVEMENTS] [--mysql HOST PORT USER PASSWORD DATABASE]\n", argv[0]);
        return 2;
    }
    const fs::path dir = fs::absolute(argv[1]);
    fs::create_directories(dir);
    const int sales = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int movements = argc > 3 ? std::atoi(argv[3]) : 100000;
    nlohmann::json section = {{"engine", "sqlite"}, {"database", "ledger_bench.db"}};
    // --mysql is looked for only in fourth place, so SALES and MOVEMENTS must both be given before
    // it, with all five connection values after it.
    if (argc >= 10 && std::string(argv[4]) == "--mysql")
        section = {{"engine", "mysql"}, {"host", argv[5]}, {"port", std::atoi(argv[6])},
                   {"user", argv[7]},   {"password", argv[8]}, {"database", argv[9]}};
    AppLogger::set_console(false);
    set_clock(std::make_shared<TickingClock>());
    FacadeOptions options;
    options.optimize_at_start = false;
    options.maintenance_at_close = false;
    DatabaseManager db(section, Logger("bench"), dir, options);
    db.set_session_user(1);

    // A catalogue of 500 products with stock for every sale.
    std::vector<int64_t> ids;
    for (int i = 0; i < 500; ++i) {
        const std::string code = "LB-" + std::to_string(i) + "-" + std::to_string(std::rand());
        if (!db.add_product(code, "Producto de prueba " + std::to_string(i), 1.0, 2.0, 1e5, "Unidad", std::nullopt).ok) {
            std::fprintf(stderr, "no se pudo crear el producto\n");
            return 1;
        }
        ids.push_back(db.get_product_by_code(code)->id);
    }
    // Sale n always has the same lines, with no randomness between runs of the loop. For n = 100
    // the indexes are 200, 331 and 462 of 500, with quantities 1, 2 and 3, so the total is 12.
    auto sale_of = [&](int n) {
        SaleData s;
        s.usuario_id = 1;
        for (int k = 0; k < 3; ++k) {
            SaleLine l;
            l.id = ids[size_t((n * 7 + k * 131) % int(ids.size()))];
            l.nombre = "Producto";
            l.precio = 2.0;
            l.cantidad = 1 + k;
            s.items.push_back(l);
            s.total += l.precio * l.cantidad;
        }
        return s;
    };
    std::vector<double> with, without;
    const int block = 100;
    // Even blocks write the ledger and odd ones do not. 250 sales make blocks of 100, 100 and 50:
    // 150 samples with it, 100 without. Up to 100 sales leave the second list empty.
    for (int b = 0; b * block < sales; ++b) {
        const bool off = b % 2 == 1;
        seam::stock_ledger_off() = off;
        for (int i = 0; i < block && b * block + i < sales; ++i) {
            // Built before the clock starts, so only process_sale is measured.
            SaleData s = sale_of(b * block + i);
            auto t0 = std::chrono::steady_clock::now();
            auto r = db.process_sale(s);
            auto t1 = std::chrono::steady_clock::now();
            if (!r.ok) {
                std::fprintf(stderr, "venta fallida: %s\n", r.message.c_str());
                return 1;
            }
            (off ? without : with).push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    // The switch keeps its last value, and an even number of blocks ends with the ledger off (2000
    // sales end on block 19).
    seam::stock_ledger_off() = false;
    std::printf("engine %s, %d sales of 3 lines (blocks of %d alternating)\n", db.engine.c_str(), sales, block);
    std::printf("process_sale with the ledger:    mean %.1f us, median %.1f us\n", mean(with), median(with));
    std::printf("process_sale without the ledger: mean %.1f us, median %.1f us\n", mean(without), median(without));
    // Medians of 500 and 400 us print 100.0 us and 25.0%. The floor of 1.0 keeps the division
    // defined when there are no samples without the ledger.
    std::printf("ledger cost per sale: %.1f us (median), %.1f%%\n", median(with) - median(without),
                100.0 * (median(with) - median(without)) / std::max(1.0, median(without)));

    // One product with MOVEMENTS movements, written as the adjustments would leave them.
    const int64_t pid = ids.front();
    {
        auto conn = db.get_connection();
        // One transaction spans all the batches, so there is a single commit rather than one per
        // INSERT.
        conn.execute(db.engine == "sqlite" ? "BEGIN IMMEDIATE" : "START TRANSACTION");
        const int batch = 500;
        // 1200 movements go in as statements of 500, 500 and 200 rows.
        for (int done = 0; done < movements; done += batch) {
            std::string sql = "INSERT INTO inventario_movimiento (producto_id, movimiento_fecha, movimiento_tipo, "
                              "movimiento_cantidad, movimiento_stock_resultante, movimiento_costo_unitario, "
                              "movimiento_referencia, usuario_id, movimiento_motivo) VALUES ";
            for (int k = 0; k < batch && done + k < movements; ++k)
                sql += std::string(k ? ", " : "") + "(" + std::to_string(pid) + ", '" + now_local("%Y-%m-%d %H:%M:%S") +
                       "', 'ajuste', 0, 100000, 1, 'AJ-BENCH', 1, 'Corrección')";
            conn.execute(sql);
        }
        conn.commit();
    }
    std::vector<double> reads;
    size_t rows = 0;
    for (int i = 0; i < 5; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        auto k = db.get_kardex({pid});
        auto t1 = std::chrono::steady_clock::now();
        // Counted from what came back, not from MOVEMENTS: this product was also on the first line
        // of sale 0.
        rows = k.size();
        reads.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::printf("kardex of a product with %zu movements: median %.1f ms (5 reads)\n", rows, median(reads));
    set_clock(nullptr);
    return 0;
}
