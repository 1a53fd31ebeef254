// Times the hot store operations on a generated database (vendara-bench-generate), each beside
// the same statements run straight on the engine's C API, and prints one table:
// our time, the engine's own time and their ratio.
//
//   vendara-bench-stores --engine sqlite --path /tmp/bench.db [--explain 1] [--benchmark_min_time=0.5]
//   vendara-bench-stores --engine mysql --host 127.0.0.1 --port 3306 --user root --password ''
//                        --database vendara_bench
//
// The engine's time uses one connection kept open with each statement prepared once and kept,
// the program's own per-connection settings, and no row building; ours goes through the stores,
// the statement translation, the connection source and rows by name, as the program does. A
// ratio near 1 means the stores cost nothing beyond the engine's work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>

#include "bench_target.h"
#include "database_manager.h"
#include "raw_replay.h"
#include "util/clock.h"

using namespace vendara;
using namespace vendara::bench;

namespace {

// Sale codes come from the clock's second; a clock that moves one second per reading gives
// every benchmarked sale its own code, as sales at a real terminal have.
class TickingClock : public Clock {
public:
    explicit TickingClock(std::chrono::system_clock::time_point start) : start_(start) {}
    std::chrono::system_clock::time_point now() const override {
        return start_ + std::chrono::seconds(ticks_.fetch_add(1));
    }

private:
    std::chrono::system_clock::time_point start_;
    mutable std::atomic<int64_t> ticks_{0};
};

// The facade's business-data stores, moved onto a tracing source while an operation is
// recorded once.
class Recorder {
public:
    Recorder(DatabaseManager& db) : db_(db), source_(std::make_shared<TracingSource>(db.connection_source())) {}

    Trace record(const std::function<void()>& op) {
        auto previous = db_.move_stores_to(source_);
        source_->take();
        try {
            op();
        } catch (...) {
            db_.move_stores_to(previous);
            throw;
        }
        db_.move_stores_to(previous);
        return source_->take();
    }

private:
    DatabaseManager& db_;
    std::shared_ptr<TracingSource> source_;
};

// Keeps each run's time per iteration, for the summary table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) us[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> us;
};

struct Op {
    std::string name;
    std::function<void()> ours;
    std::function<void()> raw;
    std::function<void()> before_each;  // untimed set-up of every iteration, may be empty
};

void fail(const std::string& what) {
    std::cerr << what << std::endl;
    std::exit(1);
}

