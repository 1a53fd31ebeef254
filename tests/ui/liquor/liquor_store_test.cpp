/*
 * Drives the liquor store view and its deposit, dispatch and history windows through their
 * widgets, and checks both what the screen shows and what the database holds. The deposit tests
 * first make a paid sale, because the deposit window offers lines of a client's sales; a line put
 * on deposit is then handed over in parts until nothing is left and it drops out of the default
 * list. Message boxes are recorded by the fixture, so its last entry tells which outcome a click
 * had. Windows are looked up by type among the view's children, so an earlier one has to be closed
 * and settle() run before the next of that type is sought. The remaining tests cover the menu, the
 * theme colours and optional screenshots.
 */
#include <QComboBox>
#include <QHeaderView>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include "modules/bakery/bakery_module.h"
#include "modules/liquor_store/deposit_dialog.h"
#include "modules/liquor_store/dispatch_dialog.h"
#include "modules/liquor_store/dispatch_history_dialog.h"
#include "modules/liquor_store/liquor_store_module.h"
#include "shell/app_pos.h"
#include "shell/sidebar.h"
#include "theme/theme.h"
#include "ui/support/shell_env.h"
#include "ui/support/ui_engine.h"
#include "ui/support/view_fixture.h"
#include "widgets/switch.h"

using namespace vendara::ui;
using vendara::DatabaseManager;
using vendara::test::ShellEnv;
using vendara::test::settle;

namespace {

// The view's world plus a liquor category, products, clients and paid sales.
struct Fixture : vendara::test::ViewFixture {
    // Id of the "Licores" category, read back by name after the insert; products given it count as
    // liquor in the deposit window.
    int64_t licores = 0;
    // Setup failures end the run through qFatal, since QVERIFY merely returns from the function it
    // stands in and the test would carry on with missing data.
    Fixture() {
        if (!db.add_category("Licores", "Estante 3").ok) qFatal("add_category");
        licores = db.get_raw_data("SELECT categoria_id FROM categoria WHERE categoria_nombre = 'Licores'")
                      .front()["categoria_id"].as_int();
    }
    // Passes half the price along with the price, so 45 gives 22.5 and 45. With std::nullopt as
    // cat the product has no category, which is how the tests make goods that are not liquor.
    int64_t product(const std::string& name, double precio, std::optional<int64_t> cat) {
        return add_product(name, precio / 2, precio, 100, "Unidad", cat);
    }
    // Reads the id back by document number, so every client within one fixture needs a different
    // doc.
    int64_t client(const std::string& nombre, const std::string& doc) {
        if (!db.add_client(nombre, doc, "0414-0000000").ok) qFatal("add_client");
        return db.get_raw_data("SELECT cliente_id FROM cliente WHERE cliente_numero_documento = %s", {doc})
            .front()["cliente_id"].as_int();
    }
    // A paid sale of the client through the sale service; its code.
    std::string sale(int64_t cliente, const std::vector<std::tuple<int64_t, std::string, double, double>>& lines) {
        // Needs a logged-in user in ctx, because the sale is recorded under that user's id.
        vendara::SaleData s;
        s.usuario_id = ctx->auth->current_user->id;
        s.cliente_id = cliente;
        for (const auto& [id, nombre, cantidad, precio] : lines) {
            // The tuples carry quantity before price, but the item takes price before quantity;
            // swapping them would leave the total right and the sold quantity wrong.
            s.items.push_back({id, nombre, precio, cantidad, 100, "Unidad"});
            // The first test's lines of 12 x 45, 1 x 2 and 2 x 0.5 add 540, 2 and 1, which makes
            // 543.
            s.total += cantidad * precio;
        }
        auto r = db.process_sale(s);
        if (!r.ok) qFatal("process_sale: %s", r.message.c_str());
        return r.value.codigo;
    }
    // Reads the stored totals straight from the table, so a check does not depend on the view's
    // model having been reloaded. The id must exist, because front() on an empty result is
    // undefined.
    vendara::Row deposit(int64_t id) {
        return db.get_raw_data("SELECT cantidad_total, cantidad_despachada FROM licoreria_deposito WHERE deposito_id = %s",
                               {id})
            .front();
    }
};

// Matches the id together with its " - " separator, so that id 1 does not match an entry starting
// with "12 - ". Returns -1 when the client is not listed.
int combo_index(QComboBox* c, int64_t id) {
    for (int i = 0; i < c->count(); ++i)
        if (c->itemText(i).startsWith(QString::number(id) + " - ")) return i;
    return -1;
}

// The deposit window with the client chosen in the combo box as a person does.
DepositDialog* open_for_client(LiquorStoreModule& view, int64_t cliente) {
    // The window must not block inside click(), because the next lines look it up and work with it
    // while it is open.
    view.deposit_button()->click();
    auto* d = view.findChild<DepositDialog*>();
    if (!d) qFatal("no deposit window");
    int i = combo_index(d->client_combo(), cliente);
    if (i < 0) qFatal("client not in the combo box");
    d->client_combo()->setCurrentIndex(i);
    // QComboBox does not emit activated when the index is set from code, only when a user picks an
    // entry, so the signal is sent by hand to reach whatever listens for a person's choice.
    emit d->client_combo()->activated(i);
    return d;
}

// Aims at the middle of the cell in column 1. The events go to the viewport because visualRect()
// gives viewport coordinates and an item view handles its mouse input there. The row must exist
// and be visible.
void double_click_row(QTableView* t, int row) {
    QPoint p = t->visualRect(t->model()->index(row, 1)).center();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, p);
}

