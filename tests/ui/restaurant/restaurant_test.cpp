// The restaurant view through its real widgets: the tables board, table management, the order
// window and its product selector, the kitchen and deliveries boards, and the way an order
// travels to the terminal and back.
#include <QtTest>

#include "restaurant_fixture.h"
#include "restaurant_measure.h"
#include "restaurant_screenshots.h"

using namespace vendara::ui;
using vendara::test::PosBench;
using vendara::test::RestaurantBench;
using vendara::test::settle;

// Each slot starts from a fresh bench and compares the exact Spanish wording of boxes and labels,
// so a changed text in the program must be changed here too.
class RestaurantTest : public QObject {
    Q_OBJECT
private slots:
    void a_new_user_serves_a_table_from_order_to_payment();
    void mass_delete_warns_and_removes_exactly_the_chosen_tables();
    void form_and_card_refusals();
    void state_corrections_and_stale_cards();
    void order_window_of_an_empty_or_paid_order();
    void selector_quantities_and_stock();
    void store_failures_reach_the_operator();
    void boards_lay_out_in_rows_and_follow_other_terminals();
    void terminal_f4_and_the_order_window_agree();
    void terminal_tells_when_the_order_was_not_saved();
};

// Follows one table through its whole service: created, opened, filled, pre-billed, cooked,
// delivered, charged and opened again for the next guest. The steps build on each other, and after
// most of them both the screen and the stored rows are checked.
void RestaurantTest::a_new_user_serves_a_table_from_order_to_payment() {
    RestaurantBench r;
    const int64_t arepa = r.b.add_product("AR", "Arepa Reina", 3.5, 50);
    const int64_t queso = r.b.add_product("QL", "Queso Llanero", 5.8, 7.5, "Kilogramo");
    // With a stock of 0 this product must stay out of the selector, even when it is searched by
    // name.
    r.b.add_product("AG", "Agua Mineral", 0.8, 0);
    r.b.open_cash(20);
    QCOMPARE(r.rm->current_tab(), RestaurantModule::TAB_MESAS);
    QVERIFY(r.rm->mesas_model()->rowCount() == 0);

    // Three tables through the management tab; the third reserved through its form.
    r.show_tab(RestaurantModule::TAB_GESTION);
    r.create_mesa("1", "Salón");
    QCOMPARE(r.boxes().last()->title, QString("Éxito"));
    QCOMPARE(r.boxes().last()->text, QString("Mesa creada con éxito"));
    r.create_mesa("2", "Terraza");
    r.create_mesa("3", "Barra", "Familia Pérez", "reservada");  // a new table is free whatever the form says
    auto mesas = r.rows("SELECT mesa_numero, mesa_ubicacion, mesa_estado, mesa_reserva_nombre FROM restaurante_mesa "
                        "ORDER BY mesa_id");
    // Rows come in order of creation, so index 2 is the third table, the one whose form asked for
    // "reservada".
    QCOMPARE(int(mesas.size()), 3);
    QCOMPARE(mesas[2]["mesa_estado"].as_text(), std::string("disponible"));
    QCOMPARE(mesas[2]["mesa_reserva_nombre"].as_text(), std::string("Familia Pérez"));
    QCOMPARE(r.rm->mesas_model()->rowCount(), 3);

    auto* table = r.rm->mesas_table();
    // The row is looked up by label and turned into a point in the viewport, so the test does not
    // depend on how the list is sorted.
    QModelIndex third = table->model()->index(r.card_row("3"), MesaTableModel::NumeroColumn);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(third).center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(third).center());
    settle();
    QVERIFY(r.rm->mesa_form() && r.rm->mesa_form()->is_edit());
    QCOMPARE(r.rm->mesa_form()->reserva_entry()->text(), QString("Familia Pérez"));
    // Editing does accept the state, unlike creation: the same choice that was ignored for a new
    // table is now stored.
    r.rm->mesa_form()->estado_combo()->setCurrentText("reservada");
    RestaurantBench::click(r.rm->mesa_form()->save_button());
    QCOMPARE(r.boxes().last()->text, QString("Mesa actualizada con éxito"));
    QCOMPARE(r.mesa_estado(r.mesa_id("3")), std::string("reservada"));
    QCOMPARE(table->model()->index(r.card_row("3"), MesaTableModel::EstadoColumn).data().toString(), QString("reservada"));

    // The board shows the three states' cards.
    r.show_tab(RestaurantModule::TAB_MESAS);
    QCOMPARE(r.rm->mesas_model()->rowCount(), 3);

    // Table 1: a new order, and its window.
    r.boxes().yes_no_answers.push_back(true);
    // The yes was queued before this click, because the question is answered while the click is
    // being handled.
    r.click_mesa("1");
    QCOMPARE(r.boxes().last()->title, QString("Nueva Orden"));
    QCOMPARE(r.boxes().last()->text, QString("¿Abrir pedido para esta mesa?"));
    const int64_t mesa1 = r.mesa_id("1");
    QCOMPARE(r.mesa_estado(mesa1), std::string("ocupada"));
    auto orden_rows = r.rows("SELECT orden_id, orden_estado, usuario_id FROM restaurante_orden WHERE mesa_id = %s", {mesa1});
    // One click must open exactly one order, in state "abierta" and under the user who is logged
    // in.
    QCOMPARE(int(orden_rows.size()), 1);
    const int64_t orden = orden_rows[0]["orden_id"].as_int();
    QCOMPARE(orden_rows[0]["orden_estado"].as_text(), std::string("abierta"));
    QCOMPARE(orden_rows[0]["usuario_id"].as_int(), r.b.uid());
    OrderWindow* w = r.rm->order_window();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->windowTitle(), QString("Detalle de Orden #%1").arg(orden));
    QCOMPARE(w->state_label()->text(), QString("ESTADO: ABIERTA"));
    QCOMPARE(w->total_label()->text(), QString("TOTAL PEDIDO: $0.00"));
    // No reload is asked for here: opening the order has already brought the card up to date.
    QCOMPARE(r.rm->mesas_model()->index(r.card_row("1"), 0).data(MesaTableModel::EstadoRole).toString(),
             QString("ocupada"));

    // Products through the selector, searched without accents or capitals.
    RestaurantBench::click(w->add_button());
    ProductSelector* s = r.rm->product_selector();
    QVERIFY(s && s->isVisible());
    QCOMPARE(s->windowTitle(), QString("Añadir Productos a la Orden"));
    // The cursor is already in the search field, so the operator can type at once.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s->search_field()));
    RestaurantBench::type(s->search_field(), "a");
    QVERIFY(s->row_of("Arepa Reina") >= 0);
    QCOMPARE(s->row_of("Agua Mineral"), -1);  // no stock, not offered
    RestaurantBench::type(s->search_field(), "agua");
    QCOMPARE(s->product_model()->rowCount(), 0);
    QVERIFY(s->empty_state()->isVisible());
    RestaurantBench::type(s->search_field(), "arepa");
    QCOMPARE(s->product_model()->rowCount(), 1);
    QVERIFY(!s->empty_state()->isVisible());
    // Two clicks on the same card make one line of quantity 2, not two lines.
    RestaurantBench::click_card_button(s->product_view(), 0);
    RestaurantBench::click_card_button(s->product_view(), 0);
    QCOMPARE(s->windowTitle(), QString("Producto añadido: Arepa Reina"));
    RestaurantBench::type(s->search_field(), "queso");
    // Goods sold by the kilogram ask for a weight, and the answer may use a decimal comma. It is
    // queued before the card is clicked.
    r.boxes().text_answers.push_back(QString("0,75"));
    RestaurantBench::click_card_button(s->product_view(), s->row_of("Queso Llanero"));
    QCOMPARE(r.boxes().last()->title, QString("Pesaje"));
    QCOMPARE(r.boxes().last()->text, QString("Ingrese cantidad (Kilogramo):"));
    auto lines = r.rows("SELECT producto_id, cantidad, precio_venta, subtotal FROM restaurante_orden_detalle "
                        "WHERE orden_id = %s ORDER BY detalle_id",
                        {orden});
    // Two lines for three additions: the arepas were merged. Sorting by detalle_id gives them in
    // the order they were first added.
    QCOMPARE(int(lines.size()), 2);
    QCOMPARE(lines[0]["producto_id"].as_int(), arepa);
    QCOMPARE(lines[0]["cantidad"].as_double(), 2.0);
    QCOMPARE(lines[1]["producto_id"].as_int(), queso);
    QCOMPARE(lines[1]["cantidad"].as_double(), 0.75);
    QCOMPARE(lines[1]["precio_venta"].as_double(), 5.8);
    // 2 x 3.50 is 7.00 and 0.75 x 5.80 is 4.35, so the order comes to 11.35. The same sum must
    // appear in the window, on the pre-bill and at the terminal.
    QCOMPARE(r.rows("SELECT orden_total FROM restaurante_orden WHERE orden_id = %s", {orden})[0]["orden_total"].as_double(),
             2 * 3.5 + 0.75 * 5.8);
    // The order window followed each addition.
    QCOMPARE(r.window_lines(), (QStringList{"2.0x Arepa Reina | $7.00", "0.75x Queso Llanero | $4.35"}));
    QCOMPARE(w->total_label()->text(), QString("TOTAL PEDIDO: $11.35"));
    s->close();
    settle();

    // The pre-bill: the window stays, the state does not change.
    RestaurantBench::click(w->imprimir_precuenta_button());
    QCOMPARE(r.boxes().last()->title, QString("Impresión"));
    QCOMPARE(r.boxes().last()->text, QString("Documento de Mesa 1 generado."));
    QVERIFY(w->isVisible());
    QCOMPARE(r.orden_estado(orden), std::string("abierta"));
    auto precuentas = r.documents("Precuentas");
    QCOMPARE(int(precuentas.size()), 1);
    // Only the start of the name is compared, as the remainder is not fixed in this test.
    QVERIFY(QString::fromStdString(precuentas[0].filename().string()).startsWith("Precuenta_Mesa_1_"));
    const std::string pre = vendara::test::pdf_text(precuentas[0]);
    for (const char* expected : {"MESA 1", "Arepa Reina", "Queso Llanero", "TOTAL A PAGAR:", "$11.35"})
        QVERIFY2(pre.find(expected) != std::string::npos, expected);

    // To the kitchen: the ticket, the state, the window closes.
    RestaurantBench::click(w->kitchen_button());
    QCOMPARE(r.boxes().last()->title, QString("Cocina"));
    QCOMPARE(r.boxes().last()->text, QString("Comanda enviada a cocina."));
    // A null window means it has closed. Sending to the kitchen ends the visit to the order, while
    // printing the pre-bill did not.
    QVERIFY(!r.rm->order_window());
    QCOMPARE(r.orden_estado(orden), std::string("en_preparacion"));
    auto comandas = r.documents("Comandas");
    QCOMPARE(int(comandas.size()), 1);
    // The ticket writes quantities its own way: 2x for units and 0.750 kg for weight, where the
    // order window shows 2.0x and 0.75x.
    const std::string com = vendara::test::pdf_text(comandas[0]);
    for (const char* expected : {"COMANDA DE COCINA", "MESA 1", "2x", "Arepa Reina", "0.750 kg", "Queso Llanero",
                                 "Buen Provecho"})
        QVERIFY2(com.find(expected) != std::string::npos, expected);
    // The kitchen ticket carries no amount to pay; that belongs to the pre-bill.
    QVERIFY(com.find("TOTAL A PAGAR") == std::string::npos);

    // Through the kitchen states.
    r.show_tab(RestaurantModule::TAB_COCINA);
    QCOMPARE(r.rm->kitchen_model()->rowCount(), 1);
    QCOMPARE(r.rm->kitchen_model()->index(0, 0).data(OrderBoardModel::MesaRole).toString(), QString("MESA 1"));
    QCOMPARE(r.rm->kitchen_model()->index(0, 0).data(OrderBoardModel::MeseroRole).toString(),
             QString("Mesero: Administrador"));
    QCOMPARE(r.card_lines(r.rm->kitchen_model(), 0), (QStringList{"• 2.0x Arepa Reina", "• 0.75x Queso Llanero"}));
    // The button on a kitchen card marks the order "listo", which takes it off this board and puts
    // it on the deliveries board.
    RestaurantBench::click_card_button(r.rm->kitchen_board(), 0);
    QCOMPARE(r.orden_estado(orden), std::string("listo"));
    QCOMPARE(r.rm->kitchen_model()->rowCount(), 0);
    r.show_tab(RestaurantModule::TAB_ENTREGAS);
    QCOMPARE(r.rm->deliveries_model()->rowCount(), 1);
    // The same kind of button on a delivery card moves the order to "entregado", and the card
    // leaves this board as well.
    RestaurantBench::click_card_button(r.rm->deliveries_board(), 0);
    QCOMPARE(r.orden_estado(orden), std::string("entregado"));
    QCOMPARE(r.rm->deliveries_model()->rowCount(), 0);

    // Charged at the terminal: the order is paid and the table free again.
    r.show_tab(RestaurantModule::TAB_MESAS);
    // Delivery does not free the table, so this click opens the existing order. No answer is
    // queued because no question is expected.
    r.click_mesa("1");
    w = r.rm->order_window();
    QVERIFY(w);
    QCOMPARE(w->state_label()->text(), QString("ESTADO: ENTREGADO"));
    r.boxes().yes_no_answers.push_back(true);
    RestaurantBench::click(w->charge_button());
    QCOMPARE(r.boxes().last()->title, QString("Finalizar"));
    QCOMPARE(r.boxes().last()->text, QString("¿Abrir terminal de ventas para cobrar la Mesa 1?"));
    QVERIFY(!r.rm->order_window());
    // Opening the terminal is scheduled work, so the manual scheduler has to be moved on before
    // the terminal is looked up.
    r.b.env.scheduler->advance(300);
    settle();
    auto* pos = dynamic_cast<POSModule*>(r.b.shell->pos_instance());
    QVERIFY(pos);
    // The tab must remember which order it came from; this link is what lets the sale mark the
    // order paid and free the table.
    QCOMPARE(pos->current_tab()->orden_id, std::optional<int64_t>(orden));
    QCOMPARE(pos->total_label()->text(), QString("TOTAL: $ 11.35"));
    pos->finalizar_venta();
    QVERIFY(vendara::test::PosBench::pay_exact(pos));  // the payment window, Enter
    QCOMPARE(r.b.box_texts("Éxito").size(), 5);  // three tables created, one updated, one sale
    QCOMPARE(r.orden_estado(orden), std::string("pagada"));
    QCOMPARE(r.mesa_estado(mesa1), std::string("disponible"));
    QCOMPARE(r.b.count("venta"), 1);
    r.b.close_pos();
    // Called by hand in place of waiting for the timer, so the board picks up the state that the
    // terminal changed.
    r.rm->auto_refresh();
    QCOMPARE(r.rm->mesas_model()->index(r.card_row("1"), 0).data(MesaTableModel::EstadoRole).toString(),
             QString("disponible"));
    // The next guest gets a new order; the paid one stays paid.
    r.boxes().yes_no_answers.push_back(true);
    r.click_mesa("1");
    QVERIFY(r.rm->order_window());
    // A new id shows that the table's link to the paid order is gone; reusing it would add new
    // food to a closed bill.
    QVERIFY(r.rm->order_window()->orden_id() != orden);
    QCOMPARE(r.rm->order_window()->total_label()->text(), QString("TOTAL PEDIDO: $0.00"));
    QCOMPARE(r.orden_estado(orden), std::string("pagada"));
}

