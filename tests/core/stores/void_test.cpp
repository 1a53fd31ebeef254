// Voiding keeps the sale: who may void, the reason, a second void, sales of a closed session,
// several tenders and change; afterwards the sale is there and marked, nothing points at a
// missing sale, and the drawers, stock, statistics, receivables and closures are exact.
#include <gtest/gtest.h>

#include "store_fixture.h"
#include "util/strings.h"

using namespace vendara;
using namespace vendara::test;

namespace {

// How the sale to void is paid.
enum class Paid { Cash, Split, Change, Credit };
// Where its session stands when it is voided.
enum class Session { Open, ClosedVoiderOpen, ClosedVoiderClosed };

}  // namespace

class VoidTest : public StoreTest {
protected:
    int64_t method_id(const std::string& name) {
        return scalar("SELECT metodo_pago_id FROM metodo_pago WHERE metodo_pago_nombre = %s", {name}).as_int();
    }
    int64_t seller() {
        return exec("INSERT INTO usuario (usuario_usuario, usuario_clave, usuario_nombre, rol_id) VALUES "
                    "('vera', 'x', 'Vera', 2)");
    }
    // 10.00 of bread at a rate of 40, paid as the case says, in session `sid`.
    // Each transfer has its own bank reference: a repeated one is refused.
    int next_reference = 0;
    SaleData paid_sale(int64_t pid, Paid how, int64_t sid, int64_t cliente) {
        SaleData s = sale({line(pid, 4, 2.5, "Pan")}, how == Paid::Credit ? std::optional<int64_t>(cliente) : std::nullopt,
                          how == Paid::Credit ? "Crédito" : "Contado", sid);
        s.tasa = 40;
        if (how == Paid::Split) {
            // 6 dollars in cash and 160 Bs (4.00) by Pago Móvil.
            s.pagos = {{method_id("Efectivo Divisa"), "", "USD", 6, std::nullopt},
                       {method_id("Pago Móvil"), "", "VES", 160, std::to_string(123456 + next_reference++)}};
        } else if (how == Paid::Change) {
            // A 20 dollar note, 10.00 back in dollars.
            s.pagos = {{method_id("Efectivo Divisa"), "", "USD", 20, std::nullopt}};
            s.moneda_cambio = "USD";
        } else if (how == Paid::Cash) {
            s.metodo_pago_id = method_id("Efectivo Divisa");
        }
        return s;
    }
    struct Drawer {
        double sistema, usd, bs;
    };
    Drawer drawer(int64_t sid) {
        Row r = db->get_raw_data("SELECT monto_sistema, efectivo_usd, efectivo_bs FROM sesion_caja WHERE sesion_id = %s",
                                 {sid})
                    .at(0);
        return {r[0].as_double(), r[1].as_double(), r[2].as_double()};
    }
    int64_t orphans() {
        int64_t n = 0;
        for (const char* t : {"venta_detalle", "venta_pago", "cuenta_por_cobrar", "licoreria_deposito"})
            n += scalar(std::string("SELECT COUNT(*) FROM ") + t +
                        " x WHERE x.venta_codigo IS NOT NULL AND NOT EXISTS (SELECT 1 FROM venta v WHERE "
                        "v.venta_codigo = x.venta_codigo)")
                     .as_int();
        return n;
    }
};