// Finds the row by deposit id, since a reload can move or remove rows. Returns -1 when the deposit
// is not in the current list.
int row_of(DepositTableModel* m, int64_t id) {
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->row_at(r)->id == id) return r;
    return -1;
}

// Tries one hand-over from start to finish. A null result means that no window opened or that it
// closed after confirming; a pointer means the window refused the quantity and is still open.
// Callers therefore also check the message box or the stored row, and close a window that stayed
// before calling again.
DispatchDialog* dispatch(LiquorStoreModule& view, int64_t deposito, const QString& quantity) {
    if (!view.select_deposit(deposito)) qFatal("deposit not listed");
    view.dispatch_button()->click();
    auto* d = view.findChild<DispatchDialog*>();
    if (!d) return nullptr;
    d->quantity_field()->setText(quantity);
    d->confirm_button()->click();
    // Lets the closed window really be destroyed; without this findChild could still return it and
    // a success would look like a refusal.
    settle();
    return view.findChild<DispatchDialog*>();
}

}  // namespace

// Qt Test runs the private slots one after another. Those that work on the view directly build
// their own Fixture, so sales and deposits do not carry over from one to the next.
class LiquorStoreTest : public QObject {
    Q_OBJECT
private slots:
    // A new user: paid bottles left in the shop go on deposit, part is handed over, more than
    // is left is refused, and the history tells what went out.
    void deposit_dispatch_and_history() {
        Fixture fx;
        int64_t ron = fx.product("Ron Santa Teresa 1796", 45, fx.licores);
        int64_t hielo = fx.product("Servicio de Hielo", 2, std::nullopt);
        int64_t pan = fx.product("Pan Canilla", 0.5, std::nullopt);
        int64_t ana = fx.client("Ana Pérez", "V-12345678");
        // One sale with three kinds of line: a liquor, a service without a category and ordinary
        // bread. The deposit window must offer the first two and leave out the third.
        std::string code = fx.sale(ana, {{ron, "Ron Santa Teresa 1796", 12, 45}, {hielo, "Servicio de Hielo", 1, 2},
                                         {pan, "Pan Canilla", 2, 0.5}});
        LiquorStoreModule view(nullptr, fx.db);
        view.show();
        QCOMPARE(view.model()->rowCount(), 0);

        DepositDialog* d = open_for_client(view, ana);
        QCOMPARE(d->windowTitle(), QString("Cargar Consumo desde Factura"));
        QCOMPARE(d->chosen_client().value_or(0), ana);
        QCOMPARE(d->pending_model()->rowCount(), 2);  // the bread is neither liquor nor a service
        // The order of the two pending lines is not taken for granted, so the rum is located by
        // its name in column 1.
        int ron_row = d->pending_model()->cell_text(0, 1) == "Ron Santa Teresa 1796" ? 0 : 1;
        QCOMPARE(d->pending_model()->cell_text(ron_row, 0), QString("12.0"));
        QCOMPARE(d->pending_model()->cell_text(ron_row, 3), QString::fromStdString(code));
        // Loading the line fills the product, quantity, reference and notes fields, so the person
        // can confirm without typing anything.
        double_click_row(d->pending_view(), ron_row);
        QCOMPARE(d->product_field()->text(), QString("Ron Santa Teresa 1796"));
        QCOMPARE(d->quantity_field()->text(), QString("12.0"));
        QCOMPARE(d->reference_field()->text(), QString::fromStdString(code));
        QCOMPARE(d->notes_field()->text(), "Depósito automático desde factura " + QString::fromStdString(code));
        // QPointer turns null when the window is destroyed, which lets the test prove that it is
        // gone without touching a dangling pointer.
        QPointer<DepositDialog> guard = d;
        d->confirm_button()->click();
        settle();
        QCOMPARE(fx.boxes().last()->title, QString("Éxito"));
        QCOMPARE(fx.boxes().last()->text, QString("El producto ha sido ingresado al depósito de licorería."));
        QVERIFY(guard.isNull());
        QCOMPARE(view.model()->rowCount(), 1);
        // The list holds a single deposit here, so row 0 is the new one; its id is kept because
        // later reloads change the list.
        int64_t id = view.model()->row_at(0)->id;
        QCOMPARE(view.model()->cell_text(0, 1), QString("Ana Pérez"));
        QCOMPARE(view.model()->cell_text(0, 3), QString("12.0"));
        // Column 5 shows what is still held. It starts equal to the deposited 12.0 in column 3 and
        // falls to 7.0 and then 0.0 below.
        QCOMPARE(view.model()->cell_text(0, 5), QString("12.0"));
        QCOMPARE(fx.deposit(id)["cantidad_total"].as_double(), 12.0);

        QVERIFY(!dispatch(view, id, "5"));
        QCOMPARE(fx.boxes().last()->title, QString("Despachado"));
        QCOMPARE(fx.boxes().last()->text, QString("Se han entregado 5.0 unidades correctamente."));
        QCOMPARE(view.model()->cell_text(row_of(view.model(), id), 5), QString("7.0"));

        // 12 - 5 leaves 7, so 8 is one too many: the window stays open and the stored figure
        // remains 5.
        DispatchDialog* stays = dispatch(view, id, "8");
        QVERIFY(stays);
        QCOMPARE(fx.boxes().last()->text, QString("No puede despachar más de lo que el cliente tiene en reserva."));
        // The refused window has to be gone before the next dispatch() call, which would otherwise
        // find this one instead of the new one.
        stays->close();
        settle();
        QCOMPARE(fx.deposit(id)["cantidad_despachada"].as_double(), 5.0);

        QVERIFY(!dispatch(view, id, "7"));  // exactly what is left finishes it
        QCOMPARE(view.model()->rowCount(), 0);
        // A finished deposit is hidden by default; the switch brings it back with 0.0 left.
        view.finished_switch()->click();
        QCOMPARE(view.model()->rowCount(), 1);
        QCOMPARE(view.model()->cell_text(0, 5), QString("0.0"));
        // The deposit is selected again because the list was reloaded in the meantime.
        view.select_deposit(id);
        // The count is taken first so that the check proves exactly one new box, the "Finalizado"
        // notice, and no dispatch window behind it.
        const auto before = fx.boxes().calls.size();
        view.dispatch_button()->click();
        QCOMPARE(fx.boxes().calls.size(), before + 1);
        QCOMPARE(fx.boxes().last()->title, QString("Finalizado"));
        QVERIFY(!view.findChild<DispatchDialog*>());

        view.history_button()->click();
        auto* h = view.findChild<DispatchHistoryDialog*>();
        QVERIFY(h);
        // Two hand-overs succeeded, 5 and then 7; the refused 8 leaves no entry.
        QCOMPARE(h->model()->rowCount(), 2);
        QCOMPARE(h->model()->cell_text(0, 3), QString("7.0"));  // newest first
        QCOMPARE(h->model()->cell_text(1, 3), QString("5.0"));
        QCOMPARE(h->model()->cell_text(1, 1), QString("Ana Pérez"));
        h->close();

        // The rum line is no longer pending; the ice service still is.
        d = open_for_client(view, ana);
        // Once a sale line is on deposit it is not offered again, even after the deposit has been
        // used up, so one of the two original lines remains.
        QCOMPARE(d->pending_model()->rowCount(), 1);
        QCOMPARE(d->pending_model()->cell_text(0, 1), QString("Servicio de Hielo"));
        d->close();
    }

