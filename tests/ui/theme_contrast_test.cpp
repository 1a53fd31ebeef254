// Every text colour the theme draws, on every background it draws it on, in both modes: the ratios
// are computed from the theme's own token table, and checked on real widgets drawn offscreen.
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>
#include <QtTest>

#include "theme/theme.h"
#include "ui/support/shell_env.h"

using namespace vendara::ui;

namespace {

// The palette is static state shared by the whole process. Both calls are made in this order, mode
// first and then the palette rebuilt from it, before a test reads a Theme colour or builds a
// widget.
void use_mode(const QString& mode) {
    Theme::set_appearance_mode(mode);
    Theme::update_palette();
}

// The pixel of `img` that differs most from `bg`: the core of a glyph drawn on it.
QColor farthest_from(const QImage& img, const QColor& bg) {
    // Starting from the background means an image without pixels returns `bg` itself, whose
    // contrast with itself is 1.0, so a caller's 4.5 check fails instead of passing on nothing.
    QColor best = bg;
    int best_d = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // The distance is the sum of the three channel differences: #767676 on white scores 3
            // * 137 = 411, while a half-blended edge pixel scores about half that. Smoothed glyph
            // edges therefore lose to the solid core.
            const int d = std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue());
            // The comma joins both assignments into the one statement the `if` guards. The strict
            // comparison keeps the first of several equally distant pixels.
            if (d > best_d) best_d = d, best = c;
        }
    return best;
}

}  // namespace

// QtTest runs the private slots in the order they are declared, and a slot ending in `_data`
// supplies the rows for the slot of the same name. All of them share one QApplication and one
// palette.
class ThemeContrastTest : public QObject {
    Q_OBJECT
private slots:
    // With relative luminance 1 for white and 0 for black, the ratio is (1 + 0.05) / (0 + 0.05) =
    // 21, the largest possible; equal colours give 1.
    void ratio_of_known_colours() {
        // The guideline's end points and its symmetry; a wrong luminance formula fails here.
        QCOMPARE(Theme::contrast_ratio(QColor("#000000"), QColor("#ffffff")), 21.0);
        QCOMPARE(Theme::contrast_ratio(QColor("#777777"), QColor("#777777")), 1.0);
        QCOMPARE(Theme::contrast_ratio(QColor("#ffffff"), QColor("#1f6fb2")),
                 Theme::contrast_ratio(QColor("#1f6fb2"), QColor("#ffffff")));
        // These two neighbouring greys lie on either side of the limit, at about 4.54 and 4.48
        // against white, so even a small error in the formula flips one of the checks.
        QVERIFY(Theme::contrast_ratio(QColor("#767676"), QColor("#ffffff")) > 4.5);
        QVERIFY(Theme::contrast_ratio(QColor("#777777"), QColor("#ffffff")) < 4.5);
    }