// Deletes tables from the management list and from the form, covering refusal, cancelling, success
// and a failing store. After each step the remaining rows are counted, to show that no other table
// was touched.
void RestaurantTest::mass_delete_warns_and_removes_exactly_the_chosen_tables() {
    RestaurantBench r;
    const int64_t p = r.b.add_product("AR", "Arepa", 2, 50);
    int64_t m1 = r.add_mesa("1"), m2 = r.add_mesa("2"), m3 = r.add_mesa("3"), m4 = r.add_mesa("4");
    // Table 2 served an order that was freed; table 4 is busy.
    auto o2 = r.db().crear_orden_mesa(m2, r.b.uid());
    // Table 2 gets an order with a line, the only line in this test, so deleting the table has to
    // clear its orders and their lines as well.
    r.db().save_orden_detalle(o2.orden_id, std::vector<vendara::OrdenItem>{{p, 1, 2}});
    r.db().liberar_mesa(m2);
    // Table 1 gets a finished order without lines. It must survive the deletion of other tables,
    // and later it gives the failing delete a row to fail on.
    auto o1 = r.db().crear_orden_mesa(m1, r.b.uid());
    r.db().liberar_mesa(m1);
    auto o4 = r.db().crear_orden_mesa(m4, r.b.uid());
    r.show_tab(RestaurantModule::TAB_GESTION);
    // With nothing chosen there is nothing to delete, so the button is off.
    QVERIFY(!r.rm->delete_button()->isEnabled());

    // An occupied table among the chosen refuses the whole action.
    r.select_rows({"2", "4"});
    QVERIFY(r.rm->delete_button()->isEnabled());
    // Table 2 could be deleted alone, but it was chosen together with busy table 4. The count of 4
    // shows that the action is not carried out in part.
    RestaurantBench::click(r.rm->delete_button());
    QCOMPARE(r.boxes().last()->title, QString("Acción Denegada"));
    QCOMPARE(r.boxes().last()->text, QString("La Mesa 4 tiene un pedido activo y no se puede eliminar."));
    QCOMPARE(r.b.count("restaurante_mesa"), 4);

    // "No" keeps everything.
    r.select_rows({"2", "3"});
    // Declining must leave both tables, so the warning is checked in full here and the deletion is
    // tried again below.
    r.boxes().yes_no_answers.push_back(false);
    RestaurantBench::click(r.rm->delete_button());
    QCOMPARE(r.boxes().last()->title, QString("Confirmar Eliminación Masiva"));
    QCOMPARE(r.boxes().last()->text,
             QString("¿Eliminar 2 mesa(s) seleccionada(s)?\n\n⚠️ ¡ADVERTENCIA CRÍTICA!\nSe borrarán permanentemente todos "
                     "los registros asociados:\n• Historial de pedidos\n• Estadísticas de consumo\n• Datos de "
                     "facturación de estas mesas\n\nEsta acción no se puede deshacer. ¿Desea continuar?"));
    QCOMPARE(r.b.count("restaurante_mesa"), 4);

    r.select_rows({"2", "3"});
    r.boxes().yes_no_answers.push_back(true);
    RestaurantBench::click(r.rm->delete_button());
    QCOMPARE(r.boxes().last()->title, QString("Éxito"));
    QCOMPARE(r.boxes().last()->text, QString("2 mesa(s) y sus registros eliminados correctamente"));
    auto left = r.rows("SELECT mesa_id FROM restaurante_mesa ORDER BY mesa_id");
    QCOMPARE(int(left.size()), 2);
    // Exactly tables 1 and 4 remain, compared by id, since a count alone would not notice that the
    // wrong pair had gone.
    QCOMPARE(left[0]["mesa_id"].as_int(), m1);
    QCOMPARE(left[1]["mesa_id"].as_int(), m4);
    QCOMPARE(int(r.rows("SELECT orden_id FROM restaurante_orden WHERE mesa_id IN (%s, %s)", {m2, m3}).size()), 0);
    QCOMPARE(r.orden_estado(o1.orden_id), std::string("finalizada"));  // other tables' orders stay
    QCOMPARE(r.orden_estado(o4.orden_id), std::string("abierta"));
    // The one stored line belonged to table 2's order, so an empty table proves that lines go
    // together with their order.
    QCOMPARE(r.b.count("restaurante_orden_detalle"), 0);
    QCOMPARE(r.rm->mesas_model()->rowCount(), 2);
    // The deletion also ends the selection, so the button switches off again.
    QVERIFY(!r.rm->delete_button()->isEnabled());

    // A failing delete is reported with what was really deleted.
    r.fail_on("no_borrar_orden", "restaurante_orden", "DELETE");
    // The trigger fires per deleted order row. Table 1 still has its finished order, so its
    // deletion reaches the failure; a table without any order would not.
    r.select_rows({"1"});
    r.boxes().yes_no_answers.push_back(true);
    RestaurantBench::click(r.rm->delete_button());
    QCOMPARE(r.boxes().last()->title, QString("Error al eliminar"));
    QVERIFY(r.boxes().last()->text.startsWith("Algunas mesas no pudieron eliminarse:\nMesa 1: "));
    QVERIFY(r.boxes().last()->text.contains("fallo provocado"));
    // Both tables are still there: when an order cannot be deleted, its table is kept as well.
    QCOMPARE(r.b.count("restaurante_mesa"), 2);
    r.drop_trigger("no_borrar_orden");

    // The single delete in the form asks with its own warning.
    int row = r.card_row("1");
    r.rm->open_mesa_form(r.rm->mesas_model()->row_at(row));
    r.boxes().yes_no_answers.push_back(true);
    RestaurantBench::click(r.rm->mesa_form()->delete_button());
    // Two boxes were shown, the question and then the result, so the question is the last but one.
    const auto* ask = &r.boxes().calls.at(r.boxes().calls.size() - 2);
    QCOMPARE(ask->title, QString("Confirmar Eliminación Total"));
    QCOMPARE(ask->text, QString("¿Está seguro de eliminar esta mesa?\n\n⚠️ ¡ADVERTENCIA!\nAl borrar esta mesa, se PERDERÁN "
                                "TODOS LOS REGISTROS, pedidos e historial asociados a ella de forma permanente.\n\n"
                                "¿Desea continuar?"));
    QCOMPARE(r.boxes().last()->text, QString("Mesa y registros asociados eliminados."));
    QCOMPARE(r.b.count("restaurante_mesa"), 1);
    // An occupied table cannot be deleted from its form.
    r.rm->open_mesa_form(r.rm->mesas_model()->row_at(r.card_row("4")));
    // The refusal comes without a question, so no answer is queued, and table 4 is still counted
    // afterwards.
    RestaurantBench::click(r.rm->mesa_form()->delete_button());
    QCOMPARE(r.boxes().last()->title, QString("Atención"));
    QCOMPARE(r.boxes().last()->text, QString("No se puede eliminar una mesa con pedido activo."));
    QCOMPARE(r.b.count("restaurante_mesa"), 1);
}

