// Who may do what, as a seller and an administrator meet it through the real shell: the menu
// offers only what the user may do, a view refused says why, the administrator switches one
// permission on in "Permisos" and the seller can then do exactly that; a supervisor approves a
// drawer opening on the spot; the "Auditoría" view filters and exports what happened.
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "database_manager.h"
#include "modules/audit/audit_module.h"
#include "modules/audit/audit_table_model.h"
#include "modules/users/permissions_tab.h"
#include "modules/users/users_module.h"
#include "shell/app_pos.h"
#include "shell/sidebar.h"
#include "ui/support/shell_env.h"
#include "widgets/approval_dialog.h"

using namespace vendara;
using namespace vendara::ui;
namespace fs = std::filesystem;

namespace {

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void sign_out(AppPOS& shell) {
    shell.sidebar()->logout_button()->click();
    settle();
}

std::string unzip_member(const fs::path& file, const std::string& member) {
    std::string cmd = "unzip -p '" + file.string() + "' " + member + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Screenshots for a person to look at, when VENDARA_SHOTS names a folder.
void shot(QWidget* w, const QString& name) {
    const QByteArray dir = qgetenv("VENDARA_SHOTS");
    if (dir.isEmpty() || !w) return;
    QDir().mkpath(QString::fromUtf8(dir));
    w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png", "PNG");
}

}  // namespace

class PermissionsViewTest : public QObject {
    Q_OBJECT
private slots:
    void seller_sees_only_what_she_may_and_gets_exactly_what_is_switched_on();
};

void PermissionsViewTest::seller_sees_only_what_she_may_and_gets_exactly_what_is_switched_on() {
    vendara::test::ShellEnv env;
    auto shell = env.make_shell();
    auto& db = shell->db();
    QVERIFY(db.update_config("setup_completado", 1).ok);
    QVERIFY(db.add_user("vera", "clave123", "Vera", "López", "", "vendedor").ok);
    const int64_t pid = db.get_raw_data("SELECT 1").empty() ? 0 : 0;
    (void)pid;
    QVERIFY(db.add_product("H-1", "Harina", 1.5, 2.5, 40, "Unidad").ok);
    const int64_t harina = db.get_raw_data("SELECT producto_id FROM producto WHERE producto_codigo = 'H-1'").at(0)[0].as_int();

    // The seller: her menu has what she sells with, nothing of the back office.
    vendara::test::login(*shell, "vera", "clave123");
    settle();
    QStringList menu = shell->sidebar()->menu_labels();
    for (const char* offered : {"Ventas (POS)", "Caja Virtual", "Mi Perfil"}) QVERIFY2(menu.contains(offered), offered);
    for (const char* hidden : {"Inventario", "Reportes", "Usuarios", "Configuración", "Auditoría", "Categorías"})
        QVERIFY2(!menu.contains(hidden), hidden);
    // Reached anyway, a view says why not.
    env.dialogs->clear();
    shell->route("inventory");
    QCOMPARE(env.dialogs->last()->title, QString("Acceso Denegado"));
    QCOMPARE(env.dialogs->last()->text, QString("No tiene permiso para crear, editar y eliminar productos y categorías."));
    shell->route("audit");
    QCOMPARE(env.dialogs->last()->text, QString("No tiene permiso para ver la auditoría."));
    // Past the views, the core says no and writes nothing.
    QVERIFY(!db.adjust_stock(harina, 5, "Conteo").ok);
    QVERIFY(!db.update_tasa_dolar(10).ok);
    QCOMPARE(db.get_stock(harina), 40.0);

    // A drawer opening without a sale: refused, then approved on the spot by an administrator.
    int opened = 0;
    auto open = [&] {
        ++opened;
        return Result::success("Gaveta abierta");
    };
    Result drawer = db.abrir_gaveta("Cambio de billete", open);
    QVERIFY(!drawer.ok);
    QCOMPARE(opened, 0);
    shell->resize(1366, 768);
    QPointer<ApprovalDialog> approval =
        ask_approval(shell.get(), db, perm::caja_abrir_gaveta, QString::fromStdString(drawer.message),
                     "la apertura de la gaveta", [&] { QVERIFY(db.abrir_gaveta("Cambio de billete", open).ok); });
    settle();
    QVERIFY(approval && approval->isVisible());
    QTest::keyClicks(approval->user_field(), "vera");
    QTest::keyClicks(approval->secret_field(), "clave123");
    QTest::mouseClick(approval->approve_button(), Qt::LeftButton);
    QCOMPARE(approval->error_label()->text(), QString("El usuario Vera no puede aprobar esta acción."));
    approval->user_field()->clear();
    QTest::keyClicks(approval->user_field(), "admin");
    QTest::keyClicks(approval->secret_field(), "admin");
    shot(approval, "approval_window");
    QTest::mouseClick(approval->approve_button(), Qt::LeftButton);
    settle();
    QVERIFY(!approval || !approval->isVisible());
    QCOMPARE(opened, 1);
    QVERIFY(!db.abrir_gaveta("Otra vez", open).ok);  // once
    QCOMPARE(opened, 1);
    sign_out(*shell);

    // The administrator switches stock adjustments on for sellers in "Permisos".
    vendara::test::login(*shell, "admin", "admin");
    settle();
    menu = shell->sidebar()->menu_labels();
    for (const char* offered : {"Inventario", "Usuarios", "Auditoría", "Configuración"}) QVERIFY2(menu.contains(offered), offered);
    shell->resize(1366, 768);
    shell->sidebar()->menu_button("Usuarios")->click();
    settle();
    auto* users = qobject_cast<UsersModule*>(shell->current_view());
    QVERIFY(users && users->tabs());
    QCOMPARE(users->tabs()->tabText(1), QString("Permisos"));
    users->tabs()->setCurrentIndex(1);
    PermissionsTab* tab = users->permissions_tab();
    const int row = tab->row_of(perm::stock_ajustar);
    const int seller_col = tab->column_of("vendedor");
    QVERIFY(row >= 0 && seller_col > 0);
    QCOMPARE(tab->model()->item(row, seller_col)->checkState(), Qt::Unchecked);
    QCOMPARE(tab->model()->item(row, tab->column_of("admin"))->checkState(), Qt::Checked);
    tab->model()->item(row, seller_col)->setCheckState(Qt::Checked);
    settle();
    shot(shell.get(), "permisos_1366x768");
    shell->resize(1920, 1080);
    settle();
    shot(shell.get(), "permisos_1920x1080");
    // Taking management away from administrators is put back and said why.
    env.dialogs->clear();
    const int manage = tab->row_of(perm::usuarios_gestionar);
    tab->model()->item(manage, tab->column_of("admin"))->setCheckState(Qt::Unchecked);
    QCOMPARE(env.dialogs->last()->text,
             QString("El rol de administrador no puede perder la gestión de usuarios y permisos."));
    QCOMPARE(tab->model()->item(manage, tab->column_of("admin"))->checkState(), Qt::Checked);

    // The audit view: the seller's refusals, the approval naming both, the switch changed.
    shell->sidebar()->menu_button("Auditoría")->click();
    settle();
    auto* audit = qobject_cast<AuditModule*>(shell->current_view());
    QVERIFY(audit);
    QVERIFY(audit->model()->rowCount() >= 5);
    auto column = [&](int c) {
        QStringList out;
        for (int r = 0; r < audit->model()->rowCount(); ++r) out << audit->model()->index(r, c).data().toString();
        return out;
    };
    QVERIFY(column(AuditTableModel::Resultado).contains("Rechazado"));
    QVERIFY(column(AuditTableModel::Aprobador).contains("Administrador"));
    QVERIFY(column(AuditTableModel::Accion).contains("Abrir la gaveta sin venta"));
    shell->resize(1366, 768);
    settle();
    shot(shell.get(), "auditoria_1366x768");
    shell->resize(1920, 1080);
    settle();
    shot(shell.get(), "auditoria_1920x1080");
    // Filtered by Vera and by the rate: only her refused rate change.
    const int vera = audit->user_box()->findText("Vera (vera)");
    QVERIFY(vera > 0);
    audit->user_box()->setCurrentIndex(vera);
    audit->action_box()->setCurrentIndex(audit->action_box()->findData(QString(perm::tasa_cambiar)));
    QTest::mouseClick(audit->search_button(), Qt::LeftButton);
    QCOMPARE(audit->model()->rowCount(), 1);
    QCOMPARE(column(AuditTableModel::Usuario), QStringList{"Vera"});
    QCOMPARE(column(AuditTableModel::Resultado), QStringList{"Rechazado"});
    // Exported as shown, to CSV and to XLSX.
    const fs::path csv = env.root() / "auditoria.csv";
    const fs::path xlsx = env.root() / "auditoria.xlsx";
    env.dialogs->file_answers.push_back(QString::fromStdString(csv.string()));
    QTest::mouseClick(audit->csv_button(), Qt::LeftButton);
    env.dialogs->file_answers.push_back(QString::fromStdString(xlsx.string()));
    QTest::mouseClick(audit->xlsx_button(), Qt::LeftButton);
    std::ifstream in(csv);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QVERIFY2(text.find("Fecha,Usuario,Aprobado por,Terminal,Acción,Objeto,Antes,Después,Motivo,Resultado") !=
                 std::string::npos,
             text.c_str());
    QVERIFY2(text.find("Vera") != std::string::npos && text.find("tasa.cambiar") != std::string::npos, text.c_str());
    QCOMPARE(std::count(text.begin(), text.end(), '\n'), 2L);  // heading + one row
    const std::string strings = unzip_member(xlsx, "xl/sharedStrings.xml");
    QVERIFY2(strings.find("tasa.cambiar") != std::string::npos && strings.find("Vera") != std::string::npos,
             strings.c_str());
    sign_out(*shell);

    // The seller again: she adjusts stock now, and still nothing else.
    vendara::test::login(*shell, "vera", "clave123");
    settle();
    menu = shell->sidebar()->menu_labels();
    QVERIFY(menu.contains("Inventario"));
    QVERIFY(!menu.contains("Usuarios") && !menu.contains("Auditoría") && !menu.contains("Configuración"));
    QVERIFY(db.adjust_stock(harina, 5, "Conteo").ok);
    QCOMPARE(db.get_stock(harina), 45.0);
    QCOMPARE(QString::fromStdString(db.update_selling_price(harina, 9).message),
             QString("No tiene permiso para cambiar precios y costos."));
    QVERIFY(!db.delete_product(harina).ok);
    QVERIFY(!db.update_tasa_dolar(10).ok);
}

VENDARA_UI_TEST_MAIN(PermissionsViewTest)
#include "permissions_view_test.moc"
