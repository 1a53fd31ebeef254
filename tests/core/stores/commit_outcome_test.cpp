#include <gtest/gtest.h>

#include "db/fault.h"
#include "db/mysql_source.h"
#include "repositories/sale_commit_seam.h"
#include "store_fixture.h"

namespace vendara::test {
namespace {

using seam::CommitStep;
using seam::ScopedSaleCommitHook;

const std::string NOT_SAVED =
    "La venta no se guardó porque se perdió la conexión con el servidor de base de datos. Vuelva a intentarlo.";

// A sale whose connection drops as it commits: the store looks before it answers, and the same
// sale sent again with its code is never stored twice.
class CommitOutcomeTest : public StoreTest {
protected:
    // A second session on the test server, for what a cut needs (KILL, accounts).
    UniversalConnection admin() {
        MySQLParams p{config.host, config.port, config.user, config.password, config.database, true, 5};
        return UniversalConnection(open_mysql(p), "mysql");
    }
    static int64_t session_of(UniversalConnection& conn) {
        return conn.execute("SELECT CONNECTION_ID()").fetchone().value()[0].as_int();
    }
    int64_t sales() { return count("venta"); }
    int64_t sale_lines() { return count("venta_detalle"); }
};

class LostCommitTest : public CommitOutcomeTest {};      // both engines
class KilledCommitTest : public CommitOutcomeTest {};    // MariaDB: a connection killed by the server

TEST_P(KilledCommitTest, AConnectionKilledBeforeItsCommitStoresNothingAndSaysSo) {
    int64_t sid = open_session(1, 10);
    int64_t pan = product("Pan", 10);
    const double cash_before = cash(), drawer_before = expected_cash(sid);
    auto killer = admin();
    int64_t victim = 0;
    SaleData s = sale({line(pan, 2, 1.5, "Pan")}, std::nullopt, "Contado", sid);
    ResultOf<SaleReceipt> r;
    {
        ScopedSaleCommitHook hook([&](UniversalConnection& conn, CommitStep step) {
            if (step != CommitStep::Before) return;
            victim = session_of(conn);
            killer.execute("KILL " + std::to_string(victim));
        });
        r = db->process_sale(s);
    }
    ASSERT_NE(victim, 0) << "the sale never reached its commit";
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, NOT_SAVED);
    ASSERT_FALSE(r.value.codigo.empty()) << "the failure names the code to retry with";
    EXPECT_EQ(sales(), 0);
    EXPECT_EQ(sale_lines(), 0);
    EXPECT_EQ(count("venta_pago"), 0);
    EXPECT_DOUBLE_EQ(stock_of(pan), 10);
    EXPECT_DOUBLE_EQ(cash(), cash_before);
    EXPECT_DOUBLE_EQ(expected_cash(sid), drawer_before);

