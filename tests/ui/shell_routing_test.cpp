// The shell's menu and routing: the entries by role and module, every entry's view, a module
// registered from outside, the separate windows, the collapsing sidebar and its scroll position.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QtTest>
#include <atomic>
#include <fstream>
#include <thread>

#include "modules/placeholder/placeholder_module.h"
#include "support/fake_http_server.h"
#include "support/scoped_env.h"
#include "modules/welcome/welcome_module.h"
#include "shell/tray.h"
#include "widgets/native_scrollable_frame.h"
#include "theme/theme.h"
#include "widgets/toast.h"
#include "ui/support/shell_env.h"
#include "shell_fixture.h"

using namespace vendara::ui;
using namespace vendara::test::shell_screen;
using vendara::test::ShellEnv;
using vendara::test::login;
using vendara::test::settle;

// Drives the shell as a user would, by logging in and clicking menu entries, and then checks the
// menu, the content area, the separate windows and the recorded dialogs. Each test makes its own
// ShellEnv and shell, marks the setup as done with prepare_users() and only then logs in, so no
// state passes from one test to the next. Entries lead either to a view that replaces the one in
// the content frame or to a ModuleWindow beside it, and refused ones leave the current view in
// place with a warning. Modules added through ShellOptions go through the same menu, gate and
// window handling as the built-in ones.
class ShellRoutingTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this function with the test of the same name by its _data suffix and runs that
    // test once per row. The values of a row must follow the order of the columns, and QFETCH must
    // name the same types.
    void menu_by_role_and_modules_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("rest");
        QTest::addColumn<bool>("pan");
        QTest::addColumn<bool>("lic");
        QTest::addColumn<QStringList>("labels");
        const QStringList admin_base = {"Inicio",     "Ventas (POS)", "Caja Virtual", "Inventario", "Compras",
                                        "Clientes",   "CxC",          "Reportes",     "Categorías", "Usuarios",
                                        "Auditoría",  "Configuración"};
        QTest::newRow("admin, no modules") << "admin" << "admin" << false << false << false << admin_base;
        // The three modules turn the twelve entries into fifteen, each at its own place and not at
        // the end: Restaurante and Panadería come between Compras and Clientes, Licorería after
        // Reportes.
        QTest::newRow("admin, all modules")
            << "admin" << "admin" << true << true << true
            << QStringList{"Inicio",    "Ventas (POS)", "Caja Virtual", "Inventario", "Compras",
                           "Restaurante", "Panadería", "Clientes",     "CxC",        "Reportes",
                           "Licorería", "Categorías",  "Usuarios",     "Auditoría",  "Configuración"};
        QTest::newRow("seller, no modules")
            << "vera" << "clave123" << false << false << false
            << QStringList{"Inicio", "Ventas (POS)", "Caja Virtual", "Clientes", "CxC", "Mi Perfil"};
        // The bakery's recipes are costings, kept to whoever may see costs.
        QTest::newRow("seller, all modules: no liquor store, no bakery")
            << "vera" << "clave123" << true << true << true
            << QStringList{"Inicio", "Ventas (POS)", "Caja Virtual", "Restaurante", "Clientes", "CxC", "Mi Perfil"};
    }
    void menu_by_role_and_modules() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, rest);
        QFETCH(bool, pan);
        QFETCH(bool, lic);
        QFETCH(QStringList, labels);
        ShellEnv env;
        auto shell = env.make_shell();
        // Must come before the login: it creates the seller's account, sets the module switches
        // the menu depends on and marks the setup as done, without which the admin lands in the
        // setup wizard.
        prepare_users(*shell, rest, pan, lic);
        login(*shell, user, password);
        Sidebar* s = shell->sidebar();
        QVERIFY(s && s->isVisible());
        // Comparing whole lists checks the order too, and fails on an extra entry as well as on a
        // missing one.
        QCOMPARE(s->menu_labels(), labels);
        QVERIFY(drawn_active(s, "Inicio"));
        QCOMPARE(s->role_label()->text(), user == "admin" ? QString("Admin") : QString("Vendedor"));
        // A mismatch in the lists has already ended the test, so each label here has a button to
        // ask for its icon.
        for (const QString& l : labels) QVERIFY2(!s->menu_button(l)->icon().isNull(), qPrintable(l));
    }

    void switching_a_module_on_shows_its_entry_at_once() {
        ShellEnv env;
        auto shell = env.make_shell();
        prepare_users(*shell);
        login(*shell, "admin", "admin");
        QVERIFY(!shell->sidebar()->menu_labels().contains("Restaurante"));
        QVERIFY(shell->db().update_config("mod_restaurante", 1).ok);
        // Writing the switch to the database is followed by an explicit refresh, which is what
        // brings the entry in without a new login. The argument names the entry to draw as active.
        shell->sidebar()->refresh_menu("Configuración");
        QVERIFY(shell->sidebar()->menu_labels().contains("Restaurante"));
        QVERIFY(drawn_active(shell->sidebar(), "Configuración"));
    }

    void seller_is_refused_the_configuration() {
        ShellEnv env;
        auto shell = env.make_shell();
        prepare_users(*shell);
        login(*shell, "vera", "clave123");
        // Kept to show that a refusal leaves the very same view object in place, not a rebuilt
        // one.
        QWidget* before = shell->current_view();
        // The menu no longer offers it; reached anyway, it is refused and says why.
        QVERIFY(!shell->sidebar()->menu_labels().contains("Configuración"));
        // Routing by id goes round the menu, so this reaches the gate itself and not merely the
        // hidden entry.
        shell->route("config");
        settle();
        QCOMPARE(env.dialogs->count("warning", "Acceso Denegado"), 1);
        QCOMPARE(env.dialogs->last()->text, QString("Solo administradores pueden acceder."));
        QCOMPARE(shell->current_view(), before);
        // Called directly, the users view is refused too.
        shell->show_users();
        // The recorder keeps adding up: the first warning came from route(), the second from
        // show_users().
        QCOMPARE(env.dialogs->count("warning", "Acceso Denegado"), 2);
        QCOMPARE(shell->current_view(), before);
    }

    void every_content_entry_opens_its_view() {
        ShellEnv env;
        // A registered view replaces the placeholder.
        ShellOptions o;
        // Without the built-in modules the entries fall back to placeholders, which report the
        // name they were opened under; that lets one loop check many entries.
        o.builtin_modules = false;
        o.register_modules = [](ModuleRegistry& r) {
            r.set("clients", [](QWidget* parent, ShellServices&) {
                auto* w = new QLabel("clientes reales", parent);
                w->setObjectName("clientsView");
                return w;
            });
        };
        auto shell = env.make_shell(o);
        // Restaurant and liquor store are switched on because the loop clicks their entries. The
        // bakery stays off, as it opens in a window of its own.
        prepare_users(*shell, true, false, true);
        login(*shell, "admin", "admin");
        // These entries open inside the content frame. Ventas (POS), Inventario and CxC are left
        // out because they open separate windows, where current_view() would not change.
        for (const QString label : {"Inicio", "Caja Virtual", "Restaurante", "Reportes", "Licorería", "Categorías",
                                     "Usuarios", "Configuración"}) {
            shell->sidebar()->menu_button(label)->click();
            settle();
            auto* p = qobject_cast<PlaceholderModule*>(shell->current_view());
            // Also fails when current_view() is null, so the name below is read from a real
            // placeholder.
            QVERIFY2(p, qPrintable(label));
            QCOMPARE(p->name(), label);
            QCOMPARE(p->parentWidget(), shell->content_frame());
            QVERIFY(drawn_active(shell->sidebar(), label));
            // The previous view is gone: one view in the content area.
            QCOMPARE(shell->content_frame()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);
        }
        shell->sidebar()->menu_button("Clientes")->click();
        settle();
        QCOMPARE(shell->current_view()->objectName(), QString("clientsView"));
        // The admin has gone through all these entries without a single dialog, so no gate stopped
        // one on the way.
        QVERIFY(env.dialogs->calls.empty());
    }

    // What a new module brings is enough for the shell: its entry at its position, its switch,
    // its audience and gate, its window, and the shell it is handed is the main window.
    void a_module_registered_from_outside_takes_its_place() {
        // Filled by the factory when the view is built. Both lambdas hold it by reference, so it
        // has to outlive the options and the shells made from them.
        ShellServices* handed = nullptr;
        ShellOptions o;
        o.register_modules = [&handed](ModuleRegistry& r) {
            ModuleInfo gated;
            gated.id = "bodega";
            gated.label = "Bodega";
            gated.icon = "building";
            gated.position = 75;  // between Clientes (70) and CxC (80)
            // Closes the view to sellers but does not hide the entry: further down the seller
            // still sees "Bodega" and is refused on the click. Hiding is the work of shown_to, as
            // on the second module.
            gated.admin_only = true;
            // The configuration key that switches the entry on. With mod_licoreria at 0 "Bodega"
            // is missing even for the admin.
            gated.enabled_by = "mod_licoreria";
            gated.factory = [&handed](QWidget* parent, ShellServices& shell) -> QWidget* {
                handed = &shell;
                auto* w = new QLabel("bodega", parent);
                w->setObjectName("bodegaView");
                return w;
            };
            r.add(std::move(gated));
            ModuleInfo windowed;
            windowed.id = "etiquetas";
            windowed.label = "Etiquetas";
            windowed.icon = "calendar";
            // Low enough to come before Inicio, so this entry is expected first in the menu.
            windowed.position = 5;
            // Takes the entry out of a seller's menu altogether, in contrast to admin_only above.
            windowed.shown_to = MenuAudience::Admins;
            // Having a window spec makes the module open in a ModuleWindow and not in the content
            // frame. The values are the window's title, its size and the tag in its header.
            windowed.window = WindowSpec{"Etiquetas de Precio", {900, 600}, "ETIQUETAS"};
            windowed.factory = [](QWidget* parent, ShellServices&) -> QWidget* { return new QLabel("e", parent); };
            r.add(std::move(windowed));
        };

        // Its switch off: no entry.
        {
            // Lives in a block of its own, so this shell and its environment are destroyed before
            // the next pair is made from the same options.
            ShellEnv off;
            auto shell = off.make_shell(o);
            prepare_users(*shell, false, false, false);
            login(*shell, "admin", "admin");
            QVERIFY(!shell->sidebar()->menu_labels().contains("Bodega"));
            // Etiquetas names no switch, so it shows whichever modules are on.
            QCOMPARE(shell->sidebar()->menu_labels().first(), QString("Etiquetas"));
        }
        ShellEnv env;
        auto shell = env.make_shell(o);
        prepare_users(*shell, false, false, true);
        login(*shell, "admin", "admin");
        const QStringList labels = shell->sidebar()->menu_labels();
        // Position 75 has to fall directly between 70 and 80; the two comparisons together prove
        // that nothing else slips in on either side.
        QCOMPARE(labels.indexOf("Bodega"), labels.indexOf("Clientes") + 1);
        QCOMPARE(labels.indexOf("CxC"), labels.indexOf("Bodega") + 1);
        QCOMPARE(labels.first(), QString("Etiquetas"));
        QVERIFY(!shell->sidebar()->menu_button("Bodega")->icon().isNull());

        shell->sidebar()->menu_button("Bodega")->click();
        settle();
        QCOMPARE(shell->current_view()->objectName(), QString("bodegaView"));
        // The cast compares the address of the shell's ShellServices part, which is what the
        // factory was given. Still being null would mean the factory never ran.
        QCOMPARE(handed, static_cast<ShellServices*>(shell.get()));
        QVERIFY(drawn_active(shell->sidebar(), "Bodega"));

        shell->sidebar()->menu_button("Etiquetas")->click();
        settle();
        ModuleWindow* w = shell->module_window("etiquetas");
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QString("Etiquetas de Precio"));
        QCOMPARE(w->tag(), QString("ETIQUETAS"));
        // Opening the window has not replaced the view in the content area.
        QCOMPARE(shell->current_view()->objectName(), QString("bodegaView"));

        // A seller sees neither the admins' entry nor, once routed, gets past the gate.
        shell->show_login();
        settle();
        // Going back to the login closes the admin's windows, so the seller does not inherit an
        // open one.
        QVERIFY(shell->findChildren<ModuleWindow*>().isEmpty());
        login(*shell, "vera", "clave123");
        QVERIFY(!shell->sidebar()->menu_labels().contains("Etiquetas"));
        QVERIFY(shell->sidebar()->menu_labels().contains("Bodega"));
        QWidget* before = shell->current_view();
        shell->sidebar()->menu_button("Bodega")->click();
        settle();
        // Exactly one warning: the admin's own click on the same entry raised none in this
        // environment.
        QCOMPARE(env.dialogs->count("warning", "Acceso Denegado"), 1);
        QCOMPARE(shell->current_view(), before);
    }

    void separate_windows_exist_once_and_close_on_logout() {
        ShellEnv env;
        auto shell = env.make_shell();
        // The bakery is switched on because its window is one of those opened below.
        prepare_users(*shell, false, true, false);
        login(*shell, "admin", "admin");
        QWidget* content = shell->current_view();
        shell->sidebar()->menu_button("Ventas (POS)")->click();
        settle();
        // A QPointer turns null when its window is deleted. A plain pointer would dangle after the
        // close further down and could not prove the deletion.
        QPointer<ModuleWindow> pos = shell->pos_window();
        QVERIFY(pos);
        QCOMPARE(pos->windowTitle(), QString("Terminal de Ventas - Vendara POS"));
        QCOMPARE(pos->tag(), QString("TERMINAL DE VENTAS"));
        QVERIFY(pos->isWindow() && pos->isVisible());
        // The shell keeps the window and the view inside it apart; pos_instance() is the view, not
        // its frame.
        QCOMPARE(shell->pos_instance(), pos->view());
        QCOMPARE(shell->current_view(), content);  // the content area is untouched
        shell->sidebar()->menu_button("Ventas (POS)")->click();
        settle();
        // A second click brings back the existing window, so a sale in progress would not be split
        // over two terminals.
        QCOMPARE(shell->pos_window(), pos.data());
        QCOMPARE(shell->findChildren<ModuleWindow*>().size(), 1);

        const std::pair<QString, QString> others[] = {{"Inventario", "Gestión de Inventario"},
                                                      {"CxC", "Cuentas por Cobrar"},
                                                      {"Panadería", "Módulo de Panadería - Escandallos y Producción"}};
        for (const auto& [label, title] : others) {
            shell->sidebar()->menu_button(label)->click();
            settle();
        }
        QCOMPARE(shell->inv_window()->windowTitle(), others[0].second);
        QCOMPARE(shell->cxc_window()->windowTitle(), others[1].second);
        QCOMPARE(shell->bakery_window()->windowTitle(), others[2].second);
        // Three windows from the loop and the POS still open make four.
        QCOMPARE(shell->findChildren<ModuleWindow*>().size(), 4);

        // Closing the POS window forgets it; the next click builds a new one.
        pos->close();
        settle();
        QVERIFY(pos.isNull());
        // The shell's own pointers are cleared as well; left set, the next call would use a
        // deleted window and not build a new one.
        QVERIFY(shell->pos_window() == nullptr && shell->pos_instance() == nullptr);
        shell->show_pos();
        settle();
        QVERIFY(shell->pos_window() != nullptr);

        // Hiding the main window to the tray leaves the separate windows as they are.
        shell->withdraw_to_tray();
        QVERIFY(!shell->isVisible());
        // Checked on the windows themselves, since hiding a parent window may take its child
        // windows along.
        QVERIFY(shell->inv_window()->isVisible() && shell->pos_window()->isVisible());
        shell->show_from_tray();
        QVERIFY(shell->isVisible());

        // Taken before the logout, as the shell's own getter can't tell afterwards whether the
        // window was deleted or just forgotten.
        QPointer<ModuleWindow> inv = shell->inv_window();
        shell->sidebar()->logout_button()->click();
        settle();
        QVERIFY(shell->login_screen() != nullptr);
        QVERIFY(inv.isNull());
        QVERIFY(shell->findChildren<ModuleWindow*>().isEmpty());
    }

    void sidebar_collapses_and_expands() {
        ShellEnv env;
        auto shell = env.make_shell();
        prepare_users(*shell);
        login(*shell, "admin", "admin");
        Sidebar* s = shell->sidebar();
        settle();
        QCOMPARE(s->width(), 220);
        // Trimmed because only the words matter when expanded. Collapsed, the text must be truly
        // empty, so it is compared as it stands.
        QCOMPARE(s->menu_button("Inicio")->text().trimmed(), QString("Inicio"));
        shell->toggle_sidebar();
        settle();
        QCOMPARE(s->width(), 60);
        QVERIFY(!s->sidebar_is_open());
        QVERIFY(!s->name_label()->isVisible());
        QVERIFY(!s->bcv_label()->isVisible());
        QCOMPARE(s->menu_button("Inicio")->text(), QString());
        // The buttons shrink to 45 to fit inside the 60 of the collapsed panel; expanded, the rate
        // button takes 200 of 220.
        QCOMPARE(s->menu_button("Inicio")->width(), 45);
        QCOMPARE(s->rate_button()->text(), QString());
        QVERIFY(!s->rate_button()->icon().isNull());
        QCOMPARE(s->rate_button()->width(), 45);
        QCOMPARE(s->logout_button()->text(), QString());
        // A rate change while collapsed leaves the panel's texts for the next expansion.
        shell->notify_tasa_change(40.0, 41.5, std::nullopt);
        // The label still holds the rate from before the change, although 40.00 has already been
        // announced. It is written at the next expansion, as checked below.
        QCOMPARE(s->bcv_label()->text(), QString("BCV: 1.00 Bs/$"));
        s->toggle_button()->click();
        settle();
        QCOMPARE(s->width(), 220);
        QVERIFY(s->bcv_label()->isVisible());
        QCOMPARE(s->bcv_label()->text(), QString("BCV: 40.00 Bs/$"));
        QCOMPARE(s->usdt_label()->text(), QString("USDT: 41.50 Bs/$"));
        // The euro rate was passed as nullopt, and a missing rate reads as dashes, not as 0.00.
        QCOMPARE(s->euro_label()->text(), QString("EURO: ---"));
        QCOMPARE(s->rate_button()->text(), QString("Actualizar Tasa"));
        QVERIFY(s->rate_button()->icon().isNull());
        QCOMPARE(s->rate_button()->width(), 200);
        QCOMPARE(s->logout_button()->text(), QString("Cerrar Sesión"));
    }

    void the_menu_keeps_its_scroll_position() {
        ShellEnv env;
        auto shell = env.make_shell();
        // All three modules are on to make the menu as long as it gets in these tests, which it
        // needs to overflow the window's height.
        prepare_users(*shell, true, true, true);
        QVERIFY(shell->db().update_tasa_dolar(36.5).ok);
        shell->resize(1000, 700);
        login(*shell, "admin", "admin");
        settle();
        Sidebar* s = shell->sidebar();
        QScrollBar* bar = s->menu_area()->verticalScrollBar();
        // A precondition: with nothing to scroll, the position would stay at 0 and the comparison
        // at the end would prove nothing.
        QVERIFY2(bar->maximum() > 0, "at 1000 x 700 the menu scrolls");
        QPushButton* clients = s->menu_button("Clientes");
        QVERIFY(clients);
        // Scrolled down until "Clientes" is the first entry in sight (an entry out of sight
        // would rightly be scrolled back into it).
        bar->setValue(std::min(bar->maximum(), clients->y()));
        // Read back from the bar because the target is capped at its maximum: with the entry at y
        // = 400 and a maximum of 250, the position to keep is 250.
        const int scrolled = bar->value();
        QVERIFY2(scrolled > 0, "the menu is scrolled down");
        // The entry must be in sight at its full height, or the click could scroll it into view
        // and change the position for a good reason.
        QVERIFY(clients->visibleRegion().boundingRect().height() == clients->height());
        clients->click();
        settle();
        QCOMPARE(s->active_text(), QString("Clientes"));
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(s->menu_button("Clientes"), clients);  // the same entries, restyled, not rebuilt
        QVERIFY(drawn_active(s, "Clientes"));
    }
};

VENDARA_UI_TEST_MAIN(ShellRoutingTest)
#include "shell_routing_test.moc"