    // Walks through the refusals in the order a person could meet them: nothing selected, no line
    // loaded, an unreadable quantity, and one that is too large. Valid quantities with a decimal
    // comma follow, to show that the same windows accept them afterwards.
    void refusals_before_any_store_call() {
        Fixture fx;
        int64_t ron = fx.product("Ron Añejo", 30, fx.licores);
        int64_t ana = fx.client("Ana", "V-1");
        std::string code = fx.sale(ana, {{ron, "Ron Añejo", 12, 30}});
        LiquorStoreModule view(nullptr, fx.db);
        // Nothing is selected in a fresh view, so the button answers with a notice instead of
        // opening a window.
        view.dispatch_button()->click();
        QCOMPARE(fx.boxes().last()->title, QString("Selección vacía"));
        QCOMPARE(fx.boxes().last()->text, QString("Por favor, seleccione una cuenta de consumo de la lista."));

        DepositDialog* d = open_for_client(view, ana);
        // A client is chosen but no pending line has been loaded yet, which is a different refusal
        // from a bad quantity.
        d->confirm_button()->click();
        QCOMPARE(fx.boxes().last()->text, QString("Debe cargar un item de la lista de facturas pendientes."));
        double_click_row(d->pending_view(), 0);
        // The window stays open after each refusal, so the same one is used throughout. "1e2" must
        // fail as a format: read as 100 it would bring the "larger than sold" message instead.
        for (const QString bad : {"0", "abc", "-2", "1e2", ""}) {
            d->quantity_field()->setText(bad);
            d->confirm_button()->click();
            QCOMPARE(fx.boxes().last()->text, QString("Cantidad inválida."));
        }
        // One more than the 12 sold; the message repeats the limit from the sale line.
        d->quantity_field()->setText("13");
        d->confirm_button()->click();
        QCOMPARE(fx.boxes().last()->text, QString("La cantidad a guardar no puede ser mayor a la vendida en la factura (12.0)."));
        // None of the refused attempts may have left a row behind.
        QCOMPARE(fx.db.get_liquor_deposits("", true).size(), size_t(0));
        d->quantity_field()->setText("10,5");  // decimal comma; part of the line
        d->confirm_button()->click();
        settle();
        auto rows = fx.db.get_liquor_deposits();
        QCOMPARE(rows.size(), size_t(1));
        // "10,5" is stored as 10.5, so the comma is read as a decimal sign, and less than the
        // whole sale line may be deposited.
        QCOMPARE(rows[0].comprado, 10.5);
        int64_t id = rows[0].id;

        // Each bad value gets its own window, closed before the next, because dispatch() opens a
        // new one on every call.
        for (const QString bad : {"0", "-1", "abc", "1e3"}) {
            DispatchDialog* w = dispatch(view, id, bad);
            QVERIFY(w);
            QCOMPARE(fx.boxes().last()->text, QString("Ingrese un número válido."));
            w->close();
            settle();
        }
        // 13 is a valid number but more than the 10.5 held, so the message is the one about the
        // reserve and not the one about the format.
        DispatchDialog* w = dispatch(view, id, "13");
        QCOMPARE(fx.boxes().last()->text, QString("No puede despachar más de lo que el cliente tiene en reserva."));
        w->close();
        settle();
        QCOMPARE(fx.deposit(id)["cantidad_despachada"].as_double(), 0.0);
        QVERIFY(!dispatch(view, id, "2,5"));
        QCOMPARE(fx.deposit(id)["cantidad_despachada"].as_double(), 2.5);
    }

