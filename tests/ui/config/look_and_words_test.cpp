// What the shopkeeper reads and sees: the number format chosen in the configuration reaching the
// terminal and the next start, the colour modes named in Spanish with the configuration following
// a change of mode, document toasts that open their folder, both margins named for what they
// compute, and units spelt as Spanish writes them.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include "config_fixture.h"
#include "modules/bakery/bakery_module.h"
#include "modules/config/advanced_tab.h"
#include "modules/inventory/inventory_module.h"
#include "modules/inventory/product_form.h"
#include "support/document_watch.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "widgets/amount_text.h"
#include "documents/document_folder.h"
#include "modules/pos/pos_module.h"
#include "util/number_format.h"
#include "widgets/segmented_button.h"
#include "widgets/toast.h"

using namespace vendara::ui;
using vendara::test::settle;
using vendara::test::config_screen::Fixture;

// Checks wording, number format and colours by driving whole screens and comparing label texts,
// saved settings and pixels grabbed from the widgets. Number format, theme and folder opener are
// process-wide state that outlives a test's fixture, so the cases that change them put them back
// at their end. An assertion that fails earlier returns at once and skips that restoring. Margin
// and document cases build their forms or views directly, without going through the configuration.
class LookAndWordsTest : public QObject {
    Q_OBJECT
private slots:
    void number_format_reaches_the_terminal_and_the_next_start() {
        Fixture f;
        auto* tab = f.view()->advanced_tab();
        QCOMPARE(tab->number_format_choice()->values(), (QStringList{"1,234.56", "1.234,56"}));
        QCOMPARE(tab->number_format_choice()->value(), QString("1,234.56"));
        QVERIFY(f.db().add_product("P1", "Queso", 1, 1234.5, 10, "Unidad").ok);

        // The format not yet in use comes first, so each click is a real change. The product's
        // price of 1234.5 has both a thousands and a decimal part, so it tells the two formats
        // apart: 1.234,50 against 1,234.50.
        struct Case {
            const char* choice;
            const char* empty_bs;
            const char* total;
        } cases[] = {{"1.234,56", "TOTAL Bs: 0,00", "TOTAL: $ 1.234,50"}, {"1,234.56", "TOTAL Bs: 0.00", "TOTAL: $ 1,234.50"}};
        for (const auto& c : cases) {
            f.open_config()->advanced_tab()->number_format_choice()->segment(c.choice)->click();
            settle();
            QCOMPARE(f.boxes().last()->title, QString("Formato de números"));
            QCOMPARE(f.settings_file()[vendara::NUMBER_FORMAT_SETTING], c.choice);
            f.shell->show_pos();
            settle();
            auto* pos = dynamic_cast<POSModule*>(f.shell->pos_instance());
            QVERIFY(pos);
            // A fresh sale has nothing in it, so the bolívar total is zero and shows the decimal
            // mark before any product is scanned.
            pos->nueva_venta();
            settle();
            QCOMPARE(pos->total_bs_label()->text(), QString(c.empty_bs));
            pos->barcode_field()->setText("P1");
            QTest::keyClick(pos->barcode_field(), Qt::Key_Return);
            settle();
            QCOMPARE(pos->total_label()->text(), QString(c.total));
            // Closed before the next format is chosen, so the following round comes to the
            // terminal through show_pos() again.
            f.shell->pos_window()->close();
            settle();
        }

        // The choice is read again at the next start; inputs keep taking both forms.
        f.open_config()->advanced_tab()->number_format_choice()->segment("1.234,56")->click();
        settle();
        // The format in memory is set to the opposite of the saved one, so CommaDecimal after the
        // restart can only come from the settings.
        vendara::set_number_format(vendara::NumberFormat::PointDecimal);
        f.shell.reset();
        settle();
        f.start(false);
        QCOMPARE(vendara::number_format(), vendara::NumberFormat::CommaDecimal);
        QCOMPARE(f.view()->advanced_tab()->number_format_choice()->value(), QString("1.234,56"));
        // Both forms are parsed while the comma format is active: reading an amount does not
        // depend on the format chosen for showing it.
        QCOMPARE(parse_amount_text("1,234.56"), std::optional<double>(1234.56));
        QCOMPARE(parse_amount_text("1.234,56"), std::optional<double>(1234.56));
        // The format is global, and later tests expect the point as decimal mark.
        vendara::set_number_format(vendara::NumberFormat::PointDecimal);
    }

