#include <cstdlib>
#include <ctime>
#include <map>

#include "support/facade_fixture.h"
#include "db/sqlite_source.h"
#include "repositories/stats_repository.h"
#include "stores_fixture.h"

using namespace vendara;
using namespace vendara::test;

class StatsStoreTest : public StoresTest {};

TEST_P(StatsStoreTest, NewDatabaseGivesZerosAndEmptySeries) {
    auto d = db->get_daily_stats();
    for (const char* key : {"total_usd", "total_bs", "abonos_hoy_usd"}) EXPECT_EQ(d[key].as_double(), 0.0) << key;
    for (const char* key : {"ventas_count", "stock_alerta", "cxc_hoy"}) EXPECT_EQ(d[key].as_int(), 0) << key;
    EXPECT_TRUE(db->get_sales_last_7_days().empty());
    EXPECT_TRUE(db->get_payment_methods_dist().empty());
}

TEST_P(StatsStoreTest, DailyFiguresCountOnlyTodayAndUseTheRatePassedIn) {
    set_now(2026, 3, 1, 15);
    db->update_tasa_dolar(40.0);
    add_sale("V-1", "2026-03-01", 12.5);
    add_sale("V-2", "2026-03-01", 7.25, "Crédito");  // credit sales count like cash sales
    add_sale("V-3", "2026-03-01", 0.1);
    add_sale("V-4", "2026-02-28", 100.0);
    add_sale("V-5", "2026-03-02", 100.0);

    // Low stock is at or below the product's own minimum, or the business's default (5) where
    // it has none: "poco" and "nada" by the default, "justo" by its own 100; "mucho" is not.
    add_product("poco", 4.99);
    add_product("nada", 0);
    int64_t justo = add_product("justo", 5);
    exec("UPDATE producto SET producto_stock_minimo = 100 WHERE producto_id = %s", {justo});
    add_product("mucho", 50);

    struct Cxc { const char* vence; const char* estado; };
    for (Cxc c : {Cxc{"2026-03-01", "Pendiente"}, Cxc{"2026-03-01", "Pendiente"}, Cxc{"2026-03-01", "Pagada"},
                  Cxc{"2026-03-02", "Pendiente"}, Cxc{"2026-02-28", "Pendiente"}})
        exec("INSERT INTO cuenta_por_cobrar (venta_codigo, cliente_id, cuenta_monto_total, cuenta_saldo, "
             "cuenta_fecha_vencimiento, estado) VALUES ('V-2', 1, 10, 10, %s, %s)",
             {c.vence, c.estado});

    auto d = db->get_daily_stats();
    EXPECT_DOUBLE_EQ(d["total_usd"].as_double(), 19.85);
    EXPECT_DOUBLE_EQ(d["total_bs"].as_double(), 794.0);
    EXPECT_EQ(d["ventas_count"].as_int(), 3);
    EXPECT_EQ(d["stock_alerta"].as_int(), 3);
    EXPECT_EQ(d["cxc_hoy"].as_int(), 2);
    EXPECT_DOUBLE_EQ(d["abonos_hoy_usd"].as_double(), 0.0);

    // The store itself multiplies by whatever rate it is given, rounding to cents.
    auto bs = db->get_daily_stats_at(36.123);
    EXPECT_DOUBLE_EQ(bs["total_bs"].as_double(), 717.04);  // 19.85 × 36.123 = 717.04155
}