    // Two terminals with the same deposit open: the second hand-over that no longer fits is the
    // store's refusal on screen, never a success, and nothing goes below zero.
    void two_terminals_never_hand_over_more_than_is_held() {
        // The first deposit is made through the database directly, since the subject here is what
        // happens when two views act on it.
        Fixture fx;
        int64_t ron = fx.product("Ron Añejo", 30, fx.licores);
        int64_t ana = fx.client("Ana", "V-1");
        std::string code = fx.sale(ana, {{ron, "Ron Añejo", 12, 30}});
        QVERIFY(fx.db.add_liquor_deposit(ana, ron, 12, code).ok);
        int64_t id = fx.db.get_liquor_deposits()[0].id;
        LiquorStoreModule one(nullptr, fx.db), two(nullptr, fx.db);
        one.select_deposit(id);
        two.select_deposit(id);
        // on_dispatch() returns the window it opened, so both can be held at once. Both must be
        // open before either confirms; that gives the second a figure that is out of date by the
        // time it is used.
        DispatchDialog* a = one.on_dispatch();
        DispatchDialog* b = two.on_dispatch();
        a->quantity_field()->setText("10");
        a->confirm_button()->click();
        QCOMPARE(fx.boxes().last()->title, QString("Despachado"));
        // 5 passes this window's own check against 12, but 12 - 10 leaves 2, so the refusal has to
        // come from the store. Its text differs from the window's own message, which shows which
        // check answered.
        b->quantity_field()->setText("5");  // still 12 on this screen
        b->confirm_button()->click();
        QCOMPARE(fx.boxes().last()->title, QString("Error"));
        QCOMPARE(fx.boxes().last()->text, QString("La cantidad a despachar excede el disponible"));
        QCOMPARE(fx.deposit(id)["cantidad_despachada"].as_double(), 10.0);
        // The refused view reloads its list, so it now shows 12 - 10 = 2 instead of the stale 12.
        QCOMPARE(two.model()->cell_text(row_of(two.model(), id), 5), QString("2.0"));  // reloaded behind

        // The same sale line put on deposit from two windows: the second is refused.
        int64_t whisky = fx.product("Whisky", 40, fx.licores);
        std::string code2 = fx.sale(ana, {{whisky, "Whisky", 2, 40}});
        // Both windows load their pending lines before either confirms, so the whisky line is
        // offered in each.
        DepositDialog* x = open_for_client(one, ana);
        DepositDialog* y = open_for_client(two, ana);
        double_click_row(x->pending_view(), 0);
        double_click_row(y->pending_view(), 0);
        // Confirms that row 0 was the new whisky sale and not the earlier rum line, which is
        // already on deposit.
        QCOMPARE(x->reference_field()->text(), QString::fromStdString(code2));
        x->confirm_button()->click();
        QCOMPARE(fx.boxes().last()->title, QString("Éxito"));
        y->confirm_button()->click();
        QCOMPARE(fx.boxes().last()->title, QString("Error"));
        QCOMPARE(fx.boxes().last()->text, QString("Ese producto de la factura ya está en depósito."));
        // The second confirmation added nothing: one deposit exists for the line.
        QCOMPARE(fx.db.get_liquor_deposits("Whisky").size(), size_t(1));
    }

