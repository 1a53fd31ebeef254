// Kitchen notes and sends on both engines: a send takes only what the kitchen was not sent, a
// rewrite of the order keeps each product's note and sent part, and a store of the previous
// version gets the columns with its orders already in the kitchen counted as sent.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace vendara::test {
namespace {

class KitchenSendTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(db->add_product("AR", "Arepa Reina", 1, 3.5, 50, "Unidad").ok);
        ASSERT_TRUE(db->add_product("JG", "Jugo", 0.5, 1.25, 50, "Unidad").ok);
        arepa = id_of("AR");
        jugo = id_of("JG");
        ASSERT_TRUE(db->add_mesa("1", "Salón").ok);
        mesa = db->get_mesas().front().id;
    }
    int64_t id_of(const std::string& code) { return db->get_product_by_code(code)->id; }
    int64_t new_order() {
        auto o = db->crear_orden_mesa(mesa, 1);
        EXPECT_TRUE(o.ok) << o.message;
        return o.orden_id;
    }
    std::string estado(int64_t oid) {
        return db->get_raw_data("SELECT orden_estado FROM restaurante_orden WHERE orden_id = %s", {oid})
            .front()["orden_estado"]
            .as_text();
    }
    int64_t arepa = 0, jugo = 0, mesa = 0;
};

TEST_P(KitchenSendTest, EachSendTakesOnlyWhatIsNewAndRewritesKeepNotes) {
    const int64_t o = new_order();
    ASSERT_TRUE(db->save_orden_detalle(o, {{arepa, 2, 3.5, std::string("sin cebolla")}, {jugo, 1, 1.25}}).ok);
    ComandaEnvio first = db->enviar_a_cocina(o);
    ASSERT_TRUE(first.ok) << first.message;
    ASSERT_EQ(first.lineas.size(), 2u);
    EXPECT_EQ(first.lineas[0].nombre, "Arepa Reina");
    EXPECT_EQ(first.lineas[0].nota, "sin cebolla");
    EXPECT_DOUBLE_EQ(first.lineas[0].cantidad, 2);
    EXPECT_EQ(estado(o), "en_preparacion");

    // Sent again at once: nothing.
    ComandaEnvio again = db->enviar_a_cocina(o);
    EXPECT_TRUE(again.ok);
    EXPECT_TRUE(again.lineas.empty());

    // The kitchen marks it ready; the terminal writes the cart back with one more arepa and
    // without notes (none: keep the stored one).
    ASSERT_TRUE(db->actualizar_estado_orden(o, "listo").ok);
    ASSERT_TRUE(db->save_orden_detalle(o, {{arepa, 3, 3.5}, {jugo, 1, 1.25}}).ok);
    auto lines = db->get_orden_detalle(o);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].nota, "sin cebolla");
    EXPECT_DOUBLE_EQ(lines[0].enviada, 2);
    ComandaEnvio third = db->enviar_a_cocina(o);
    ASSERT_EQ(third.lineas.size(), 1u);
    EXPECT_EQ(third.lineas[0].id, arepa);
    EXPECT_DOUBLE_EQ(third.lineas[0].cantidad, 1);
    EXPECT_EQ(third.lineas[0].nota, "sin cebolla");
    EXPECT_EQ(estado(o), "en_preparacion");  // back to the kitchen for the new one

    // Lowered under what was sent, then raised: only the part above what the kitchen has goes.
    ASSERT_TRUE(db->save_orden_detalle(o, {{arepa, 1, 3.5, std::string("")}}).ok);
    lines = db->get_orden_detalle(o);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].nota, "");  // "" clears the note
    EXPECT_DOUBLE_EQ(lines[0].enviada, 1);
    ASSERT_TRUE(db->save_orden_detalle(o, {{arepa, 2, 3.5}}).ok);
    ComandaEnvio fourth = db->enviar_a_cocina(o);
    ASSERT_EQ(fourth.lineas.size(), 1u);
    EXPECT_DOUBLE_EQ(fourth.lineas[0].cantidad, 1);
}

TEST_P(KitchenSendTest, AFailedSendMarksNothing) {
    const int64_t o = new_order();
    ASSERT_TRUE(db->save_orden_detalle(o, {{arepa, 1, 3.5}}).ok);
    if (is_mysql())
        exec("CREATE TRIGGER no_estado BEFORE UPDATE ON restaurante_orden FOR EACH ROW "
             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'sin estado'");
    else
        exec("CREATE TRIGGER no_estado BEFORE UPDATE ON restaurante_orden BEGIN SELECT RAISE(ABORT, 'sin estado'); END");
    ComandaEnvio failed = db->enviar_a_cocina(o);
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.lineas.empty());
    exec("DROP TRIGGER no_estado");
    EXPECT_DOUBLE_EQ(db->get_orden_detalle(o).front().enviada, 0);
    EXPECT_EQ(db->enviar_a_cocina(o).lineas.size(), 1u);
}

// A store of the previous version: no note nor sent columns. After the upgrade the lines of
// orders already in the kitchen count as sent (a send does not print them again), those of open
// orders do not.
TEST_P(KitchenSendTest, AnOlderStoreUpgradesWithKitchenOrdersCountedAsSent) {
    const int64_t cooking = new_order();
    ASSERT_TRUE(db->save_orden_detalle(cooking, {{arepa, 2, 3.5}}).ok);
    ASSERT_TRUE(db->actualizar_estado_orden(cooking, "en_preparacion").ok);
    ASSERT_TRUE(db->add_mesa("2", "Terraza").ok);
    int64_t mesa2 = 0;
    for (const auto& m : db->get_mesas())
        if (m.numero == "2") mesa2 = m.id;
    auto open = db->crear_orden_mesa(mesa2, 1);
    ASSERT_TRUE(open.ok);
    ASSERT_TRUE(db->save_orden_detalle(open.orden_id, {{jugo, 1, 1.25}}).ok);
    exec("ALTER TABLE restaurante_orden_detalle DROP COLUMN nota");
    exec("ALTER TABLE restaurante_orden_detalle DROP COLUMN cantidad_enviada");
    if (is_mysql()) exec("UPDATE vendara_schema_version SET version = 15 WHERE id = 1");
    else exec("PRAGMA user_version = 15");
    db.reset();
    db = make_facade(config, data_dir->path());

    auto cooking_lines = db->get_orden_detalle(cooking);
    ASSERT_EQ(cooking_lines.size(), 1u);
    EXPECT_DOUBLE_EQ(cooking_lines[0].enviada, 2);
    EXPECT_EQ(cooking_lines[0].nota, "");
    EXPECT_TRUE(db->enviar_a_cocina(cooking).lineas.empty());
    EXPECT_DOUBLE_EQ(db->get_orden_detalle(open.orden_id).front().enviada, 0);
    EXPECT_EQ(db->enviar_a_cocina(open.orden_id).lineas.size(), 1u);
}

VENDARA_ENGINES(KitchenSendTest);

}  // namespace
}  // namespace vendara::test
