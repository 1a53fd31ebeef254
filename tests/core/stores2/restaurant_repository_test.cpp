/*
 * Checks how dining tables, their orders and the order lines move together through the store's
 * calls. Most cases create a table, open an order on it, change one of them through `db`, and then
 * read the outcome back through the store or with plain SQL. The states carry the rules: opening
 * an order occupies its table, and an order's state decides whether it is active, listed on a
 * board or closed by freeing the table. Failure cases provoke an error partway through a write and
 * expect the earlier rows and totals back. The last test drives the repository directly over a
 * database that cannot be opened.
 */
#include <limits>

#include "db/sqlite_source.h"
#include "stores_fixture.h"

using namespace vendara;
using namespace vendara::test;

class RestaurantStoreTest : public StoresTest {
protected:
    // The new id is taken as the highest `mesa_id`, so this relies on ids growing and on no other
    // insert coming in between.
    int64_t new_mesa(const std::string& numero, const std::string& ubicacion = "Salón") {
        EXPECT_TRUE(db->add_mesa(numero, ubicacion).ok);
        return scalar("SELECT MAX(mesa_id) FROM restaurante_mesa").as_int();
    }
    // Opens the order as user 1. A refusal is recorded with its message but does not stop the
    // test, so later checks may fail as a consequence.
    int64_t new_orden(int64_t mesa) {
        auto r = db->crear_orden_mesa(mesa, 1);
        EXPECT_TRUE(r.ok) << r.message;
        return r.orden_id;
    }
    // Reads the state column straight from the table, so the check does not depend on the store's
    // own read methods.
    std::string estado_mesa(int64_t mid) {
        return scalar("SELECT mesa_estado FROM restaurante_mesa WHERE mesa_id = %s", {mid}).as_text();
    }
    std::string estado_orden(int64_t oid) {
        return scalar("SELECT orden_estado FROM restaurante_orden WHERE orden_id = %s", {oid}).as_text();
    }
    // The table name is joined into the SQL because a placeholder can bind a value but not an
    // identifier. Pass fixed names.
    int64_t count(const std::string& table) { return scalar("SELECT COUNT(*) FROM " + table).as_int(); }
};

