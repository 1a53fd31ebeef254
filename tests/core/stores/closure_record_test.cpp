#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "documents/closure_report.h"
#include "documents/document_text.h"
#include "store_fixture.h"
#include "support/pdf_text.h"

namespace vendara::test {
namespace {

class ClosureRecordTest : public StoreTest {
protected:
    // The session row as stored, for the figures older readers use.
    Row session_row(int64_t sid) {
        return db->get_raw_data("SELECT * FROM sesion_caja WHERE sesion_id = %s", {sid}).at(0);
    }
};

// The process's local time zone for one test, put back afterwards.
struct LocalZone {
    std::optional<std::string> old;
    explicit LocalZone(const char* zone) {
        if (const char* z = std::getenv("TZ")) old = z;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~LocalZone() {
        if (old) setenv("TZ", old->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
};

std::string usd(double v) { return "$" + fixed_text(v, 2); }
std::string bs(double v) { return "Bs " + format_currency(v, false); }

void expect_same(const CashClosure& a, const CashClosure& b) {
    EXPECT_EQ(a.sesion_id, b.sesion_id);
    EXPECT_EQ(a.apertura, b.apertura);
    EXPECT_EQ(a.cierre, b.cierre);
    EXPECT_EQ(a.por_moneda, b.por_moneda);
    for (auto [x, y] : {std::pair{a.esperado_usd, b.esperado_usd}, {a.esperado_bs, b.esperado_bs},
                        {a.contado_usd, b.contado_usd}, {a.contado_bs, b.contado_bs},
                        {a.diferencia_usd, b.diferencia_usd}, {a.diferencia_bs, b.diferencia_bs},
                        {a.esperado, b.esperado}, {a.contado, b.contado}, {a.diferencia, b.diferencia},
                        {a.tasa, b.tasa}, {a.total_credito, b.total_credito}})
        EXPECT_DOUBLE_EQ(x, y);
    ASSERT_EQ(a.ventas.size(), b.ventas.size());
    for (size_t i = 0; i < a.ventas.size(); ++i) {
        EXPECT_EQ(a.ventas[i].metodo, b.ventas[i].metodo);
        EXPECT_DOUBLE_EQ(a.ventas[i].monto_usd, b.ventas[i].monto_usd);
        EXPECT_EQ(a.ventas[i].pagos, b.ventas[i].pagos);
    }
    EXPECT_EQ(a.ventas_credito, b.ventas_credito);
}

// Each currency counted against its own drawer, with figures a person worked out by hand: the
// record the closing returns is the one stored, the session row agrees with it, and the report
// prints the very same figures.
TEST_P(ClosureRecordTest, ClosureWithDifferencesInEachCurrency) {
    struct Case {
        const char* name;
        double float_usd, float_bs, tasa;
        double sale;  // a cash sale in dollars, 0 for none
        double counted_usd, counted_bs;
        double dif_usd, dif_bs, dif;  // hand-worked
        std::string message;
    } cases[] = {
        {"exact in both", 20, 1000, 50, 12.5, 32.5, 1000, 0, 0, 0, "Caja cerrada. Diferencia: $0.00 / Bs 0.00"},
        {"short in dollars", 20, 1000, 50, 12.5, 31, 1000, -1.5, 0, -1.5, "Caja cerrada. Diferencia: $-1.50 / Bs 0.00"},
        {"over in bolívares at an awkward rate", 20, 1000, 36.37, 0, 20, 1036.49, 0, 36.49, 1.0,
         "Caja cerrada. Diferencia: $0.00 / Bs 36.49"},
        // 19.995 is typed: half a cent rounds away from zero once, to 20.00; Bs 999.994 to 999.99.
        {"awkward count", 20, 1000, 50, 0, 19.995, 999.994, 0, -0.01, 0, "Caja cerrada. Diferencia: $0.00 / Bs -0.01"},
        {"short in both", 10, 452.06, 301.37, 0, 9.75, 400, -0.25, -52.06, -0.42,
         "Caja cerrada. Diferencia: $-0.25 / Bs -52.06"},
    };
    int64_t pid = product("Pan", 1000);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db->abrir_caja_monedas(1, c.float_usd, c.float_bs, c.tasa).ok);
        int64_t sid = db->get_caja_abierta(1)->sesion_id;
        if (c.sale > 0) ASSERT_TRUE(db->process_sale(sale({line(pid, 1, c.sale)}, std::nullopt, "Contado", sid)).ok);
        auto preview = db->preview_cierre_caja(sid, c.counted_usd, c.counted_bs, c.tasa);
        ASSERT_TRUE(preview);
        auto r = db->cerrar_caja_monedas(sid, c.counted_usd, c.counted_bs, c.tasa);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.message, c.message);
        const CashClosure& got = r.value;
        EXPECT_DOUBLE_EQ(got.diferencia_usd, c.dif_usd);
        EXPECT_DOUBLE_EQ(got.diferencia_bs, c.dif_bs);
        EXPECT_DOUBLE_EQ(got.diferencia, c.dif);
        EXPECT_FALSE(std::signbit(got.diferencia_usd) && got.diferencia_usd == 0) << "no -0.00";
        EXPECT_DOUBLE_EQ(got.esperado_usd, round_to(c.float_usd + c.sale, 2));
        EXPECT_DOUBLE_EQ(got.esperado_bs, c.float_bs);
        EXPECT_DOUBLE_EQ(got.contado_usd, round_to(c.counted_usd, 2));
        EXPECT_DOUBLE_EQ(got.contado_bs, round_to(c.counted_bs, 2));
        EXPECT_TRUE(got.por_moneda);
        // What the cashier saw before confirming is what was stored.
        preview->cierre = got.cierre;
        expect_same(*preview, got);

        auto back = db->get_cierre_caja(sid);
        ASSERT_TRUE(back);
        expect_same(*back, got);
        Row s = session_row(sid);
        EXPECT_DOUBLE_EQ(s["diferencia"].as_double(), got.diferencia);
        EXPECT_DOUBLE_EQ(s["monto_real"].as_double(), got.contado);
        EXPECT_DOUBLE_EQ(s["real_usd"].as_double(), got.contado_usd);
        EXPECT_DOUBLE_EQ(s["real_bs"].as_double(), got.contado_bs);
        EXPECT_EQ(s["fecha_cierre"].as_text(), got.cierre);

        std::filesystem::path pdf = data_dir->path() / ("cierre_" + std::to_string(++n) + ".pdf");
        write_closure_report_pdf(closure_data(got, "Ana"), std::nullopt, clock().now(), pdf);
        std::string text = pdf_text(pdf);
        for (const std::string& figure : {usd(got.esperado), usd(got.contado), usd(got.diferencia),
                                          usd(got.diferencia_usd), bs(got.diferencia_bs), bs(got.contado_bs)})
            EXPECT_NE(text.find(figure), std::string::npos) << figure << "\n" << text;
    }
}

// The method lines and the credit sales are stored with the closure: the record read back later
// is the closure as it was, whatever happens to the rows it was worked out from.
TEST_P(ClosureRecordTest, TheStoredRecordIsReadBackAsItWasClosed) {
    int64_t sid = open_session(1, 20);
    int64_t pid = product("Queso", 100);
    int64_t fiado = client("Fiado", 500);
    ASSERT_TRUE(db->process_sale(sale({line(pid, 2, 3.25)}, std::nullopt, "Contado", sid)).ok);
    ASSERT_TRUE(db->process_sale(sale({line(pid, 1, 9)}, fiado, "Crédito", sid)).ok);
    auto summary = db->get_resumen_sesion(sid);
    ASSERT_TRUE(summary);
    auto r = db->cerrar_caja(sid, 26);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Caja cerrada. Diferencia: $-0.50");
    EXPECT_FALSE(r.value.por_moneda);
    EXPECT_DOUBLE_EQ(r.value.esperado, 26.5);
    EXPECT_DOUBLE_EQ(r.value.diferencia, -0.5);
    EXPECT_EQ(r.value.ventas_credito, 1);
    EXPECT_DOUBLE_EQ(r.value.total_credito, 9);
    ASSERT_EQ(r.value.ventas.size(), summary->ventas.size());
    EXPECT_EQ(count("cierre_caja"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cierre_caja_metodo WHERE sesion_id = %s", {sid}).as_int(),
              int64_t(summary->ventas.size() + summary->abonos.size()));

    // The tenders and the credit sale vanish from under it: the stored closure does not move.
    exec("DELETE FROM venta_pago");
    exec("UPDATE venta SET venta_tipo = 'Contado'");
    auto back = db->get_cierre_caja(sid);
    ASSERT_TRUE(back);
    expect_same(*back, r.value);
    EXPECT_FALSE(db->get_cierre_caja(open_session(1, 5)).has_value());  // open: no closure yet
}

// Session times are local time through the one clock, as sales' times are.
TEST_P(ClosureRecordTest, SessionTimesAreLocalLikeSales) {
    set_now(local_time(2026, 3, 9, 22, 30, 15));
    int64_t sid = open_session(1, 10);
    int64_t pid = product("Pan", 10);
    auto sold = db->process_sale(sale({line(pid, 1, 1)}, std::nullopt, "Contado", sid));
    ASSERT_TRUE(sold.ok);
    Row v = db->get_raw_data("SELECT venta_fecha, venta_hora FROM venta").at(0);
    EXPECT_EQ(db->get_caja_abierta(1)->fecha_apertura, v["venta_fecha"].as_text() + " " + v["venta_hora"].as_text());
    EXPECT_EQ(db->get_caja_abierta(1)->fecha_apertura, "2026-03-09 22:30:15");
    set_now(local_time(2026, 3, 10, 6, 5, 0));
    auto r = db->cerrar_caja_monedas(sid, 11, 0, 40);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value.apertura, "2026-03-09 22:30:15");
    EXPECT_EQ(r.value.cierre, "2026-03-10 06:05:00");
    EXPECT_EQ(session_row(sid)["fecha_cierre"].as_text(), "2026-03-10 06:05:00");
}

// A store of the previous version: session times written by SQLite in UTC, closures kept only
// in the session row. After the upgrade the times are local (once: a second upgrade does not
// move them again), and every old closure reads back with the figures it was closed with.
TEST_P(ClosureRecordTest, OldSessionTimesAndFiguresAfterTheUpgrade) {
    LocalZone zone("America/Caracas");  // UTC-4 all year
    auto downgrade = [&] {
        exec("DROP TABLE cierre_caja_metodo");
        exec("DROP TABLE cierre_caja");
        exec("ALTER TABLE sesion_caja DROP COLUMN fechas_locales");
        if (is_mysql()) exec("UPDATE vendara_schema_version SET version = 6 WHERE id = 1");
        else exec("PRAGMA user_version = 6");
    };
    downgrade();
    // As the earlier version wrote them: a dollars-only closure, a two-currency closure, an open session.
    exec("INSERT INTO sesion_caja (sesion_id, usuario_id, fecha_apertura, fecha_cierre, monto_inicial, monto_sistema, "
         "monto_real, diferencia, estado, efectivo_usd, efectivo_bs, monto_inicial_bs, real_usd, real_bs) VALUES "
         "(1, 1, '2026-03-10 02:30:00', '2026-03-10 13:00:00', 20, 32.5, 30, -2.5, 'cerrada', 32.5, 0, 0, 0, 0)");
    exec("INSERT INTO sesion_caja (sesion_id, usuario_id, fecha_apertura, fecha_cierre, monto_inicial, monto_sistema, "
         "monto_real, diferencia, estado, efectivo_usd, efectivo_bs, monto_inicial_bs, real_usd, real_bs) VALUES "
         "(2, 1, '2026-03-11 12:00:00', '2026-03-11 20:15:00', 30, 40, 39.5, -0.5, 'cerrada', 30, 500, 500, 30, 450)");
    exec("INSERT INTO sesion_caja (sesion_id, usuario_id, fecha_apertura, monto_inicial, monto_sistema, estado, "
         "efectivo_usd) VALUES (3, 1, '2026-03-12 03:59:59', 5, 5, 'abierta', 5)");
    db.reset();
    db = make_facade(config, data_dir->path());

    struct Case {
        int64_t sid;
        std::string apertura_utc, apertura_local, cierre_utc, cierre_local;
    } cases[] = {{1, "2026-03-10 02:30:00", "2026-03-09 22:30:00", "2026-03-10 13:00:00", "2026-03-10 09:00:00"},
                 {2, "2026-03-11 12:00:00", "2026-03-11 08:00:00", "2026-03-11 20:15:00", "2026-03-11 16:15:00"},
                 {3, "2026-03-12 03:59:59", "2026-03-11 23:59:59", "", ""}};
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sid);
            Row s = session_row(c.sid);
            // MySQL's own CURRENT_TIMESTAMP was already the server's local time: kept as written.
            EXPECT_EQ(s["fecha_apertura"].as_text(), is_mysql() ? c.apertura_utc : c.apertura_local);
            if (c.cierre_utc.empty()) EXPECT_TRUE(s["fecha_cierre"].is_null());
            else EXPECT_EQ(s["fecha_cierre"].as_text(), is_mysql() ? c.cierre_utc : c.cierre_local);
        }
        // A second upgrade (an interrupted one run again) leaves the times where they are.
        if (is_mysql()) exec("UPDATE vendara_schema_version SET version = 6 WHERE id = 1");
        else exec("PRAGMA user_version = 6");
        db.reset();
        db = make_facade(config, data_dir->path());
    }

    auto one = db->get_cierre_caja(1);
    ASSERT_TRUE(one);
    EXPECT_FALSE(one->por_moneda);
    EXPECT_DOUBLE_EQ(one->esperado, 32.5);
    EXPECT_DOUBLE_EQ(one->contado, 30);
    EXPECT_DOUBLE_EQ(one->diferencia, -2.5);
    EXPECT_DOUBLE_EQ(one->contado_usd, 30);
    EXPECT_DOUBLE_EQ(one->diferencia_usd, -2.5);
    EXPECT_EQ(one->cierre, session_row(1)["fecha_cierre"].as_text());
    auto two = db->get_cierre_caja(2);
    ASSERT_TRUE(two);
    EXPECT_TRUE(two->por_moneda);
    EXPECT_DOUBLE_EQ(two->esperado_bs, 500);
    EXPECT_DOUBLE_EQ(two->contado_bs, 450);
    EXPECT_DOUBLE_EQ(two->diferencia_bs, -50);
    EXPECT_DOUBLE_EQ(two->diferencia_usd, 0);
    EXPECT_DOUBLE_EQ(two->diferencia, -0.5);
    EXPECT_EQ(count("cierre_caja"), 2);  // once each, after two upgrades
    EXPECT_FALSE(db->get_cierre_caja(3).has_value());
    // The open session still closes, now with a stored closure.
    auto r = db->cerrar_caja_monedas(3, 5, 0, 40);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_DOUBLE_EQ(db->get_cierre_caja(3)->diferencia, 0);
}

VENDARA_ENGINES(ClosureRecordTest);

}  // namespace
}  // namespace vendara::test