    // Checks that the search looks at client, product and sale code, and that clearing it restores
    // the list. The counts are read without settle(), so the reload must happen as part of the
    // text change itself.
    void search_and_switch_reload_the_list() {
        Fixture fx;
        int64_t ron = fx.product("Ron Añejo", 30, fx.licores);
        int64_t vino = fx.product("Vino Tinto", 12, fx.licores);
        int64_t ana = fx.client("Ana Pérez", "V-1");
        int64_t luis = fx.client("Luis Gómez", "V-2");
        std::string c1 = fx.sale(ana, {{ron, "Ron Añejo", 6, 30}});
        std::string c2 = fx.sale(luis, {{vino, "Vino Tinto", 3, 12}, {ron, "Ron Añejo", 2, 30}});
        // The order of these three calls matters: Luis's rum is added last and must therefore be
        // the first row below.
        QVERIFY(fx.db.add_liquor_deposit(ana, ron, 6, c1).ok);
        QVERIFY(fx.db.add_liquor_deposit(luis, vino, 3, c2).ok);
        QVERIFY(fx.db.add_liquor_deposit(luis, ron, 2, c2).ok);
        LiquorStoreModule view(nullptr, fx.db);
        QCOMPARE(view.model()->rowCount(), 3);
        QCOMPARE(view.model()->cell_text(0, 2), QString("Ron Añejo"));  // newest first
        QCOMPARE(view.model()->cell_text(0, 1), QString("Luis Gómez"));
        // Typed key by key, so the list is filtered again on the way to "Luis"; two of the three
        // deposits are his.
        QTest::keyClicks(view.search_field(), "Luis");
        QCOMPARE(view.model()->rowCount(), 2);
        // Lower case "vino" must find "Vino Tinto", so the search ignores case.
        view.search_field()->setText("vino");
        QCOMPARE(view.model()->rowCount(), 1);
        // Luis's sale code (two sales in one second differ by a suffix, so the later one is the
        // longer code and names only its own deposits).
        view.search_field()->setText(QString::fromStdString(c2));
        QCOMPARE(view.model()->rowCount(), 2);
        QCOMPARE(view.model()->cell_text(1, 7), QString::fromStdString(c2));
        view.search_field()->clear();
        QCOMPARE(view.model()->rowCount(), 3);
    }