TEST_P(RestaurantStoreTest, TablesAreCreatedAvailableAndFoundByLabelOrLocation) {
    auto r = db->add_mesa("1", "Terraza", std::string("Pérez"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Mesa creada con éxito");
    db->add_mesa("2", "Salón");
    db->add_mesa("B3", "Barra");

    auto all = db->get_mesas();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_GT(all[0].id, 0);
    EXPECT_EQ(all[0].numero, "1");
    EXPECT_EQ(all[0].ubicacion, "Terraza");
    EXPECT_EQ(all[0].estado, "disponible");  // a reservation name does not reserve it
    EXPECT_EQ(all[0].reserva_nombre, std::optional<std::string>("Pérez"));
    EXPECT_FALSE(all[1].reserva_nombre.has_value());

    struct Case { const char* search; std::vector<std::string> numeros; };
    // "rra" matches two locations, Terraza and Barra, while "3" matches the label B3. Comparing
    // whole vectors also checks the order of the results.
    for (const Case& c : {Case{"rra", {"1", "B3"}}, Case{"3", {"B3"}}, Case{"Cocina", {}}}) {
        std::vector<std::string> got;
        for (const auto& m : db->get_mesas(c.search)) got.push_back(m.numero);
        EXPECT_EQ(got, c.numeros) << c.search;
    }
}

TEST_P(RestaurantStoreTest, UpdateAndReservationChangeTheTable) {
    int64_t m = new_mesa("5");
    // Leaves the table as "ocupada" with a name, so the reservation below has both a state and a
    // name to overwrite.
    auto r = db->update_mesa(m, "5A", "Jardín", "ocupada", std::string("Ana"));
    EXPECT_EQ(r.message, "Mesa actualizada con éxito");
    auto row = db->get_mesas()[0];
    EXPECT_EQ(row.numero, "5A");
    EXPECT_EQ(row.ubicacion, "Jardín");
    EXPECT_EQ(row.estado, "ocupada");

    r = db->update_mesa_reserva(m, std::string("Luis"));
    EXPECT_EQ(r.message, "Mesa reservada con éxito");
    EXPECT_EQ(estado_mesa(m), "reservada");
    EXPECT_EQ(db->get_mesas()[0].reserva_nombre.value_or(""), "Luis");
    // Passing no name clears the guest but still sets or keeps "reservada"; it does not make the
    // table available.
    EXPECT_TRUE(db->update_mesa_reserva(m, std::nullopt).ok);  // the guest arrived
    EXPECT_EQ(estado_mesa(m), "reservada");
    EXPECT_FALSE(db->get_mesas()[0].reserva_nombre.has_value());
}

TEST_P(RestaurantStoreTest, NewOrderOccupiesTheTableAndIsItsActiveOrder) {
    int64_t m = new_mesa("1");
    // Starting from a reserved table shows that the order changes the state to "ocupada" without
    // dropping the guest's name, and that a reservation alone gives no active order.
    db->update_mesa_reserva(m, std::string("Ana"));
    EXPECT_FALSE(db->get_mesa_orden_activa(m).has_value());
    auto r = db->crear_orden_mesa(m, 1, 7);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_GT(r.orden_id, 0);
    EXPECT_EQ(estado_mesa(m), "ocupada");
    EXPECT_EQ(db->get_mesas()[0].reserva_nombre.value_or(""), "Ana");  // kept

    auto activa = db->get_mesa_orden_activa(m);
    ASSERT_TRUE(activa.has_value());
    EXPECT_EQ(activa->orden_id, r.orden_id);
    EXPECT_EQ(activa->mesa_id, m);
    EXPECT_EQ(activa->usuario_id, 1);
    EXPECT_EQ(activa->estado, "abierta");
    EXPECT_EQ(activa->total, 0.0);
    EXPECT_EQ(activa->cliente_id, 7);
    EXPECT_FALSE(activa->fecha.empty());
}

TEST_P(RestaurantStoreTest, SavingLinesReplacesThemAndSetsTheTotal) {
    int64_t a = add_product("Arepa", 10, std::nullopt, 1.5);
    int64_t b = add_product("Queso", 10, std::nullopt, 4.0, 0.5, "Kg");
    int64_t o = new_orden(new_mesa("1"));

    // Each item is product id, quantity and price. The subtotals are 2 × 1.5 = 3.0 and 0.5 × 4.0 =
    // 2.0, so the order's total must become 5.0.
    auto r = db->save_orden_detalle(o, std::vector<OrdenItem>{{a, 2, 1.5}, {b, 0.5, 4.0}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Ok");
    auto lines = db->get_orden_detalle(o);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].id, a);
    EXPECT_EQ(lines[0].orden_id, o);
    EXPECT_EQ(lines[0].nombre, "Arepa");
    EXPECT_DOUBLE_EQ(lines[0].cantidad, 2.0);
    EXPECT_DOUBLE_EQ(lines[0].precio, 1.5);
    EXPECT_EQ(lines[1].unidad, "Kg");
    // Sorting by `detalle_id` ties row 0 to the Arepa line and row 1 to the Queso line.
    auto subtotals = db->get_raw_data("SELECT subtotal FROM restaurante_orden_detalle WHERE orden_id = %s "
                                      "ORDER BY detalle_id",
                                      {o});
    EXPECT_DOUBLE_EQ(subtotals[0][0].as_double(), 3.0);
    EXPECT_DOUBLE_EQ(subtotals[1][0].as_double(), 2.0);
    EXPECT_DOUBLE_EQ(db->get_mesa_orden_activa(scalar("SELECT mesa_id FROM restaurante_orden").as_int())->total, 5.0);

    // What is read can be changed and saved back; the whole set is replaced, never merged.
    lines.pop_back();
    // With Queso dropped and the quantity cut to 1, the saved total must fall from 5.0 to 1 × 1.5
    // = 1.5. `item()` turns the line that was read into the type the save accepts.
    lines[0].cantidad = 1.0;
    EXPECT_TRUE(db->save_orden_detalle(o, std::vector<OrdenItem>{lines[0].item()}).ok);
    lines = db->get_orden_detalle(o);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].cantidad, 1.0);
    EXPECT_DOUBLE_EQ(scalar("SELECT orden_total FROM restaurante_orden WHERE orden_id = %s", {o}).as_double(), 1.5);

    // The same product twice is two lines; an empty list empties the order.
    db->save_orden_detalle(o, std::vector<OrdenItem>{{a, 1, 1.5}, {a, 1, 1.5}});
    EXPECT_EQ(db->get_orden_detalle(o).size(), 2u);
    EXPECT_TRUE(db->save_orden_detalle(o, std::vector<OrdenItem>{}).ok);
    EXPECT_TRUE(db->get_orden_detalle(o).empty());
    EXPECT_EQ(scalar("SELECT orden_total FROM restaurante_orden WHERE orden_id = %s", {o}).as_double(), 0.0);
}

