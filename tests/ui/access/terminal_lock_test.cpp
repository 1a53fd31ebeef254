// The quick cashier change through the real shell: "Bloquear" covers the shell and the terminal's
// window, the same cashier's PIN (set in "Mi Perfil") brings the open sale back as it was, another
// cashier signs in on the lock screen and finds only their own parked sales, and the terminal locks
// itself after the minutes set in the configuration. The windows a cashier left open come back to
// that cashier only: another one signing in (or a sign-out at the lock) closes them, and nothing
// shows over the lock screen meanwhile.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include "database_manager.h"
#include "modules/config/advanced_tab.h"
#include "modules/inventory/low_stock_window.h"
#include "modules/pos/pos_module.h"
#include "modules/users/pin_panel.h"
#include "modules/users/users_module.h"
#include "shell/app_pos.h"
#include "shell/lock_screen.h"
#include <QApplication>

#include "shell/sidebar.h"
#include "shell/terminal_lock.h"
#include "support/fixed_clock.h"
#include "ui/support/shell_env.h"
#include "ui/support/ui_engine.h"
#include "widgets/toast.h"

using namespace vendara;
using namespace vendara::ui;

namespace {

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void shot(QWidget* w, const QString& name) {
    const QByteArray dir = qgetenv("VENDARA_SHOTS");
    if (dir.isEmpty() || !w) return;
    QDir().mkpath(QString::fromUtf8(dir));
    w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png", "PNG");
}

POSModule* open_pos(AppPOS& shell) {
    shell.show_pos();
    settle();
    return dynamic_cast<POSModule*>(shell.pos_instance());
}

void scan(POSModule* pos, const QString& code) {
    pos->barcode_field()->setFocus();
    QTest::keyClicks(pos->barcode_field(), code);
    QTest::keyClick(pos->barcode_field(), Qt::Key_Return);
    settle();
}

// Types on the lock screen and presses its button.
void type_on_lock(AppPOS& shell, const QString& user, const QString& secret) {
    LockScreen* s = shell.terminal_lock()->screen();
    QVERIFY(s);
    s->user_field()->clear();
    QTest::keyClicks(s->user_field(), user);
    QTest::keyClicks(s->secret_field(), secret);
    QTest::mouseClick(s->unlock_button(), Qt::LeftButton);
    settle();
}

std::vector<std::string> cart_names(POSModule* pos) {
    std::vector<std::string> out;
    for (const auto& tab : pos->ventas_activas())
        for (const auto& line : tab->carrito) out.push_back(line.nombre);
    return out;
}

}  // namespace

class TerminalLockTest : public QObject {
    Q_OBJECT
private slots:
    void same_cashier_unlocks_with_pin_and_another_changes_cashier();
    void locks_itself_after_the_configured_minutes();
    void windows_left_open_go_back_only_to_their_cashier();
};

