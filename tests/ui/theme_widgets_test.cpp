/*
 * Exercises the theme, the icons and the small shared widgets on real objects, comparing grabbed
 * pixels, geometry and text with fixed expected values. Colours reach the widgets through the
 * palette and the application style sheet, both shared by the process, so a mode set in one test
 * stays in force for the next. The session timer likewise reads a process-wide clock, which its
 * test replaces and then releases. Widgets whose layout matters are shown and settled before they
 * are measured.
 */
#include <QLabel>
#include <QHeaderView>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTableView>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include "ui/support/shell_env.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "widgets/empty_state.h"
#include "widgets/native_scrollable_frame.h"
#include "widgets/session_timer.h"
#include "widgets/toast.h"

using namespace vendara::ui;
using vendara::test::FixedClock;

namespace {
// The share of pixels of `img` whose colour is `c` (alpha ignored, a little tolerance).
double share_of(const QImage& img, const QColor& c) {
    // The share is taken of the nearly opaque pixels, not of the whole image, so the empty area
    // around an icon does not lower it.
    int hits = 0, opaque = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QColor p = img.pixelColor(x, y);
            // Below alpha 200 a pixel counts as background or soft edge and is left out of both
            // totals.
            if (p.alpha() < 200) continue;
            ++opaque;
            // Each channel may differ by up to 7: against 255, a value of 248 is a hit and 247 is
            // not.
            if (std::abs(p.red() - c.red()) < 8 && std::abs(p.green() - c.green()) < 8 &&
                std::abs(p.blue() - c.blue()) < 8)
                ++hits;
        }
    // A fully transparent image has nothing to divide by and reports 0.0, which fails the callers'
    // "more than half" checks.
    return opaque ? double(hits) / opaque : 0.0;
}
}  // namespace

class ThemeWidgetsTest : public QObject {
    Q_OBJECT
private slots:
    void palette_follows_the_mode() {
        Theme::set_appearance_mode("Light");
        Theme::update_palette();
        QCOMPARE(Theme::BG_PRIMARY, QString("#f8f9fa"));
        QCOMPARE(Theme::TEXT_PRIMARY, QString("#212529"));
        QCOMPARE(Theme::PRIMARY, QString("#1f6fb2"));
        QVERIFY(qApp->styleSheet().contains("#f8f9fa"));
        QVERIFY(!qApp->styleSheet().contains("#121212"));

        // The mode re-applies the sheet: a widget built before the change takes the new colours.
        QFrame card;
        // The card is styled once, in Light, and not touched again. The second grab can therefore
        // turn dark only if the palette update reaches existing widgets.
        Theme::apply_card_style(&card);
        card.resize(100, 60);
        // Point (50, 30) is the centre of the 100 by 60 card, clear of any border.
        QCOMPARE(card.grab().toImage().pixelColor(50, 30), QColor("#ffffff"));
        Theme::set_appearance_mode("Dark");
        Theme::update_palette();
        QCOMPARE(Theme::BG_PRIMARY, QString("#121212"));
        QCOMPARE(Theme::BG_SECONDARY, QString("#1e1e1e"));
        QVERIFY(qApp->styleSheet().contains("#121212"));
        QCOMPARE(card.grab().toImage().pixelColor(50, 30), QColor("#1e1e1e"));
    }

    // An unknown kind falls back to the primary style instead of giving empty colours, so a
    // misspelt kind still yields a usable button.
    void button_styles() {
        const auto primary = Theme::get_button_style("primary");
        const auto unknown = Theme::get_button_style("no-such-kind");
        QCOMPARE(unknown.fg_color, primary.fg_color);
        QCOMPARE(unknown.hover_color, primary.hover_color);
        QCOMPARE(Theme::get_button_style("warning").fg_color, QString("#b35c00"));
        QCOMPARE(Theme::get_button_style("outline").border_color, Theme::ACCENT);
        QCOMPARE(Theme::get_button_style("outline").fg_color, QString("transparent"));
    }

    void tables_get_the_shared_rows_and_headings() {
        QStandardItemModel model(3, 2);
        QTableView table;
        table.setModel(&model);
        Theme::style_table(&table);
        QCOMPARE(table.verticalHeader()->defaultSectionSize(), 40);
        QCOMPARE(table.rowHeight(1), 40);
        // The table is never shown, so isVisible() would be false whatever the theme did.
        // isVisibleTo() asks whether the header would appear along with the table.
        QVERIFY(!table.verticalHeader()->isVisibleTo(&table));
        QVERIFY(table.horizontalHeader()->font().bold());
        QCOMPARE(table.font().pixelSize(), 11);
        // The heading colours come from the application sheet, not from the table, so they are
        // looked for there.
        QVERIFY(qApp->styleSheet().contains("QHeaderView::section { background-color: #1f6fb2; color: #ffffff;"));
    }