TEST_P(RestaurantStoreTest, LinesOfDeletedProductsAreNotReturned) {
    int64_t a = add_product("Arepa", 10);
    int64_t b = add_product("Jugo", 10);
    int64_t o = new_orden(new_mesa("1"));
    db->save_orden_detalle(o, std::vector<OrdenItem>{{a, 1, 1}, {b, 1, 1}});
    // The product is removed after both lines were saved, so the order did hold two; the read must
    // then give just the Arepa line.
    exec("DELETE FROM producto WHERE producto_id = %s", {b});
    auto lines = db->get_orden_detalle(o);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].id, a);
}

TEST_P(RestaurantStoreTest, FailedLineSaveKeepsTheOldLinesAndTotal) {
    int64_t a = add_product("Arepa", 10);
    int64_t b = add_product("Jugo", 10);
    int64_t o = new_orden(new_mesa("1"));
    db->save_orden_detalle(o, std::vector<OrdenItem>{{a, 2, 1.5}});
    // The trigger refuses product b alone, so the save below fails at its second item, when the
    // first has nothing against it. A save that did not undo its work could leave the order with a
    // mix of old and new lines.
    fail_on("restaurante_orden_detalle", "INSERT", "NEW.producto_id = " + std::to_string(b));

    auto r = db->save_orden_detalle(o, std::vector<OrdenItem>{{a, 1, 1.5}, {b, 1, 3.0}});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("fallo provocado"), std::string::npos) << r.message;
    auto lines = db->get_orden_detalle(o);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].cantidad, 2.0);
    // Still 2 × 1.5 = 3.0 from the first save; the refused set would have come to 1.5 + 3.0 = 4.5.
    EXPECT_DOUBLE_EQ(scalar("SELECT orden_total FROM restaurante_orden WHERE orden_id = %s", {o}).as_double(), 3.0);
}

TEST_P(RestaurantStoreTest, ActiveOrderIsTheNewestNotClosedOne) {
    int64_t m = new_mesa("1");
    int64_t older = new_orden(m);
    // A second order on an occupied table is accepted, so one table can have several unclosed
    // orders at once.
    int64_t newer = new_orden(m);
    db->actualizar_estado_orden(newer, "pagada");
    EXPECT_EQ(db->get_mesa_orden_activa(m)->orden_id, newer);  // paid orders stay active

    // Either closing state takes the newer order out of the running, and the older one, still
    // open, becomes active again.
    for (const char* closed : {"finalizada", "cancelada"}) {
        db->actualizar_estado_orden(newer, closed);
        EXPECT_EQ(db->get_mesa_orden_activa(m)->orden_id, older) << closed;
    }
    db->actualizar_estado_orden(older, "cancelada");
    EXPECT_FALSE(db->get_mesa_orden_activa(m).has_value());
}