void TerminalLockTest::same_cashier_unlocks_with_pin_and_another_changes_cashier() {
    vendara::test::BenchEngine engine;
    vendara::test::ShellEnv env(engine.settings);
    auto shell = env.make_shell();
    auto& db = shell->db();
    QVERIFY(db.update_config("setup_completado", 1).ok);
    QVERIFY(db.add_user("vera", "clave-vera", "Vera", "López", "", "vendedor").ok);
    QVERIFY(db.add_user("omar", "clave-omar", "Omar", "Díaz", "", "vendedor").ok);
    QVERIFY(db.add_product("C-1", "Café", 1.75, 3.5, 40, "Unidad").ok);
    QVERIFY(db.add_product("P-1", "Pan", 0.5, 1.0, 40, "Unidad").ok);
    // Today's rate is in: no rate window waits at the sign-in.
    QVERIFY(db.update_tasa_dolar(36.5).ok);

    // Vera sets her PIN in "Mi Perfil": two different ones are refused, then it is kept.
    vendara::test::login(*shell, "vera", "clave-vera");
    settle();
    QVERIFY(shell->sidebar()->lock_button() && shell->sidebar()->lock_button()->isVisible());
    shell->sidebar()->menu_button("Mi Perfil")->click();
    settle();
    auto* profile = qobject_cast<UsersModule*>(shell->current_view());
    QVERIFY(profile && profile->pin_panel());
    PinPanel* pin = profile->pin_panel();
    QTest::keyClicks(pin->pin_field(), "4821");
    QTest::keyClicks(pin->repeat_field(), "4822");
    env.dialogs->clear();
    QTest::mouseClick(pin->save_button(), Qt::LeftButton);
    QCOMPARE(env.dialogs->last()->text, QString("Los dos PIN no coinciden."));
    QTest::keyClicks(pin->pin_field(), "4821");
    QTest::keyClicks(pin->repeat_field(), "4821");
    QTest::mouseClick(pin->save_button(), Qt::LeftButton);
    QCOMPARE(env.dialogs->last()->text, QString("PIN guardado"));
    QVERIFY(!db.get_raw_data("SELECT usuario_pin FROM usuario WHERE usuario_usuario = 'vera'").at(0)[0].as_text().empty());
    shell->resize(1366, 768);
    settle();
    shot(shell.get(), "mi_perfil_pin_1366x768");

    // An open sale at the terminal, then "Bloquear": the terminal's window goes behind the lock.
    POSModule* pos = open_pos(*shell);
    QVERIFY(pos);
    scan(pos, "C-1");
    QCOMPARE(cart_names(pos), std::vector<std::string>{"Café"});
    QPointer<QWidget> pos_window = shell->pos_window();
    QVERIFY(pos_window && pos_window->isVisible());
    QTest::mouseClick(shell->sidebar()->lock_button(), Qt::LeftButton);
    settle();
    TerminalLock* lock = shell->terminal_lock();
    QVERIFY(lock->locked());
    QVERIFY(lock->screen()->isVisible());
    QCOMPARE(lock->screen()->geometry(), shell->rect());
    QVERIFY(!pos_window->isVisible());
    QCOMPARE(lock->screen()->user_field()->text(), QString("vera"));
    QCOMPARE(lock->screen()->unlock_button()->text(), QString("Desbloquear"));
    QVERIFY(!lock->lock());  // once is enough
    shot(shell.get(), "bloqueo_1366x768");
    shell->resize(1920, 1080);
    settle();
    QCOMPARE(lock->screen()->geometry(), shell->rect());
    shot(shell.get(), "bloqueo_1920x1080");

    // A wrong PIN says so and keeps the lock; her own PIN brings the same sale back.
    type_on_lock(*shell, "vera", "1111");
    QVERIFY(lock->locked());
    QCOMPARE(lock->screen()->error_label()->text(), QString("Usuario o contraseña incorrectos"));
    QVERIFY(lock->screen()->secret_field()->text().isEmpty());
    type_on_lock(*shell, "vera", "4821");
    QVERIFY(!lock->locked());
    QVERIFY(pos_window && pos_window->isVisible());
    QCOMPARE(dynamic_cast<POSModule*>(shell->pos_instance()), pos);
    QCOMPARE(cart_names(pos), std::vector<std::string>{"Café"});
    QCOMPARE(db.session_user(), db.get_raw_data("SELECT usuario_id FROM usuario WHERE usuario_usuario = 'vera'").at(0)[0].as_int());

    // Omar takes the terminal over on the lock screen: his shell, none of Vera's sale in sight.
    QVERIFY(lock->lock());
    settle();
    QVERIFY(!pos_window->isVisible());
    lock->screen()->user_field()->clear();
    QTest::keyClicks(lock->screen()->user_field(), "omar");
    QCOMPARE(lock->screen()->unlock_button()->text(), QString("Cambiar de cajero"));
    type_on_lock(*shell, "omar", "clave-omar");
    settle();
    QVERIFY(!lock->locked());
    QCOMPARE(shell->auth().current_user->nombre, std::string("Omar"));
    QCOMPARE(db.session_user(), db.get_raw_data("SELECT usuario_id FROM usuario WHERE usuario_usuario = 'omar'").at(0)[0].as_int());
    QVERIFY(shell->user_label()->text().startsWith("Omar"));
    QVERIFY(!shell->pos_window());
    pos = open_pos(*shell);
    QVERIFY(pos);
    QVERIFY(cart_names(pos).empty());
    scan(pos, "P-1");
    QCOMPARE(cart_names(pos), std::vector<std::string>{"Pan"});

    // Vera comes back with her PIN: her parked sale is hers, Omar's stays his.
    QVERIFY(lock->lock());
    settle();
    type_on_lock(*shell, "vera", "4821");
    QCOMPARE(shell->auth().current_user->nombre, std::string("Vera"));
    pos = open_pos(*shell);
    QVERIFY(pos);
    QCOMPARE(cart_names(pos), std::vector<std::string>{"Café"});
    const int64_t omar = db.get_raw_data("SELECT usuario_id FROM usuario WHERE usuario_usuario = 'omar'").at(0)[0].as_int();
    QCOMPARE(int(db.get_temp_carts(omar).size()), 1);

    // A PIN is never a way into the login window: it takes the password there.
    QTest::mouseClick(shell->sidebar()->lock_button(), Qt::LeftButton);
    settle();
    QTest::mouseClick(lock->screen()->logout_button(), Qt::LeftButton);
    settle();
    QVERIFY(!lock->locked());
    QVERIFY(shell->login_screen());
    QVERIFY(!shell->auth().current_user);
    QVERIFY(!db.session_user());
    QVERIFY(!shell->auth().authenticate("vera", "4821").ok);

    // The frames each cashier change took down stay the window's until they go, so none can
    // outlive it: their sidebars' timers call back into the window.
    int sidebars = 0;
    for (QWidget* w : QApplication::allWidgets()) {
        if (!qobject_cast<Sidebar*>(w)) continue;
        ++sidebars;
        QVERIFY(shell->isAncestorOf(w));
    }
    QVERIFY(sidebars >= 2);
}