    void center_window_may_go_off_screen() {
        // The origin is half the space left over: (1400 - 1200) / 2 = 100 and (900 - 800) / 2 =
        // 50.
        QCOMPARE(Theme::centered_origin(QSize(1400, 900), 1200, 800), QPoint(100, 50));
        // A window larger than the screen gets a negative origin and is not clamped to 0. The odd
        // width also pins the rounding: (1400 - 1601) / 2 is -100.5, cut towards zero to -100.
        QCOMPARE(Theme::centered_origin(QSize(1400, 900), 1601, 1000), QPoint(-100, -50));
    }

    void icons_by_name_size_and_colour() {
        IconFactory f;
        QPixmap red = f.pixmap("house", 48, "#ff0000");
        QVERIFY(!red.isNull());
        QCOMPARE(red.width(), 48);
        // The drawing must be mostly in the requested colour; smoothed edges are why the whole of
        // it is not required.
        QVERIFY(share_of(red.toImage(), QColor("#ff0000")) > 0.5);
        QPixmap blue = f.pixmap("house", 20, "#0000ff");
        QCOMPARE(blue.width(), 20);
        QVERIFY(share_of(blue.toImage(), QColor("#0000ff")) > 0.5);
        // An unknown name gives a null icon, and a name that climbs out of the icon folder gives a
        // null pixmap, so callers can test the result with isNull().
        QVERIFY(f.icon("no-such-icon", 20, "white").isNull());
        QVERIFY(f.pixmap("../house", 20, "white").isNull());
        // Every icon the program names is present.
        for (const char* n : {"house", "shopping-cart", "banknote", "package", "utensils", "chef-hat", "user",
                              "credit-card", "chart-column", "beer", "layers", "users-round", "user-cog", "settings",
                              "chevron-left", "chevron-right", "refresh-cw", "log-out", "search-slash", "rocket",
                              "building", "fingerprint", "phone", "mail", "map-pin", "lock", "circle-check"})
            QVERIFY2(f.has(n), n);
    }

    void fonts_are_registered() {
        QCOMPARE(ctk_font(), QString("Montserrat"));
        // QFontInfo reports the font Qt really resolved. If Montserrat were not registered, this
        // would name the substitute, while the requested family would still look right.
        QCOMPARE(QFontInfo(Theme::font(13)).family(), QString("Montserrat"));
    }

    void session_clock_format_data() {
        // The LL suffixes on the values matter: QtTest checks that the type streamed into a row
        // matches the column, and a plain int would not.
        QTest::addColumn<long long>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0LL << "00:00:00";
        QTest::newRow("one of each") << 3661LL << "01:01:01";
        QTest::newRow("last second of a day") << 86399LL << "23:59:59";
        // Hours do not roll over into days: 90000 / 3600 = 25. At 360000 seconds the hour field
        // simply grows to three digits, and a negative time shows as zero.
        QTest::newRow("a day and an hour") << 90000LL << "25:00:00";
        QTest::newRow("past 99 hours") << 360000LL << "100:00:00";
        QTest::newRow("clock set back") << -5LL << "00:00:00";
    }
    void session_clock_format() {
        QFETCH(long long, seconds);
        QFETCH(QString, text);
        QCOMPARE(SessionTimer::format_elapsed(seconds), text);
    }

    void session_clock_reads_the_process_clock() {
        auto start = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
        auto clock = std::make_shared<FixedClock>(start + std::chrono::milliseconds(400));
        // The fake clock goes in before the timer is built, since the timer shows a time from the
        // start. The 400 milliseconds already elapsed must still read as zero seconds.
        vendara::set_clock(clock);
        SessionTimer timer(nullptr, start);
        QCOMPARE(timer.text(), QString("00:00:00"));
        // 25 hours plus 61.999 seconds is 25:01:01.999; rounding instead of cutting would show
        // 25:01:02.
        clock->set(start + std::chrono::hours(25) + std::chrono::seconds(61) + std::chrono::milliseconds(999));
        // Ticking by hand updates the text at once, so the test does not wait for real time.
        timer.tick();
        QCOMPARE(timer.text(), QString("25:01:01"));  // fractions dropped
        // The clock belongs to the whole process, so the fake is taken out before later tests run.
        vendara::set_clock(nullptr);
    }