TEST_P(RestaurantStoreTest, FreeingATableClosesOnlyItsOpenOrders) {
    int64_t m1 = new_mesa("1");
    int64_t m2 = new_mesa("2");
    int64_t abierta = new_orden(m1);
    int64_t cocina = new_orden(m1);
    int64_t otra = new_orden(m2);
    db->actualizar_estado_orden(cocina, "en_preparacion");
    // Reserving after the orders were opened gives the table a name to clear, and puts it in
    // "reservada", so freeing is shown to work from that state too.
    db->update_mesa_reserva(m1, std::string("Ana"));

    auto r = db->liberar_mesa(m1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Mesa liberada con éxito");
    EXPECT_EQ(estado_mesa(m1), "disponible");
    EXPECT_FALSE(db->get_mesas()[0].reserva_nombre.has_value());
    EXPECT_EQ(estado_orden(abierta), "finalizada");
    EXPECT_EQ(estado_orden(cocina), "en_preparacion");  // still on the kitchen board
    EXPECT_EQ(estado_orden(otra), "abierta");           // another table's order is untouched
    // The table's state and its active order are separate facts: a table that is "disponible" can
    // still report an order.
    EXPECT_EQ(db->get_mesa_orden_activa(m1)->orden_id, cocina);

    // A paid order stays the table's active order after freeing, until a newer one is opened.
    db->actualizar_estado_orden(cocina, "pagada");
    db->liberar_mesa(m1);
    EXPECT_EQ(db->get_mesa_orden_activa(m1)->orden_id, cocina);
    int64_t nueva = new_orden(m1);
    EXPECT_EQ(db->get_mesa_orden_activa(m1)->orden_id, nueva);
}

TEST_P(RestaurantStoreTest, OrdersByStateAreJoinedAndOldestFirst) {
    int64_t m1 = new_mesa("1", "Terraza");
    int64_t m2 = new_mesa("2", "Salón");
    int64_t o1 = new_orden(m1);
    int64_t o2 = new_orden(m2);
    int64_t o3 = new_orden(m1);
    int64_t huerfana = new_orden(new_mesa("9"));
    for (int64_t o : {o1, o2, o3, huerfana}) db->actualizar_estado_orden(o, "listo");
    db->actualizar_estado_orden(o2, "entregado");
    // Deleted with plain SQL because `delete_mesa` would take the order along. The orphan is still
    // "listo", so the missing table is the one thing that keeps it out of the list.
    exec("DELETE FROM restaurante_mesa WHERE mesa_numero = '9'");  // orders of a vanished table are not listed

    auto listos = db->get_ordenes_por_estado({"listo"});
    ASSERT_EQ(listos.size(), 2u);
    EXPECT_EQ(listos[0].orden_id, o1);
    EXPECT_EQ(listos[1].orden_id, o3);
    EXPECT_EQ(listos[0].mesa_numero, "1");
    EXPECT_EQ(listos[0].mesa_ubicacion, "Terraza");
    EXPECT_EQ(listos[0].usuario_nombre, "Administrador");
    EXPECT_EQ(listos[0].estado, "listo");
    EXPECT_EQ(listos[0].total, 0.0);
    EXPECT_FALSE(listos[0].fecha.empty());

    EXPECT_EQ(db->get_ordenes_por_estado({"listo", "entregado"}).size(), 3u);
    EXPECT_TRUE(db->get_ordenes_por_estado({"x' OR '1'='1"}).empty());  // a state is a value, never SQL
    // No states means no orders, not an absence of filter.
    EXPECT_TRUE(db->get_ordenes_por_estado({}).empty());
}

TEST_P(RestaurantStoreTest, LinesOfTheOrdersInSomeStatesComeInOneRead) {
    int64_t a = add_product("Arepa", 10), b = add_product("Jugo", 10), gone = add_product("Torta", 10);
    int64_t m = new_mesa("1");
    int64_t o1 = new_orden(m), o2 = new_orden(m), o3 = new_orden(m);
    // Product b is saved before a although its id is higher, so the expected sequence below shows
    // that lines keep the order they were saved in, not product order.
    db->save_orden_detalle(o1, std::vector<OrdenItem>{{b, 2, 1.25}, {a, 0.5, 3}});
    db->save_orden_detalle(o2, std::vector<OrdenItem>{{a, 1, 3}, {gone, 1, 4}});
    db->save_orden_detalle(o3, std::vector<OrdenItem>{{a, 7, 3}});
    db->actualizar_estado_orden(o2, "en_preparacion");
    db->actualizar_estado_orden(o3, "listo");
    exec("DELETE FROM producto WHERE producto_id = %s", {gone});

    auto lines = db->get_lineas_por_estado({"abierta", "en_preparacion"});
    // Of the four lines in o1 and o2, the one for the deleted product drops out, leaving three; o3
    // is "listo" and was not asked for. The assertion also guards the indexing below.
    ASSERT_EQ(lines.size(), 3u);
    struct Want { int64_t orden, id; double cantidad; };
    std::vector<Want> want{{o1, b, 2}, {o1, a, 0.5}, {o2, a, 1}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(lines[i].orden_id, want[i].orden) << i;
        EXPECT_EQ(lines[i].id, want[i].id) << i;
        EXPECT_DOUBLE_EQ(lines[i].cantidad, want[i].cantidad) << i;
    }
    EXPECT_EQ(lines[0].nombre, "Jugo");
    EXPECT_DOUBLE_EQ(lines[0].precio, 1.25);
    EXPECT_EQ(lines[0].unidad, "Unidad");
    EXPECT_EQ(db->get_lineas_por_estado({"listo"}).size(), 1u);
    EXPECT_TRUE(db->get_lineas_por_estado({}).empty());
}

TEST_P(RestaurantStoreTest, DeletingATableRemovesItsOrdersAndLinesOrNothing) {
    int64_t p = add_product("Arepa", 10);
    int64_t m = new_mesa("1");
    int64_t keep = new_mesa("2");
    int64_t o1 = new_orden(m);
    new_orden(m);
    int64_t other = new_orden(keep);
    db->save_orden_detalle(o1, std::vector<OrdenItem>{{p, 1, 1}});
    db->save_orden_detalle(other, std::vector<OrdenItem>{{p, 1, 1}});

    // Blocks the removal of the table's own row, so the whole deletion must be undone, including
    // what was already removed from its orders and lines.
    std::string trigger = fail_on("restaurante_mesa", "DELETE");
    auto r = db->delete_mesa(m);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(count("restaurante_orden"), 3);  // the orders deleted first are back
    EXPECT_EQ(count("restaurante_orden_detalle"), 2);
    EXPECT_EQ(count("restaurante_mesa"), 2);

    drop_trigger(trigger);
    r = db->delete_mesa(m);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Mesa y registros asociados eliminados.");
    // The table had two of the three orders and one of the two lines, so one of each remains, all
    // belonging to the other table.
    EXPECT_EQ(count("restaurante_mesa"), 1);
    EXPECT_EQ(count("restaurante_orden"), 1);
    EXPECT_EQ(count("restaurante_orden_detalle"), 1);
    EXPECT_EQ(db->get_orden_detalle(other).size(), 1u);
}

// Here `ok` means that no statement failed, not that a row was found, so a caller cannot use it to
// learn whether an id exists.
TEST_P(RestaurantStoreTest, WritesOnUnknownIdsChangeNothingAndStillSucceed) {
    EXPECT_TRUE(db->update_mesa(99, "x", "y", "ocupada").ok);
    EXPECT_TRUE(db->actualizar_estado_orden(99, "listo").ok);
    EXPECT_TRUE(db->liberar_mesa(99).ok);
    EXPECT_EQ(count("restaurante_mesa"), 0);
}

TEST_P(RestaurantStoreTest, LinesWithoutSenseAreRefusedAndTheOrderKept) {
    int64_t a = add_product("Arepa", 10);
    int64_t o = new_orden(new_mesa("1"));
    ASSERT_TRUE(db->save_orden_detalle(o, std::vector<OrdenItem>{{a, 2, 1.5}}).ok);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double cantidad, precio; const char* word; };
    // NaN and infinity have their own cases because a plain `cantidad <= 0` or `precio < 0` test
    // is false for NaN and for positive infinity, and would let them through.
    for (const Case& c : {Case{0, 1.5, "Cantidad"}, Case{-1, 1.5, "Cantidad"}, Case{nan, 1.5, "Cantidad"},
                          Case{inf, 1.5, "Cantidad"}, Case{1, -0.01, "Precio"}, Case{1, nan, "Precio"},
                          Case{1, inf, "Precio"}}) {
        // The bad line comes second, after a valid one, so the refusal must cover the whole set
        // and not just the line at fault.
        auto r = db->save_orden_detalle(o, std::vector<OrdenItem>{{a, 1, 1.5}, {a, c.cantidad, c.precio}});
        EXPECT_FALSE(r.ok) << c.cantidad << " " << c.precio;
        // `rfind` with position 0 matches only at the start, so the message must begin with the
        // name of the field at fault.
        EXPECT_EQ(r.message.rfind(c.word, 0), 0u) << r.message;
        auto lines = db->get_orden_detalle(o);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_DOUBLE_EQ(lines[0].cantidad, 2.0);
        EXPECT_DOUBLE_EQ(scalar("SELECT orden_total FROM restaurante_orden WHERE orden_id = %s", {o}).as_double(), 3.0);
    }
    // A price of zero is accepted while a quantity of zero is not, and fractions of a unit are
    // allowed.
    EXPECT_TRUE(db->save_orden_detalle(o, std::vector<OrdenItem>{{a, 0.25, 0}}).ok);  // a free weighed line
}