    void every_token_pair_reads_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("light") << "Light";
        QTest::newRow("dark") << "Dark";
    }
    void every_token_pair_reads() {
        QFETCH(QString, mode);
        use_mode(mode);
        const auto pairs = Theme::text_pairs();
        // The loop below would pass on an empty table, so the size is checked first.
        QVERIFY(pairs.size() > 40);
        // Failures are collected and reported together, so one run lists every pair that is too
        // low in this mode. Each pair brings its own minimum.
        QStringList low;
        for (const auto& p : pairs) {
            const double r = Theme::contrast_ratio(QColor(p.text), QColor(p.background));
            if (r < p.minimum)
                low << QString("%1: %2 on %3 = %4").arg(p.what, p.text, p.background).arg(r, 0, 'f', 2);
        }
        QVERIFY2(low.isEmpty(), qPrintable(mode + ": " + low.join("; ")));

        // The table covers the sheet: every text colour the application sheet sets is in it.
        QSet<QString> known;
        // Passing through QColor turns the spelling into lower-case #rrggbb, so the lookup does
        // not depend on how the sheet or the table writes its hex digits.
        for (const auto& p : pairs) known.insert(QColor(p.text).name());
        // The property name must follow the start, a semicolon, a brace or white space. That
        // leaves out `background-color:` and `border-color:`, where a hyphen comes before `color`.
        // Six-digit hex values are the ones matched.
        static const QRegularExpression text_color(R"((?:^|[;{\s])color:\s*(#[0-9a-fA-F]{6}))");
        QStringList missing;
        for (auto it = text_color.globalMatch(Theme::style_sheet()); it.hasNext();) {
            const QString c = QColor(it.next().captured(1)).name();
            if (!known.contains(c) && !missing.contains(c)) missing << c;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(mode + " text colours without a pair: " + missing.join(", ")));
    }

    void the_three_action_blues_differ() {
        // Primary, accent and info buttons stand side by side in the order window and the bakery.
        const QList<QColor> fills = {QColor(Theme::PRIMARY), QColor(Theme::ACCENT), QColor(Theme::INFO)};
        for (int i = 0; i < fills.size(); ++i)
            for (int j = i + 1; j < fills.size(); ++j) {
                // Hue is an angle, so the shorter way round counts: hues 350 and 10 differ by 340,
                // which becomes min(340, 20) = 20 and would fail the 25 degree limit.
                int d = std::abs(fills[i].hslHue() - fills[j].hslHue());
                d = std::min(d, 360 - d);
                QVERIFY2(d >= 25, qPrintable(QString("%1 and %2 are %3 degrees apart")
                                                 .arg(fills[i].name(), fills[j].name())
                                                 .arg(d)));
            }
        QVERIFY(Theme::PRIMARY_HOVER != Theme::ACCENT_HOVER && Theme::ACCENT_HOVER != Theme::INFO_HOVER);
    }

    void drawn_text_and_disabled_buttons_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("light") << "Light";
        QTest::newRow("dark") << "Dark";
    }
    void drawn_text_and_disabled_buttons() {
        QFETCH(QString, mode);
        use_mode(mode);
        QFrame card;
        Theme::set_role(&card, "card", "accent");
        auto* v = new QVBoxLayout(&card);
        // The 20 pixel margin keeps the labels and buttons away from the card's corner, which
        // leaves pixel (5, 5) as bare surface for the check after the grab.
        v->setContentsMargins(20, 20, 20, 20);
        QList<QPair<QString, QLabel*>> labels;
        for (const char* tone : {"muted", "secondary", "primary", "success", "warning", "danger"}) {
            // Full block characters give large areas of solid ink, so the measured colour is the
            // text colour and not a blend from a thin stroke.
            auto* l = new QLabel("████", &card);
            l->setFont(Theme::font(20, true));
            Theme::set_role(l, "tone", tone);
            v->addWidget(l);
            labels.append({tone, l});
        }
        QList<QPushButton*> buttons;
        for (const char* kind : {"danger", "primary", "success", ""}) {
            auto* b = new QPushButton("Eliminar Seleccionados", &card);
            b->setFont(Theme::font(12, true));
            b->setFixedSize(240, 40);
            // The empty kind sets no role, so a plain button goes through the same disabled checks
            // as the styled ones.
            if (*kind) Theme::set_role(b, "btn", kind);
            b->setEnabled(false);
            v->addWidget(b);
            buttons.append(b);
        }
        card.resize(320, 560);
        card.show();
        // Layout and style work queued by showing the card must be finished before the grab,
        // because the positions read below are used to cut up the image.
        vendara::test::settle();
        const QImage img = card.grab().toImage();
        const QColor surface(Theme::BG_ACCENT);
        // The ratios below use the token as the background, so the card must really have been
        // drawn in it.
        QCOMPARE(img.pixelColor(5, 5), surface);
        for (const auto& [tone, l] : labels) {
            // A label's position is converted to card coordinates because the image shows the
            // whole card.
            const QRect r(l->mapTo(&card, QPoint(0, 0)), l->size());
            const QColor ink = farthest_from(img.copy(r), surface);
            const double ratio = Theme::contrast_ratio(ink, surface);
            QVERIFY2(ratio >= 4.5, qPrintable(QString("%1 %2: %3 on %4 = %5")
                                                  .arg(mode, tone, ink.name(), surface.name())
                                                  .arg(ratio, 0, 'f', 2)));
        }
        for (QPushButton* b : buttons) {
            // A disabled button keeps a fill that is not the surface it sits on, with its text readable.
            const QPoint edge = b->mapTo(&card, QPoint(6, b->height() / 2));
            // The sample is six pixels in at half height, (6, 20) on a 240 by 40 button, which
            // avoids the corners.
            const QColor fill = img.pixelColor(edge);
            QCOMPARE(fill.name(), QColor(Theme::DISABLED_BG).name());
            QVERIFY(fill != surface);
            const QRect r(b->mapTo(&card, QPoint(0, 0)), b->size());
            // Cutting 8 pixels from each side leaves 224 by 24. Without it, a border or the card
            // showing at a corner could be taken for the text colour.
            const QColor ink = farthest_from(img.copy(r.adjusted(8, 8, -8, -8)), fill);
            QVERIFY2(Theme::contrast_ratio(ink, fill) >= 4.5, qPrintable(mode + " disabled text " + ink.name()));
        }
        // The palette outlives this slot, so it is left in a known mode.
        use_mode("Dark");
    }
};

// The macro's main sets the environment before the QApplication exists and the style after it. The
// moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
VENDARA_UI_TEST_MAIN(ThemeContrastTest)
#include "theme_contrast_test.moc"
