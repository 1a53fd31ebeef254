// The exchange-rate window at sign-in goes only to those who may change the rate: a seller on a
// day without a fresh rate is told, in a notice, what the shop should do; the next administrator
// the same day is still asked; a seller given "tasa.cambiar" is asked like an administrator.
#include <QLabel>
#include <QtTest>

#include "database_manager.h"
#include "records/permission.h"
#include "shell/app_pos.h"
#include "shell/rate_dialog.h"
#include "ui/shell_fixture.h"
#include "ui/support/shell_env.h"
#include "ui/support/ui_engine.h"
#include "util/clock.h"

using namespace vendara;
using namespace vendara::ui;
using vendara::test::login;
using vendara::test::settle;

namespace {

const QString kNotice = "Tasa del día";
const QString kWhatToDo = "Su usuario no puede cambiar la tasa de cambio. Pida a un administrador que registre la "
                          "tasa del día con \"Actualizar Tasa\" antes de cobrar en bolívares.";

int64_t seller_role(DatabaseManager& db) {
    return db.get_raw_data("SELECT rol_id FROM usuario WHERE usuario_usuario = 'vera'").at(0)[0].as_int();
}

void close_rate_dialog(AppPOS& shell) {
    if (shell.rate_dialog()) shell.rate_dialog()->close();
    settle();
}

}  // namespace

class RatePromptTest : public QObject {
    Q_OBJECT
private slots:
    void who_is_asked_for_the_rate_at_sign_in_data();
    void who_is_asked_for_the_rate_at_sign_in();
    void a_told_seller_does_not_spare_the_administrator_the_question();
    void the_terminal_asking_for_a_rate_tells_a_seller_instead();
};

void RatePromptTest::who_is_asked_for_the_rate_at_sign_in_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("seller_may_change");
    QTest::addColumn<int>("stored_days_ago");  // -1: no rate stored at all
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QString>("notice");  // empty: no notice; else what it must say besides kWhatToDo

    QTest::newRow("administrator, no rate") << "admin" << "admin" << false << -1 << true << QString();
    QTest::newRow("seller, no rate") << "vera" << "clave123" << false << -1 << false
                                     << "No hay tasa del día guardada.\n\n" + kWhatToDo +
                                            "\nNo hay ninguna tasa guardada: cobre solo en dólares hasta que la "
                                            "registren.";
    QTest::newRow("seller, stale rate") << "vera" << "clave123" << false << 4 << false
                                        << QString("Mientras tanto se usa la tasa guardada: 300.00 Bs/$.");
    QTest::newRow("seller, today's rate") << "vera" << "clave123" << false << 0 << false << QString();
    QTest::newRow("seller allowed, no rate") << "vera" << "clave123" << true << -1 << true << QString();
}

void RatePromptTest::who_is_asked_for_the_rate_at_sign_in() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, seller_may_change);
    QFETCH(int, stored_days_ago);
    QFETCH(bool, dialog);
    QFETCH(QString, notice);
    vendara::test::BenchEngine engine;
    vendara::test::ShellEnv env(engine.settings);
    auto shell = env.make_shell();
    vendara::test::shell_screen::prepare_users(*shell);
    DatabaseManager& db = shell->db();
    QVERIFY(db.set_role_permission(seller_role(db), perm::tasa_cambiar, seller_may_change).ok);
    if (stored_days_ago >= 0) {
        const auto when = std::chrono::system_clock::now() - std::chrono::hours(24 * stored_days_ago);
        QVERIFY(db.update_tasa_dolar(300.0, "BCV (Oficial)", vendara::format_local(when, "%Y-%m-%d %H:%M:%S")).ok);
        shell->set_tasa_info(db.get_tasa_info());
        shell->notify_tasa_change(300.0);
    }
    login(*shell, user, password);
    QVERIFY(shell->sidebar() != nullptr);
    QCOMPARE(shell->rate_dialog() != nullptr, dialog);
    if (dialog) QVERIFY(shell->rate_dialog()->isVisible());
    QCOMPARE(env.dialogs->count("warning", kNotice), notice.isEmpty() ? 0 : 1);
    if (!notice.isEmpty()) {
        const QString text = env.dialogs->last()->text;
        QVERIFY2(text.contains(kWhatToDo), qPrintable(text));
        QVERIFY2(text.contains(notice), qPrintable(text));
    }
    // Whoever was not shown the window does not find it behind the rate button either.
    QCOMPARE(shell->sidebar()->rate_button()->isVisibleTo(shell->sidebar()), user == "admin" || seller_may_change);
    close_rate_dialog(*shell);
}

void RatePromptTest::a_told_seller_does_not_spare_the_administrator_the_question() {
    vendara::test::BenchEngine engine;
    vendara::test::ShellEnv env(engine.settings);
    auto shell = env.make_shell();
    vendara::test::shell_screen::prepare_users(*shell);
    login(*shell, "vera", "clave123");
    QVERIFY(shell->rate_dialog() == nullptr);
    QCOMPARE(env.dialogs->count("warning", kNotice), 1);

    // The seller signs in again the same day: told once is enough.
    shell->show_login();
    settle();
    login(*shell, "vera", "clave123");
    QCOMPARE(env.dialogs->count("warning", kNotice), 1);
    QVERIFY(shell->rate_dialog() == nullptr);

    // The administrator who comes next is still asked, and only once.
    shell->show_login();
    settle();
    login(*shell, "admin", "admin");
    QVERIFY(shell->rate_dialog() != nullptr);
    QCOMPARE(env.dialogs->count("warning", kNotice), 1);
    close_rate_dialog(*shell);
    shell->show_login();
    settle();
    login(*shell, "admin", "admin");
    QVERIFY(shell->rate_dialog() == nullptr);
}

void RatePromptTest::the_terminal_asking_for_a_rate_tells_a_seller_instead() {
    vendara::test::BenchEngine engine;
    vendara::test::ShellEnv env(engine.settings);
    auto shell = env.make_shell();
    vendara::test::shell_screen::prepare_users(*shell);
    login(*shell, "vera", "clave123");
    env.dialogs->clear();
    const QString reason = "Falta la tasa del día: ingrésela para cobrar en bolívares.";
    shell->update_tasa_ui(reason);
    QVERIFY(shell->rate_dialog() == nullptr);
    QCOMPARE(env.dialogs->count("warning", kNotice), 1);
    QVERIFY(env.dialogs->last()->text.startsWith(reason + "\n\n" + kWhatToDo));
    // Nothing was stored behind the notice.
    QCOMPARE(shell->db().get_raw_data("SELECT * FROM tasa_dia").size(), size_t(0));

    // The same request from an administrator opens the window.
    shell->show_login();
    settle();
    login(*shell, "admin", "admin");
    close_rate_dialog(*shell);
    env.dialogs->clear();
    shell->update_tasa_ui(reason);
    QVERIFY(shell->rate_dialog() != nullptr);
    QCOMPARE(shell->rate_dialog()->reason_label()->text(), reason);
    QVERIFY(env.dialogs->calls.empty());
    close_rate_dialog(*shell);
}

VENDARA_UI_TEST_MAIN(RatePromptTest)
#include "rate_prompt_test.moc"
