// The program's icon: drawn from the SVG built into the program at the sizes title bars, task
// bars and the tray ask for, the same drawing the menu entry's PNGs come from; the main window,
// its separate windows and the tray all show it.
#include <QtTest>

#include "shell/app_pos.h"
#include "shell/module_window.h"
#include "shell/tray.h"
#include "theme/app_icon.h"
#include "ui/support/shell_env.h"

using namespace vendara::ui;
using vendara::test::ShellEnv;
using vendara::test::settle;

namespace {

// The drawing's own colours: its blue tile and the white bag on it.
const QColor kTile("#1f6fb2");

bool near(QColor a, QColor b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

class AppIconTest : public QObject {
    Q_OBJECT
private slots:
    void drawn_at_every_size_data() {
        QTest::addColumn<int>("size");
        for (int s : app_icon_sizes()) QTest::newRow(qPrintable(QString::number(s))) << s;
    }
    void drawn_at_every_size() {
        QFETCH(int, size);
        const QIcon icon = app_icon();
        QVERIFY(!icon.isNull());
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        const QImage img = icon.pixmap(size, size).toImage();
        QCOMPARE(img.size(), QSize(size, size));
        // Rounded corners: the very corner is see-through; the tile's edge is the drawing's blue and
        // the middle its white bag (not the old plain square).
        QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
        QVERIFY2(near(img.pixelColor(size / 2, size * 3 / 32 + 1), kTile, size < 32 ? 40 : 6),
                 qPrintable(img.pixelColor(size / 2, size * 3 / 32 + 1).name()));
        if (size >= 32) QVERIFY(near(img.pixelColor(size * 3 / 8, size * 11 / 16), Qt::white, 10));
    }

    // The same drawing as the desktop's: the packaging's SVG is the one built in.
    void the_built_in_drawing_is_the_packaged_one() {
        QFile built(":/vendara/vendara-pos.svg");
        QFile packaged(qEnvironmentVariable("VENDARA_SOURCE_DIR") + "/packaging/vendara-pos.svg");
        QVERIFY(built.open(QIODevice::ReadOnly));
        if (!packaged.open(QIODevice::ReadOnly)) QSKIP("VENDARA_SOURCE_DIR not set");
        QCOMPARE(built.readAll(), packaged.readAll());
    }

    void every_window_shows_it() {
        ShellEnv env;
        auto shell = env.make_shell();
        const QImage want = app_icon().pixmap(32, 32).toImage();
        QCOMPARE(shell->windowIcon().pixmap(32, 32).toImage(), want);
        QCOMPARE(Tray::image().pixmap(32, 32).toImage(), want);
        ModuleWindow w(shell.get(), "Inventario", "INVENTARIO", "Ana", std::nullopt);
        QCOMPARE(w.windowIcon().pixmap(32, 32).toImage(), want);
        QDialog lone;
        QCOMPARE(lone.windowIcon().pixmap(32, 32).toImage(), want);
        settle();
    }
};

VENDARA_UI_TEST_MAIN(AppIconTest)
#include "app_icon_test.moc"
