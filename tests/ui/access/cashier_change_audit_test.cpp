// A cashier change on the real lock screen is on the trail: the "Auditoría" view lists it as
// "Cambio de cajero" with who left, who came in and the terminal, and its action filter finds
// exactly the changes; the same cashier unlocking is not a change.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "database_manager.h"
#include "modules/audit/audit_module.h"
#include "modules/audit/audit_table_model.h"
#include "records/audit.h"
#include "shell/app_pos.h"
#include "shell/lock_screen.h"
#include "shell/sidebar.h"
#include "shell/terminal_lock.h"
#include "ui/support/shell_env.h"
#include "ui/support/ui_engine.h"

using namespace vendara;
using namespace vendara::ui;
using vendara::test::settle;

namespace {

void shot(QWidget* w, const QString& name) {
    const QByteArray dir = qgetenv("VENDARA_SHOTS");
    if (dir.isEmpty() || !w) return;
    QDir().mkpath(QString::fromUtf8(dir));
    w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png", "PNG");
}

// Locks the terminal with the menu's button and signs in on the lock screen.
void change_at_lock(AppPOS& shell, const QString& user, const QString& secret) {
    QTest::mouseClick(shell.sidebar()->lock_button(), Qt::LeftButton);
    settle();
    LockScreen* s = shell.terminal_lock()->screen();
    QVERIFY(s && s->isVisible());
    s->user_field()->clear();
    QTest::keyClicks(s->user_field(), user);
    QTest::keyClicks(s->secret_field(), secret);
    QTest::mouseClick(s->unlock_button(), Qt::LeftButton);
    settle();
    QVERIFY(!shell.terminal_lock()->locked());
    QCOMPARE(QString::fromStdString(shell.auth().current_user->usuario), user);
}

QStringList column(AuditModule* audit, int c) {
    QStringList out;
    for (int r = 0; r < audit->model()->rowCount(); ++r) out << audit->model()->index(r, c).data().toString();
    return out;
}

}  // namespace

class CashierChangeAuditTest : public QObject {
    Q_OBJECT
private slots:
    void the_audit_view_lists_each_cashier_change_at_the_lock();
};

void CashierChangeAuditTest::the_audit_view_lists_each_cashier_change_at_the_lock() {
    vendara::test::BenchEngine engine;
    vendara::test::ShellEnv env(engine.settings);
    auto shell = env.make_shell();
    DatabaseManager& db = shell->db();
    QVERIFY(db.update_config("setup_completado", 1).ok);
    QVERIFY(db.add_user("vera", "clave-vera", "Vera", "López", "", "vendedor").ok);
    QVERIFY(db.add_user("omar", "clave-omar", "Omar", "Díaz", "", "vendedor").ok);
    QVERIFY(db.update_tasa_dolar(36.5).ok);  // no rate window in the way
    auto id_of = [&](const char* u) {
        return db.get_raw_data("SELECT usuario_id FROM usuario WHERE usuario_usuario = %s", {u}).at(0)[0].as_int();
    };
    const QString vera = QString("Vera (usuario %1)").arg(id_of("vera"));
    const QString omar = QString("Omar (usuario %1)").arg(id_of("omar"));
    const QString admin = QString("Administrador (usuario %1)").arg(id_of("admin"));

    vendara::test::login(*shell, "vera", "clave-vera");
    change_at_lock(*shell, "vera", "clave-vera");  // the same cashier: no change
    change_at_lock(*shell, "omar", "clave-omar");
    change_at_lock(*shell, "admin", "admin");

    shell->sidebar()->menu_button("Auditoría")->click();
    settle();
    auto* audit = qobject_cast<AuditModule*>(shell->current_view());
    QVERIFY(audit);
    const int by_action = audit->action_box()->findData(QString(audit_event::cambio_cajero));
    QVERIFY(by_action > 0);
    QCOMPARE(audit->action_box()->itemText(by_action), QString("Cambio de cajero"));
    audit->action_box()->setCurrentIndex(by_action);
    QTest::mouseClick(audit->search_button(), Qt::LeftButton);
    settle();
    // Newest first: Omar handed over to the administrator, Vera to Omar.
    QCOMPARE(column(audit, AuditTableModel::Accion), (QStringList{"Cambio de cajero", "Cambio de cajero"}));
    QCOMPARE(column(audit, AuditTableModel::Usuario), (QStringList{"Administrador", "Omar"}));
    QCOMPARE(column(audit, AuditTableModel::Cambio), (QStringList{omar + " → " + admin, vera + " → " + omar}));
    const QString terminal = QString::fromStdString(db.terminal());
    QVERIFY(!terminal.isEmpty());
    QCOMPARE(column(audit, AuditTableModel::Terminal), (QStringList{terminal, terminal}));
    QCOMPARE(column(audit, AuditTableModel::Objeto), (QStringList{"Terminal " + terminal, "Terminal " + terminal}));
    QCOMPARE(column(audit, AuditTableModel::Resultado), (QStringList{"Hecho", "Hecho"}));
    shell->resize(1366, 768);
    settle();
    shot(shell.get(), "cambio_cajero_auditoria_1366x768");
    shell->resize(1920, 1080);
    settle();
    shot(shell.get(), "cambio_cajero_auditoria_1920x1080");

    // Filtered by Omar: only the change that brought him in.
    const int omar_item = audit->user_box()->findText("Omar (omar)");
    QVERIFY(omar_item > 0);
    audit->user_box()->setCurrentIndex(omar_item);
    QTest::mouseClick(audit->search_button(), Qt::LeftButton);
    settle();
    QCOMPARE(column(audit, AuditTableModel::Cambio), QStringList{vera + " → " + omar});
}

VENDARA_UI_TEST_MAIN(CashierChangeAuditTest)
#include "cashier_change_audit_test.moc"