// Checks what the table form refuses and how it tidies what it accepts.
void RestaurantTest::form_and_card_refusals() {
    RestaurantBench r;
    r.show_tab(RestaurantModule::TAB_GESTION);
    // A location made of blanks counts as empty, so the form refuses it although something was
    // typed.
    r.create_mesa("9", "   ");
    QCOMPARE(r.boxes().last()->title, QString("Error"));
    QCOMPARE(r.boxes().last()->text, QString("Campos obligatorios"));
    QVERIFY(r.rm->mesa_form()->isVisible());  // stays, with what was typed
    QCOMPARE(r.b.count("restaurante_mesa"), 0);
    r.rm->mesa_form()->close();

    // Editing a table without a reservation name leaves it without one; surrounding blanks go.
    r.create_mesa("  5 ", " Jardín ");
    auto row = r.rows("SELECT * FROM restaurante_mesa").at(0);
    // Blanks around the label and the location are cut before saving, so a later search for table
    // "5" finds it.
    QCOMPARE(row["mesa_numero"].as_text(), std::string("5"));
    QCOMPARE(row["mesa_ubicacion"].as_text(), std::string("Jardín"));
    r.rm->open_mesa_form(r.rm->mesas_model()->row_at(0));
    QCOMPARE(r.rm->mesa_form()->windowTitle(), QString("Editar Mesa"));
    QCOMPARE(r.rm->mesa_form()->estado_combo()->currentText(), QString("disponible"));
    RestaurantBench::click(r.rm->mesa_form()->save_button());
    // Saving with an empty name field must store NULL and not an empty text, so the table does not
    // look reserved for someone.
    QVERIFY(r.rows("SELECT mesa_reserva_nombre FROM restaurante_mesa").at(0)["mesa_reserva_nombre"].is_null());
}