    // The menu opens the real views: "Licorería" in the content area, "Panadería" in its own window.
    void the_menu_opens_both_views() {
        vendara::test::BenchEngine engine;
        ShellEnv env{engine.settings};
        auto shell = env.make_shell();
        auto& db = shell->db();
        // The module settings are written before the login, and the menu buttons are looked up
        // after it.
        QVERIFY(db.update_config("setup_completado", 1).ok);
        QVERIFY(db.update_config("mod_panaderia", 1).ok);
        QVERIFY(db.update_config("mod_licoreria", 1).ok);
        vendara::test::login(*shell, "admin", "admin");
        shell->sidebar()->menu_button("Licorería")->click();
        settle();
        // The cast gives null for any other view, so this proves the real liquor store is showing
        // and not some substitute.
        QVERIFY(qobject_cast<LiquorStoreModule*>(shell->current_view()));
        shell->sidebar()->menu_button("Panadería")->click();
        settle();
        QVERIFY(shell->bakery_window());
        QCOMPARE(shell->bakery_window()->windowTitle(), QString("Módulo de Panadería - Escandallos y Producción"));
        QVERIFY(qobject_cast<BakeryModule*>(shell->bakery_window()->view()));
        // Both modules have to open without raising a message box.
        QVERIFY(env.dialogs->calls.empty());
    }

    // A change of mode reaches the colours the views set themselves.
    void both_views_follow_a_change_of_mode() {
        Fixture fx;
        // Starts from a named mode, so that the result does not depend on the desktop's own
        // setting. Setting the mode and updating the palette go together throughout the test.
        Theme::set_appearance_mode("Light");
        Theme::update_palette();
        LiquorStoreModule liquor(nullptr, fx.db);
        BakeryModule bakery(nullptr, fx.db);
        // Keeps a copy of the light colour, because the palette value itself is replaced when the
        // mode changes.
        const QString light = Theme::BG_ACCENT;
        QVERIFY(liquor.styleSheet().contains(light));
        QVERIFY(bakery.lines_view()->horizontalHeader()->styleSheet().contains(light));
        Theme::set_appearance_mode("Dark");
        Theme::update_palette();
        // If both modes had the same accent, the style sheet checks below would prove nothing.
        QVERIFY(Theme::BG_ACCENT != light);
        QVERIFY(liquor.styleSheet().contains(Theme::BG_ACCENT));
        QVERIFY(!liquor.styleSheet().contains(light));
        QVERIFY(bakery.lines_view()->horizontalHeader()->styleSheet().contains(Theme::BG_ACCENT));
        // The theme is shared by the whole process, so it is put back for the tests that follow.
        Theme::set_appearance_mode("System");
        Theme::update_palette();
    }