TEST_P(VoidTest, CasesOfAVoid) {
    struct Case {
        const char* name;
        Paid paid;
        Session session;
        bool by_seller;
        std::string motivo;
        bool ok;
        std::string message;   // the refusal, or the start of the success message
        double cash_back;      // dollars out of the drawer that takes the void
    } cases[] = {
        {"cash, administrator", Paid::Cash, Session::Open, false, "Error de cobro", true, "", 10},
        {"no reason", Paid::Cash, Session::Open, false, "   ", false, "Indique el motivo de la anulación.", 0},
        {"by a seller", Paid::Cash, Session::Open, true, "Error de cobro", false, "Solo administradores pueden acceder.", 0},
        {"several tenders", Paid::Split, Session::Open, false, "Devolución del cliente", true, "", 6},
        {"with change", Paid::Change, Session::Open, false, "Producto dañado", true, "", 10},
        {"credit", Paid::Credit, Session::Open, false, "Error de cobro", true, "", 3},
        {"closed session, voider open", Paid::Cash, Session::ClosedVoiderOpen, false, "Devolución del cliente", true, "",
         10},
        {"closed session, several tenders", Paid::Split, Session::ClosedVoiderOpen, false, "Otro: cliente", true, "", 6},
        {"closed session, credit", Paid::Credit, Session::ClosedVoiderOpen, false, "Error de cobro", true, "", 3},
        {"closed session, no open one", Paid::Cash, Session::ClosedVoiderClosed, false, "Error de cobro", false,
         "Abra la caja antes de anular una venta de una sesión cerrada.", 0},
        {"closed session, no open one, credit paid in cash", Paid::Credit, Session::ClosedVoiderClosed, false,
         "Error de cobro", false, "Abra la caja antes de anular una venta de una sesión cerrada.", 0},
    };
    const int64_t vera = seller();
    const int64_t cliente = client("Ana", 1000);
    const int64_t pid = product("Pan", 100, 2.5);
    db->update_tasa_dolar(40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sale's own session: the seller's shift.
        const int64_t own = open_session(vera, 5);
        SaleData s = paid_sale(pid, c.paid, own, cliente);
        s.usuario_id = vera;  // sold on her own session
        auto r = db->process_sale(s);
        ASSERT_TRUE(r.ok) << r.message;
        const int64_t vid = sale_id(r.value.codigo);
        if (c.paid == Paid::Credit) {
            int64_t cuenta = scalar("SELECT cuenta_id FROM cuenta_por_cobrar WHERE venta_codigo = %s", {r.value.codigo}).as_int();
            ASSERT_TRUE(db->registrar_abono(cuenta, 3, vera, "Efectivo Divisa", own).ok);
            ASSERT_TRUE(db->registrar_abono(cuenta, 2, vera, "Pago Móvil", own).ok);
        }
        std::optional<int64_t> admin_session;
        if (c.session != Session::Open) {
            ASSERT_TRUE(db->cerrar_caja(own, db->get_caja_total(own)).ok);
            if (c.session == Session::ClosedVoiderOpen) admin_session = open_session(1, 50);  // cash to give back from
        }
        const Drawer own_before = drawer(own);
        const auto closed_summary = db->get_resumen_sesion(own);
        const Drawer admin_before = admin_session ? drawer(*admin_session) : Drawer{};
        const double register_before = cash();
        const Row stats_before = db->get_daily_stats();
        const SalesSummary totals_before = db->get_sales_summary();

        Result v = void_sale(vid, c.by_seller ? vera : 1, c.motivo);
        EXPECT_EQ(v.ok, c.ok) << v.message;
        if (!c.ok) {
            EXPECT_EQ(v.message, c.message);
            EXPECT_EQ(scalar("SELECT venta_estado FROM venta WHERE venta_id = %s", {vid}).as_text(), "completada");
            EXPECT_DOUBLE_EQ(cash(), register_before);
            EXPECT_DOUBLE_EQ(stock_of(pid), 96);
            EXPECT_EQ(db->get_sales_summary().count, totals_before.count);
        } else {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", c.cash_back);
            EXPECT_EQ(v.message.rfind("Venta " + r.value.codigo + " anulada. Saldo reintegrado: " + buf, 0), 0u) << v.message;
            // The sale is there, marked, with its lines and tenders.
            Row s = db->get_sale_by_code(r.value.codigo).value();
            EXPECT_EQ(s["venta_estado"].as_text(), "anulada");
            EXPECT_EQ(s["venta_anulacion_motivo"].as_text(), trim(c.motivo));
            EXPECT_EQ(s["anulacion_usuario_nombre"].as_text(), "Administrador");
            EXPECT_EQ(s["venta_anulacion_fecha"].as_text().substr(0, 10), today_ymd());
            EXPECT_EQ(db->get_sale_items(vid).size(), 1u);
            if (c.paid != Paid::Credit) EXPECT_FALSE(db->get_sale_tenders(r.value.codigo).empty());
            EXPECT_EQ(orphans(), 0);
            EXPECT_DOUBLE_EQ(stock_of(pid), 100);
            EXPECT_DOUBLE_EQ(cash(), round_to(register_before - c.cash_back, 2));
            // Totals and statistics leave it out.
            EXPECT_EQ(db->get_sales_summary().count, totals_before.count - 1);
            EXPECT_DOUBLE_EQ(db->get_sales_summary().total_usd, round_to(totals_before.total_usd - 10, 2));
            const Row stats = db->get_daily_stats();
            EXPECT_EQ(stats["ventas_count"].as_int(), stats_before["ventas_count"].as_int() - 1);
            for (const Row& g : db->get_sales(today_ymd(), today_ymd()))
                EXPECT_NE(g["venta_codigo"].as_text(), r.value.codigo);
            if (c.paid == Paid::Credit) {
                Row rec = db->get_raw_data("SELECT cuenta_saldo, estado FROM cuenta_por_cobrar WHERE venta_codigo = %s",
                                           {r.value.codigo})
                              .at(0);
                EXPECT_DOUBLE_EQ(rec[0].as_double(), 0);
                EXPECT_EQ(rec[1].as_text(), "Anulada");
                EXPECT_DOUBLE_EQ(db->get_clients("Ana").at(0).saldo, 0);
            }
            if (c.session == Session::Open) {
                // The cash leaves the drawer it went into; the session no longer counts the sale.
                EXPECT_DOUBLE_EQ(drawer(own).sistema, round_to(own_before.sistema - c.cash_back, 2));
                EXPECT_DOUBLE_EQ(drawer(own).usd, round_to(own_before.usd - c.cash_back, 2));
                auto summary = db->get_resumen_sesion(own);
                EXPECT_EQ(summary->ventas_contado + summary->ventas_credito, 0);
                if (c.paid != Paid::Credit) EXPECT_TRUE(summary->ventas.empty());
                else EXPECT_TRUE(summary->abonos.empty());
            } else {
                // The closed session is untouched; the voider's open one gives the cash back.
                const Drawer after = drawer(own);
                EXPECT_DOUBLE_EQ(after.sistema, own_before.sistema);
                EXPECT_DOUBLE_EQ(after.usd, own_before.usd);
                EXPECT_DOUBLE_EQ(after.bs, own_before.bs);
                auto closed_now = db->get_resumen_sesion(own);
                EXPECT_EQ(closed_now->ventas.size(), closed_summary->ventas.size());
                EXPECT_EQ(closed_now->abonos.size(), closed_summary->abonos.size());
                EXPECT_EQ(closed_now->ventas_contado, closed_summary->ventas_contado);
                EXPECT_DOUBLE_EQ(closed_now->total_contado, closed_summary->total_contado);
                EXPECT_DOUBLE_EQ(closed_now->total_credito, closed_summary->total_credito);
                const Drawer mine = drawer(*admin_session);
                EXPECT_DOUBLE_EQ(mine.sistema, round_to(admin_before.sistema - c.cash_back, 2));
                EXPECT_DOUBLE_EQ(mine.usd, round_to(admin_before.usd - c.cash_back, 2));
                EXPECT_DOUBLE_EQ(mine.bs, admin_before.bs);  // bolívares went by Pago Móvil, not in cash
                // The refund is a line of the closure of the session that gave it.
                auto refunds = db->get_resumen_sesion(*admin_session);
                double cash_refund = 0;
                for (const auto* list : {&refunds->ventas, &refunds->abonos})
                    for (const MethodTotal& m : *list) {
                        EXPECT_EQ(m.metodo.rfind("Devolución (", 0), 0u) << m.metodo;
                        if (m.efectivo) cash_refund += m.monto_usd;
                    }
                EXPECT_DOUBLE_EQ(round_to(cash_refund, 2), -c.cash_back);
                EXPECT_EQ(refunds->ventas_contado + refunds->ventas_credito, 0);
            }
            // A second void of the same sale is refused and moves nothing.
            const double register_now = cash();
            EXPECT_EQ(void_sale(vid, 1, "Error de cobro").message, "La venta " + r.value.codigo + " ya está anulada.");
            EXPECT_DOUBLE_EQ(cash(), register_now);
            EXPECT_DOUBLE_EQ(stock_of(pid), 100);
        }
        // Put the world back for the next case: every session closed, the sale out of stock again.
        for (const Row& o : db->get_raw_data("SELECT sesion_id FROM sesion_caja WHERE estado = 'abierta'")) {
            Result closed = db->cerrar_caja(o[0].as_int(), db->get_caja_total(o[0].as_int()));
            ASSERT_TRUE(closed.ok) << closed.message;
        }
        exec("UPDATE producto SET producto_stock_total = 100 WHERE producto_id = %s", {pid});
    }
}