// Payments are counted by the local calendar day. SQLite's CURRENT_TIMESTAMP stores UTC and
// MySQL's stores local time, so the same moments are written in each engine's own form.
TEST_P(StatsStoreTest, PaymentsOfTodayFollowTheLocalDayOnBothEngines) {
    const char* old_tz = std::getenv("TZ");
    std::string saved = old_tz ? old_tz : "";
    setenv("TZ", "VET4", 1);  // UTC-4, as in Caracas
    tzset();
    set_now(2026, 3, 1, 22, 30);

    struct Pago { const char* local; const char* utc; double monto; bool hoy; };
    const Pago pagos[] = {
        {"2026-03-01 00:30:00", "2026-03-01 04:30:00", 1.25, true},
        {"2026-03-01 21:00:00", "2026-03-02 01:00:00", 2.5, true},  // after 20:00 local, already "tomorrow" in UTC
        {"2026-02-28 23:00:00", "2026-03-01 03:00:00", 50.0, false},  // yesterday, although "today" in UTC
        {"2026-03-02 00:00:00", "2026-03-02 04:00:00", 70.0, false},
    };
    for (const auto& p : pagos)
        exec("INSERT INTO cuenta_por_cobrar_pago (cuenta_id, pago_monto, pago_fecha) VALUES (1, %s, %s)",
             {p.monto, is_mysql() ? p.local : p.utc});

    auto d = db->get_daily_stats();
    EXPECT_DOUBLE_EQ(d["abonos_hoy_usd"].as_double(), 3.75);

    if (old_tz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST_P(StatsStoreTest, SevenDaySeriesTakesTheLatestDaysWithSalesOldestFirst) {
    add_sale("V-a", "2026-01-05", 10.0);
    add_sale("V-b", "2026-01-05", 2.5);
    add_sale("V-c", "2026-02-17", 4.0);
    add_sale("V-d", "2026-03-01", 1.0);
    auto rows = db->get_sales_last_7_days();
    ASSERT_EQ(rows.size(), 3u);  // gaps between the days do not matter
    EXPECT_EQ(rows[0][0].as_text(), "05/01");
    EXPECT_DOUBLE_EQ(rows[0][1].as_double(), 12.5);
    EXPECT_EQ(rows[1]["dia"].as_text(), "17/02");
    EXPECT_EQ(rows[2]["dia"].as_text(), "01/03");
    EXPECT_DOUBLE_EQ(rows[2]["total"].as_double(), 1.0);

    for (int day = 2; day <= 9; ++day)
        add_sale("V-m" + std::to_string(day), "2026-03-0" + std::to_string(day), day);
    rows = db->get_sales_last_7_days();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows.front()["dia"].as_text(), "03/03");
    EXPECT_EQ(rows.back()["dia"].as_text(), "09/03");
    EXPECT_DOUBLE_EQ(rows.back()["total"].as_double(), 9.0);
}

TEST_P(StatsStoreTest, DistributionCountsEverySaleType) {
    add_sale("V-1", "2026-03-01", 1);
    add_sale("V-2", "2026-03-01", 1, "Crédito");
    add_sale("V-3", "2025-12-31", 1);
    std::map<std::string, int64_t> got;
    for (const auto& r : db->get_payment_methods_dist()) got[r[0].as_text()] = r["cantidad"].as_int();
    EXPECT_EQ(got, (std::map<std::string, int64_t>{{"Contado", 2}, {"Crédito", 1}}));
}

TEST_P(StatsStoreTest, OptimizeDatabaseRunsOnTheEngine) {
    add_sale("V-1", "2026-03-01", 1);
    exec("DELETE FROM venta");
    EXPECT_TRUE(db->optimize_database());
    EXPECT_EQ(db->get_daily_stats()["ventas_count"].as_int(), 0);  // the database is still usable
    // What an administrator asks for compacts on either engine and leaves the data usable.
    Result r = db->vacuum_database();
    EXPECT_TRUE(r.ok) << r.message;
    add_sale("V-2", "2026-03-01", 1);
    EXPECT_EQ(count("venta"), 1);
}

// Neither the closing maintenance nor the start-up compacts an SQLite file, however much of it
// is free (a VACUUM at exit held the window for seconds on a large store); an administrator's
// request does.
TEST(SqliteMaintenance, NoVacuumAtCloseOrStartOnlyWhenAnAdministratorAsks) {
    TempDir dir;
    auto pages = [&](DatabaseManager& db) {
        return std::make_pair(db.get_raw_data("PRAGMA freelist_count")[0][0].as_int(),
                              db.get_raw_data("PRAGMA page_count")[0][0].as_int());
    };
    auto fill_and_delete = [&](DatabaseManager& db, int keep_of_10) {
        auto conn = db.get_connection();
        conn.execute("BEGIN TRANSACTION");
        for (int i = 0; i < 400; ++i)
            conn.execute("INSERT INTO carrito_temporal (usuario_id, tab_id, carrito_data) VALUES (1, %s, %s)",
                         {std::to_string(i), std::string(3000, 'x')});
        conn.execute("DELETE FROM carrito_temporal WHERE CAST(tab_id AS INTEGER) % 10 >= %s", {keep_of_10});
        conn.commit();
    };
    struct Case {
        int keep_of_10;
        bool compacted;
    } cases[] = {{9, false}, {2, false}};  // about 10% and 80% of the pages freed
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.keep_of_10);
        EngineConfig c;
        c.database = "m" + std::to_string(n++);
        std::pair<int64_t, int64_t> before;
        {
            auto db = make_facade(c, dir.path());
            fill_and_delete(*db, k.keep_of_10);
            before = pages(*db);
            ASSERT_GT(before.first, 0);
        }
        FacadeOptions keep_open;
        keep_open.maintenance_at_close = false;
        {
            // A start: nothing is compacted, whatever is free.
            auto db = make_facade(c, dir.path(), keep_open);
            auto after_start = pages(*db);
            EXPECT_EQ(after_start.first, k.compacted ? 0 : before.first);  // the first close already ran
        }
    }
    // The start itself, with the close's maintenance off, leaves a file with free pages as it is.
    EngineConfig c;
    c.database = "start";
    FacadeOptions no_close;
    no_close.maintenance_at_close = false;
    int64_t free_pages = 0;
    {
        auto db = make_facade(c, dir.path(), no_close);
        fill_and_delete(*db, 2);
        free_pages = pages(*db).first;
        ASSERT_GT(free_pages, 0);
    }
    FacadeOptions look;
    look.maintenance_at_close = false;
    auto db = std::make_unique<DatabaseManager>(to_section(c), test_logger(), dir.path(), look);
    EXPECT_EQ(pages(*db).first, free_pages);
    db->close_maintenance();
    EXPECT_EQ(pages(*db).first, free_pages);
    Result r = db->vacuum_database();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(pages(*db).first, 0);
}

VENDARA_ENGINES(StatsStoreTest);

// A database that cannot be opened: every read answers empty instead of throwing.
TEST(StatsStoreFailure, UnreachableDatabaseGivesZerosAndFalse) {
    TempDir dir;
    auto source = std::make_shared<SQLiteSource>(dir / "no-such-folder/x.db");
    StatsRepository stats(source, test_logger(), nullptr, "sqlite");
    auto d = stats.get_daily_stats(36.0);
    EXPECT_EQ(d["total_usd"].as_double(), 0.0);
    EXPECT_EQ(d["ventas_count"].as_int(), 0);
    EXPECT_TRUE(stats.get_sales_last_7_days().empty());
    EXPECT_TRUE(stats.get_payment_methods_dist().empty());
    EXPECT_FALSE(stats.optimize_database());
}