    void colour_modes_in_spanish_and_the_configuration_follows_the_mode() {
        // Sets the palette as well as the setting handed to the fixture, so the screen starts
        // light whatever the system's mode is.
        Theme::set_appearance_mode("Light");
        Theme::update_palette();
        Fixture f(false, {{"appearance_mode", "Light"}});
        auto* tab = f.view()->advanced_tab();
        QCOMPARE(tab->mode_choice()->values(), (QStringList{"Sistema", "Claro", "Oscuro"}));
        QCOMPARE(tab->mode_choice()->value(), QString("Claro"));
        QTabBar* bar = f.view()->tabs()->tabBar();
        // Samples the painted tab near its lower left corner, 4 pixels in and 3 up, to hit the
        // fill and not the title. Settling first lets a pending restyle reach the screen before
        // the grab.
        auto unselected_tab_fill = [&] {
            settle();
            const QRect r = bar->tabRect(0);  // "Métodos de Pago"; the advanced tab is the current one
            return bar->grab().toImage().pixelColor(r.left() + 4, r.bottom() - 3);
        };
        f.view()->tabs()->setCurrentWidget(tab);
        QCOMPARE(unselected_tab_fill(), QColor(Theme::BG_ACCENT));
        tab->mode_choice()->segment("Oscuro")->click();
        settle();
        QCOMPARE(f.boxes().last()->text, QString("Se ha cambiado el modo de color a: Oscuro"));
        // The box speaks Spanish, but the settings keep the English key: "Oscuro" is stored as
        // "Dark".
        QCOMPARE(f.settings_file()["appearance_mode"], "Dark");
        // Two separate facts: the palette has changed, and the tab bar was really repainted with
        // it. A bar that kept its old style sheet would pass the first and fail the second.
        QCOMPARE(Theme::BG_ACCENT, QString("#252525"));
        QCOMPARE(unselected_tab_fill(), QColor("#252525"));
        // The tab page is dark too, and its section headings read on it.
        if (const QString dir = qEnvironmentVariable("VENDARA_SHOT_DIR"); !dir.isEmpty())
            f.shell->grab().save(dir + "/config-light-to-dark.png");
        // A pixel near the lower left corner stands for the page's background. Lightness runs from
        // 0 to 255, so below 60 means clearly dark.
        const QImage page = tab->grab().toImage();
        QVERIFY2(page.pixelColor(3, page.height() - 3).lightness() < 60, qPrintable(page.pixelColor(3, page.height() - 3).name()));
        // 4.5:1 is the WCAG AA minimum for text of normal size.
        QVERIFY(Theme::contrast_ratio(QColor(Theme::TEXT_MUTED), QColor(Theme::BG_PRIMARY)) >= 4.5);
        Theme::set_appearance_mode("System");
        Theme::update_palette();
    }

    void a_document_toast_opens_its_folder() {
        vendara::test::TempDir dir;
        QString opened;
        // Replaces the real opener, so no file manager starts and the folder asked for can be
        // compared. The lambda holds a reference to the local `opened`, so it must be removed
        // before this function ends normally.
        set_document_folder_opener([&opened](const QString& folder) { opened = folder; });
        QWidget view;
        view.resize(800, 600);
        // The view has to be shown, since isVisible() on the toast's button is false while any
        // ancestor is hidden.
        view.show();
        auto post = std::make_shared<GuiPost>(&view);
        vendara::PrintService printer;
        // Declared after `dir`, so it is destroyed first, while the temporary folder still exists.
        vendara::test::ScopedEnv profile("USERPROFILE", (dir.path() / "perfil").string());
        auto job = printer.generate_precuenta("Mesa 3", {vendara::DocumentLine{vendara::Value(2.0), "Arepa", 3.5}}, 7.0);
        watch_document(&view, post, printer, job, "Pre-cuenta generada: ", "No se pudo: ");
        ToastNotification* toast = nullptr;
        // The job finishes in its own time, so the search is repeated while events are processed.
        // The assignment inside the condition leaves `toast` pointing at the one found.
        QTRY_VERIFY((toast = view.findChild<ToastNotification*>()) != nullptr);
        QVERIFY(toast->message().startsWith("Pre-cuenta generada: Precuenta_Mesa_3_"));
        QVERIFY(toast->action_button());
        QCOMPARE(toast->action_button()->text(), QString("Abrir carpeta"));
        QVERIFY(toast->action_button()->isVisible());
        QTest::mouseClick(toast->action_button(), Qt::LeftButton);
        const QString expected = QString::fromStdString((vendara::document_root() / "Precuentas").string());
        QCOMPARE(opened, expected);
        QVERIFY(QDir(expected).exists());
        // From here on nothing refers to the local `opened` any more.
        set_document_folder_opener({});
    }

