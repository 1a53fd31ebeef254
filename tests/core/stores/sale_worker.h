#pragma once
// One terminal of the concurrency test: a process of its own, with its own facade, that records
// cash and credit sales, payments on account and voids against the shared database and writes
// one line per committed operation to its log:
//   SALE <code> <C|R> <cents> <session> <client> <product>:<milli-units>,... <drawer> <usd> <bs>
//        (cents into the drawer's dollar equivalent, into its dollars and into its bolívares)
//   PAY <cuenta_id> <cents> <1 when paid in cash> <session>
//   VOID <code>
//   FAIL <what>: <message>          (refusals and errors, for the report)

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "database_manager.h"
#include "db/engine_config.h"
#include "support/facade_fixture.h"
#include "util/log.h"
#include "services/tender_math.h"
#include "util/money.h"

namespace vendara::test {

struct WorkerPlan {
    EngineConfig engine;
    std::filesystem::path data_dir;
    int index = 0;
    int iterations = 0;
    int64_t user_id = 0;
    int64_t session_id = 0;
    std::vector<std::pair<int64_t, double>> products;  // id, price
    std::vector<int64_t> clients;
    int64_t cash_method = 0;      // "Efectivo Divisa"
    int64_t transfer_method = 0;  // "Pago Móvil", with its reference
    std::filesystem::path log;
    std::filesystem::path go;  // the worker starts once this file exists
    std::string journal = "auto";  // SQLite: "auto" or "rollback"
};

inline FacadeOptions worker_options(const WorkerPlan& p) {
    FacadeOptions o;
    o.sqlite_journal = p.journal == "rollback" ? SQLiteJournal::Rollback : SQLiteJournal::Auto;
    // Each terminal has its own mark, as installed terminals do.
    o.terminal_id = "T" + std::to_string(p.index);
    return o;
}

inline nlohmann::json plan_to_json(const WorkerPlan& p) {
    nlohmann::json products = nlohmann::json::array();
    for (const auto& [id, price] : p.products) products.push_back({id, price});
    return {{"engine", {{"engine", p.engine.engine}, {"host", p.engine.host}, {"port", p.engine.port},
                        {"user", p.engine.user}, {"password", p.engine.password}, {"database", p.engine.database}}},
            {"data_dir", p.data_dir.string()}, {"index", p.index}, {"iterations", p.iterations},
            {"user_id", p.user_id}, {"session_id", p.session_id}, {"products", products}, {"clients", p.clients},
            {"cash_method", p.cash_method}, {"transfer_method", p.transfer_method}, {"log", p.log.string()},
            {"go", p.go.string()}, {"journal", p.journal}};
}

inline WorkerPlan plan_from_json(const nlohmann::json& j) {
    WorkerPlan p;
    const auto& e = j.at("engine");
    p.engine.engine = e.at("engine");
    p.engine.host = e.at("host");
    p.engine.port = e.at("port");
    p.engine.user = e.at("user");
    p.engine.password = e.at("password");
    p.engine.database = e.at("database");
    p.data_dir = j.at("data_dir").get<std::string>();
    p.index = j.at("index");
    p.iterations = j.at("iterations");
    p.user_id = j.at("user_id");
    p.session_id = j.at("session_id");
    for (const auto& pr : j.at("products")) p.products.push_back({pr[0].get<int64_t>(), pr[1].get<double>()});
    p.clients = j.at("clients").get<std::vector<int64_t>>();
    p.cash_method = j.at("cash_method");
    p.transfer_method = j.at("transfer_method");
    p.log = j.at("log").get<std::string>();
    p.go = j.at("go").get<std::string>();
    p.journal = j.value("journal", std::string("auto"));
    return p;
}

inline long long cents(double dollars) { return std::llround(round_to(dollars, 2) * 100); }

inline int run_sale_worker(const WorkerPlan& plan) {
    AppLogger::set_console(false);
    auto db = make_facade(plan.engine, plan.data_dir, worker_options(plan));
    std::ofstream log(plan.log, std::ios::trunc);
    std::mt19937 rng(static_cast<unsigned>(1000 + plan.index));
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const double quantities[] = {1, 2, 0.5, 1.25, 3};

    while (!std::filesystem::exists(plan.go)) std::this_thread::sleep_for(std::chrono::milliseconds(2));

    for (int i = 0; i < plan.iterations; ++i) {
        int action = pick(100);
        if (action < 65) {
            bool credit = action >= 45;
            SaleData s;
            s.usuario_id = plan.user_id;
            int lines = 1 + pick(2);
            std::string desc;
            for (int l = 0; l < lines; ++l) {
                const auto& [pid, price] = plan.products[static_cast<size_t>(pick(static_cast<int>(plan.products.size())))];
                SaleLine line;
                line.id = pid;
                line.nombre = "P" + std::to_string(pid);
                line.precio = price;
                line.cantidad = quantities[pick(5)];
                s.total += line.cantidad * line.precio;
                s.items.push_back(line);
                desc += (l ? "," : "") + std::to_string(pid) + ":" + std::to_string(std::llround(line.cantidad * 1000));
            }
            // A cash sale is paid as shops are paid: dollar banknotes, Pago Móvil in bolívares (never
            // in the drawer), dollars and Pago Móvil for the rest, or dollars with change in bolívares.
            long long drawer = 0, usd = 0, bs = 0;
            if (credit) {
                s.tipo_pago = "Crédito";
                s.cliente_id = plan.clients[static_cast<size_t>(pick(static_cast<int>(plan.clients.size())))];
            } else {
                s.sesion_caja_id = plan.session_id;
                s.tasa = 40;
                // What the store records: the lines rounded to the cent, then summed.
                const long long total = cents(stored_sale_total(s.items));
                auto tender = [&](int64_t method, const std::string& moneda, double monto, bool ref) {
                    SaleTender t;
                    t.metodo_pago_id = method;
                    t.moneda = moneda;
                    t.monto = monto;
                    // One bank movement per tender: no two terminals reuse a reference.
                    if (ref) t.referencia = std::to_string(100000 + plan.index * 1000000 + i);
                    s.pagos.push_back(t);
                };
                switch (pick(4)) {
                    case 0:
                        tender(plan.cash_method, "USD", static_cast<double>(total) / 100, false);
                        drawer = usd = total;
                        break;
                    case 1:
                        tender(plan.transfer_method, "VES", to_bolivares(static_cast<double>(total) / 100, 40), true);
                        break;
                    case 2: {
                        const long long part = total / 2;
                        tender(plan.cash_method, "USD", static_cast<double>(part) / 100, false);
                        tender(plan.transfer_method, "VES", to_bolivares(static_cast<double>(total - part) / 100, 40), true);
                        drawer = usd = part;
                        break;
                    }
                    default: {
                        const long long handed = (total / 100 + 1) * 100;
                        tender(plan.cash_method, "USD", static_cast<double>(handed) / 100, false);
                        s.moneda_cambio = "VES";
                        drawer = total;
                        usd = handed;
                        bs = -cents(to_bolivares(static_cast<double>(handed - total) / 100, 40));
                    }
                }
            }
            auto r = db->process_sale(s);
            if (r.ok)
                log << "SALE " << r.value.codigo << (credit ? " R " : " C ") << cents(stored_sale_total(s.items)) << " "
                    << (credit ? 0 : plan.session_id) << " " << (credit ? *s.cliente_id : 0) << " " << desc << " "
                    << drawer << " " << usd << " " << bs << "\n";
            else
                log << "FAIL sale: " << r.message << "\n";
        } else if (action < 85) {
            Rows open = db->get_raw_data("SELECT cuenta_id, cuenta_saldo FROM cuenta_por_cobrar WHERE estado = 'Pendiente'");
            if (open.empty()) continue;
            const Row& c = open[static_cast<size_t>(pick(static_cast<int>(open.size())))];
            long long owed = cents(c["cuenta_saldo"].as_double());
            // Sometimes the whole balance, sometimes part, sometimes a stale amount that another
            // terminal's payment may already have made too large.
            long long amount = pick(4) == 0 ? owed : 1 + pick(static_cast<int>(std::max(1LL, owed)));
            bool cash = pick(3) != 0;
            Result r = db->registrar_abono(c["cuenta_id"].as_int(), static_cast<double>(amount) / 100, plan.user_id,
                                           cash ? "Efectivo Divisa" : "Pago Móvil", plan.session_id);
            if (r.ok)
                log << "PAY " << c["cuenta_id"].as_int() << " " << amount << " " << (cash ? 1 : 0) << " "
                    << plan.session_id << "\n";
            else log << "FAIL pay: " << r.message << "\n";
        } else {
            Rows sales = db->get_raw_data("SELECT venta_id, venta_codigo FROM venta WHERE venta_estado <> 'anulada'");
            if (sales.empty()) continue;
            const Row& v = sales[static_cast<size_t>(pick(static_cast<int>(sales.size())))];
            db->set_session_user(1);  // voids are for the administrator
            Result r = db->anular_venta(v["venta_id"].as_int(), "Error de cobro");
            if (r.ok) log << "VOID " << v["venta_codigo"].as_text() << "\n";
            else log << "FAIL void: " << r.message << "\n";
        }
        log.flush();
    }
    return log.good() ? 0 : 3;
}

// A terminal started at the same moment as others on a database that nobody opened yet: it
// builds its facade (the schema, the walk-in client), adds a product of its own and sells it
// to the walk-in client. Writes "SALE <code>" or "FAIL <message>".
inline int run_first_start_worker(const WorkerPlan& plan) {
    AppLogger::set_console(false);
    while (!std::filesystem::exists(plan.go)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto db = make_facade(plan.engine, plan.data_dir, worker_options(plan));
    std::ofstream log(plan.log, std::ios::trunc);
    std::string code = "W-" + std::to_string(plan.index);
    Result added = db->add_product(code, "Producto " + code, 1, 2, 5, "Unidad");
    auto rows = db->get_raw_data("SELECT producto_id FROM producto WHERE producto_codigo = %s", {code});
    if (!added.ok || rows.empty()) {
        log << "FAIL add_product: " << added.message << "\n";
        return 0;
    }
    SaleData s;
    s.usuario_id = 1;
    s.items.push_back({rows[0][0].as_int(), "Producto " + code, 2.0, 1.0, 5, "Unidad"});
    s.total = 2.0;
    auto r = db->process_sale(s);
    log << (r.ok ? "SALE " : "FAIL sale: ") << (r.ok ? r.value.codigo : r.message) << "\n";
    return log.good() ? 0 : 3;
}

}  // namespace vendara::test
