/*
 * Opens the restaurant view inside a real shell and lets a test drive it with mouse and key
 * events, then read the outcome from the widgets or straight from the database. The bench `b`
 * holds the shell, the store and the scripted dialogs, and `rm` points at the view the shell
 * currently shows. The constructor writes the settings first, shows the shell and ends in
 * open_view(), which must be called again if the shell rebuilds its views. Helpers that act on
 * widgets let pending events run before they return, so a test can check at once. A broken
 * precondition ends the program through qFatal.
 */
#pragma once
// The restaurant view's test bench: the real shell (the terminal's bench) with the restaurant
// module switched on and its view shown in the content area, and the operator's hands.
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "../pos/pos_fixture.h"
#include "models/mesa_table_model.h"
#include "models/order_board_model.h"
#include "models/order_lines_model.h"
#include "models/product_grid_model.h"
#include "modules/restaurant/card_board_view.h"
#include "modules/restaurant/mesa_form.h"
#include "modules/restaurant/order_window.h"
#include "modules/restaurant/product_selector.h"
#include "modules/restaurant/restaurant_module.h"
#include "shell/sidebar.h"
#include "widgets/empty_state.h"
#include "widgets/segmented_button.h"

namespace vendara::test {

struct RestaurantBench {
    PosBench b;
    // Borrowed from the shell, and set by open_view(). It goes stale when the shell builds its
    // views again.
    vendara::ui::RestaurantModule* rm = nullptr;

    // The settings are stored before the main shell is built, so that the menu can offer the
    // restaurant entry that open_view() looks for.
    explicit RestaurantBench(QSize size = QSize(1366, 768)) {
        if (!b.db().update_config("mod_restaurante", 1).ok) qFatal("mod_restaurante");
        if (!b.db().update_config("setup_completado", 1).ok) qFatal("setup_completado");
        // A store with the day's rate: the login does not stop at the rate prompt.
        if (!b.db().update_tasa_dolar(36.5).ok) qFatal("update_tasa_dolar");
        b.shell->resize(size);
        b.shell->show();
        b.shell->show_main_shell();
        settle();
        open_view();
    }
    // Through the menu, as the operator opens it.
    void open_view() {
        QPushButton* entry = b.shell->sidebar() ? b.shell->sidebar()->menu_button("Restaurante") : nullptr;
        if (!entry) qFatal("no \"Restaurante\" in the menu");
        entry->click();
        settle();
        // The cast gives null when another view is showing, so a wrong menu target stops here and
        // not later through a bad pointer.
        rm = qobject_cast<vendara::ui::RestaurantModule*>(b.shell->current_view());
        if (!rm) qFatal("the shell did not open the restaurant view");
    }

    DatabaseManager& db() { return b.db(); }
    ScriptedDialogs& boxes() { return b.boxes(); }
    vendara::Rows rows(const std::string& sql, const vendara::Params& p = {}) { return b.rows(sql, p); }
    // Runs on a connection of its own and commits, so the change is visible to the program's other
    // connections.
    void exec(const std::string& sql, const vendara::Params& p = {}) {
        auto conn = db().get_connection();
        conn.execute(sql, p);
        conn.commit();
    }
    bool mysql() const { return b.engine.mysql.has_value(); }
    // Every `event` on `table` fails from now on (until drop_trigger).
    void fail_on(const std::string& name, const std::string& table, const std::string& event) {
        // The two engines spell a failing trigger differently. It runs before the change and once
        // per row, so a statement that touches no row still succeeds: a test must have a matching
        // row for the failure to appear. The names are joined into the SQL as they are, so pass
        // plain identifiers.
        if (mysql())
            exec("CREATE TRIGGER " + name + " BEFORE " + event + " ON " + table +
                 " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'fallo provocado'");
        else
            exec("CREATE TRIGGER " + name + " BEFORE " + event + " ON " + table +
                 " BEGIN SELECT RAISE(ABORT, 'fallo provocado'); END");
    }
    void drop_trigger(const std::string& name) { exec("DROP TRIGGER " + name); }