// Clicks cards in states where the usual path does not apply: reserved tables, an occupied table
// with no order, and a card that no longer matches the store.
void RestaurantTest::state_corrections_and_stale_cards() {
    RestaurantBench r;
    int64_t m1 = r.add_mesa("1"), m2 = r.add_mesa("2"), m3 = r.add_mesa("3");
    // Tables 1 and 3 become reserved, the first without a name and the second for Ana, which leads
    // to two different questions.
    r.db().update_mesa_reserva(m1, std::nullopt);
    r.db().update_mesa_reserva(m3, std::string("Ana"));
    r.db().update_mesa(m2, "2", "Salón", "ocupada");  // occupied by hand, no order
    // The states were written behind the view's back, so the cards are reloaded before they are
    // clicked.
    r.rm->load_mesas();

    // A reserved table without a name asks only whether the guest arrived.
    r.boxes().yes_no_answers.push_back(true);
    r.click_mesa("1");
    QCOMPARE(r.boxes().last()->title, QString("Mesa Reservada"));
    QCOMPARE(r.boxes().last()->text, QString("¿El cliente ha llegado? Iniciar servicio ahora."));
    // A yes both occupies the table and opens its order window, without a second question.
    QCOMPARE(r.mesa_estado(m1), std::string("ocupada"));
    QVERIFY(r.rm->order_window());
    r.rm->order_window()->close();
    settle();

    // With a name it says whose table it is; the name goes once service starts.
    r.boxes().yes_no_answers.push_back(false);
    r.click_mesa("3");
    QCOMPARE(r.boxes().last()->text, QString("Mesa reservada para: Ana\n\n¿El cliente ha llegado? Iniciar servicio ahora."));
    // A no leaves the reservation as it was, so the same card can be clicked again when the guest
    // does arrive.
    QCOMPARE(r.mesa_estado(m3), std::string("reservada"));
    r.boxes().yes_no_answers.push_back(true);
    r.click_mesa("3");
    QCOMPARE(r.mesa_estado(m3), std::string("ocupada"));
    QVERIFY(r.rows("SELECT mesa_reserva_nombre FROM restaurante_mesa WHERE mesa_id = %s", {m3})
                .at(0)["mesa_reserva_nombre"]
                .is_null());
    r.rm->order_window()->close();
    settle();

    // An occupied table without an active order offers the correction.
    r.boxes().yes_no_answers.push_back(true);
    r.click_mesa("2");
    QCOMPARE(r.boxes().last()->title, QString("Corrección de Estado"));
    QCOMPARE(r.boxes().last()->text, QString("No se encontró orden activa. ¿Liberar mesa manualmente?"));
    // With no order to open, a yes simply frees the table, and its card follows at once.
    QCOMPARE(r.mesa_estado(m2), std::string("disponible"));
    QCOMPARE(r.rm->mesas_model()->index(r.card_row("2"), 0).data(MesaTableModel::EstadoRole).toString(),
             QString("disponible"));

    // A card older than the store: another terminal took the table meanwhile.
    r.db().crear_orden_mesa(m2, r.b.uid());
    // The card still says "disponible", but the store is asked again on the click. The operator
    // gets a notice, no window opens, and the single order row shows that no second order was made
    // for the table. The board is reloaded, so the next click acts on the true state.
    r.click_mesa("2");
    QCOMPARE(r.boxes().last()->title, QString("Aviso"));
    QVERIFY(!r.rm->order_window());
    QCOMPARE(int(r.rows("SELECT orden_id FROM restaurante_orden WHERE mesa_id = %s", {m2}).size()), 1);
    QCOMPARE(r.rm->mesas_model()->index(r.card_row("2"), 0).data(MesaTableModel::EstadoRole).toString(),
             QString("ocupada"));

    // Freeing from the order window.
    r.click_mesa("2");
    // The card is now current, so the click opens the other terminal's order directly.
    QVERIFY(r.rm->order_window());
    r.boxes().yes_no_answers.push_back(true);
    RestaurantBench::click(r.rm->order_window()->free_button());
    QCOMPARE(r.boxes().last()->title, QString("Liberar Mesa"));
    QCOMPARE(r.boxes().last()->text, QString("¿Desea finalizar el servicio y liberar la mesa?"));
    QVERIFY(!r.rm->order_window());
    QCOMPARE(r.mesa_estado(m2), std::string("disponible"));
    // Freeing a table closes its order as "finalizada" and not as "pagada", because no sale was
    // made.
    QCOMPARE(r.rows("SELECT orden_estado FROM restaurante_orden WHERE mesa_id = %s", {m2}).at(0)["orden_estado"].as_text(),
             std::string("finalizada"));
}

