// Fills a database of either engine with a large, plausible shop history for the benchmarks:
// products with categories, sales with their lines over two years up to today, receivables
// and payments, clients, cash sessions, recipes, dining tables with orders, and deposits.
//
//   vendara-bench-generate --engine sqlite --path /tmp/bench.db [--products N] [--sales N]
//   vendara-bench-generate --engine mysql --host 127.0.0.1 --port 3306 --user root
//                          --password '' --database vendara_bench [--products N] [--sales N]
//
// The schema comes from the program's own migrations; the rows go in through the raw engine
// API in one transaction, with the secondary indexes built afterwards.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>

#include "bench_target.h"
#include "db/migrations.h"
#include "db/mysql_source.h"
#include "db/schema.h"
#include "row_sink.h"
#include "util/clock.h"
#include "util/log.h"
#include "util/money.h"

using namespace vendara;
using namespace vendara::bench;

namespace {

// Length of the history in days. Sales, orders, cash sessions and the exchange rate are all spread
// over it.
constexpr int DAYS = 730;
// Products 1..HOT_PRODUCTS never run out, so the sale benchmark can sell them forever.
constexpr int64_t HOT_PRODUCTS = 20;

// A category's id is its position plus one, so a new entry in the middle renumbers those after it.
const char* const CATEGORIES[] = {
    "Víveres",  "Bebidas",    "Licores Nacionales", "Licores Importados", "Panadería", "Charcutería", "Lácteos",
    "Limpieza", "Higiene",    "Snacks",             "Congelados",         "Frutas",    "Verduras",    "Carnes",
    "Mascotas", "Papelería",  "Ferretería",         "Hogar",              "Bebés",     "Servicios",
};
const char* const NOUNS[] = {
    "Harina de maíz", "Harina de trigo", "Arroz",  "Azúcar",  "Aceite",     "Leche",       "Café",     "Pasta",
    "Galleta",        "Jabón",           "Champú", "Ron",     "Whisky",     "Cerveza",     "Refresco", "Queso",
    "Jamón",          "Mantequilla",     "Atún",   "Sardina", "Mayonesa",   "Salsa",       "Detergente",
    "Cloro",          "Papel higiénico", "Pan",    "Avena",   "Chocolate",  "Caraotas",    "Lentejas", "Vino",
    "Agua",           "Jugo",            "Yogur",  "Huevos",  "Servicio de hielo", "Charcutería mixta",
};
const char* const BRANDS[] = {"Polar", "Mavesa", "Primor", "La Lucha", "Santa Teresa", "Cacique", "Nestlé",
                              "Kraft", "Alfonzo Rivas", "Del Monte", "Coposa", "Diablitos", "Pampero", "Regional"};
const char* const SIZES[] = {"1 kg", "500 g", "250 g", "1 L", "2 L", "355 ml", "750 ml", "12 und", "x6", "200 g"};
// States for the newest orders only, chosen by order number modulo 4; older orders get a finished
// state.
const char* const ORDER_STATES[] = {"abierta", "en_preparacion", "listo", "entregado"};

// main raises these to at least 30 products and 1 sale. generate divides by the sales and needs
// products left over after the hot ones and the recipes.
struct Counts {
    int64_t products = 100000;
    int64_t sales = 1000000;
};

double money(std::mt19937_64& rng, double lo, double hi) {
    return round_to(std::uniform_real_distribution<double>(lo, hi)(rng), 2);
}

// Loading is quicker without index upkeep on each row. create_indexes goes through the same
// schema_indexes() list, so what is dropped here comes back there. The MySQL form has no IF EXISTS
// and needs the index to be present.
void drop_indexes(RowSink& sink, bool mysql) {
    for (const auto& ix : schema_indexes())
        sink.exec(mysql ? "ALTER TABLE `" + ix.table + "` DROP INDEX " + ix.name : "DROP INDEX IF EXISTS " + ix.name);
}

// Runs after COMMIT, so a duplicate under a unique index shows up here, with the rows already
// written.
void create_indexes(RowSink& sink) {
    for (const auto& ix : schema_indexes())
        sink.exec(std::string(ix.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + ix.name + " ON " + ix.table +
                  " (" + ix.columns + ")");
}

// Every row, table by table.
void generate(RowSink& sink, const Counts& n) {
    // The fixed seed repeats the same draws for the same counts and standard library. One draw
    // added or moved changes the values that come after it. Dates still follow the current day.
    std::mt19937_64 rng(20260301);
    // Both ends are included, and lo must not exceed hi.
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    const std::string today = today_ymd();
    std::vector<std::string> days(DAYS);
    // days[DAYS - 1] is today and days[0] is 729 days earlier.
    for (int d = 0; d < DAYS; ++d) days[d] = add_days_ymd(today, d - (DAYS - 1));  // oldest first

    const int64_t ncat = std::size(CATEGORIES);
    // Values in row() follow the order of the columns named in begin_table. Each table is ended
    // before the next begins, so data for later tables is gathered in vectors meanwhile.
    sink.begin_table("categoria", {"categoria_id", "categoria_nombre", "categoria_ubicacion"});
    for (int64_t c = 0; c < ncat; ++c) sink.row({c + 1, CATEGORIES[c], "Pasillo " + std::to_string(c + 1)});
    sink.end_table();

    // Indexed directly by product id, with slot 0 unused. Sale lines, recipes and orders below
    // read these arrays, so prices and names match the product rows.
    std::vector<double> price(static_cast<size_t>(n.products) + 1);
    std::vector<std::string> name(static_cast<size_t>(n.products) + 1);
    std::vector<double> unit_cost(static_cast<size_t>(n.products) + 1);
    sink.begin_table("producto", {"producto_id", "producto_codigo", "producto_nombre", "producto_descripcion",
                                  "categoria_id", "producto_precio_compra", "producto_precio_venta_1",
                                  "producto_stock_total", "producto_stock_minimo", "producto_tipo_unidad",
                                  "producto_margen_utilidad"});
    for (int64_t p = 1; p <= n.products; ++p) {
        char code[24];
        // Thirteen characters, different for each id: product 42 gets 7590000000042.
        std::snprintf(code, sizeof code, "759%010lld", static_cast<long long>(p));
        const char* noun = NOUNS[pick(0, std::size(NOUNS) - 1)];
        // The number at the end keeps names distinct when the same noun, brand and size are drawn
        // again.
        name[p] = std::string(noun) + " " + BRANDS[pick(0, std::size(BRANDS) - 1)] + " " +
                  SIZES[pick(0, std::size(SIZES) - 1)] + " #" + std::to_string(p);
        double cost = money(rng, 0.2, 40);
        // Agrees with the margin of 30.0 written in the row: a cost of 10 sells at 13.
        price[p] = round_to(cost * 1.3, 2);
        unit_cost[p] = cost;
        // About 3% of the other products get 0 to 4 units, under the minimum of 5 written below,
        // so low-stock queries find rows. The rest start at 5 or more.
        double stock = p <= HOT_PRODUCTS ? 1e9 : (chance(0.03) ? static_cast<double>(pick(0, 4)) : pick(5, 500));
        bool kg = chance(0.1);
        sink.row({p, code, name[p], "", pick(1, ncat), cost, price[p], stock, 5.0, kg ? "Kg" : "Unidad", 30.0});
    }
    sink.end_table();

    // One client per 500 sales, so 2000 for a million. The floor of 100 also keeps the draws from
    // 2 to nclients valid.
    const int64_t nclients = std::max<int64_t>(100, n.sales / 500);
    sink.begin_table("cliente", {"cliente_id", "cliente_nombre", "cliente_numero_documento", "cliente_telefono",
                                 "cliente_limite_credito", "cliente_dias_credito", "cliente_estado"});
    // Must stay id 1: walk-in sales and the restaurant orders refer to it by that number.
    sink.row({1, WALK_IN_CLIENT_NAME, WALK_IN_CLIENT_DOCUMENT, "", 0.0, 0, "Activo"});
    for (int64_t c = 2; c <= nclients; ++c)
        sink.row({c, "Cliente " + std::to_string(c), "V-" + std::to_string(10000000 + c),
                  "0414-" + std::to_string(1000000 + c), money(rng, 50, 2000), 15, "Activo"});
    sink.end_table();

    // One closed cash session per day, and an open one today.
    sink.begin_table("sesion_caja", {"sesion_id", "usuario_id", "fecha_apertura", "fecha_cierre", "monto_inicial",
                                     "monto_sistema", "monto_real", "diferencia", "estado"});
    // Session d + 1 belongs to day d, the same rule the sales use for their sesion_id.
    for (int d = 0; d < DAYS; ++d)
        sink.row({d + 1, 1, days[d] + " 07:00:00", days[d] + " 20:00:00", 20.0, 0.0, 0.0, 0.0, "cerrada"});
    // Session 731. No generated sale belongs to it, as today's sales carry 730, the closed session
    // of the same day.
    sink.row({DAYS + 1, 1, today + " 07:00:00", Value(), 20.0, 0.0, 0.0, 0.0, "abierta"});
    sink.end_table();

    // What receivables and deposits need from a credit sale. Its position in the vector plus one
    // becomes the cuenta_id.
    struct Credit {
        std::string code;
        int64_t cliente;
        double total;
        int day;
    };
    std::vector<Credit> credits;
    // Sales per day, rounded up, and the seconds between them. A million sales give 1370 a day,
    // one every 36 seconds, so the last falls at 20:41:24.
    const int64_t per_day = std::max<int64_t>(1, (n.sales + DAYS - 1) / DAYS);
    const int64_t step = std::max<int64_t>(1, 50400 / per_day);  // spread from 07:00 over 14 hours

    sink.begin_table("venta", {"venta_id", "venta_codigo", "venta_fecha", "venta_hora", "venta_total",
                               "venta_pagado", "venta_cambio", "venta_tipo", "usuario_id", "cliente_id", "caja_id",
                               "sesion_id", "tasa_cambio", "venta_estado", "fecha_vencimiento"});
    // Lines are written after the sales; kept compact as (code index, product, quantity).
    struct Line {
        int64_t sale;
        int64_t product;
        double qty;
    };
    std::vector<Line> all_lines;
    // Sales have one to five lines, three on average.
    all_lines.reserve(static_cast<size_t>(n.sales) * 3);
    std::vector<std::string> codes(static_cast<size_t>(n.sales) + 1);
    // What each cash sale's one tender needs: its total and rate (0 total: a credit sale).
    std::vector<std::pair<double, double>> tender_of(static_cast<size_t>(n.sales) + 1);
    for (int64_t s = 1; s <= n.sales; ++s) {
        // Walks the days in order as s grows, so ids and dates rise together. The product is
        // 64-bit; only the resulting day is narrowed to int.
        int day = static_cast<int>((s - 1) * DAYS / n.sales);
        // Position of the sale within its day, from 0: its index less that of the day's first
        // sale, rounded up. With a million sales, day 1 begins at index 1370, so sale 1371 gets k
        // = 0.
        int64_t k = (s - 1) - (static_cast<int64_t>(day) * n.sales + DAYS - 1) / DAYS;
        // 25200 is 07:00:00 and 61200 seconds remain until midnight, so the remainder keeps the
        // time within the day, at most 23:59:59.
        int64_t secs = 25200 + (k * step) % 61200;
        char hms[16];
        std::snprintf(hms, sizeof hms, "%02lld:%02lld:%02lld", static_cast<long long>(secs / 3600),
                      static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
        std::string ymd = days[day];
        char stamp[40];
        // Takes year, month and day out of YYYY-MM-DD at offsets 0, 5 and 8: 2026-03-01 at
        // 07:00:00 becomes V-20260301070000.
        std::snprintf(stamp, sizeof stamp, "V-%.4s%.2s%.2s%02lld%02lld%02lld", ymd.c_str(), ymd.c_str() + 5,
                      ymd.c_str() + 8, static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                      static_cast<long long>(secs % 60));
        std::string code = stamp;
        if (k * step >= 61200) code.append("-").append(std::to_string(k));  // more sales than seconds in the day
        // Lines, tenders, receivables and deposits refer to a sale by this code, so it has to be
        // unique. Within a day the times differ until they wrap; from k = 61200, at one sale a
        // second, the suffix tells them apart.
        codes[s] = code;
        int nl = static_cast<int>(pick(1, 5));
        double total = 0;
        for (int l = 0; l < nl; ++l) {
            int64_t p = pick(1, n.products);
            double q = static_cast<double>(pick(1, 3));
            // Rounded line by line, exactly as venta_detalle_total is computed below, so that the
            // lines add up to the sale's total.
            total += round_to(q * price[p], 2);
            all_lines.push_back({s, p, q});
        }
        total = round_to(total, 2);
        bool credito = chance(0.1);
        // A credit sale needs a named client to owe it, so it draws from 2 up. Of the cash sales
        // about 80% go to the walk-in client.
        int64_t cliente = credito ? pick(2, nclients) : (chance(0.8) ? 1 : pick(2, nclients));
        // The rate climbs steadily, from 36 on the first day through 48 on day 365 to 59.97 today.
        double tasa = round_to(36.0 + 24.0 * day / DAYS, 2);
        Value due = credito ? Value(add_days_ymd(ymd, 15)) : Value();
        sink.row({s, code, ymd, hms, total, total, 0.0, credito ? "Crédito" : "Contado", 1, cliente, 1,
                  static_cast<int64_t>(day + 1), tasa, "completada", due});
        // A credit sale leaves its tender_of entry at zero, which the tender loop takes as the
        // sign to skip it.
        if (credito) credits.push_back({code, cliente, total, day});
        else tender_of[s] = {total, tasa};
    }
    sink.end_table();

    sink.begin_table("venta_detalle", {"venta_detalle_cantidad", "venta_detalle_precio_compra",
                                       "venta_detalle_precio_venta", "venta_detalle_total",
                                       "venta_detalle_descripcion", "venta_codigo", "producto_id"});
    for (const auto& l : all_lines)
        sink.row({l.qty, unit_cost[l.product], price[l.product], round_to(l.qty * price[l.product], 2), name[l.product],
                  codes[l.sale], l.product});
    sink.end_table();
    // clear() alone keeps the capacity. With the default counts this vector holds around three
    // million lines of 24 bytes, no longer needed once the rows are out.
    all_lines.clear();
    all_lines.shrink_to_fit();

    // One tender per cash sale, the methods in turn, so reports by method have something to add.
    sink.begin_table("venta_pago", {"venta_codigo", "metodo_pago_id", "metodo_pago_nombre", "pago_moneda", "pago_monto",
                                    "pago_monto_usd", "pago_monto_bs", "pago_tasa", "pago_efectivo", "pago_cambio"});
    for (int64_t s = 1; s <= n.sales; ++s) {
        const auto [total, tasa] = tender_of[s];
        if (total <= 0) continue;
        const bool bs = s % 3 == 1;
        const double bs_amount = round_to(total * tasa, 2);
        // pago_monto is in the tender's own currency, while the USD and Bs columns are filled
        // either way. A sale of 10 at a rate of 40 has 400 there when paid in VES and 10 when paid
        // in USD.
        sink.row({codes[s], bs ? 3 : 1, bs ? "Pago Móvil" : "Efectivo Divisa", bs ? "VES" : "USD",
                  bs ? bs_amount : total, total, bs_amount, tasa, bs ? 0 : 1, 0});
    }
    sink.end_table();
    tender_of.clear();
    tender_of.shrink_to_fit();

    // Receivables: older ones mostly paid in full, recent ones pending, some partly paid.
    sink.begin_table("cuenta_por_cobrar", {"cuenta_id", "venta_codigo", "cliente_id", "cuenta_monto_total",
                                           "cuenta_saldo", "cuenta_fecha_vencimiento", "estado"});
    // Payments are decided while the receivables are written, and kept here because they go to a
    // table of their own afterwards.
    struct Payment {
        int64_t cuenta;
        double monto;
        std::string fecha;
    };
    std::vector<Payment> payments;
    for (size_t i = 0; i < credits.size(); ++i) {
        const Credit& c = credits[i];
        // Only sales more than 30 days back can be paid in full, and 90% of them are. Of all the
        // others, about 30% get one partial payment.
        bool paid = c.day < DAYS - 30 && chance(0.9);
        double saldo = c.total;
        // Zero to 14 days after the sale, held at today so that no payment lies in the future.
        std::string pay_day = days[std::min(DAYS - 1, c.day + static_cast<int>(pick(0, 14)))];
        if (paid) {
            payments.push_back({static_cast<int64_t>(i + 1), c.total, pay_day + " 15:30:00"});
            saldo = 0;
        } else if (chance(0.3)) {
            double part = round_to(c.total / 2, 2);
            payments.push_back({static_cast<int64_t>(i + 1), part, pay_day + " 11:00:00"});
            // Taken as the remainder, not as another half, so payment and balance add up to the
            // total even where the half was rounded.
            saldo = round_to(c.total - part, 2);
        }
        sink.row({static_cast<int64_t>(i + 1), c.code, c.cliente, c.total, saldo, add_days_ymd(days[c.day], 15),
                  paid ? "Pagada" : "Pendiente"});
    }
    sink.end_table();
    sink.begin_table("cuenta_por_cobrar_pago", {"cuenta_id", "pago_monto", "pago_fecha"});
    for (const auto& p : payments) sink.row({p.cuenta, p.monto, p.fecha});
    sink.end_table();

    // Recipes for bakery products, each of a few ingredients.
    const int64_t nrecipes = std::min<int64_t>(200, n.products / 4);
    sink.begin_table("receta", {"receta_id", "producto_id", "receta_nombre"});
    // Recipes belong to the products right after the hot ones, starting at id 21.
    for (int64_t r = 1; r <= nrecipes; ++r) sink.row({r, HOT_PRODUCTS + r, "Receta " + name[HOT_PRODUCTS + r]});
    sink.end_table();
    sink.begin_table("receta_detalle", {"receta_id", "insumo_id", "cantidad"});
    // Ingredients come from ids above the recipe products, so no recipe contains itself or another
    // recipe's product. At the minimum of 30 products there are 7 recipes, for 21 to 27, and 28 to
    // 30 serve as ingredients. Quantities run from 0.001 to 0.5.
    for (int64_t r = 1; r <= nrecipes; ++r)
        for (int l = 0, nl = static_cast<int>(pick(3, 6)); l < nl; ++l)
            sink.row({r, pick(HOT_PRODUCTS + nrecipes + 1, n.products), round_to(pick(1, 500) / 1000.0, 3)});
    sink.end_table();

    // Dining tables and a history of orders; the newest few are still in the kitchen.
    const int64_t nmesas = 30, nordenes = std::max<int64_t>(50, n.sales / 200);
    sink.begin_table("restaurante_mesa", {"mesa_id", "mesa_numero", "mesa_capacidad", "mesa_ubicacion", "mesa_estado"});
    // Tables 1 to 8 are occupied because the eight newest orders, still open, sit at them.
    for (int64_t m = 1; m <= nmesas; ++m)
        sink.row({m, std::to_string(m), 4, m <= 10 ? "Terraza" : "Salón", m <= 8 ? "ocupada" : "disponible"});
    sink.end_table();
    sink.begin_table("restaurante_orden", {"orden_id", "mesa_id", "usuario_id", "cliente_id", "orden_fecha",
                                           "orden_estado", "orden_total"});
    std::vector<std::pair<int64_t, int>> order_lines;
    for (int64_t o = 1; o <= nordenes; ++o) {
        bool recent = o > nordenes - 8;
        int day = static_cast<int>((o - 1) * DAYS / nordenes);
        // The newest order goes to table 1 and the eighth newest to table 8, one open order per
        // table. Eight orders in a row modulo 4 use each kitchen state twice. Older orders take
        // any table.
        sink.row({o, recent ? nordenes - o + 1 : pick(1, nmesas), 1, 1, days[day] + " 13:00:00",
                  recent ? ORDER_STATES[o % 4] : (chance(0.8) ? "pagada" : "finalizada"), 0.0});
        order_lines.push_back({o, static_cast<int>(pick(1, 6))});
    }
    sink.end_table();
    sink.begin_table("restaurante_orden_detalle", {"orden_id", "producto_id", "cantidad", "precio_venta", "subtotal"});
    for (const auto& [o, nl] : order_lines)
        for (int l = 0; l < nl; ++l) {
            // One unit per line, so the subtotal equals the price.
            int64_t p = pick(1, n.products);
            sink.row({o, p, 1.0, price[p], price[p]});
        }
    sink.end_table();
    // Orders went in with a total of 0 because their lines were not drawn yet; the totals are
    // summed here from the stored lines.
    sink.exec("UPDATE restaurante_orden SET orden_total = (SELECT COALESCE(SUM(subtotal), 0) FROM "
              "restaurante_orden_detalle d WHERE d.orden_id = restaurante_orden.orden_id)");

    // Deposits of the liquor store, against credit sales' clients.
    sink.begin_table("licoreria_deposito", {"venta_codigo", "cliente_id", "producto_id", "cantidad_total",
                                            "cantidad_despachada", "fecha_registro"});
    // One deposit for every fiftieth credit sale.
    for (size_t i = 0; i < credits.size(); i += 50) {
        double total = static_cast<double>(pick(2, 24));
        // The dispatched quantity is the full amount half of the time and otherwise 0 up to that
        // amount, so it never exceeds it. The product is drawn anew, not taken from the sale's
        // lines.
        sink.row({credits[i].code, credits[i].cliente, pick(1, n.products), total,
                  chance(0.5) ? total : static_cast<double>(pick(0, static_cast<int64_t>(total))),
                  days[credits[i].day] + " 18:00:00"});
    }
    sink.end_table();
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    Counts counts;
    Target t = parse_target(
        argc, argv,
        [&](const std::string& flag, const std::string& value) {
            // atoll gives 0 for text that is no number, which then becomes the minimum.
            if (flag == "--products") counts.products = std::max<long long>(30, std::atoll(value.c_str()));
            else if (flag == "--sales") counts.sales = std::max<long long>(1, std::atoll(value.c_str()));
            else return false;
            return true;
        },
        "usage: vendara-bench-generate --engine sqlite --path FILE | --engine mysql --host H --port P --user U "
        "--password W --database D [--products N] [--sales N]");
    AppLogger::set_console(false);
    Logger logger("ROV_Ivo");
    auto t0 = std::chrono::steady_clock::now();
    try {
        std::unique_ptr<RowSink> sink;
        // Just one of the two handles is opened, according to the engine; the other stays null and
        // is skipped when closing.
        sqlite3* lite = nullptr;
        MYSQL* my = nullptr;
        if (!t.is_mysql()) {
            // Whatever file was at this path is deleted, so each run starts from an empty
            // database. The MySQL branch does the same with DROP DATABASE.
            std::filesystem::remove(t.path);
            ensure_sqlite_db(t.path, logger, "admin");
            if (sqlite3_open(t.path.c_str(), &lite) != SQLITE_OK) throw DbError(sqlite3_errmsg(lite));
            sink = sqlite_sink(lite);
            // Loading only: a crash leaves a file that is thrown away anyway.
            sink->exec("PRAGMA synchronous = OFF");
            sink->exec("PRAGMA journal_mode = MEMORY");
            // A negative cache_size is in KiB, so this is 256 MiB.
            sink->exec("PRAGMA cache_size = -262144");
        } else {
            {
                // Connects without naming a database, since the one in question is about to be
                // dropped and may not exist.
                MySQLParams p = t.server(false);
                p.autocommit = true;
                UniversalConnection conn(open_mysql(p), "mysql");
                conn.execute("DROP DATABASE IF EXISTS " + mysql_quote_name(t.database));
            }
            ensure_mysql_database(t.server(false), t.database, logger);
            MySQLPool pool(t.server(true), 1, 1, 1);
            ensure_mysql_schema(pool, logger, "admin");
            // Rows go over a connection of their own; the pool above only serves to build the
            // schema.
            my = mysql_open(t.server(true));
            sink = mysql_sink(my);
            // Both settings belong to the session, so they must be made on the connection that
            // loads the rows, and they end with it.
            sink->exec("SET unique_checks = 0");
            sink->exec("SET foreign_key_checks = 0");
        }
        std::printf("schema ready in %.1f s\n", seconds_since(t0));
        // Comes after the schema is built, which creates the indexes, and before the first row.
        drop_indexes(*sink, t.is_mysql());
        auto t1 = std::chrono::steady_clock::now();
        // The walk-in client that comes with the schema is written again as client 1. On MariaDB
        // the table is emptied before the transaction: its first insert into an empty table with
        // unique checks off goes in bulk, and a row deleted in the same transaction still holds
        // its key there ("Duplicate entry '1'").
        if (t.is_mysql()) sink->exec("TRUNCATE TABLE cliente");
        sink->exec(t.is_mysql() ? "START TRANSACTION" : "BEGIN");
        // Frees id 1 for the walk-in row that generate writes.
        if (!t.is_mysql()) sink->exec("DELETE FROM cliente");
        generate(*sink, counts);
        sink->exec("COMMIT");
        std::printf("rows written in %.1f s\n", seconds_since(t1));
        auto t2 = std::chrono::steady_clock::now();
        create_indexes(*sink);
        std::printf("indexes built in %.1f s\n", seconds_since(t2));
        // The sink was built on the raw handle, so it goes before the connection is closed.
        sink.reset();
        if (lite) sqlite3_close(lite);
        if (my) mysql_close(my);
    } catch (const std::exception& e) {
        std::cerr << "generation failed: " << e.what() << std::endl;
        return 1;
    }
    std::printf("%s: %lld products, %lld sales in %.1f s\n", t.engine.c_str(), static_cast<long long>(counts.products),
                static_cast<long long>(counts.sales), seconds_since(t0));
    return 0;
}