    // at(0) throws when no row has this id, so a wrong id ends the test instead of giving an empty
    // state.
    std::string mesa_estado(int64_t mid) {
        return rows("SELECT mesa_estado FROM restaurante_mesa WHERE mesa_id = %s", {mid}).at(0)["mesa_estado"].as_text();
    }
    std::string orden_estado(int64_t oid) {
        return rows("SELECT orden_estado FROM restaurante_orden WHERE orden_id = %s", {oid}).at(0)["orden_estado"].as_text();
    }
    int64_t mesa_id(const std::string& numero) {
        return rows("SELECT mesa_id FROM restaurante_mesa WHERE mesa_numero = %s", {numero}).at(0)["mesa_id"].as_int();
    }
    // Writes to the store directly and returns the new table's id. The view is not told; its
    // boards show the table after their next load.
    int64_t add_mesa(const std::string& numero, const std::string& ubicacion = "Salón") {
        if (!db().add_mesa(numero, ubicacion).ok) qFatal("add_mesa");
        return mesa_id(numero);
    }

    // --- the operator's hands ---
    void show_tab(const QString& name) {
        QTest::mouseClick(rm->tab_selector()->segment(name), Qt::LeftButton);
        settle();
    }
    // Clicks the painted button of a card (or of a selector row).
    static void click_card_button(vendara::ui::CardBoardView* view, int row) {
        // The button is painted by the view and is no widget, so the click goes to the viewport at
        // the button's centre. The card is scrolled into sight and the events settled first,
        // because the rectangle is in viewport coordinates.
        QModelIndex i = view->model()->index(row, 0);
        view->scrollTo(i);
        settle();
        QRect r = view->button_rect(i);
        if (r.isEmpty()) qFatal("card %d is not shown", row);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        settle();
    }
    // Finds a table by its label in the model as last loaded, or gives -1. A table added to the
    // store since then is not found.
    int card_row(const QString& numero) const {
        auto* m = rm->mesas_model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data(vendara::ui::MesaTableModel::NumeroRole).toString() == numero) return r;
        return -1;
    }
    void click_mesa(const QString& numero) {
        int row = card_row(numero);
        if (row < 0) qFatal("no card for table %s", qPrintable(numero));
        click_card_button(rm->mesas_board(), row);
    }
    static void click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    static void type(QLineEdit* field, const QString& text) {
        // Old text is selected and deleted first, so the field ends up holding just the new text,
        // and an empty text clears it.
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        // Key by key, accented letters included (keyClicks takes only ASCII).
        for (QChar ch : text) {
            if (ch.unicode() < 128) QTest::keyClick(field, ch.toLatin1());
            else QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        settle();
    }
    // "+ Agregar Mesa" and the form, as a new user fills it.
    void create_mesa(const QString& numero, const QString& ubicacion, const QString& reserva = QString(),
                     const QString& estado = QString()) {
        click(rm->add_button());
        auto* form = rm->mesa_form();
        if (!form) qFatal("no table form");
        type(form->numero_entry(), numero);
        type(form->ubicacion_entry(), ubicacion);
        // Optional values left empty are not typed, so the form keeps its own defaults for them.
        if (!reserva.isEmpty()) type(form->reserva_entry(), reserva);
        if (!estado.isEmpty()) form->estado_combo()->setCurrentText(estado);
        click(form->save_button());
    }
    // Selects the management list's rows of these table labels.
    void select_rows(const QStringList& numeros) {
        auto* table = rm->mesas_table();
        table->clearSelection();
        for (const QString& n : numeros) {
            int row = card_row(n);
            if (row < 0) qFatal("no row for table %s", qPrintable(n));
            // Each call adds a whole row to the selection, which was cleared above; that is how
            // several tables end up chosen together.
            table->selectionModel()->select(rm->mesas_model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        settle();
    }
    QStringList card_lines(vendara::ui::OrderBoardModel* m, int row) {
        return m->index(row, 0).data(vendara::ui::OrderBoardModel::LinesRole).toStringList();
    }
    // Gives each line as "text | amount" from the first two columns. The order window must be
    // open.
    QStringList window_lines() {
        QStringList out;
        auto* m = rm->order_window()->lines_model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString() + " | " + m->index(r, 1).data().toString();
        return out;
    }
    std::vector<std::filesystem::path> documents(const std::string& folder) {
        // Documents are written in the background, so the printer is awaited before looking. A
        // folder that does not exist yet means no documents, and the paths come back in no
        // particular order.
        b.shell->printer().wait_idle();
        settle();
        std::vector<std::filesystem::path> out;
        if (!std::filesystem::exists(b.documents() / folder)) return out;
        for (const auto& e : std::filesystem::directory_iterator(b.documents() / folder)) out.push_back(e.path());
        return out;
    }
};

}  // namespace vendara::test