// Opens the order window for an order without lines, and then for one whose state is changed from
// outside, to check what its buttons do and how it shows each state.
void RestaurantTest::order_window_of_an_empty_or_paid_order() {
    RestaurantBench r;
    const int64_t p = r.b.add_product("AR", "Arepa", 2, 50);
    int64_t m = r.add_mesa("7");
    auto o = r.db().crear_orden_mesa(m, r.b.uid());
    r.rm->open_order_modal(o.orden_id, m);
    auto* w = r.rm->order_window();
    QCOMPARE(w->lines_model()->rowCount(), 0);
    QCOMPARE(w->total_label()->text(), QString("TOTAL PEDIDO: $0.00"));
    // Both accessors are tried, so they have to refuse in the same way. Boxes are cleared before
    // each click, so a message left by the first cannot pass for the second.
    for (QPushButton* b : {w->comandar_button(), w->kitchen_button()}) {
        r.boxes().clear();
        RestaurantBench::click(b);
        QCOMPARE(r.boxes().last()->title, QString("Vacío"));
        QCOMPARE(r.boxes().last()->text, QString("No hay productos para enviar a cocina."));
    }
    r.boxes().clear();
    RestaurantBench::click(w->ver_precuenta_button());
    RestaurantBench::click(w->imprimir_precuenta_button());
    // With no lines both pre-bill buttons stay silent: no box is shown, no file is written and the
    // state is unchanged.
    QVERIFY(r.boxes().calls.empty());
    QCOMPARE(r.orden_estado(o.orden_id), std::string("abierta"));
    QVERIFY(r.documents("Precuentas").empty());
    QVERIFY(r.documents("Comandas").empty());

    // A "listo" order sent again goes back to the kitchen ("COMANDAR (COCINA)" is the same action).
    r.db().save_orden_detalle(o.orden_id, std::vector<vendara::OrdenItem>{{p, 1, 2}});
    r.db().actualizar_estado_orden(o.orden_id, "listo");
    // The line was saved directly to the store, so the open window has to read it before it can be
    // sent.
    w->refresh_lines();
    RestaurantBench::click(w->comandar_button());
    // Sending takes the order from "listo" back to "en_preparacion", and so it appears on the
    // kitchen board again.
    QCOMPARE(r.orden_estado(o.orden_id), std::string("en_preparacion"));
    r.show_tab(RestaurantModule::TAB_COCINA);
    QCOMPARE(r.rm->kitchen_model()->rowCount(), 1);

    // State texts and colours.
    struct Case { const char* estado; const char* text; QString color; };
    for (const Case& c : {Case{"en_preparacion", "ESTADO: EN PREPARACIÓN", "#EEEEEE"},
                          Case{"listo", "ESTADO: LISTO", Theme::SUCCESS}, Case{"pagada", "ESTADO: PAGADA", "#d97706"},
                          Case{"entregado", "ESTADO: ENTREGADO", Theme::ACCENT}}) {
        r.db().actualizar_estado_orden(o.orden_id, c.estado);
        // The window is opened afresh in each case, so the label is built from the stored state.
        r.rm->open_order_modal(o.orden_id, m);
        QCOMPARE(r.rm->order_window()->state_label()->text(), QString(c.text));
        QVERIFY2(r.rm->order_window()->state_label()->styleSheet().contains(c.color), c.estado);
        r.rm->order_window()->close();
        settle();
    }
}

