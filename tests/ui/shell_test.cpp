/*
 * Drives the shell window from start to exit: login, menu, exchange rates, restaurant orders,
 * status line, updates, tray, backups and error reports. Each test builds its own ShellEnv, which
 * supplies a temporary program folder, recorded dialogs, a virtual clock and a list of exit codes,
 * and then a shell on top of it. Delayed steps run when the test advances env.scheduler, queued Qt
 * events run in settle(), and results from worker threads are awaited in real time with
 * QTRY_COMPARE. The env is declared before the shell, so the shell is destroyed first, while its
 * dialogs and folders still exist.
 */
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

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    // A refused login shows one error box and leaves the screen open with both fields as typed, so
    // the user can correct them. A null sidebar shows that no part of the signed-in window was
    // built.
    void wrong_password_keeps_the_login() {
        ShellEnv env;
        auto shell = env.make_shell();
        login(*shell, "admin", "equivocada");
        QVERIFY(shell->login_screen() != nullptr);
        QCOMPARE(env.dialogs->count("error", "Error de Acceso"), 1);
        QCOMPARE(env.dialogs->last()->text, QString("Usuario o contraseña incorrectos"));
        QCOMPARE(shell->login_screen()->username(), QString("admin"));
        QCOMPARE(shell->login_screen()->password(), QString("equivocada"));
        QVERIFY(shell->sidebar() == nullptr);
    }

    // With no users prepared, admin/admin is accepted and leads to the welcome view. The sidebar
    // already exists at that point but is hidden, so its presence and its visibility are checked
    // separately. The hidden check means something only because make_shell() has shown the window;
    // children of a hidden window are never visible.
    void fresh_database_leads_to_the_wizard_without_menu() {
        ShellEnv env;
        auto shell = env.make_shell();
        login(*shell, "admin", "admin");
        QVERIFY(env.dialogs->calls.empty());
        QVERIFY(shell->login_screen() == nullptr);
        QVERIFY(qobject_cast<WelcomeModule*>(shell->current_view()) != nullptr);
        QVERIFY(shell->sidebar() != nullptr);
        QVERIFY(!shell->sidebar()->isVisible());
        QCOMPARE(shell->user_label()->text(), QString("Administrador | ADMIN"));
        QVERIFY(shell->login_time().has_value());
        QCOMPARE(shell->session_timer()->text(), QString("00:00:00"));
    }

    // The login() helper calls process_login() directly and would bypass the keyboard, so this
    // test opens the screen and fills the fields itself, then sends a real Return key to the
    // password field.
    void return_logs_in_and_does_nothing_afterwards() {
        ShellEnv env;
        auto shell = env.make_shell();
        prepare_users(*shell);
        shell->show_login();
        settle();
        shell->login_screen()->user_entry()->setText("vera");
        shell->login_screen()->pass_entry()->setText("clave123");
        QTest::keyClick(shell->login_screen()->pass_entry(), Qt::Key_Return);
        settle();
        QVERIFY(shell->login_screen() == nullptr);
        QVERIFY(shell->sidebar() != nullptr);
        QCOMPARE(shell->auth().current_user->usuario, std::string("vera"));
        // A seller on a store without a rate is told so at sign-in; nothing else comes.
        QCOMPARE(env.dialogs->calls.size(), size_t(1));
        QCOMPARE(env.dialogs->count("warning", "Tasa del día"), 1);
        // Return is now sent to the window itself. If the login shortcut were still active, it
        // would change the view or add a second box. The old view pointer is only compared, so it
        // does not matter whether the object still exists.
        QWidget* view = shell->current_view();
        QTest::keyClick(shell.get(), Qt::Key_Return);
        settle();
        QCOMPARE(shell->current_view(), view);
        QCOMPARE(env.dialogs->calls.size(), size_t(1));
    }

    void remembered_login() {
        ShellEnv env;
        auto shell = env.make_shell();
        prepare_users(*shell);
        login(*shell, "vera", "clave123", true);
        QVERIFY(shell->sidebar() != nullptr);
        // The file keeps the user name but an empty password, because the env starts the program
        // with a NullCredentialStore.
        auto saved = nlohmann::json::parse(vendara::test::read_text(env.data_dir() / "login_config.json"));
        QCOMPARE(saved, (nlohmann::json{{"remember", true}, {"username", "vera"}, {"password", ""}}));

        // Cerrar Sesión: the login comes back with the user name and the box ticked; the
        // password is not kept anywhere without a credential store.
        shell->sidebar()->logout_button()->click();
        settle();
        QVERIFY(shell->login_screen() != nullptr);
        QCOMPARE(shell->login_screen()->username(), QString("vera"));
        QVERIFY(shell->login_screen()->remember());
        QCOMPARE(shell->login_screen()->password(), QString());

        // The login screen is already open, so login() reuses it and unticks the box. Signing in
        // that way must also wipe the name saved earlier, not just set the flag to false.
        login(*shell, "vera", "clave123", false);
        saved = nlohmann::json::parse(vendara::test::read_text(env.data_dir() / "login_config.json"));
        QCOMPARE(saved, (nlohmann::json{{"remember", false}, {"username", ""}, {"password", ""}}));
    }

    // The file says "remember": true but has no user name or password. The login must then treat
    // the whole file as absent: a ticked box beside an empty name would be wrong. The file is
    // written before show_login() so that the screen finds it when it opens.
    void incomplete_login_config_remembers_nothing() {
        ShellEnv env;
        auto shell = env.make_shell();
        vendara::test::write_text(env.data_dir() / "login_config.json", R"({"remember": true})");
        shell->show_login();
        settle();
        QCOMPARE(shell->login_screen()->username(), QString());
        QCOMPARE(shell->login_screen()->password(), QString());
        QVERIFY(!shell->login_screen()->remember());
    }

    void restaurant_order_reaches_the_terminal_after_300_ms() {
        // Stands in for the real terminal and records what it is handed. A local class cannot
        // carry Q_OBJECT, which is why the test finds it again with dynamic_cast and not
        // qobject_cast.
        struct FakePos : QWidget, RestaurantOrderTarget {
            using QWidget::QWidget;
            void load_order_from_restaurant(const vendara::Value& o, const vendara::Value& m) override {
                orden = o;
                mesa = m;
                ++calls;
            }
            vendara::Value orden, mesa;
            int calls = 0;
        };
        ShellEnv env;
        ShellOptions o;
        // Registers the fake under the terminal's module id, so the shell builds it through its
        // usual path. The parent passed in owns the widget, so the test must not delete it.
        o.register_modules = [](ModuleRegistry& r) {
            r.set(module_ids::pos, [](QWidget* parent, ShellServices&) { return new FakePos(parent); });
        };
        auto shell = env.make_shell(o);
        prepare_users(*shell);
        login(*shell, "admin", "admin");
        // The order number goes in as the text "12" and must compare equal to the number 12 when
        // it reaches the target.
        shell->show_pos_with_order(vendara::Value("12"), vendara::Value("mesa-3"));
        auto* pos = dynamic_cast<FakePos*>(shell->pos_instance());
        QVERIFY(pos);
        // Advancing 299 ms and then 1 ms pins the delay from both sides: a shorter one fails the
        // first check, a longer one the second.
        env.scheduler->advance(299);
        QCOMPARE(pos->calls, 0);
        env.scheduler->advance(1);
        QCOMPARE(pos->calls, 1);
        QCOMPARE(pos->orden, vendara::Value(12));
        QCOMPARE(pos->mesa, vendara::Value("mesa-3"));
    }

    // Times counted from the first message: it appears at 0 and "Listo" at 3000. At 4999 "Listo"
    // is still shown, and at 5000 the line is empty. "Fallo" is set at 5000 and is gone by 10000.
    // The style sheet check after each message ties its kind to a theme colour, with PRIMARY for a
    // message given no kind.
    void status_messages_clear_after_5000_ms() {
        ShellEnv env;
        auto shell = env.make_shell();
        prepare_users(*shell);
        login(*shell, "admin", "admin");
        QLabel* status = shell->status_label();
        shell->set_status("Aplicando actualización silenciosa...");
        QCOMPARE(status->text(), QString("Aplicando actualización silenciosa..."));
        QVERIFY(status->styleSheet().contains(Theme::PRIMARY));
        env.scheduler->advance(3000);
        shell->set_status("Listo", "success");
        QVERIFY(status->styleSheet().contains(Theme::SUCCESS));
        env.scheduler->advance(1999);
        QCOMPARE(status->text(), QString("Listo"));
        // The first message's timer clears the second, 2 s after it appeared.
        env.scheduler->advance(1);
        QCOMPARE(status->text(), QString());
        shell->set_status("Fallo", "error");
        QVERIFY(status->styleSheet().contains(Theme::DANGER));
        env.scheduler->advance(5000);
        QCOMPARE(status->text(), QString());
    }

    void rate_changes_reach_the_panel_and_the_observers() {
        ShellEnv env;
        auto shell = env.make_shell();
        prepare_users(*shell);
        login(*shell, "admin", "admin");
        Sidebar* s = shell->sidebar();
        // These are the values on a store with no saved rate: BCV reads 1.00, while a missing USDT
        // rate is shown as dashes and not as zero.
        QCOMPARE(s->bcv_label()->text(), QString("BCV: 1.00 Bs/$"));
        QCOMPARE(s->usdt_label()->text(), QString("USDT: ---"));
        std::vector<std::tuple<double, double, double>> seen;
        // Only the address of this variable matters. It is the key that marks two subscriptions as
        // belonging to the same observer.
        int owner = 0;
        shell->subscribe_to_tasa([&](double b, double u, double e) { seen.emplace_back(b, u, e); }, &owner);
        // A second subscription under the same owner must not add a second call: one change later
        // leaves a single entry in seen.
        shell->subscribe_to_tasa([&](double b, double u, double e) { seen.emplace_back(b, u, e); }, &owner);
        // This observer throws on purpose. The one subscribed after it must still be called, so
        // the shell has to contain the exception of each observer and go on with the rest.
        shell->subscribe_to_tasa([](double, double, double) { throw std::runtime_error("vista cerrada"); });
        int after_failure = 0;
        shell->subscribe_to_tasa([&](double, double, double) { ++after_failure; });

        // The decision is filled in by hand, so the test covers only how the shell applies it,
        // without a fetch or the rules that would choose it. The labels round to two decimals:
        // 40.1 is shown as 40.10.
        vendara::RateSyncDecision d;
        d.notify = true;
        d.tasa = 36.52;
        d.usdt = 40.1;
        d.euro = 39.87;
        d.show_box = true;
        d.box_title = "Tasa Sincronizada";
        d.box_text = "Se ha detectado una nueva tasa de cambio.\n";
        shell->apply_rate_sync(d);
        QCOMPARE(s->bcv_label()->text(), QString("BCV: 36.52 Bs/$"));
        QCOMPARE(s->usdt_label()->text(), QString("USDT: 40.10 Bs/$"));
        QCOMPARE(s->euro_label()->text(), QString("EURO: 39.87 Bs/€"));
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0], std::make_tuple(36.52, 40.1, 39.87));
        QCOMPARE(after_failure, 1);
        // The box comes 500 ms later.
        QVERIFY(env.dialogs->calls.empty());
        env.scheduler->advance(499);
        QVERIFY(env.dialogs->calls.empty());
        env.scheduler->advance(1);
        QCOMPARE(env.dialogs->count("info", "Tasa Sincronizada"), 1);

        // A new BCV rate alone keeps the other two.
        shell->notify_tasa_change(37.0);
        QCOMPARE(shell->usdt_val(), 40.1);
        QCOMPARE(s->euro_label()->text(), QString("EURO: 39.87 Bs/€"));
    }

    // Follows the whole path: the timer starts the fetch, the result comes back to the shell, the
    // rate is stored, and a box reports it. The fetch is replaced by a function with fixed
    // numbers, so no network is needed.
    void rate_sync_runs_in_the_background_and_posts_back() {
        ShellEnv env;
        ShellOptions o;
        o.fetch_rates = [] {
            vendara::RateRecord r;
            r.bcv = 40.1234;
            r.bcv_fecha = "2026-12-19 17:02:47";
            r.paralelo = 52.0;
            r.usdt = 41.0;
            return r;
        };
        o.updater_options = quiet_updater();
        auto ctx_shell = env.make_shell(o, true);
        AppPOS& shell = *ctx_shell;
        // Started 1000 ms after construction, not before.
        QCOMPARE(env.scheduler->requested_delays, std::vector<int>{1000});
        // Stored before the clock moves, so that the sync finds 36.5 as the earlier rate and can
        // quote it in the box as 36.50.
        QVERIFY(shell.db().update_tasa_dolar(36.5).ok);
        env.scheduler->advance(1000);
        // The virtual clock only starts the fetch; its result arrives in real time, so the test
        // has to poll here. The shell keeps the full 40.1234, while the database returns it
        // rounded to 40.12.
        QTRY_COMPARE_WITH_TIMEOUT(shell.tasa_val(), 40.1234, 20000);
        QCOMPARE(shell.usdt_val(), 41.0);
        QCOMPARE(shell.db().get_tasa_dolar(), 40.12);
        vendara::TasaInfo stored = shell.db().get_tasa_info();
        QCOMPARE(stored.fuente, std::string("BCV (Oficial)"));
        QCOMPARE(stored.fecha, std::string("2026-12-19 17:02:47"));
        QCOMPARE(shell.tasa_info().fecha, std::string("2026-12-19 17:02:47"));
        QVERIFY(!shell.paralelo_val().has_value());  // an official rate was had
        // The box is delayed by 500 ms on the virtual clock, counted from when the result is
        // applied. Advancing before the wait above would move the clock too early and the box
        // would not appear.
        env.scheduler->advance(500);
        QCOMPARE(env.dialogs->count("info", "Tasa Sincronizada"), 1);
        QVERIFY(env.dialogs->last()->text.contains("Fuente: BCV (Oficial)"));
        QVERIFY(env.dialogs->last()->text.contains("BCV anterior: 36.50 Bs/$"));
    }

    void without_an_official_rate_the_parallel_one_is_shown_not_stored() {
        ShellEnv env;
        auto shell = env.make_shell();
        prepare_users(*shell);
        // Dated now, so the rate counts as fresh when admin logs in.
        QVERIFY(shell->db().update_tasa_dolar(36.5, "BCV (Oficial)", vendara::now_local("%Y-%m-%d %H:%M:%S")).ok);
        // The line above wrote straight to the database, so the shell has to be given the new
        // record before the login builds the menu from it.
        shell->set_tasa_info(shell->db().get_tasa_info());
        login(*shell, "admin", "admin");
        int calls = 0;
        shell->subscribe_to_tasa([&](double, double, double) { ++calls; });
        vendara::RateRecord r;
        r.paralelo = 420.5;
        r.euro = 39.9;
        // The record has no official rate, only a parallel and a euro one. The decision must
        // therefore keep 36.5 as the selling rate and offer 420.50 as a reference only.
        shell->apply_rate_sync(vendara::decide_rate_sync(36.5, r));
        Sidebar* s = shell->sidebar();
        QCOMPARE(s->bcv_label()->text(), QString("BCV: 36.50 Bs/$"));
        // isVisibleTo() asks whether the label would show if the sidebar did, so the result does
        // not depend on the state of the windows above it.
        QVERIFY(s->paralelo_label()->isVisibleTo(s));
        QCOMPARE(s->paralelo_label()->text(), QString("Paralelo (referencia): 420.50 Bs/$"));
        QCOMPARE(s->euro_label()->text(), QString("EURO: 39.90 Bs/€"));
        QCOMPARE(shell->tasa_val(), 36.5);
        QCOMPARE(shell->db().get_tasa_dolar(), 36.5);
        QCOMPARE(shell->db().get_raw_data("SELECT * FROM tasa_dia").size(), size_t(1));
        QCOMPARE(calls, 0);  // the views keep selling at the stored rate
        env.scheduler->advance(500);
        QCOMPARE(env.dialogs->count("info", "Aviso"), 1);
        QVERIFY(env.dialogs->last()->text.contains("No se pudo obtener la tasa oficial del BCV."));
    }

    void the_menu_shows_the_rate_date_and_marks_a_stale_one() {
        ShellEnv env;
        auto shell = env.make_shell();
        prepare_users(*shell);
        // Read once and reused, so that the stored date and the date expected in the label come
        // from the same instant even if midnight passes during the test.
        auto now = std::chrono::system_clock::now();
        QVERIFY(shell->db().update_tasa_dolar(301.37, "BCV (Oficial)", vendara::format_local(now, "%Y-%m-%d %H:%M:%S")).ok);
        shell->set_tasa_info(shell->db().get_tasa_info());
        login(*shell, "admin", "admin");
        Sidebar* s = shell->sidebar();
        QCOMPARE(s->bcv_label()->text(), QString("BCV: 301.37 Bs/$"));
        QCOMPARE(s->tasa_date_label()->text(),
                 QString("Del %1 · oficial").arg(QString::fromStdString(vendara::format_local(now, "%d/%m/%Y"))));
        QVERIFY(!s->tasa_marked_stale());
        QVERIFY(shell->rate_dialog() == nullptr);  // a fresh rate is not asked for

        // Four days back is old enough to be stale. The label then keeps its date but changes from
        // "oficial" to "vencida" and takes the "danger" tone.
        auto old = now - std::chrono::hours(24 * 4);
        QVERIFY(shell->db().update_tasa_dolar(300.0, "BCV (Oficial)", vendara::format_local(old, "%Y-%m-%d %H:%M:%S")).ok);
        // The new record carries the date and the call after it carries the number. Both must be
        // made before the panel is read, or one of the two would still be the old one.
        shell->set_tasa_info(shell->db().get_tasa_info());
        shell->notify_tasa_change(300.0);
        QVERIFY(s->tasa_marked_stale());
        QCOMPARE(s->tasa_date_label()->text(),
                 QString("Del %1 · vencida").arg(QString::fromStdString(vendara::format_local(old, "%d/%m/%Y"))));
        QCOMPARE(s->tasa_date_label()->property("tone").toString(), QString("danger"));
    }

    // With no rate saved, the first login opens the rate dialog and gives the reason. The dialog
    // is closed without an answer, so the rate is still missing at the second login; what is
    // checked there is that the question is not repeated.
    void a_new_store_is_asked_for_the_rate_at_login_once_a_day() {
        ShellEnv env;
        auto shell = env.make_shell();
        prepare_users(*shell);
        login(*shell, "admin", "admin");
        QVERIFY(shell->sidebar()->tasa_marked_stale());
        QCOMPARE(shell->sidebar()->tasa_date_label()->text(), QString("Sin tasa del día"));
        RateDialog* dialog = shell->rate_dialog();
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->reason_label()->text(), QString("No hay tasa del día guardada."));
        dialog->close();
        settle();

        // Logging in again the same day does not ask again.
        shell->show_login();
        settle();
        login(*shell, "vera", "clave123");
        QVERIFY(shell->rate_dialog() == nullptr);
    }

    void the_login_prompt_waits_for_the_start_up_rate() {
        ShellEnv env;
        ShellOptions o;
        // Written by the test thread and read by the fetch on its worker thread, hence atomic. The
        // fetch captures it by reference, so it has to outlive the worker's loop.
        std::atomic<bool> release{false};
        o.fetch_rates = [&release] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            vendara::RateRecord r;
            r.bcv = 301.37;
            r.bcv_fecha = vendara::now_local("%Y-%m-%d %H:%M:%S");
            return r;
        };
        o.updater_options = quiet_updater();
        auto shell = env.make_shell(o, true);
        prepare_users(*shell);
        // Starts the fetch, which now waits for release. The login below therefore happens while
        // the rate is still on its way.
        env.scheduler->advance(1000);
        login(*shell, "admin", "admin");
        QVERIFY(shell->rate_dialog() == nullptr);  // not yet: the fetch may bring it
        release = true;
        QTRY_COMPARE_WITH_TIMEOUT(shell->tasa_val(), 301.37, 20000);
        // Runs whatever the arriving rate has queued, so that a prompt opened late would be caught
        // by the next check.
        settle();
        QVERIFY(shell->rate_dialog() == nullptr);  // it did
        QVERIFY(!shell->sidebar()->tasa_marked_stale());
    }

    void the_program_stores_the_official_rate_without_a_login() {
        // The real sources, pointed at a loopback server answering as the dollar service does.
        vendara::test::FakeHttpServer server;
        // The buying and selling prices are null, so the average, "promedio", is the only number
        // the reply offers.
        server.reply_json("/v1/dolares/oficial",
                          {{"fuente", "oficial"}, {"nombre", "Oficial"}, {"compra", nullptr}, {"venta", nullptr},
                           {"promedio", 301.37}, {"fechaActualizacion", "2026-12-19T21:02:47.165Z"}});
        server.reply_json("/v1/euros/oficial", {{"fuente", "oficial"}, {"promedio", 352.8}});
        server.reply_json("/v1/dolares/paralelo", {{"fuente", "paralelo"}, {"promedio", 420.5}});
        // The update address points at a loopback port with no server, so the update check that
        // runs in the background cannot leave the machine.
        ShellEnv env({{"dollar_api_url", server.base_url()}, {"UPDATE_URL", "https://127.0.0.1:1/version.json"}});
        // No fetch function is passed, so the shell uses its real sources with the address from
        // the settings.
        auto shell = env.make_shell({}, true);
        env.scheduler->advance(1000);
        QTRY_COMPARE_WITH_TIMEOUT(shell->tasa_val(), 301.37, 30000);
        // make_shell() leaves the login closed and nobody signs in, so the rate below was stored
        // without any user.
        QVERIFY(shell->login_screen() == nullptr && !shell->auth().current_user);
        vendara::TasaInfo stored = shell->db().get_tasa_info();
        QCOMPARE(stored.tasa, 301.37);
        QCOMPARE(stored.fuente, std::string("BCV (Oficial)"));
        QVERIFY(!stored.fecha.empty());
        QCOMPARE(shell->euro_val(), 352.8);
        // The server has no reply of its own for USDT. The value comes from the parallel rate,
        // 420.5.
        QCOMPARE(shell->usdt_val(), 420.5);
        QCOMPARE(server.hits("/v1/dolares/oficial"), 1);
    }

    void update_prompt_yes_and_no() {
        ShellEnv env;
        auto shell = env.make_shell();
        vendara::UpdateFeed feed{"1.0.2", true, {"Mejoras generales de estabilidad"}};
        vendara::UpdateNotice n{vendara::UpdateNotice::Kind::Question, "Actualización de Sistema",
                                vendara::Updater::update_prompt_text(feed)};
        // Answers must be queued before the notice is shown, because the scripted dialog replies
        // during the call and takes an empty queue as "no".
        env.dialogs->yes_no_answers = {false};
        shell->show_update_notice(n);
        QCOMPARE(env.dialogs->count("question", "Actualización de Sistema"), 1);
        QVERIFY(env.dialogs->last()->text.contains("v1.0.2"));
        QCOMPARE(env.dialogs->calls.size(), size_t(1));  // "no" does nothing else
    }

    // Closing the window here neither asks nor exits. The tray icon must stay visible, as it is
    // the user's way back to the hidden window. This test and the next skip on opposite
    // conditions, so one of them runs on any display.
    void closing_with_a_tray_only_hides() {
        if (!Tray::available()) QSKIP("no tray on this display (run under Xvfb with trayer)");
        ShellEnv env;
        auto shell = env.make_shell();
        shell->close();
        settle();
        QVERIFY(!shell->isVisible());
        QVERIFY(env.dialogs->calls.empty());
        QVERIFY(env.exits->empty());
        QVERIFY(shell->tray()->icon()->isVisible());
        auto log = vendara::test::read_text(vendara::AppLogger::current_file());
        QVERIFY(log.find("Aplicación minimizada a la bandeja del sistema") != std::string::npos);
    }

    void closing_without_a_tray_asks_and_ends_with_a_backup() {
        if (Tray::available()) QSKIP("a tray is running");
        ShellEnv env;
        // Replaces the settings file written by the env, and has to come before make_shell(),
        // which starts the program from it.
        env.write_settings({{"backup_dir", (env.root() / "respaldos").string()}});
        auto shell = env.make_shell();
        // One answer for each close: the first is refused and must leave the window open with no
        // exit code, the second is accepted and must end with code 0.
        env.dialogs->yes_no_answers = {false, true};
        shell->close();
        settle();
        QCOMPARE(env.dialogs->count("question", "Salir"), 1);
        QVERIFY(shell->isVisible());
        QVERIFY(env.exits->empty());
        shell->close();
        settle();
        QTRY_COMPARE(*env.exits, std::vector<int>{0});
        QVERIFY(!shell->isVisible());
        int backups = 0;
        // rfind() with position 0 matches only at the start of the name, so this counts files that
        // begin with "backup_". A single one shows that the refused close made no backup.
        for (const auto& f : std::filesystem::directory_iterator(env.root() / "respaldos"))
            if (f.path().filename().string().rfind("backup_", 0) == 0) ++backups;
        QCOMPARE(backups, 1);
        auto log = vendara::test::read_text(vendara::AppLogger::current_file());
        QVERIFY(log.find("Cerrando aplicación totalmente...") != std::string::npos);
    }

    void tray_menu() {
        ShellEnv env;
        auto shell = env.make_shell();
        Tray* t = shell->tray();
        QCOMPARE(t->show_action()->text(), QString("Mostrar App"));
        QCOMPARE(t->quit_action()->text(), QString("Salir Totalmente"));
        // Called directly, so the menu can be tested on a display without a tray as well.
        shell->withdraw_to_tray();
        QVERIFY(!shell->isVisible());
        t->show_action()->trigger();
        QVERIFY(shell->isVisible());
        // No answer is queued, so any yes/no question would get "no". Reaching the exit shows that
        // quitting from this menu does not wait for a confirmation.
        t->quit_action()->trigger();
        QTRY_COMPARE(*env.exits, std::vector<int>{0});
    }

    void database_failure_at_start_is_fatal() {
        ShellEnv env;
        // A MySQL server on a port nobody listens on.
        env.write_settings({{"database",
                             {{"engine", "mysql"}, {"host", "127.0.0.1"}, {"port", 1}, {"user", "root"},
                              {"database", "nada"}}}});
        // The failure must come back as a null shell with a box and a log entry, not as an
        // exception that reaches the caller.
        auto shell = start_shell(env.start_options());
        QVERIFY(shell == nullptr);
        QCOMPARE(env.dialogs->count("error", "Error Fatal"), 1);
        QVERIFY(env.dialogs->last()->text.startsWith("No se pudo iniciar la base de datos:\n"));
        // The text must be longer than its fixed heading, which means that a reason follows it.
        // The reason itself is not compared.
        QVERIFY(env.dialogs->last()->text.size() > QString("No se pudo iniciar la base de datos:\n").size());
        auto log = vendara::test::read_text(vendara::AppLogger::current_file());
        QVERIFY(log.find("[CRITICAL] ROV_Ivo: Error fatal al iniciar bases de datos: ") != std::string::npos);
    }

    void a_failed_document_reaches_the_operator_as_a_toast() {
        ShellEnv env;
        // The desktop is a file: no document folder can be made under it.
        vendara::test::ScopedEnv profile("USERPROFILE", env.root().string());
        vendara::test::write_text(env.root() / "Desktop", "no soy una carpeta");
        auto shell = env.make_shell();
        auto job = shell->printer().generate_ticket("V-20260301081502", {{vendara::Value(1), "Harina PAN", 1.5}}, 1.5,
                                                    "Administrador");
        // Waiting for the job only shows that the document failed. The toast belongs to the window
        // and may need the event loop, so it is polled for separately.
        job.wait();
        QVERIFY(!job.get().ok);
        QTRY_COMPARE(shell->findChildren<ToastNotification*>().size(), 1);
        auto* toast = shell->findChildren<ToastNotification*>().front();
        QCOMPARE(toast->type(), QString("danger"));
        QVERIFY(toast->message().startsWith("No se pudo generar Ticket: "));
    }

    void login_appears_100_ms_after_start() {
        ShellEnv env;
        ShellOptions o;
        o.scheduler = env.scheduler;
        o.start_background_tasks = false;
        o.exit_process = [](int) {};
        // Built by hand because make_shell() forces show_login_on_start to false, and this test
        // needs the default. The virtual scheduler must then be passed explicitly, or the 100 ms
        // would not follow the test's clock.
        auto shell = std::make_unique<AppPOS>(env.start_context(), o);
        QVERIFY(shell->login_screen() == nullptr);
        env.scheduler->advance(99);
        QVERIFY(shell->login_screen() == nullptr);
        env.scheduler->advance(1);
        QVERIFY(shell->login_screen() != nullptr);
    }

    void window_title_and_initial_rate() {
        ShellEnv env;
        {
            auto ctx = env.start_context();
            QVERIFY(ctx->db->update_tasa_dolar(36.5).ok);
        }
        auto shell = env.make_shell();
        QCOMPARE(shell->windowTitle(), QString("Vendara POS Professional Edition v1.0.1"));
        QCOMPARE(shell->minimumSize(), QSize(1000, 700));
        QCOMPARE(shell->tasa_val(), 36.5);
        QCOMPARE(shell->usdt_val(), 0.0);
    }
};

VENDARA_UI_TEST_MAIN(ShellTest)
#include "shell_test.moc"