void TerminalLockTest::locks_itself_after_the_configured_minutes() {
    vendara::test::ShellEnv env;
    auto clock = std::make_shared<vendara::test::FixedClock>(vendara::clock().now());
    vendara::set_clock(clock);
    auto shell = env.make_shell();
    auto& db = shell->db();
    QVERIFY(db.update_config("setup_completado", 1).ok);
    QVERIFY(db.add_user("vera", "clave-vera", "Vera", "", "", "vendedor").ok);
    QVERIFY(db.update_tasa_dolar(36.5).ok);

    // Set by the administrator in "Ajustes Avanzados"; a seller may not change it.
    vendara::test::login(*shell, "admin", "admin");
    settle();
    AdvancedTab tab(nullptr, db, shell->context());
    tab.lock_minutes()->setValue(5);
    QTest::mouseClick(tab.lock_save_button(), Qt::LeftButton);
    QCOMPARE(db.bloqueo_minutos(), 5);
    QVERIFY(!db.update_config("bloqueo_minutos", 241).ok);
    QVERIFY(!db.update_config("bloqueo_minutos", 2.5).ok);
    QCOMPARE(db.bloqueo_minutos(), 5);
    shell->auth().logout();
    QVERIFY(shell->auth().authenticate("vera", "clave-vera").ok);
    QCOMPARE(QString::fromStdString(db.update_config("bloqueo_minutos", 0).message),
             QString("No tiene permiso para cambiar la configuración y los métodos de pago."));
    shell->auth().logout();

    vendara::test::login(*shell, "vera", "clave-vera");
    settle();
    TerminalLock* lock = shell->terminal_lock();
    QVERIFY(!lock->locked());
    // Four minutes still, then a key press: the count starts again from it.
    clock->advance(std::chrono::minutes(4));
    env.scheduler->advance(TerminalLock::kIdleCheckMs);
    QVERIFY(!lock->locked());
    QTest::keyClick(shell.get(), Qt::Key_Shift);
    clock->advance(std::chrono::minutes(4));
    env.scheduler->advance(TerminalLock::kIdleCheckMs);
    QVERIFY(!lock->locked());
    clock->advance(std::chrono::minutes(1));
    env.scheduler->advance(TerminalLock::kIdleCheckMs);
    QVERIFY(lock->locked());
    // The password unlocks as well as a PIN would; the watch goes on after.
    type_on_lock(*shell, "vera", "clave-vera");
    QVERIFY(!lock->locked());
    clock->advance(std::chrono::minutes(6));
    env.scheduler->advance(TerminalLock::kIdleCheckMs);
    QVERIFY(lock->locked());
    vendara::set_clock(nullptr);
}

namespace {

// The windows on screen other than the shell itself.
QStringList visible_windows(AppPOS& shell) {
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &shell && w->isVisible()) out << w->windowTitle();
    return out;
}

// The colour the shell shows inside a toast's padding, left of its text.
QColor painted_at(AppPOS& shell, QWidget* toast) {
    const QRect r = toast->geometry();
    return shell.grab().toImage().pixelColor(r.left() + 8, r.center().y());
}

// A window of the kind a view opens beside the shell (not modal, closed by its "Cancelar"), with
// a list that can be dropped open.
struct NoteWindow {
    QPointer<QDialog> dialog;
    QComboBox* choices = nullptr;
    int cancelled = 0;
    explicit NoteWindow(QWidget* parent) {
        dialog = new QDialog(parent);
        dialog->setWindowTitle("Nota de la caja");
        choices = new QComboBox(dialog);
        choices->addItems({"Cliente A", "Cliente B"});
        QObject::connect(dialog, &QDialog::rejected, [this] { ++cancelled; });
        dialog->show();
    }
};

}  // namespace