// Tries the quantities an operator may type for weighed goods, the limits of stock, the merging of
// repeated additions and the paging of a long search.
void RestaurantTest::selector_quantities_and_stock() {
    RestaurantBench r;
    r.b.add_product("QL", "Queso Llanero", 5.8, 0.5, "Kilogramo");
    r.b.add_product("CM", "Carne Molida", 4.7, 10, "Libra");
    r.b.add_product("JG", "Jugo", 1.25, 50);
    int64_t m = r.add_mesa("1");
    auto o = r.db().crear_orden_mesa(m, r.b.uid());
    r.rm->open_order_modal(o.orden_id, m);
    r.rm->order_window()->open_selector();
    auto* s = r.rm->product_selector();
    // Searches for a product and clicks its card, with an optional answer to the quantity
    // question. The answer is queued before clear(), which drops the recorded boxes but leaves
    // queued answers in place. Without an answer the question counts as cancelled, and unit goods
    // do not ask at all.
    auto add = [&](const QString& name, std::optional<QString> typed) {
        RestaurantBench::type(s->search_field(), name);
        if (typed) r.boxes().text_answers.push_back(*typed);
        r.boxes().clear();
        RestaurantBench::click_card_button(s->product_view(), s->row_of(name));
    };
    // Refused quantities leave the order as it was.
    struct Case { const char* typed; const char* title; };
    for (const Case& c : {Case{"abc", "Cantidad inválida"}, Case{"0", "Cantidad inválida"},
                          Case{"-1", "Cantidad inválida"}, Case{"1e3", "Cantidad inválida"},
                          Case{"inf", "Cantidad inválida"}, Case{"12", "Stock Insuficiente"}}) {
        // Words, zero, negatives, exponents and "inf" are refused as quantities, even where a
        // general number parser would accept them, such as 1e3 for 1000. The last case, 12, is a
        // valid number but exceeds the stock of 10.
        add("Carne Molida", QString(c.typed));
        QCOMPARE(r.boxes().last()->title, QString(c.title));
        QCOMPARE(r.b.count("restaurante_orden_detalle"), 0);
    }
    add("Carne Molida", std::nullopt);  // cancelled: nothing said, nothing added
    // The one recorded box is the quantity question itself, so cancelling brings no error message.
    QCOMPARE(r.boxes().calls.size(), size_t(1));
    QCOMPARE(r.b.count("restaurante_orden_detalle"), 0);
    // The form with a point is understood too; it is refused because 0.75 is more than the 0.5 in
    // stock.
    add("Queso Llanero", QString("0.75"));
    QCOMPARE(r.boxes().last()->title, QString("Stock Insuficiente"));
    QCOMPARE(r.boxes().last()->text, QString("Solo quedan 0.5 disponibles."));
    // Two weighings of the same product add up to one line, 1.5 + 2.25 = 3.75, whether a comma or
    // a point was typed.
    add("Carne Molida", QString("1,5"));
    add("Carne Molida", QString("2.25"));
    add("Jugo", std::nullopt);
    add("Jugo", std::nullopt);
    add("Jugo", std::nullopt);
    auto lines = r.rows("SELECT cantidad FROM restaurante_orden_detalle WHERE orden_id = %s ORDER BY detalle_id",
                        {o.orden_id});
    QCOMPARE(int(lines.size()), 2);
    QCOMPARE(lines[0]["cantidad"].as_double(), 3.75);
    // Three additions without a question give one line with 3 units.
    QCOMPARE(lines[1]["cantidad"].as_double(), 3.0);
    // The lines come to 17.625 and 3.75, and the expected text is formatted from that sum to two
    // decimals.
    QCOMPARE(r.rm->order_window()->total_label()->text(),
             QString("TOTAL PEDIDO: $%1").arg(3.75 * 4.7 + 3 * 1.25, 0, 'f', 2));

    // A bounded search: the list holds one page and fetches the next as it scrolls.
    for (int i = 0; i < 130; ++i)
        r.b.add_product("B" + std::to_string(i), "Bebida " + std::to_string(1000 + i), 1, 5);
    RestaurantBench::type(s->search_field(), "bebida");
    // Fewer than the 130 matches are loaded at first, and canFetchMore says that there are more to
    // come.
    QVERIFY(s->product_model()->rowCount() < 130);
    QVERIFY(s->product_model()->canFetchMore({}));
    while (s->product_model()->canFetchMore({})) s->product_model()->fetchMore({});
    // Fetching until nothing is left must give exactly 130 rows, so the paging neither stops short
    // nor runs over.
    QCOMPARE(s->product_model()->rowCount(), 130);
}

// Makes the store fail at chosen points and checks that the operator is told and that the screen,
// the documents and the stored state still agree. Each trigger is dropped before the next step, so
// one failure does not hide another.
void RestaurantTest::store_failures_reach_the_operator() {
    RestaurantBench r;
    r.b.add_product("JG", "Jugo", 1.25, 50);
    // The label holds slashes and dots on purpose; it goes into the ticket's file name at the end.
    int64_t m = r.add_mesa("../../Cocina");
    auto o = r.db().crear_orden_mesa(m, r.b.uid());
    r.rm->open_order_modal(o.orden_id, m);
    r.rm->open_product_selector(o.orden_id, {});
    auto* s = r.rm->product_selector();

    // A failed save: the error, and the working copy stays what the store holds.
    r.fail_on("no_lineas", "restaurante_orden_detalle", "INSERT");
    RestaurantBench::type(s->search_field(), "jugo");
    RestaurantBench::click_card_button(s->product_view(), 0);
    QCOMPARE(r.boxes().last()->title, QString("Error"));
    QVERIFY(r.boxes().last()->text.contains("fallo provocado"));
    // The selector must not keep a line that the store rejected, or the next save would carry it
    // along.
    QVERIFY(s->working_copy().empty());
    QCOMPARE(s->windowTitle(), QString("Añadir Productos a la Orden"));
    r.drop_trigger("no_lineas");
    // The same click works once the trigger is gone. The quantity of 1 shows that the failed
    // attempt was not counted.
    RestaurantBench::click_card_button(s->product_view(), 0);
    QCOMPARE(s->working_copy().size(), size_t(1));
    QCOMPARE(s->working_copy()[0].cantidad, 1.0);
    s->close();
    settle();

    // A state that cannot be saved: no kitchen ticket, the window stays.
    auto* w = r.rm->order_window();
    // Sending has to update the order row, so blocking updates makes it fail before a ticket is
    // printed. The window stays open for another try.
    r.fail_on("no_estado", "restaurante_orden", "UPDATE");
    RestaurantBench::click(w->kitchen_button());
    QCOMPARE(r.boxes().last()->title, QString("Error"));
    QVERIFY(r.boxes().last()->text.startsWith("No se pudo enviar la orden a cocina: "));
    QVERIFY(r.rm->order_window());
    QVERIFY(r.documents("Comandas").empty());
    QCOMPARE(r.orden_estado(o.orden_id), std::string("abierta"));
    r.drop_trigger("no_estado");

    // A freeing that fails is said, and the table stays.
    r.fail_on("no_liberar", "restaurante_mesa", "UPDATE");
    r.boxes().yes_no_answers.push_back(true);
    // Freeing updates the table row, which the trigger blocks. The yes was queued, so the failure
    // comes after the question.
    RestaurantBench::click(w->free_button());
    QVERIFY(r.boxes().last()->text.startsWith("No se pudo liberar la mesa: "));
    QCOMPARE(r.mesa_estado(m), std::string("ocupada"));
    r.drop_trigger("no_liberar");

    // A table label typed by a user never leaves the document folder.
    RestaurantBench::click(w->kitchen_button());
    auto comandas = r.documents("Comandas");
    // One ticket in all: the earlier failed send left no file behind, even a late one, because
    // documents() waits for the printer.
    QCOMPARE(int(comandas.size()), 1);
    QCOMPARE(comandas[0].parent_path(), r.b.documents() / "Comandas");
    const std::string name = comandas[0].filename().string();
    // The file name has neither a slash nor two dots in a row, so the file lands directly in its
    // folder.
    QVERIFY2(name.find('/') == std::string::npos && name.find("..") == std::string::npos, name.c_str());
    // The printed text still shows the label as it was typed, in capitals; only the file name is
    // changed.
    QVERIFY(vendara::test::pdf_text(comandas[0]).find("MESA ../../COCINA") != std::string::npos);
}