    void both_margins_named_with_the_other_figure_beside() {
        Fixture f;
        ProductForm form(nullptr, f.db(), std::nullopt);
        QVERIFY(form.findChildren<QLabel*>().end() !=
                std::find_if(form.findChildren<QLabel*>().begin(), form.findChildren<QLabel*>().end(),
                             [](QLabel* l) { return l->text() == "Margen sobre precio (%)"; }));
        // A margin m on the price equals a markup of m / (100 - m) on the cost: 30 / 70 is 42.86
        // %, 50 / 50 is 100 %. At 100 the divisor is zero, so a dash stands in place of a number.
        struct Case {
            const char* typed;
            const char* markup;
        } form_cases[] = {{"30", "Recargo sobre costo: 42.86 %"}, {"50", "Recargo sobre costo: 100.00 %"},
                          {"0", "Recargo sobre costo: 0.00 %"},   {"100", "Recargo sobre costo: —"}};
        for (const auto& c : form_cases) {
            form.margin_entry()->setText(c.typed);
            QCOMPARE(form.markup_label()->text(), QString(c.markup));
        }
        // A price typed by hand moves the margin, and the markup follows: 10 → 13 is 30 % on the cost.
        form.cost_entry()->setText("10");
        form.price_entry()->setText("13");  // a margin of 23.08 % on the price, shown to 2 decimals
        // setText() does not emit textEdited, while keystrokes do. Typing 0 and erasing it takes
        // the field from 13 to 130 and back to 13, which leaves the same price but counts as an
        // edit by hand.
        QTest::keyClick(form.price_entry(), Qt::Key_0);
        QTest::keyClick(form.price_entry(), Qt::Key_Backspace);
        // The markup must come from unrounded figures: 3 / 10 is 30.00 %, while the displayed
        // 23.08 would give 23.08 / 76.92, shown as 30.01 %.
        QCOMPARE(form.markup_label()->text(), QString("Recargo sobre costo: 30.00 %"));

        BakeryModule bakery(nullptr, f.db());
        QVERIFY(bakery.findChildren<QLabel*>().end() !=
                std::find_if(bakery.findChildren<QLabel*>().begin(), bakery.findChildren<QLabel*>().end(),
                             [](QLabel* l) { return l->text() == "Recargo sobre costo (%):"; }));
        // The opposite conversion: a markup of m on the cost is a margin of m / (100 + m) on the
        // price, so 30 / 130 is 23.08 % and 100 / 200 is 50 %. Text that is not a number gives the
        // dash.
        struct BakeryCase {
            const char* typed;
            const char* margin;
        } bakery_cases[] = {{"30", "Margen sobre precio: 23.08 %"}, {"100", "Margen sobre precio: 50.00 %"},
                            {"abc", "Margen sobre precio: —"}};
        for (const auto& c : bakery_cases) {
            bakery.margin_field()->setText(c.typed);
            QCOMPARE(bakery.price_margin_label()->text(), QString(c.margin));
        }
    }

    // Qt Test pairs this with the slot of the same name without _data and runs that slot once per
    // row.
    void the_disabled_trash_button_shows_its_icon_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("light") << "Light";
        QTest::newRow("dark") << "Dark";
    }
    void the_disabled_trash_button_shows_its_icon() {
        QFETCH(QString, mode);
        Fixture f;
        Theme::set_appearance_mode(mode);
        Theme::update_palette();
        QWidget window;
        window.resize(1366, 768);
        auto* inv = new InventoryModule(&window, f.db());
        inv->resize(window.size());
        window.show();
        settle();
        QPushButton* trash = inv->delete_button();
        QVERIFY(!trash->isEnabled());
        const QImage img = trash->grab().toImage();
        // Taken 3 pixels from the left edge at half height, beside the icon. It is checked against
        // the theme's colour first because every contrast below is measured from it.
        const QColor fill = img.pixelColor(3, img.height() / 2);
        QCOMPARE(fill.name(), QColor(Theme::DISABLED_BG).name());
        // The icon's strokes stand out of the fill as a graphic must (3:1).
        double best = 1;
        // Looks for the pixel that contrasts most with the fill. The margins of 10 and 8 pixels
        // keep the button's edges out of the search, and `best` starts at 1, the ratio of two
        // equal colours, so a button with no visible icon fails.
        for (int y = 8; y < img.height() - 8; ++y)
            for (int x = 10; x < img.width() - 10; ++x)
                best = std::max(best, Theme::contrast_ratio(img.pixelColor(x, y), fill));
        QVERIFY2(best >= 3.0, qPrintable(QString("%1: icon at %2:1").arg(mode).arg(best)));
        Theme::set_appearance_mode("System");
        Theme::update_palette();
    }

    void gallon_is_spelt_with_its_accent_and_stored_as_before() {
        Fixture f;
        {
            ProductForm form(nullptr, f.db(), std::nullopt);
            QVERIFY(form.unit_combo()->findText("Galón") >= 0);
            // -1 is findText()'s answer for no match: the unaccented spelling is not offered
            // beside the accented one.
            QCOMPARE(form.unit_combo()->findText("Galon"), -1);
            form.code_entry()->setText("G1");
            form.name_entry()->setText("Cloro");
            form.cost_entry()->setText("2");
            form.stock_entry()->setText("5");
            form.unit_combo()->setCurrentText("Galón");
            QVERIFY(form.save());
        }
        // Read with plain SQL, so the check sees the stored word itself: "Galón" chosen in the
        // form is written as "Galon".
        auto rows = f.db().get_raw_data("SELECT producto_tipo_unidad FROM producto WHERE producto_codigo = 'G1'");
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(QString::fromStdString(rows.front()[0].as_text()), QString("Galon"));
    }
};

VENDARA_UI_TEST_MAIN(LookAndWordsTest)
#include "look_and_words_test.moc"