    void wheel_units_data() {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("units");
        // A notch is 120 units and the sign is turned round, since wheel up must lower the scroll
        // value. Division cuts towards zero: 240 / 120 = 2 units down, while 119 / 120 gives 0 in
        // place of a whole step.
        QTest::newRow("half a notch") << 60 << 0;
        QTest::newRow("one notch up") << 120 << -1;
        QTest::newRow("two notches down") << -240 << 2;
        QTest::newRow("almost a notch down") << -119 << 0;
    }
    void wheel_units() {
        QFETCH(int, delta);
        QFETCH(int, units);
        QCOMPARE(NativeScrollableFrame::wheel_units(delta), units);
    }

    void scrollable_frame_scrolls_by_units() {
        NativeScrollableFrame frame(nullptr);
        frame.resize(200, 100);
        auto* lay = new QVBoxLayout(frame.inner());
        // Forty rows cannot fit in a height of 100, which guarantees a scroll range.
        for (int i = 0; i < 40; ++i) lay->addWidget(new QLabel(QString("fila %1").arg(i)));
        frame.show();
        vendara::test::settle();
        QScrollBar* bar = frame.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // The inner widget follows the viewport's width, so the content needs no sideways
        // scrolling.
        QCOMPARE(frame.inner()->width(), frame.viewport()->width());
        auto wheel = [&](int delta) {
            // The turn is given as the vertical angle delta with an empty pixel delta, as a plain
            // mouse wheel reports it.
            QWheelEvent ev(QPointF(50, 50), frame.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(frame.viewport(), &ev);
        };
        wheel(60);
        QCOMPARE(bar->value(), 0);
        wheel(-240);
        // Down two notches and then up one leaves the bar one single step from the top, which
        // checks both directions and the step size.
        QCOMPARE(bar->value(), 2 * bar->singleStep());
        wheel(120);
        QCOMPARE(bar->value(), bar->singleStep());
    }

    void toast_sits_on_the_window_in_front() {
        QMainWindow main;
        main.resize(1000, 600);
        main.show();
        // A view inside a separate window of the main window, such as the terminal's.
        auto* pos = new QWidget(&main, Qt::Window);
        pos->resize(800, 500);
        auto* view = new QWidget(pos);
        pos->show();
        ToastNotification* t = show_toast(view, "Tasa actualizada: 38.00 Bs/$", "success");
        QCOMPARE(t->parentWidget(), pos);
        // QRect::right() is left + width - 1, hence the + 1. The toast ends 16 pixels from the
        // right edge (800 - 784) and 25 from the bottom (500 - 475).
        QCOMPARE(t->geometry().right() + 1, 784);
        QCOMPARE(t->geometry().bottom() + 1, 475);
        QVERIFY(t->isVisible());
        QVERIFY(t->styleSheet().contains("#D1FAE5"));
        QCOMPARE(t->message(), QString("Tasa actualizada: 38.00 Bs/$"));

        // A view of the main window toasts on the main window.
        auto* inside = new QWidget(&main);
        QCOMPARE(show_toast(inside, "Guardado", "success")->parentWidget(), &main);

        // An unknown kind still gets a set of colours.
        QCOMPARE(ToastNotification::colors_for("whatever").background, QString("#DBEAFE"));
        QCOMPARE(ToastNotification::colors_for("danger").text, QString("#991B1B"));
        // The QPointer turns null when the toast is destroyed, so this proves that it deletes
        // itself. QTRY_VERIFY keeps the event loop running meanwhile, which the toast's timeout
        // needs.
        QPointer<ToastNotification> gone = new ToastNotification(&main, "corto", "info", 10);
        QTRY_VERIFY(gone.isNull());
    }

    // Without a renderer there is no icon label at all, so code using icon_label() must allow for
    // null. The title has a default text.
    void empty_state_icon_only_with_a_renderer() {
        EmptyState plain(nullptr);
        QVERIFY(plain.icon_label() == nullptr);
        QCOMPARE(plain.title_label()->text(), QString("No se encontraron resultados"));
        IconFactory f;
        EmptyState with_icon(nullptr, "Sin ventas", "Aún no hay ventas hoy.", "search-slash", &f);
        QVERIFY(with_icon.icon_label() != nullptr);
        QCOMPARE(with_icon.icon_label()->pixmap().width(), 64);
    }
};

VENDARA_UI_TEST_MAIN(ThemeWidgetsTest)
#include "theme_widgets_test.moc"
