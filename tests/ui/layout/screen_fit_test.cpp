// Every view and dialog on a virtual screen the size of a till (1366×768 unless VENDARA_TEST_SCREEN
// says "1920x1080"), in both modes: each window opens inside the screen, whole, and the layout
// needs no more room than the screen has. With VENDARA_SHOT_DIR set, each window is written there
// as a PNG for a person to look at.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "shell/app_pos.h"
#include "shell/module_window.h"
#include "shell/sidebar.h"
#include "theme/theme.h"
#include "ui/layout/screen_walk.h"
#include "ui/support/shell_env.h"

using namespace vendara::ui;
using namespace vendara::test;

namespace {

QSize requested_screen() {
    const QStringList wh = qEnvironmentVariable("VENDARA_TEST_SCREEN", "1366x768").split('x');
    if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0) return {wh[0].toInt(), wh[1].toInt()};
    return {1366, 768};
}

}  // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT
private slots:
    void the_screen_is_the_virtual_one() {
        QScreen* s = QGuiApplication::primaryScreen();
        QVERIFY(s);
        QCOMPARE(s->geometry().size(), requested_screen());
        QCOMPARE(s->availableGeometry().size(), requested_screen());
    }

    // A window placed and sized for a larger screen is brought inside this one as it appears;
    // one that needs more room than the screen has is reported.
    void an_oversized_dialog_is_brought_inside() {
        ShellEnv env;
        auto shell = env.make_shell();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QDialog d(shell.get());
        d.resize(area.width() - 100, area.height() + 200);
        d.move(40, 40);
        d.show();
        settle();
        QVERIFY(area.contains(d.frameGeometry()));
        QCOMPARE(d.height(), area.height() - (d.frameGeometry().height() - d.geometry().height()));
        QVERIFY(windows_off_screen().isEmpty());

        QDialog tall(shell.get());
        auto* v = new QVBoxLayout(&tall);
        auto* block = new QWidget(&tall);
        block->setMinimumHeight(area.height() + 50);
        v->addWidget(block);
        tall.show();
        settle();
        const QStringList bad = windows_off_screen();
        QCOMPARE(bad.size(), 1);
        QVERIFY2(bad.front().contains("needs"), qPrintable(bad.front()));
    }

    void every_view_and_dialog_fits_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("light") << "Light";
        QTest::newRow("dark") << "Dark";
    }
    void every_view_and_dialog_fits() {
        QFETCH(QString, mode);
        ScreenWalk walk(mode, requested_screen());
        walk.run();
        QVERIFY2(walk.visited().size() >= 12, qPrintable(walk.visited().join(", ")));
        QVERIFY2(walk.failures().isEmpty(), qPrintable(walk.failures().join("\n")));
    }
};

int main(int argc, char** argv) {
    // The offscreen platform with one screen of the size asked for, no window frame.
    QTemporaryDir dir;
    const QSize size = requested_screen();
    QJsonObject screen{{"name", "till"}, {"x", 0}, {"y", 0}, {"width", size.width()}, {"height", size.height()},
                       {"logicalDpi", 96}, {"logicalBaseDpi", 96}, {"dpr", 1}};
    QJsonObject config{{"screens", QJsonArray{screen}}, {"windowFrameMargins", false}};
    const QString file = dir.path() + "/screens.json";
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(config).toJson()) <= 0) return 2;
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).toUtf8());
    prepare_ui_test_environment();
    QApplication app(argc, argv);
    prepare_ui_application();
    ScreenFitTest tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "screen_fit_test.moc"