    // The cashier tries again with the code the failure gave: one sale, taken once.
    s.codigo = r.value.codigo;
    auto again = db->process_sale(s);
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(again.value.codigo, r.value.codigo);
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(sale_lines(), 1);
    EXPECT_DOUBLE_EQ(stock_of(pan), 8);
    EXPECT_DOUBLE_EQ(cash(), cash_before + 3);
    EXPECT_DOUBLE_EQ(expected_cash(sid), drawer_before + 3);
}

TEST_P(KilledCommitTest, WhenTheServerCannotBeReachedForTheLookTheCashierIsToldToCheck) {
    // The facade signs in as an account of its own, which the cut locks, so that the look on a
    // fresh connection is refused as a dead server would refuse it.
    const std::string account = "u_" + config.database.substr(0, 20);
    auto root = admin();
    root.execute("CREATE USER '" + account + "'@'%' IDENTIFIED BY 'clave'");
    root.execute("GRANT ALL ON " + mysql_quote_name(config.database) + ".* TO '" + account + "'@'%'");
    EngineConfig own = config;
    own.user = account;
    own.password = "clave";
    db = make_facade(own, data_dir->path());

    int64_t sid = open_session(1, 10);
    int64_t pan = product("Pan", 10);
    const double cash_before = cash();
    SaleData s = sale({line(pan, 1, 2.0, "Pan")}, std::nullopt, "Contado", sid);
    ResultOf<SaleReceipt> r;
    {
        ScopedSaleCommitHook hook([&](UniversalConnection&, CommitStep step) {
            if (step != CommitStep::Before) return;
            root.execute("ALTER USER '" + account + "'@'%' ACCOUNT LOCK");
            for (const Row& p : root.execute("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = %s", {account})
                                    .fetchall())
                root.execute("KILL " + std::to_string(p[0].as_int()));
        });
        r = db->process_sale(s);
    }
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(r.value.codigo.empty());
    EXPECT_EQ(r.message, "No se pudo confirmar si la venta " + r.value.codigo +
                             " se guardó: verifique en el historial antes de cobrar de nuevo");

    // Back on line: it was not stored, and the retry with its code stores it once.
    root.execute("ALTER USER '" + account + "'@'%' ACCOUNT UNLOCK");
    EXPECT_EQ(sales(), 0);
    EXPECT_DOUBLE_EQ(stock_of(pan), 10);
    EXPECT_DOUBLE_EQ(cash(), cash_before);
    s.codigo = r.value.codigo;
    auto again = db->process_sale(s);
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(again.value.codigo, r.value.codigo);
    EXPECT_EQ(sales(), 1);
    EXPECT_DOUBLE_EQ(stock_of(pan), 9);
    EXPECT_DOUBLE_EQ(cash(), cash_before + 2);
    db.reset();
    root.execute("DROP USER '" + account + "'@'%'");
}

TEST_P(LostCommitTest, ACommitThatStoodButWhoseAnswerWasLostIsReportedSaved) {
    int64_t sid = open_session(1, 10);
    int64_t pan = product("Pan", 10);
    const double cash_before = cash(), drawer_before = expected_cash(sid);
    int64_t lost_session = 0;
    SaleData s = sale({line(pan, 2, 1.5, "Pan")}, std::nullopt, "Contado", sid);
    ResultOf<SaleReceipt> r;
    {
        ScopedSaleCommitHook hook([&](UniversalConnection& conn, CommitStep step) {
            if (step != CommitStep::After) return;
            if (is_mysql()) lost_session = session_of(conn);
            throw DbError("2013 (HY000): Lost connection to server during query", DbFault::LostConnection, 2013);
        });
        r = db->process_sale(s);
    }
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Venta " + r.value.codigo + " registrada");
    EXPECT_EQ(sales(), 1);
    EXPECT_DOUBLE_EQ(stock_of(pan), 8);
    EXPECT_DOUBLE_EQ(cash(), cash_before + 3);
    EXPECT_DOUBLE_EQ(expected_cash(sid), drawer_before + 3);

    // The retry of the same sale finds it: nothing taken twice.
    SaleData retry = s;
    retry.codigo = r.value.codigo;
    auto again = db->process_sale(retry);
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(again.value.codigo, r.value.codigo);
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(sale_lines(), 1);
    EXPECT_DOUBLE_EQ(stock_of(pan), 8);
    EXPECT_DOUBLE_EQ(cash(), cash_before + 3);
    EXPECT_DOUBLE_EQ(expected_cash(sid), drawer_before + 3);

    if (!is_mysql()) return;
    // The connection whose answer was lost was closed, not lent again: the pool hands out the
    // one most recently given back, so the next sale would have had it.
    int64_t next_session = 0;
    ScopedSaleCommitHook hook([&](UniversalConnection& conn, CommitStep step) {
        if (step == CommitStep::Before) next_session = session_of(conn);
    });
    ASSERT_TRUE(db->process_sale(sale({line(pan, 1)}, std::nullopt, "Contado", sid)).ok);
    ASSERT_NE(next_session, 0);
    EXPECT_NE(next_session, lost_session);
}

TEST_P(LostCommitTest, ACodeHandedBackNamesOnlyASaleOfTheSamePayload) {
    int64_t pan = product("Pan", 10);
    int64_t leche = product("Leche", 10);
    auto first = db->registrar_venta(sale({line(pan, 1, 1.0, "Pan")}), std::string("V-20260101120000"));
    ASSERT_TRUE(first.ok) << first.message;
    EXPECT_EQ(first.value, "V-20260101120000");

    // The same payload with its code: the stored sale, not a second one.
    auto same = db->registrar_venta(sale({line(pan, 1, 1.0, "Pan")}), first.value);
    ASSERT_TRUE(same.ok) << same.message;
    EXPECT_EQ(same.value, first.value);
    EXPECT_EQ(sales(), 1);
    EXPECT_DOUBLE_EQ(stock_of(pan), 9);

    // Another cart under that code is another sale, with the code's next suffix.
    for (SaleData other : {sale({line(pan, 2, 1.0, "Pan")}), sale({line(leche, 1, 1.0, "Leche")}),
                           sale({line(pan, 1, 1.5, "Pan")})}) {
        auto r = db->registrar_venta(other, first.value);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_NE(r.value, first.value);
    }
    EXPECT_EQ(sales(), 4);
    EXPECT_DOUBLE_EQ(stock_of(pan), 6);
    EXPECT_DOUBLE_EQ(stock_of(leche), 9);

    // Without a code, two equal carts are two sales.
    auto a = db->process_sale(sale({line(pan, 1, 1.0, "Pan")}));
    auto b = db->process_sale(sale({line(pan, 1, 1.0, "Pan")}));
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_NE(a.value.codigo, b.value.codigo);
    EXPECT_EQ(sales(), 6);
}

INSTANTIATE_TEST_SUITE_P(Engines, KilledCommitTest, ::testing::Values("mysql"), engine_name);
VENDARA_ENGINES(LostCommitTest);

}  // namespace
}  // namespace vendara::test