// The bolívares a cash sale brought may have gone out as change since: its void is refused
// rather than taking the drawer below zero, and nothing moves.
TEST_P(VoidTest, AVoidNeverTakesADrawerBelowZero) {
    db->update_tasa_dolar(40);
    ASSERT_TRUE(db->abrir_caja_monedas(1, 0, 0, 40).ok);
    const int64_t sid = db->get_caja_abierta(1)->sesion_id;
    const int64_t pid = product("Pan", 100, 2.5);
    // $10 of bread paid with Bs 400 in notes: the bolívar drawer holds Bs 400.
    SaleData paid_in_bs = sale({line(pid, 4, 2.5, "Pan")}, std::nullopt, "Contado", sid);
    paid_in_bs.tasa = 40;
    paid_in_bs.pagos = {{method_id("Efectivo Bolívares"), "", "VES", 400, std::nullopt}};
    auto first = db->process_sale(paid_in_bs);
    ASSERT_TRUE(first.ok) << first.message;
    // $10 more paid with a $20 note, its $10 of change in bolívares: the Bs 400 go out again.
    SaleData change_in_bs = sale({line(pid, 4, 2.5, "Pan")}, std::nullopt, "Contado", sid);
    change_in_bs.tasa = 40;
    change_in_bs.pagos = {{method_id("Efectivo Divisa"), "", "USD", 20, std::nullopt}};
    change_in_bs.moneda_cambio = "VES";
    auto second = db->process_sale(change_in_bs);
    ASSERT_TRUE(second.ok) << second.message;
    ASSERT_DOUBLE_EQ(drawer(sid).bs, 0);

    Result v = void_sale(sale_id(first.value.codigo));
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.message, "No hay suficientes bolívares en caja para la devolución (disponible: Bs 0.00)");
    EXPECT_DOUBLE_EQ(drawer(sid).bs, 0);
    EXPECT_DOUBLE_EQ(drawer(sid).usd, 20);
    EXPECT_DOUBLE_EQ(stock_of(pid), 92);
    EXPECT_EQ(scalar("SELECT venta_estado FROM venta WHERE venta_codigo = %s", {first.value.codigo}).as_text(),
              "completada");
    // The dollar sale's void takes back its $20 and gives back nothing in bolívares it never held.
    Result dollars = void_sale(sale_id(second.value.codigo));
    EXPECT_TRUE(dollars.ok) << dollars.message;
}