TEST_P(RestaurantStoreTest, ChargedOrderFreesItsTableUnlessANewerOrderServesIt) {
    int64_t m1 = new_mesa("1");
    int64_t m2 = new_mesa("2");
    db->update_mesa_reserva(m1, std::string("Ana"));
    int64_t o1 = new_orden(m1);
    int64_t o2 = new_orden(m2);

    // Not paid yet: nothing moves.
    EXPECT_TRUE(db->liberar_mesa_cobrada(o1).ok);
    EXPECT_EQ(estado_mesa(m1), "ocupada");

    db->actualizar_estado_orden(o1, "pagada");
    auto r = db->liberar_mesa_cobrada(o1);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(estado_mesa(m1), "disponible");
    EXPECT_FALSE(db->get_mesas()[0].reserva_nombre.has_value());
    EXPECT_EQ(estado_orden(o1), "pagada");  // the sale's state stays
    EXPECT_EQ(estado_mesa(m2), "ocupada");  // another table is untouched
    EXPECT_EQ(estado_orden(o2), "abierta");

    // The table was freed by hand and serves a new guest when the old order is charged.
    db->actualizar_estado_orden(o2, "en_preparacion");
    db->liberar_mesa(m2);
    int64_t nueva = new_orden(m2);
    db->actualizar_estado_orden(o2, "pagada");
    EXPECT_TRUE(db->liberar_mesa_cobrada(o2).ok);
    EXPECT_EQ(estado_mesa(m2), "ocupada");
    EXPECT_EQ(estado_orden(nueva), "abierta");
    EXPECT_TRUE(db->liberar_mesa_cobrada(999).ok);  // an unknown order changes nothing

    // The trigger covers the tables and not the orders, so marking `nueva` as paid still works. It
    // is the newest order of its table, so the charge does try to free it, and the blocked update
    // must come back as a failed result.
    std::string trigger = fail_on("restaurante_mesa", "UPDATE");
    db->actualizar_estado_orden(nueva, "pagada");
    EXPECT_FALSE(db->liberar_mesa_cobrada(nueva).ok);
    drop_trigger(trigger);
    EXPECT_EQ(estado_mesa(m2), "ocupada");
}

