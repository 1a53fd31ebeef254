// Renders the login, the wizard's steps and the main shell in both modes and checks what a user
// sees of the layout: colours of the surfaces, the centred login card, the menu's two widths.
// With VENDARA_SHOT_DIR set, each screen is also written there as a PNG for a visual review.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "modules/welcome/welcome_module.h"
#include "theme/theme.h"
#include "ui/support/shell_env.h"
#include "widgets/switch.h"

using namespace vendara::ui;
using vendara::test::ShellEnv;
using vendara::test::login;
using vendara::test::settle;

namespace {

QImage shot(QWidget& w, const QString& name) {
    settle();
    QImage img = w.grab().toImage();
    const QString dir = qEnvironmentVariable("VENDARA_SHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        img.save(dir + "/" + name + ".png");
    }
    return img;
}

QColor at(const QImage& img, QPoint p) { return img.pixelColor(p); }

}  // namespace

class ShellScreensTest : public QObject {
    Q_OBJECT
private slots:
    void screens_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("dark") << "Dark";
        QTest::newRow("light") << "Light";
    }
    void screens() {
        QFETCH(QString, mode);
        const QString m = mode.toLower();
        ShellEnv env(nlohmann::json{{"appearance_mode", mode.toStdString()}});
        auto shell = env.make_shell();
        shell->resize(1400, 900);
        QCOMPARE(Theme::BG_PRIMARY, mode == "Dark" ? QString("#121212") : QString("#f8f9fa"));

        shell->show_login();
        QImage img = shot(*shell, "login-" + m);
        QCOMPARE(at(img, {5, 5}), QColor(Theme::BG_PRIMARY));
        QFrame* card = shell->login_screen()->card();
        QRect r(card->mapTo(shell.get(), QPoint(0, 0)), card->size());
        QVERIFY(std::abs(r.center().x() - shell->width() / 2) <= 1);
        QVERIFY(std::abs(r.center().y() - shell->height() / 2) <= 1);
        QCOMPARE(at(img, r.topLeft() + QPoint(30, 300)), QColor(Theme::BG_SECONDARY));

        login(*shell, "admin", "admin");
        auto* w = qobject_cast<WelcomeModule*>(shell->current_view());
        QVERIFY(w);
        w->entry("empresa_rif")->setText("J-40123456-7");
        w->entry("empresa_email")->setText("ventas@bodega.com");
        w->entry("admin_password")->setText("clave-segura");
        img = shot(*shell, "wizard-1-" + m);
        QVERIFY(!shell->sidebar()->isVisible());
        w->next_tab();
        w->mod_switch("mod_restaurante")->setChecked(true);
        img = shot(*shell, "wizard-2-" + m);
        w->next_tab();
        img = shot(*shell, "wizard-3-" + m);
        w->next_tab();
        settle();

        shell->notify_tasa_change(36.52, 40.1, 39.87);
        shell->set_status("Sistema listo", "success");
        img = shot(*shell, "shell-expanded-" + m);
        Sidebar* s = shell->sidebar();
        QCOMPARE(s->width(), Sidebar::expanded_width);
        // The menu's own background shows in the margin beside the entries.
        QCOMPARE(at(img, s->mapTo(shell.get(), QPoint(3, s->height() / 2))), QColor(Theme::BG_PRIMARY));
        QPoint content = shell->content_frame()->mapTo(shell.get(), QPoint(40, 300));
        QCOMPARE(at(img, content), QColor(Theme::BG_ACCENT));

        // The rate panel at 1366 x 768: a fresh official rate with its date, then a stale one.
        shell->resize(1366, 768);
        const auto now = std::chrono::system_clock::now();
        for (auto [age, name] : {std::pair{std::chrono::hours(2), "fresh"}, std::pair{std::chrono::hours(24 * 5), "stale"}}) {
            vendara::TasaInfo info;
            info.tasa = 301.37;
            info.fuente = "BCV (Oficial)";
            info.fecha = vendara::format_local(now - age, "%Y-%m-%d %H:%M:%S");
            info.stored = true;
            shell->set_tasa_info(info);
            shell->notify_tasa_change(301.37, 420.5, 352.8);
            img = shot(*shell, QString("sidebar-%1-%2").arg(name, m));
            QLabel* date = s->tasa_date_label();
            QCOMPARE(s->tasa_marked_stale(), std::string(name) == "stale");
            // The date line is drawn whole inside the menu, above "Actualizar Tasa".
            QRect dr(date->mapTo(s, QPoint(0, 0)), date->size());
            QVERIFY(s->rect().contains(dr));
            QVERIFY(dr.bottom() < s->rate_button()->mapTo(s, QPoint(0, 0)).y());
            QVERIFY(date->fontMetrics().horizontalAdvance(date->text()) <= date->width());
        }
        shell->resize(1400, 900);

        shell->toggle_sidebar();
        img = shot(*shell, "shell-collapsed-" + m);
        QCOMPARE(s->width(), Sidebar::collapsed_width);
        QVERIFY(shell->content_frame()->mapTo(shell.get(), QPoint(0, 0)).x() < 100);

        // A separate window: its header strip, then the view.
        shell->show_inventory();
        settle();
        ModuleWindow* inv = shell->inv_window();
        QVERIFY(inv);
        inv->resize(1100, 700);
        img = shot(*inv, "inventory-window-" + m);
        QCOMPARE(at(img, {inv->width() / 2, 20}), QColor(Theme::BG_PRIMARY));
        shell->show_pos();
        settle();
        if (ModuleWindow* pos = shell->pos_window()) {
            pos->resize(1300, 850);
            shot(*pos, "pos-window-" + m);
        }

        shell->update_tasa_ui();
        settle();
        if (RateDialog* d = shell->rate_dialog()) shot(*d, "rate-dialog-" + m);
    }
};

VENDARA_UI_TEST_MAIN(ShellScreensTest)
#include "shell_screens_test.moc"
