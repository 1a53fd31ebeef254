/*
 * Runs a cash session through its life against the store: opening, the expected total as sales and
 * voids arrive, closing against counted money, and reads that fail. Session rows and the
 * register's running cash are checked side by side, because opening adds to that cash and closing
 * takes the counted amount out. A user must close one session before opening the next, so the
 * closing loop relies on each round finishing its close.
 */
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace vendara::test {
namespace {

class CajaStoreTest : public StoreTest {};

TEST_P(CajaStoreTest, OpenOncePerUser) {
    EXPECT_FALSE(db->get_caja_abierta(1).has_value());
    // The opening amount is rounded to cents before it is stored: 20.004 becomes 20.00 in the
    // session and in the register's cash.
    Result r = db->abrir_caja(1, 20.004);
    EXPECT_EQ(r.message, "Caja abierta correctamente");
    auto s = db->get_caja_abierta(1);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->usuario_id, 1);
    EXPECT_DOUBLE_EQ(s->monto_inicial, 20);
    EXPECT_DOUBLE_EQ(s->monto_sistema, 20);
    EXPECT_EQ(s->estado, "abierta");
    EXPECT_FALSE(s->fecha_apertura.empty());
    EXPECT_FALSE(s->fecha_cierre.has_value());
    EXPECT_DOUBLE_EQ(cash(), 20);

    Result again = db->abrir_caja(1, 5);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, "Ya tienes una sesión de caja abierta");
    EXPECT_DOUBLE_EQ(cash(), 20);
    EXPECT_EQ(count("sesion_caja"), 1);

    // Another user works on the same register at the same time.
    exec("INSERT INTO usuario (usuario_id, usuario_usuario, usuario_clave, usuario_nombre, rol_id) "
         "VALUES (2, 'b', 'x', 'B', 2)");
    ASSERT_TRUE(db->abrir_caja(2, 10).ok);
    EXPECT_DOUBLE_EQ(cash(), 30);
    EXPECT_NE(db->get_caja_abierta(2)->sesion_id, s->sesion_id);
    EXPECT_FALSE(db->abrir_caja(3, std::nan("")).ok);
}

TEST_P(CajaStoreTest, ExpectedCashFollowsCashSalesAndVoids) {
    int64_t sid = open_session(1, 20);
    int64_t pid = product("Pan", 100);
    int64_t cliente = client("Fiado", 100);
    auto a = db->process_sale(sale({line(pid, 1, 5.0)}, std::nullopt, "Contado", sid));
    ASSERT_TRUE(a.ok) << a.message;
    ASSERT_TRUE(db->process_sale(sale({line(pid, 1, 9.0)}, cliente, "Crédito", sid)).ok);
    ASSERT_TRUE(db->process_sale(sale({line(pid, 3, 2.5)}, std::nullopt, "Contado", sid)).ok);
    // 20 at opening + 5 + 3 × 2.50 = 32.50; the 9.00 credit sale brings in no cash. Voiding the
    // first sale takes its 5 back out, leaving 27.50.
    EXPECT_DOUBLE_EQ(db->get_caja_total(sid), 32.5);
    ASSERT_TRUE(void_sale(sale_id(a.value.codigo)).ok);
    EXPECT_DOUBLE_EQ(db->get_caja_total(sid), 27.5);
    // An id with no session reads as zero rather than throwing.
    EXPECT_DOUBLE_EQ(db->get_caja_total(sid + 10), 0.0);
}

TEST_P(CajaStoreTest, Closing) {
    // The session expects 32.50, and the difference is the rounded count minus that: 40.006
    // becomes 40.01, and 40.01 − 32.50 = 7.51.
    struct Case {
        double counted;
        std::string message;
        double diferencia;
    } cases[] = {
        {30, "Caja cerrada. Diferencia: $-2.50", -2.5},
        {32.5, "Caja cerrada. Diferencia: $0.00", 0},
        {40.006, "Caja cerrada. Diferencia: $7.51", 7.51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The register keeps whatever the count left behind, so a round starts from the previous
        // remainder: 0 + 32.50 − 30 leaves 2.50 for the second one.
        double before = cash();
        int64_t sid = open_session(1, 32.5);
        Result r = db->cerrar_caja(sid, c.counted);
        EXPECT_EQ(r.message, c.message);
        Row s = db->get_raw_data("SELECT estado, monto_real, diferencia, fecha_cierre FROM sesion_caja "
                                 "WHERE sesion_id = %s",
                                 {sid})
                    .at(0);
        EXPECT_EQ(s["estado"].as_text(), "cerrada");
        EXPECT_DOUBLE_EQ(s["monto_real"].as_double(), round_to(c.counted, 2));
        EXPECT_DOUBLE_EQ(s["diferencia"].as_double(), c.diferencia);
        EXPECT_FALSE(s["fecha_cierre"].is_null());
        EXPECT_DOUBLE_EQ(cash(), round_to(before + 32.5 - round_to(c.counted, 2), 2));
        EXPECT_FALSE(db->get_caja_abierta(1).has_value());

        // A second close of the same session would take the counted cash out twice.
        double after = cash();
        EXPECT_EQ(db->cerrar_caja(sid, c.counted).message, "La sesión de caja ya está cerrada");
        EXPECT_DOUBLE_EQ(cash(), after);
    }
    EXPECT_EQ(db->cerrar_caja(999, 1).message, "Sesión no encontrada");
}

TEST_P(CajaStoreTest, ReadsThatFailReachTheCaller) {
    // With the table gone, the reads must throw instead of passing for "no open session" or a zero
    // total, while opening reports failure through its Result and adds no cash.
    exec("DROP TABLE sesion_caja");
    EXPECT_THROW(db->get_caja_abierta(1), DbError);
    EXPECT_THROW(db->get_caja_total(1), DbError);
    EXPECT_FALSE(db->abrir_caja(1, 10).ok);
    EXPECT_DOUBLE_EQ(cash(), 0);
}

VENDARA_ENGINES(CajaStoreTest);

}  // namespace
}  // namespace vendara::test