void TerminalLockTest::windows_left_open_go_back_only_to_their_cashier() {
    vendara::test::BenchEngine engine;
    vendara::test::ShellEnv env(engine.settings);
    auto shell = env.make_shell();
    auto& db = shell->db();
    QVERIFY(db.update_config("setup_completado", 1).ok);
    QVERIFY(db.add_user("vera", "clave-vera", "Vera", "López", "", "vendedor").ok);
    QVERIFY(db.add_user("omar", "clave-omar", "Omar", "Díaz", "", "vendedor").ok);
    QVERIFY(db.update_tasa_dolar(36.5).ok);
    vendara::test::login(*shell, "vera", "clave-vera");
    settle();
    shell->resize(1366, 768);
    TerminalLock* lock = shell->terminal_lock();

    // Vera leaves two windows open beside the shell (the low-stock list opens like this from the
    // dashboard) and a list dropped open.
    QPointer<LowStockWindow> low = open_low_stock_window(shell.get(), db);
    NoteWindow note(shell.get());
    settle();
    note.choices->showPopup();
    settle();
    QVERIFY(QApplication::activePopupWidget());
    QVERIFY(low->isVisible() && note.dialog->isVisible());
    // A toast on the shell, as a person sees it.
    ToastNotification* before = show_toast(shell.get(), "Venta registrada", "success");
    settle();
    const QColor toast_fill(ToastNotification::colors_for("success").background);
    QCOMPARE(painted_at(*shell, before), toast_fill);

    // Locked: they are out of sight, the dropped list closed.
    QVERIFY(lock->lock());
    settle();
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY2(visible_windows(*shell).isEmpty(), qPrintable(visible_windows(*shell).join(", ")));
    // Nothing shows over the lock screen meanwhile: neither a toast on the shell nor a window
    // that opens by itself.
    ToastNotification* toast = show_toast(shell.get(), "Ticket impreso: V-0001", "success");
    settle();
    QVERIFY(toast->isVisible());
    QVERIFY(painted_at(*shell, toast) != toast_fill);
    QVERIFY(painted_at(*shell, before) != toast_fill);
    QPointer<LowStockWindow> late = open_low_stock_window(shell.get(), db);
    settle();
    QVERIFY2(visible_windows(*shell).isEmpty(), qPrintable(visible_windows(*shell).join(", ")));

    // Vera herself: everything comes back as she left it.
    type_on_lock(*shell, "vera", "clave-vera");
    QVERIFY(!lock->locked());
    QVERIFY(low && low->isVisible());
    QVERIFY(late && late->isVisible());
    QVERIFY(note.dialog && note.dialog->isVisible());
    QCOMPARE(note.cancelled, 0);

    // Omar takes the terminal over: what Vera left open is closed as if she had cancelled it,
    // and none of it shows to him, then or when she comes back.
    QVERIFY(lock->lock());
    settle();
    type_on_lock(*shell, "omar", "clave-omar");
    settle();
    QCOMPARE(shell->auth().current_user->nombre, std::string("Omar"));
    QVERIFY(!low);
    QVERIFY(!late);
    QCOMPARE(note.cancelled, 1);
    QVERIFY(!note.dialog || !note.dialog->isVisible());
    QVERIFY2(visible_windows(*shell).isEmpty(), qPrintable(visible_windows(*shell).join(", ")));
    QVERIFY(lock->lock());
    settle();
    type_on_lock(*shell, "vera", "clave-vera");
    QCOMPARE(shell->auth().current_user->nombre, std::string("Vera"));
    QVERIFY2(visible_windows(*shell).isEmpty(), qPrintable(visible_windows(*shell).join(", ")));

    // Signing out at the lock closes them the same way.
    QPointer<LowStockWindow> again = open_low_stock_window(shell.get(), db);
    settle();
    QVERIFY(lock->lock());
    settle();
    QTest::mouseClick(lock->screen()->logout_button(), Qt::LeftButton);
    settle();
    QVERIFY(shell->login_screen());
    QVERIFY(!again);
    QVERIFY2(visible_windows(*shell).isEmpty(), qPrintable(visible_windows(*shell).join(", ")));
}

VENDARA_UI_TEST_MAIN(TerminalLockTest)
#include "terminal_lock_test.moc"