// Checks how cards are arranged at the bench's default window size, and when a board notices
// changes made elsewhere.
void RestaurantTest::boards_lay_out_in_rows_and_follow_other_terminals() {
    RestaurantBench r;
    const int64_t p = r.b.add_product("AR", "Arepa", 2, 500);
    // Eleven tables fill two rows of five and leave one card for a third row.
    for (int i = 1; i <= 11; ++i) r.add_mesa(std::to_string(i));
    r.rm->load_mesas();
    settle();
    auto* board = r.rm->mesas_board();
    // Gives the upper edge of a card; cards with the same value are in the same row.
    auto top = [](QAbstractItemView* v, int row) { return v->visualRect(v->model()->index(row, 0)).top(); };
    for (int i = 1; i < 5; ++i) QCOMPARE(top(board, i), top(board, 0));
    // Index 5 is the sixth card and has to start the second row, just as index 10 starts the
    // third.
    QVERIFY(top(board, 5) > top(board, 4));
    for (int i = 6; i < 10; ++i) QCOMPARE(top(board, i), top(board, 5));
    QVERIFY(top(board, 10) > top(board, 9));

    // Seven orders from "another terminal" show at the next tick of the shown board: rows of 3, 3, 1.
    r.show_tab(RestaurantModule::TAB_COCINA);
    QCOMPARE(r.rm->kitchen_model()->rowCount(), 0);
    for (int i = 1; i <= 7; ++i) {
        // The orders are written directly to the store and are not sent to the kitchen, yet having
        // lines is enough for them to appear on its board.
        auto o = r.db().crear_orden_mesa(r.mesa_id(std::to_string(i)), r.b.uid());
        r.db().save_orden_detalle(o.orden_id, std::vector<vendara::OrdenItem>{{p, double(i), 2}});
    }
    // Still empty: writing to the store does not notify the model, which changes when the board is
    // loaded again.
    QCOMPARE(r.rm->kitchen_model()->rowCount(), 0);
    // The timer is checked for its interval and for running, and its work is then called directly
    // so the test need not wait.
    QCOMPARE(r.rm->refresh_timer()->interval(), RestaurantModule::REFRESH_MS);
    QVERIFY(r.rm->refresh_timer()->isActive());
    r.rm->auto_refresh();
    settle();
    auto* kitchen = r.rm->kitchen_board();
    QCOMPARE(kitchen->model()->rowCount(), 7);
    QCOMPARE(top(kitchen, 1), top(kitchen, 0));
    QCOMPARE(top(kitchen, 2), top(kitchen, 0));
    // Cards 0 to 2 share the first row, 3 to 5 the second, and 6 stands alone in the third.
    QVERIFY(top(kitchen, 3) > top(kitchen, 2));
    QCOMPARE(top(kitchen, 5), top(kitchen, 3));
    QVERIFY(top(kitchen, 6) > top(kitchen, 5));
    // Order number i holds i arepas, so the third card shows 3.0x and the cards are in the order
    // they were opened.
    QCOMPARE(r.card_lines(r.rm->kitchen_model(), 2), QStringList{"• 3.0x Arepa"});
    // The timer reloads only the shown board: the tables changed meanwhile but their model did not.
    r.db().liberar_mesa(r.mesa_id("11"));
    r.db().update_mesa_reserva(r.mesa_id("11"), std::string("Luis"));
    r.rm->auto_refresh();
    // Index 10 is table 11. Its model still holds the old state after the tick, because the
    // kitchen board was the one showing.
    QCOMPARE(r.rm->mesas_model()->index(10, 0).data(MesaTableModel::EstadoRole).toString(), QString("disponible"));
    r.show_tab(RestaurantModule::TAB_MESAS);
    // Showing the tab loads its board, so the reservation and its name appear without waiting for
    // a tick.
    QCOMPARE(r.rm->mesas_model()->index(10, 0).data(MesaTableModel::EstadoRole).toString(), QString("reservada"));
    QCOMPARE(r.rm->mesas_model()->index(10, 0).data(MesaTableModel::ReservaRole).toString(), QString("Luis"));
}