TEST_P(VoidTest, ACodeIsNeverReusedAfterAVoid) {
    set_now(local_time(2026, 5, 1, 9, 30, 0));
    const int64_t pid = product("Pan", 100);
    auto first = db->process_sale(sale({line(pid, 1)}));
    ASSERT_TRUE(void_sale(sale_id(first.value.codigo)).ok);
    auto second = db->process_sale(sale({line(pid, 1)}));
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_EQ(first.value.codigo, "V-20260501093000");
    EXPECT_EQ(second.value.codigo, "V-20260501093000-2");
    EXPECT_EQ(count("venta"), 2);
}

TEST_P(VoidTest, TheDepositOfAVoidedSaleIsClosedWithItsDispatchesKept) {
    const int64_t sid = open_session(1, 0);
    const int64_t ana = client("Ana", 0);
    const int64_t ron = product("Ron", 10, 8);
    auto r = db->process_sale(sale({line(ron, 6, 8, "Ron")}, ana, "Contado", sid));
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_TRUE(db->add_liquor_deposit(ana, ron, 6, r.value.codigo).ok);
    const int64_t dep = scalar("SELECT deposito_id FROM licoreria_deposito").as_int();
    ASSERT_TRUE(db->dispatch_liquor(dep, 2).ok);
    ASSERT_TRUE(void_sale(sale_id(r.value.codigo)).ok);

    Row d = db->get_raw_data("SELECT deposito_estado, cantidad_total, cantidad_despachada FROM licoreria_deposito").at(0);
    EXPECT_EQ(d[0].as_text(), "anulado");
    EXPECT_DOUBLE_EQ(d[1].as_double(), 6);
    EXPECT_DOUBLE_EQ(d[2].as_double(), 2);
    EXPECT_EQ(count("licoreria_despacho"), 1);
    EXPECT_TRUE(db->get_liquor_deposits().empty());            // no longer held for the client
    EXPECT_EQ(db->get_liquor_deposits("", true).size(), 1u);   // but on record
    EXPECT_FALSE(db->dispatch_liquor(dep, 1).ok);
    EXPECT_DOUBLE_EQ(scalar("SELECT cantidad_despachada FROM licoreria_deposito").as_double(), 2);
}

TEST_P(VoidTest, StatisticsLeaveVoidedSalesOut) {
    const int64_t pid = product("Pan", 100);
    auto kept = db->process_sale(sale({line(pid, 2, 3.0)}));
    auto voided = db->process_sale(sale({line(pid, 1, 7.0)}));
    ASSERT_TRUE(kept.ok && voided.ok);
    ASSERT_TRUE(void_sale(sale_id(voided.value.codigo)).ok);
    Row d = db->get_daily_stats();
    EXPECT_DOUBLE_EQ(d["total_usd"].as_double(), 6);
    EXPECT_EQ(d["ventas_count"].as_int(), 1);
    Rows week = db->get_sales_last_7_days();
    ASSERT_EQ(week.size(), 1u);
    EXPECT_DOUBLE_EQ(week[0]["total"].as_double(), 6);
    Rows dist = db->get_payment_methods_dist();
    ASSERT_EQ(dist.size(), 1u);
    EXPECT_EQ(dist[0]["cantidad"].as_int(), 1);
    // A day whose only sale was voided has no point in the trend.
    exec("UPDATE venta SET venta_fecha = '2026-01-02' WHERE venta_codigo = %s", {voided.value.codigo});
    EXPECT_EQ(db->get_sales_last_7_days().size(), 1u);
}

VENDARA_ENGINES(VoidTest);