void check(const Result& r, const std::string& what) {
    if (!r.ok) fail(what + ": " + r.message);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bool explain = false;
    Target t = parse_target(
        argc, argv,
        [&](const std::string& flag, const std::string& value) {
            if (flag != "--explain") return false;
            explain = value == "1" || value == "yes";
            return true;
        },
        "usage: vendara-bench-stores --engine sqlite --path FILE | --engine mysql --host H --port P --user U "
        "--password W --database D [--explain 1] [--benchmark_* flags]");
    AppLogger::set_console(false);

    std::optional<std::filesystem::path> dir;
    if (!t.is_mysql()) {
        if (!std::filesystem::exists(t.path)) fail("no database at " + t.path + "; run vendara-bench-generate first");
        dir = std::filesystem::absolute(t.path).parent_path();
    }
    FacadeOptions options;
    options.optimize_at_start = false;
    DatabaseManager db(t.section(), Logger("ROV_Ivo"), dir, options);
    std::unique_ptr<RawReplayer> raw =
        t.is_mysql() ? mysql_replayer(t.server(true)) : sqlite_replayer(std::filesystem::absolute(t.path).string());
    Recorder recorder(db);
    // Earlier runs on the same store ticked hours ahead: this run starts after their last sale,
    // so its codes are as free as a real terminal's.
    auto start = std::chrono::system_clock::now();
    {
        auto last = db.get_raw_data("SELECT venta_fecha, venta_hora FROM venta ORDER BY venta_fecha DESC, "
                                    "venta_hora DESC LIMIT 1");
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
        if (!last.empty() && std::sscanf(last[0][0].as_text().c_str(), "%d-%d-%d", &y, &mo, &d) == 3 &&
            std::sscanf(last[0][1].as_text().c_str(), "%d:%d:%d", &h, &mi, &sec) == 3)
            start = std::max(start, local_time_point(y, mo, d, h, mi, sec) + std::chrono::minutes(1));
    }
    set_clock(std::make_shared<TickingClock>(start));

    const std::string today = today_ymd();
    const int64_t sesion = db.get_raw_data("SELECT MAX(sesion_id) FROM sesion_caja WHERE estado = 'abierta'")
                               .at(0)[0].as_int();
    const std::string barcode = db.get_raw_data("SELECT producto_codigo FROM producto WHERE producto_id = 54321 "
                                                "OR producto_id = (SELECT MAX(producto_id) FROM producto) "
                                                "ORDER BY producto_id LIMIT 1")
                                    .at(0)[0].as_text();
    const int64_t cliente = db.get_raw_data("SELECT cliente_id FROM licoreria_deposito ORDER BY deposito_id LIMIT 1")
                                .at(0)[0].as_int();

    SaleData cart;
    cart.usuario_id = 1;
    cart.sesion_caja_id = sesion;
    cart.tasa = 40.0;
    for (int64_t p = 1; p <= 5; ++p) {
        auto row = db.get_raw_data("SELECT producto_nombre, producto_precio_venta_1 FROM producto WHERE producto_id = %s",
                                   {p}).at(0);
        cart.items.push_back({p, row[0].as_text(), row[1].as_double(), static_cast<double>(p), 1e9, "Unidad"});
        cart.total += row[1].as_double() * static_cast<double>(p);
    }

    // A fresh sale of three lines for the void to take back, written outside the timing.
    auto make_sale = [&](const std::string& code) {
        auto conn = db.get_connection();
        int64_t id = conn.execute("INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_pagado, "
                                  "venta_cambio, venta_tipo, usuario_id, cliente_id, caja_id, sesion_id, tasa_cambio) "
                                  "VALUES (%s, %s, '12:00:00', 6, 6, 0, 'Contado', 1, 1, 1, %s, 40)",
                                  {code, today, sesion})
                         .lastrowid();
        for (int64_t p = 1; p <= 3; ++p)
            conn.execute("INSERT INTO venta_detalle (venta_detalle_cantidad, venta_detalle_precio_venta, "
                         "venta_detalle_total, venta_detalle_descripcion, venta_codigo, producto_id) "
                         "VALUES (1, 2, 2, 'x', %s, %s)",
                         {code, p});
        conn.commit();
        return id;
    };

    // Codes of this run only: lines of voided sales stay behind, and the engine's side keeps
    // the sales it writes.
    const std::string run_tag = now_local("%Y%m%d%H%M%S");
    // Record each operation once; the engine's side replays what was recorded.
    std::string sale_code;
    Trace sale_trace = recorder.record([&] {
        auto r = db.process_sale(cart);
        check(r, "process_sale");
        sale_code = r.value.codigo;
    });
    const std::string probe_code = "B-" + run_tag + "-probe";
    int64_t probe_id = make_sale(probe_code);
    db.set_session_user(1);  // voids are for the administrator
    Trace delete_trace = recorder.record([&] { check(db.anular_venta(probe_id, "Error de cobro"), "delete_sale"); });

    auto barcode_lookup = [&] {
        if (db.get_product_by_code(barcode)) return;
        fail("barcode " + barcode + " not found");
    };
    const std::string week_from = add_days_ymd(today, -6);
    std::vector<std::pair<std::string, std::function<void()>>> reads = {
        {"barcode lookup", barcode_lookup},
        {"search \"har\"", [&] { benchmark::DoNotOptimize(db.get_products("har")); }},
        {"get_sales (one week)", [&] { benchmark::DoNotOptimize(db.get_sales(week_from, today)); }},
        {"get_daily_stats", [&] { benchmark::DoNotOptimize(db.get_daily_stats()); }},
        {"get_vencimientos_hoy", [&] { benchmark::DoNotOptimize(db.get_vencimientos_hoy()); }},
        {"get_all_recetas", [&] { benchmark::DoNotOptimize(db.get_all_recetas()); }},
        {"get_sales_last_7_days", [&] { benchmark::DoNotOptimize(db.get_sales_last_7_days()); }},
        {"get_payment_methods_dist", [&] { benchmark::DoNotOptimize(db.get_payment_methods_dist()); }},
        {"get_ordenes_por_estado",
         [&] { benchmark::DoNotOptimize(db.get_ordenes_por_estado({"abierta", "en_preparacion", "listo"})); }},
        {"get_client_pending_items", [&] { benchmark::DoNotOptimize(db.get_client_pending_items(cliente)); }},
        // The walk-in client buys every day: its pending lines are read newest first and bounded.
        {"get_client_pending_items (walk-in)", [&] { benchmark::DoNotOptimize(db.get_client_pending_items(1)); }},
        {"ingredient picker page \"har\"",
         [&] { benchmark::DoNotOptimize(db.get_products("har", std::nullopt, 51)); }},
    };
    db.get_tasa_dolar();  // the rate is cached from here on, as on a running terminal

    std::vector<Op> ops;
    std::atomic<int64_t> serial{0};
    ops.push_back({"process_sale (5 lines)", [&] { check(db.process_sale(cart), "process_sale"); },
                   [&] {
                       std::string code = "R-" + run_tag + "-" + std::to_string(++serial);
                       raw->replay(substitute(sale_trace, {{Value(sale_code), Value(code)},
                                                           {Value(sale_code + "-%"), Value(code + "-%")}}));
                   },
                   {}});
    // The floor: the fewest statements a five-line cash sale in an open session can be written
    // with, typed by hand (the sale row already paid, its tender, each line with its cost, each
    // product's stock taken only where it covers the line and its ledger row, the tax document,
    // the register and the drawer), replayed on the engine's C API like the traces.
    const std::string ph = t.is_mysql() ? "%s" : "?";
    auto marks = [&](int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += (i ? ", " : "") + ph;
        return out;
    };
    const Value code_mark("@floor-code");
    Trace floor_trace;
    floor_trace.push_back({Stmt::Run, "BEGIN", {}});
    floor_trace.push_back(
        {Stmt::Run,
         "INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_pagado, venta_cambio, "
         "venta_tipo, usuario_id, cliente_id, caja_id, tasa_cambio, sesion_id, venta_estado, venta_igtf) VALUES (" +
             marks(14) + ")",
         {code_mark, today, "12:00:00", cart.total, cart.total, 0.0, "Contado", int64_t{1}, int64_t{1}, int64_t{1},
          40.0, sesion, "completada", 0.0}});
    floor_trace.push_back({Stmt::Run,
                           "INSERT INTO venta_pago (venta_codigo, metodo_pago_id, metodo_pago_nombre, pago_moneda, "
                           "pago_monto, pago_monto_usd, pago_monto_bs, pago_tasa, pago_referencia, pago_efectivo, "
                           "pago_cambio, pago_igtf) VALUES (" + marks(12) + ")",
                           {code_mark, int64_t{1}, "Efectivo Divisa", "USD", cart.total, cart.total, cart.total * 40,
                            40.0, Value(), int64_t{1}, int64_t{0}, 0.0}});
    for (const SaleLine& l : cart.items) {
        floor_trace.push_back({Stmt::Run,
                               "UPDATE producto SET producto_stock_total = ROUND(producto_stock_total - " + ph +
                                   ", 3) WHERE producto_id = " + ph + " AND producto_stock_total >= " + ph,
                               {l.cantidad, l.id, l.cantidad}});
        floor_trace.push_back(
            {Stmt::Run,
             "INSERT INTO venta_detalle (venta_detalle_cantidad, venta_detalle_precio_compra, "
             "venta_detalle_precio_venta, venta_detalle_total, venta_detalle_descripcion, venta_codigo, producto_id, "
             "venta_detalle_impuesto, venta_detalle_alicuota, venta_detalle_base, venta_detalle_iva) VALUES (" + ph +
                 ", (SELECT producto_precio_compra FROM producto WHERE producto_id = " + ph + "), " + marks(9) + ")",
             {l.cantidad, l.id, l.precio, l.precio * l.cantidad, l.nombre, code_mark, l.id, "E", 0.0,
              l.precio * l.cantidad, 0.0}});
        floor_trace.push_back(
            {Stmt::Run,
             "INSERT INTO inventario_movimiento (producto_id, movimiento_fecha, movimiento_tipo, movimiento_cantidad, "
             "movimiento_stock_resultante, movimiento_costo_unitario, movimiento_referencia, usuario_id, "
             "movimiento_motivo) SELECT producto_id, " + ph + ", 'venta', " + ph +
                 ", producto_stock_total, producto_precio_compra, " + ph + ", 1, '' FROM producto WHERE producto_id = " +
                 ph,
             {today + " 12:00:00", -l.cantidad, code_mark, l.id}});
    }
    floor_trace.push_back({Stmt::Run,
                           "INSERT INTO venta_impuesto (venta_codigo, documento, fecha, hora, total, exento, igtf) "
                           "VALUES (" + marks(7) + ")",
                           {code_mark, "venta", today, "12:00:00", cart.total, cart.total, 0.0}});
    floor_trace.push_back({Stmt::Run, "INSERT INTO caja_movimiento (caja_id, movimiento_monto) VALUES (1, " + ph + ")",
                           {cart.total}});
    floor_trace.push_back({Stmt::Run,
                           "UPDATE sesion_caja SET monto_sistema = ROUND(monto_sistema + " + ph +
                               ", 2), efectivo_usd = ROUND(COALESCE(efectivo_usd, 0) + " + ph +
                               ", 2) WHERE sesion_id = " + ph,
                           {cart.total, cart.total, sesion}});
    floor_trace.push_back({Stmt::Commit, "", {}});
    auto floor_sale = [&] {
        raw->replay(substitute(floor_trace, {{code_mark, Value("F-" + run_tag + "-" + std::to_string(++serial))}}));
    };
    benchmark::RegisterBenchmark("sale floor (hand-written)", [floor_sale](benchmark::State& st) {
        for (auto _ : st) floor_sale();
    })->Unit(benchmark::kMicrosecond);

    int64_t next_id = 0;
    std::string next_code;
    ops.push_back({"delete_sale", [&] { check(db.anular_venta(next_id, "Error de cobro"), "delete_sale"); },
                   [&] {
                       raw->replay(substitute(delete_trace, {{Value(probe_id), Value(next_id)},
                                                             {Value(probe_code), Value(next_code)}}));
                   },
                   [&] {
                       next_code = "B-" + run_tag + "-" + std::to_string(++serial);
                       next_id = make_sale(next_code);
                   }});
    for (auto& [name, op] : reads) {
        Trace trace = recorder.record(op);
        ops.push_back({name, op, [&raw, trace] { raw->replay(trace); }, {}});
        if (explain) std::printf("%s\n%s\n", name.c_str(), raw->explain(trace).c_str());
    }
    if (std::getenv("VENDARA_BENCH_SHOW_TRACES")) {
        for (const Trace* tr : {&sale_trace, &delete_trace}) {
            std::printf("--- trace\n");
            for (const Stmt& st : *tr) std::printf("  %s\n", st.kind == Stmt::Commit ? "COMMIT" : st.sql.substr(0, 120).c_str());
        }
    }
    if (explain) {
        std::printf("process_sale\n%s\ndelete_sale\n%s\n", raw->explain(sale_trace).c_str(),
                    raw->explain(delete_trace).c_str());
    }

    for (const Op& op : ops) {
        for (int side = 0; side < 2; ++side) {
            auto body = side == 0 ? op.ours : op.raw;
            auto before = op.before_each;
            benchmark::RegisterBenchmark((op.name + (side == 0 ? "/ours" : "/engine")).c_str(),
                                         [body, before](benchmark::State& st) {
                                             for (auto _ : st) {
                                                 if (before) {
                                                     st.PauseTiming();
                                                     before();
                                                     st.ResumeTiming();
                                                 }
                                                 body();
                                             }
                                         })
                ->Unit(benchmark::kMicrosecond);
        }
    }
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%s, %s\n", t.engine.c_str(), t.is_mysql() ? (t.host + "/" + t.database).c_str() : t.path.c_str());
    std::printf("%-28s %14s %14s %8s\n", "operation", "ours (us)", "engine (us)", "ratio");
    for (const Op& op : ops) {
        auto o = reporter.us.find(op.name + "/ours"), e = reporter.us.find(op.name + "/engine");
        if (o == reporter.us.end() || e == reporter.us.end()) continue;
        std::printf("%-28s %14.1f %14.1f %8.2f\n", op.name.c_str(), o->second, e->second, o->second / e->second);
    }
    auto sale = reporter.us.find("process_sale (5 lines)/ours");
    auto fl = reporter.us.find("sale floor (hand-written)");
    if (sale != reporter.us.end() && fl != reporter.us.end())
        std::printf("%-28s %14.1f %14.1f %8.2f\n", "process_sale / floor", sale->second, fl->second,
                    sale->second / fl->second);
    set_clock(nullptr);
    return 0;
}