// Edits one order from the terminal and from the order window in turn. Both work on the same
// stored order, so each must take in the other's additions before it sends, shows or charges.
void RestaurantTest::terminal_f4_and_the_order_window_agree() {
    RestaurantBench r;
    r.b.add_product("AR", "Arepa Reina", 3.5, 50);
    r.b.add_product("JG", "Jugo", 1.25, 50);
    int64_t m = r.add_mesa("4");
    r.b.open_cash(10);
    auto* pos = r.b.open_pos();
    QTRY_VERIFY(pos->shortcuts_bound());
    QWidget* win = pos->window();
    // The key goes to the terminal's window, which has to be active for the shortcut to fire.
    QApplication::setActiveWindow(win);
    QVERIFY(QTest::qWaitForWindowActive(win));

    // F4 without a table says so, as the button would.
    QTest::keyClick(win, Qt::Key_F4);
    QCOMPARE(r.boxes().last()->text, QString("No hay una mesa/orden asignada."));
    PosBench::scan(pos, "AR");
    // Choosing an entry in code does not emit textActivated, which Qt sends for a user's choice,
    // so the signal is emitted by hand.
    int i = pos->mesa_selector()->findText("Mesa 4");
    pos->mesa_selector()->setCurrentIndex(i);
    emit pos->mesa_selector()->textActivated("Mesa 4");
    settle();
    // Choosing the table has given the tab an order; the optional would be empty without one.
    const int64_t orden = *pos->current_tab()->orden_id;
    // The second scan comes after the table was chosen, so it raises the arepas from 1 to 2 in an
    // order that is already stored.
    PosBench::scan(pos, "AR");

    // The waiter adds a juice from the order window while the tab is open.
    r.rm->load_mesas();
    r.rm->open_order_modal(orden, m);
    r.rm->open_product_selector(orden, [] {});
    RestaurantBench::type(r.rm->product_selector()->search_field(), "jugo");
    RestaurantBench::click_card_button(r.rm->product_selector()->product_view(), 0);
    r.rm->product_selector()->close();
    r.rm->order_window()->close();
    settle();

    // F4 at the terminal sends what the order holds, the juice included, and the cart shows it.
    QApplication::setActiveWindow(win);
    QVERIFY(QTest::qWaitForWindowActive(win));
    QTest::keyClick(win, Qt::Key_F4);
    QCOMPARE(r.boxes().last()->title, QString("Comanda"));
    QCOMPARE(r.boxes().last()->text, QString("Pedido de Mesa 4 enviado a cocina correctamente."));
    // The terminal's tab did not know about the juice until now. Sending from its old cart would
    // have left it out or removed it from the order.
    QCOMPARE(PosBench::cart_texts(pos, CartModel::ProductColumn), (QStringList{"Arepa Reina", "Jugo"}));
    QCOMPARE(r.orden_estado(orden), std::string("en_preparacion"));
    auto lines = r.rows("SELECT cantidad FROM restaurante_orden_detalle WHERE orden_id = %s ORDER BY detalle_id", {orden});
    QCOMPARE(int(lines.size()), 2);
    // The arepas keep the quantity of 2 from the terminal and the juice the 1 from the order
    // window: neither side overwrote the other.
    QCOMPARE(lines[0]["cantidad"].as_double(), 2.0);
    QCOMPARE(lines[1]["cantidad"].as_double(), 1.0);
    auto comandas = r.documents("Comandas");
    QCOMPARE(int(comandas.size()), 1);
    QVERIFY(vendara::test::pdf_text(comandas[0]).find("Jugo") != std::string::npos);

    // Switching away and back keeps the cart as the order holds it.
    pos->nueva_venta();
    // Index 0 is the first tab, the one with the table's order; nueva_venta() had moved to a new
    // one.
    pos->cambiar_venta(0);
    QCOMPARE(PosBench::cart_texts(pos, CartModel::ProductColumn), (QStringList{"Arepa Reina", "Jugo"}));
    // The line scanned at the terminal reads 2x, while the one that came from the order window
    // reads 1.0x.
    QCOMPARE(PosBench::cart_texts(pos, CartModel::ProductColumn, CartModel::QuantityTextRole),
             (QStringList{"2x", "1.0x"}));

    // Another juice from the order window, and the tab charged without being touched: the sale
    // holds the whole order that it marks paid.
    r.rm->open_order_modal(orden, m);
    r.rm->order_window()->open_selector();
    RestaurantBench::type(r.rm->product_selector()->search_field(), "jugo");
    RestaurantBench::click_card_button(r.rm->product_selector()->product_view(), 0);
    r.rm->product_selector()->close();
    r.rm->order_window()->close();
    settle();
    // Nothing was scanned or sent since the second juice was added, so charging itself has to read
    // the order again.
    pos->finalizar_venta();
    QVERIFY(vendara::test::PosBench::pay_exact(pos));
    QCOMPARE(r.orden_estado(orden), std::string("pagada"));
    auto sale = r.rows("SELECT venta_total FROM venta");
    QCOMPARE(int(sale.size()), 1);
    // 2 x 3.50 + 2 x 1.25 = 9.50. With the old cart it would be 8.25, and the order would be
    // marked paid with a juice not charged.
    QCOMPARE(sale[0]["venta_total"].as_double(), 2 * 3.5 + 2 * 1.25);
    QCOMPARE(r.mesa_estado(m), std::string("disponible"));
}

// Lets saving fail while a table's order is open at the terminal, and checks that the operator
// hears of it and that no ticket is printed.
void RestaurantTest::terminal_tells_when_the_order_was_not_saved() {
    RestaurantBench r;
    r.b.add_product("AR", "Arepa Reina", 3.5, 50);
    r.add_mesa("4");
    auto* pos = r.b.open_pos();
    PosBench::scan(pos, "AR");
    int i = pos->mesa_selector()->findText("Mesa 4");
    pos->mesa_selector()->setCurrentIndex(i);
    // Emitted by hand as in the test above, so that the scanned arepa becomes the table's order
    // while the store still works.
    emit pos->mesa_selector()->textActivated("Mesa 4");
    settle();
    r.fail_on("no_lineas", "restaurante_orden_detalle", "INSERT");
    // This scan only raises a quantity, but saving it still inserts into the order's lines, so the
    // trigger stops it.
    PosBench::scan(pos, "AR");
    // A failed save after a scan is reported in a toast, not in a box, so scanning is not held up.
    QStringList toasts = r.b.toasts();
    QVERIFY2(!toasts.filter("No se pudo guardar la orden de la mesa: ").isEmpty(), qPrintable(toasts.join("; ")));
    // The kitchen ticket is refused too: the kitchen must not cook from an order the store lacks.
    r.boxes().clear();
    // The command is called directly, without the shortcut. It has to save the order first, and
    // that still fails because the trigger is in place.
    pos->enviar_comanda_restaurante();
    QCOMPARE(r.boxes().last()->title, QString("Error"));
    QVERIFY(r.documents("Comandas").empty());
    r.drop_trigger("no_lineas");
}

// Runs the tests unless the first argument asks for timings or pictures. Those modes need a second
// argument, a database file or a folder, and without it the arguments go on to Qt Test. They are
// handled after the application is set up because both of them build widgets.
int main(int argc, char** argv) {
    vendara::test::prepare_ui_test_environment();
    QApplication app(argc, argv);
    vendara::test::prepare_ui_application();
    if (argc >= 3 && QString(argv[1]) == "--measure") return vendara::test::measure_restaurant(argv[2]);
    if (argc >= 3 && QString(argv[1]) == "--screenshots")
        return vendara::test::take_restaurant_screenshots(argv[2], argc >= 4 ? QString(argv[3]) : QString());
    RestaurantTest tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "restaurant_test.moc"