    // Pictures for a person to look at; written only when VENDARA_SCREENSHOT_DIR names a folder.
    void screenshots() {
        QString dir = qEnvironmentVariable("VENDARA_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("VENDARA_SCREENSHOT_DIR not set");
        QDir().mkpath(dir);
        Fixture fx;
        Theme::set_appearance_mode(qEnvironmentVariable("VENDARA_SCREENSHOT_MODE", "System"));
        Theme::update_palette();
        // The resolved mode goes into the file names, so "System" is written as what it turned out
        // to be and pictures of different modes do not overwrite each other.
        const QString mode = Theme::resolved_mode().toLower();
        int64_t ron = fx.product("Ron Santa Teresa 1796 0,75 L", 45, fx.licores);
        int64_t whisky = fx.product("Whisky Buchanan's 12 años 1 L", 38, fx.licores);
        int64_t cerveza = fx.product("Cerveza Polar Pilsen (caja 36)", 22, fx.licores);
        int64_t hielo = fx.product("Servicio de Hielo y Mesa", 5, std::nullopt);
        int64_t ana = fx.client("María Fernanda Rodríguez", "V-18765432");
        int64_t luis = fx.client("Luis Alberto Gómez", "V-10222333");
        int64_t bar = fx.client("Inversiones La Esquina C.A.", "J-40111222-3");
        std::string s1 = fx.sale(ana, {{ron, "Ron", 12, 45}, {hielo, "Hielo", 1, 5}});
        std::string s2 = fx.sale(luis, {{whisky, "Whisky", 6, 38}});
        // Three lines are sold but just the beer goes on deposit, which leaves two lines for the
        // picture of the pending list.
        std::string s3 = fx.sale(bar, {{cerveza, "Cerveza", 10, 22}, {ron, "Ron", 4, 45}, {whisky, "Whisky", 2, 38}});
        QVERIFY(fx.db.add_liquor_deposit(ana, ron, 12, s1).ok);
        QVERIFY(fx.db.add_liquor_deposit(luis, whisky, 6, s2).ok);
        QVERIFY(fx.db.add_liquor_deposit(bar, cerveza, 10, s3).ok);
        auto rows = fx.db.get_liquor_deposits();
        for (const auto& r : rows) {
            // Leaves 12 - 5 = 7 bottles, so the list shows an account that is partly used.
            if (r.cliente == "María Fernanda Rodríguez") fx.db.dispatch_liquor(r.id, 5);
            if (r.cliente == "Inversiones La Esquina C.A.") {
                // Two separate hand-overs of 4 and 3 give this deposit more than one history entry
                // and leave 10 - 7 = 3.
                fx.db.dispatch_liquor(r.id, 4);
                fx.db.dispatch_liquor(r.id, 3);
            }
        }

        QWidget page;
        // Gives a page of 1146 x 718; the last picture uses 1700 x 1030 to show the same layout
        // with more room.
        page.resize(1366 - 220, 768 - 50);
        auto* lay = new QVBoxLayout(&page);
        lay->setContentsMargins(15, 15, 15, 15);
        // The page is the parent and deletes the view, while page itself lives on the stack after
        // fx and so is destroyed before the database.
        auto* view = new LiquorStoreModule(&page, fx.db);
        lay->addWidget(view);
        page.show();
        settle();
        QVERIFY(page.grab().save(dir + "/liquor_deposits_" + mode + ".png"));

        DepositDialog* d = open_for_client(*view, bar);
        double_click_row(d->pending_view(), 0);
        settle();
        QVERIFY(d->grab().save(dir + "/liquor_pending_" + mode + ".png"));
        d->close();

        view->select_deposit(rows[0].id);
        DispatchDialog* w = view->on_dispatch();
        // The quantity is typed for the picture and never confirmed, so the stored deposits stay
        // as they were.
        w->quantity_field()->setText("2");
        settle();
        QVERIFY(w->grab().save(dir + "/liquor_dispatch_" + mode + ".png"));
        w->close();
        // Selects the account with the two hand-overs before the history window is opened.
        for (const auto& r : rows)
            if (r.cliente == "Inversiones La Esquina C.A.") view->select_deposit(r.id);
        DispatchHistoryDialog* h = view->open_history();
        settle();
        QVERIFY(h->grab().save(dir + "/liquor_history_" + mode + ".png"));
        h->close();
        page.resize(1920 - 220, 1080 - 50);
        settle();
        QVERIFY(page.grab().save(dir + "/liquor_1920_" + mode + ".png"));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the generated .moc has to be included after it for
// the test slots to be linked in.
VENDARA_UI_TEST_MAIN(LiquorStoreTest)
#include "liquor_store_test.moc"