VENDARA_ENGINES(RestaurantStoreTest);

TEST(RestaurantStoreFailure, UnreachableDatabase) {
    TempDir dir;
    // SQLite can create a missing file but not a missing folder, so opening fails. Building the
    // repository does not throw; the error appears when a method is called.
    RestaurantRepository store(std::make_shared<SQLiteSource>(dir / "no-such-folder/x.db"), test_logger(), nullptr,
                               "sqlite");
    EXPECT_THROW(store.get_mesas(), std::exception);
    EXPECT_THROW(store.get_mesa_orden_activa(1), std::exception);
    EXPECT_THROW(store.get_orden_detalle(1), std::exception);
    // Unlike the reads around it, this one answers with an empty list, so a caller sees the same
    // thing for a failure as for no orders.
    EXPECT_TRUE(store.get_ordenes_por_estado({"abierta"}).empty());
    EXPECT_THROW(store.get_lineas_por_estado({"abierta"}), std::exception);
    EXPECT_FALSE(store.crear_orden_mesa(1, 1).ok);
    // Writes report the failure through `ok` instead of throwing, so callers must check the
    // result.
    for (const Result& r : {store.add_mesa("1", "x"), store.delete_mesa(1), store.liberar_mesa(1),
                            store.save_orden_detalle(1, std::vector<OrdenItem>{{1, 1, 1}})})
        EXPECT_FALSE(r.ok);
}
