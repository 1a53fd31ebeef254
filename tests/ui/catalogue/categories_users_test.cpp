/*
 * Checks the category and user screens and the setup wizard by working their widgets and then
 * reading both the screen and the store. Each test builds its own CatalogueFixture, so none
 * depends on another's data or on the order they run in. Message boxes are scripted: a test queues
 * its yes/no answer before the action and afterwards reads the recorded texts. settle() runs
 * between an action and the checks that depend on it.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "catalogue_fixture.h"
#include "modules/categories/categories_module.h"
#include "modules/categories/category_form.h"
#include "modules/users/user_form.h"
#include "modules/users/user_table_model.h"
#include "modules/users/users_module.h"
#include "modules/welcome/welcome_module.h"
#include "shell/sidebar.h"

using namespace vendara::ui;
using vendara::test::CatalogueFixture;
using vendara::test::settle;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Gives the texts in the model's row order, so comparing the list checks order and number of rows
// as well as content.
QStringList column(QAbstractItemModel* m, int col) {
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, col).data().toString();
    return out;
}

// Selects every row whose text in col is exactly one of texts, so a repeated name selects several
// rows. MultiSelection lets each selectRow() add to the selection; in the extended mode put back
// at the end, each call would replace the one before. Model rows are used as table rows, so m has
// to be the table's own model, with no sorting in between.
void select_rows(QTableView* t, QAbstractItemModel* m, int col, const QStringList& texts) {
    t->clearSelection();
    t->setSelectionMode(QAbstractItemView::MultiSelection);
    for (int r = 0; r < m->rowCount(); ++r)
        if (texts.contains(m->index(r, col).data().toString())) t->selectRow(r);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

}  // namespace

class CategoriesUsersTest : public QObject {
    Q_OBJECT
private slots:
    void categories_are_listed_searched_saved_and_deleted() {
        CatalogueFixture fx;
        fx.category("Bebidas", "Nevera");
        fx.category("Limpieza", "Pasillo 3");
        // Only this id is kept, because the product below hangs on it and loses its category later
        // on.
        int64_t viveres = fx.category("Víveres", "Pasillo 1");
        fx.product("A1", "Arroz", 1, 2, 3, "Unidad", viveres);
        CategoryModule view(nullptr, fx.db);
        QStringList headings;
        for (int c = 0; c < view.model()->columnCount(); ++c)
            headings << view.model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headings, (QStringList{"ID", "Nombre", "Ubicación / Pasillo"}));
        QCOMPARE(column(view.model(), 1), (QStringList{"Bebidas", "Limpieza", "Víveres"}));
        // No name contains this word: the two hits come from the locations "Pasillo 3" and
        // "Pasillo 1", so the search covers that column and ignores case.
        QTest::keyClicks(view.search_entry(), "pasillo");
        QCOMPARE(column(view.model(), 1), (QStringList{"Limpieza", "Víveres"}));
        view.search_entry()->clear();
        QCOMPARE(view.model()->rowCount(), 3);

        view.new_button()->click();
        auto* f = view.findChild<CategoryForm*>();
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QString("Nueva Categoría"));
        // Spaces alone count as an empty name. The refused form stays open, and the same one is
        // filled in and saved next.
        f->name_entry()->setText("   ");
        QVERIFY(!f->save());
        QCOMPARE(fx.boxes().last()->text, QString("El nombre es obligatorio"));
        f->name_entry()->setText(" Bebidas ");  // a name already in use is allowed
        // The spaces around the text are there to be trimmed: the table has to show "Nevera 2"
        // below.
        f->location_entry()->setText("  Nevera 2 ");
        QVERIFY(f->save());
        settle();
        QCOMPARE(fx.boxes().last()->text, QString("Categoría creada con éxito"));
        QCOMPARE(column(view.model(), 2).last(), QString("Nevera 2"));
        QCOMPARE(view.model()->rowCount(), 4);

        // Edit by a double click on the row.
        select_rows(view.table(), view.model(), 1, {"Limpieza"});
        CategoryForm* e = view.open_category_window(true);
        QCOMPARE(e->windowTitle(), QString("Editar Categoría"));
        QCOMPARE(e->location_entry()->text(), QString("Pasillo 3"));
        e->name_entry()->setText("Aseo");
        QVERIFY(e->save());
        settle();
        // The renamed category keeps its place, so the list follows the order of creation; sorted
        // by name, "Aseo" would come first.
        QCOMPARE(column(view.model(), 1), (QStringList{"Bebidas", "Aseo", "Víveres", "Bebidas"}));

        // Three at once; the products of a deleted category remain, without one.
        QVERIFY(!view.delete_button()->isEnabled());
        // Three names select four rows, since two categories are called "Bebidas".
        select_rows(view.table(), view.model(), 1, {"Aseo", "Víveres", "Bebidas"});
        QCOMPARE(view.table()->selectionModel()->selectedRows().size(), 4);
        // Selecting by location tells the two namesakes apart: "Nevera" is chosen and "Nevera 2"
        // is left, which makes exactly three.
        select_rows(view.table(), view.model(), 2, {"Pasillo 3", "Pasillo 1", "Nevera"});
        QVERIFY(view.delete_button()->isEnabled());
        // The answer has to be waiting before the click, because the question is asked while the
        // click is being handled.
        fx.boxes().yes_no_answers = {true};
        view.delete_button()->click();
        settle();
        // The last recorded box is the success message, so the question is the one before it.
        QCOMPARE(fx.boxes().calls[fx.boxes().calls.size() - 2].text,
                 QString("¿Eliminar 3 categoría(s) seleccionada(s)?"));
        QCOMPARE(fx.boxes().last()->text, QString("3 categoría(s) eliminada(s) correctamente"));
        QCOMPARE(column(view.model(), 1), QStringList{"Bebidas"});
        QVERIFY(!view.delete_button()->isEnabled());
        QVERIFY(!(*fx.by_code("A1")).categoria.has_value());
        QCOMPARE(fx.count("producto"), int64_t(1));
    }

    void administrators_manage_accounts_and_the_main_administrator_is_kept() {
        CatalogueFixture fx;
        UsersModule view(nullptr, fx.db, fx.auth());
        QCOMPARE(UserTableModel::headings(), (QStringList{"ID", "Usuario", "Nombre", "Apellido", "Email", "Rol"}));
        QVERIFY(view.search_entry() && view.new_button() && view.delete_button());
        QCOMPARE(view.login_hint()->text(), QString("El administrador principal inicia sesión como «admin»."));

        // A seller, from "+ Nuevo Usuario".
        view.new_button()->click();
        auto* f = view.findChild<UserForm*>();
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QString("Usuario"));
        QCOMPARE(f->role_combo()->currentText(), QString("Vendedor"));
        QCOMPARE(f->password_entry()->echoMode(), QLineEdit::Password);
        // For a new account the button is not merely hidden: the pointer is null.
        QVERIFY(!f->delete_button());
        f->login_entry()->setText("maria");
        f->name_entry()->setText("María");
        f->surname_entry()->setText("Pérez");
        f->email_entry()->setText("maria@tienda.com");
        // The first attempt has everything but a password and has to fail; the same form is then
        // completed and saved.
        QVERIFY(!f->save());
        QCOMPARE(fx.boxes().last()->text, QString("La contraseña es requerida para nuevos usuarios"));
        f->password_entry()->setText("clave-maria");
        QVERIFY(f->save());
        settle();
        QCOMPARE(fx.boxes().last()->text, QString("Usuario creado con éxito"));
        auto maria = fx.db.get_users("maria");
        QCOMPARE(maria.size(), size_t(1));
        // The role box was not touched, so its default "Vendedor" is what reaches the store, as
        // "vendedor".
        QCOMPARE(qs(maria[0].rol_nombre), QString("vendedor"));
        auto stored = fx.db.get_raw_data("SELECT usuario_clave FROM usuario WHERE usuario_usuario = 'maria'");
        // "$2b$" is the prefix of a bcrypt hash, so the store holds a hash and not the text typed.
        QVERIFY(qs(stored.at(0)["usuario_clave"].as_text()).startsWith("$2b$"));
        QVERIFY(fx.db.login("maria", "clave-maria"));
        fx.db.logout();  // the password was the point; the program goes on as itself
        fx.db.add_user("luis", "x", "Luis", "", "", "Administrador");
        // The account above was added straight to the store, behind the view, so the view has to
        // read it again.
        view.load_data();
        QCOMPARE(column(view.model(), 1), (QStringList{"admin", "maria", "luis"}));
        // Only one account has this word, and it is in the e-mail, so the search looks beyond
        // logins and names.
        QTest::keyClicks(view.search_entry(), "tienda");
        QCOMPARE(column(view.model(), 1), QStringList{"maria"});
        view.search_entry()->clear();

        // The main administrator: no delete button, the role cannot change.
        select_rows(view.table(), view.model(), 1, {"admin"});
        UserForm* admin = view.open_user_window(true);
        QCOMPARE(admin->windowTitle(), QString("Editar: admin"));
        QVERIFY(!admin->delete_button());
        QVERIFY(!admin->role_combo()->isEnabled());
        QCOMPARE(admin->role_combo()->currentText(), QString("Administrador"));
        // The password box opens blank when editing; nothing of the stored hash is shown.
        QCOMPARE(admin->password_entry()->text(), QString());
        admin->close();

        // Selecting only the main administrator deletes nothing.
        fx.boxes().clear();
        // The main administrator is still selected from above. The recorded boxes were cleared
        // first, so last() can only come from this click.
        view.delete_button()->click();
        QCOMPARE(fx.boxes().last()->title, QString("Aviso"));
        QCOMPARE(fx.boxes().last()->text, QString("No se puede eliminar la cuenta de Administrador principal."));
        QCOMPARE(fx.count("usuario"), int64_t(3));

        // The main administrator and two others: the question counts two and says so.
        select_rows(view.table(), view.model(), 1, {"admin", "maria", "luis"});
        fx.boxes().yes_no_answers = {true};
        view.delete_selected_users();
        // Three rows are selected but the question counts two, and the result below counts two as
        // well, so the number is taken after leaving out the main administrator.
        QCOMPARE(fx.boxes().calls[fx.boxes().calls.size() - 2].text,
                 QString("¿Eliminar 2 usuario(s) seleccionado(s)?\n\n(El administrador principal se omitirá de esta acción)"));
        QCOMPARE(fx.boxes().last()->text, QString("2 usuario(s) eliminado(s) correctamente"));
        QCOMPARE(column(view.model(), 1), QStringList{"admin"});
    }

    void nobody_deletes_their_own_account() {
        CatalogueFixture fx;
        fx.db.add_user("jefa", "clave", "Jefa", "", "", "admin");
        // Logs in before the view is built, so that the selected row is the account in use. It is
        // an administrator but not the main one, which makes this a different rule from the one
        // tested above.
        QVERIFY(fx.auth().authenticate("jefa", "clave").ok);
        UsersModule view(nullptr, fx.db, fx.auth());
        select_rows(view.table(), view.model(), 1, {"jefa"});
        UserForm* own = view.open_user_window(true);
        QVERIFY(!own->delete_button());
        own->close();
        // Called directly with the row still selected, so the refusal has to come from the
        // deletion itself and not from the missing button in the form.
        view.delete_selected_users();
        QCOMPARE(fx.boxes().last()->text, QString("No puede eliminar su propia cuenta."));
        // The fixture's own administrator and the account added here.
        QCOMPARE(fx.count("usuario"), int64_t(2));
    }

    void a_seller_changes_their_own_password_in_mi_perfil() {
        CatalogueFixture fx;
        QVERIFY(fx.db.add_user("pedro", "vieja", "Pedro", "Gil", "pedro@x.com", "vendedor").ok);
        // A second seller, so that the single row expected in the profile shows the list is
        // narrowed to the person logged in and not just to sellers.
        fx.db.add_user("otra", "x", "Otra", "", "", "vendedor");

        // Logged in as the seller, through the shell: the menu offers "Mi Perfil".
        fx.db.update_config("setup_completado", 1);
        auto shell = fx.env.make_shell();
        vendara::test::login(*shell, "pedro", "vieja");
        settle();
        QVERIFY(shell->sidebar()->menu_labels().contains("Mi Perfil"));
        QVERIFY(!shell->sidebar()->menu_labels().contains("Usuarios"));
        shell->sidebar()->menu_button("Mi Perfil")->click();
        settle();
        // The cast gives null if the menu opened some other view, and the next check then stops
        // the test.
        auto* view = qobject_cast<UsersModule*>(shell->current_view());
        QVERIFY(view);
        QVERIFY(view->profile_mode());
        // In profile mode these widgets are not created at all, so the pointers are null.
        QVERIFY(!view->search_entry() && !view->new_button() && !view->delete_button());
        QCOMPARE(view->model()->rowCount(), 1);
        QCOMPARE(view->model()->index(0, UserTableModel::Usuario).data().toString(), QString("pedro"));
        QCOMPARE(view->login_hint()->text(), QString("Usted inicia sesión como «pedro»."));
        QVERIFY(view->edit_button());
        view->edit_button()->click();
        auto* f = view->findChild<UserForm*>();
        QVERIFY(f);
        QVERIFY(!f->role_combo()->isEnabled());
        QCOMPARE(f->save_button()->text(), QString(" Guardar Cambios"));
        QVERIFY(!f->delete_button());
        // Even a role forced into the box does not reach the store.
        f->role_combo()->setCurrentText("Administrador");
        f->password_entry()->setText("nueva-clave");
        f->name_entry()->setText("Pedro José");
        QVERIFY(f->save());
        settle();
        QCOMPARE(fx.boxes().last()->text, QString("Usuario actualizado con éxito"));
        // Both checks are needed: the new password works and the old one no longer does.
        QVERIFY(fx.db.login("pedro", "nueva-clave"));
        QVERIFY(!fx.db.login("pedro", "vieja"));
        QCOMPARE(qs(fx.db.get_users("pedro").at(0).rol_nombre), QString("vendedor"));
        // The header and the menu show the new name at once.
        QCOMPARE(shell->user_label()->text(), QString("Pedro José | VENDEDOR"));
        QCOMPARE(shell->sidebar()->name_label()->text(), QString("Pedro José"));
        // The session's own copy of the user is updated too, so code that reads current_user sees
        // the new name without another login.
        QCOMPARE(qs(shell->auth().current_user->nombre), QString("Pedro José"));
    }

    void the_wizard_says_which_login_the_administrator_will_use() {
        CatalogueFixture fx;
        WelcomeModule w(nullptr, fx.db, fx.auth(), [] {});
        w.entry("empresa_nombre")->setText("Bodega La Esquina");
        w.entry("empresa_email")->setText("dueno@laesquina.com");
        w.entry("admin_password")->setText("secreta1");
        // Two steps lead from the first page to the third. The fields are filled beforehand
        // because the text on the last page quotes the e-mail entered.
        w.next_tab();
        w.next_tab();
        QCOMPARE(w.current_step(), QString("3. Finalizar"));
        QCOMPARE(w.login_label()->text(),
                 QString("Desde ahora inicie sesión con el usuario «dueno@laesquina.com» y la contraseña maestra que "
                         "eligió."));
        w.finish_setup();
        // The login promised on the last page has to work once the setup is finished, with the
        // password typed in the wizard.
        QVERIFY(fx.db.login("dueno@laesquina.com", "secreta1"));
        // Built after the setup, so its hint and first row show the main administrator's new login
        // in place of "admin".
        UsersModule users(nullptr, fx.db, fx.auth());
        QCOMPARE(users.login_hint()->text(),
                 QString("El administrador principal inicia sesión como «dueno@laesquina.com»."));
        QCOMPARE(users.model()->index(0, UserTableModel::Usuario).data().toString(), QString("dueno@laesquina.com"));
    }
};

// The moc file is included after this line because the Q_OBJECT class is declared in a .cpp, not
// in a header.
VENDARA_UI_TEST_MAIN(CategoriesUsersTest)
#include "categories_users_test.moc"
