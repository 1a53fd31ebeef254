// "Balanza" in the configuration: rules added, changed and removed through the form, each checked
// before it is written to settings.json; "Probar" reads a label with them; and a rule made here
// is what the open terminal reads a scanned label with, at once.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include "config_fixture.h"
#include "modules/config/scale_rules_tab.h"
#include "modules/pos/pos_module.h"
#include "printing/scale_barcode.h"
#include "widgets/segmented_button.h"

using namespace vendara::ui;
using vendara::test::config_screen::Fixture;
namespace pr = vendara::printing;

namespace {

// Adds, changes and removes barcode rules through the scale form, then checks the saved
// "balanza_reglas" list, the form's live description of the label, and what a scanned code is read
// as. A rule divides the ten digits between a two-digit prefix and the final EAN-13 check digit
// into article code, value and an optional check digit for the value. Helpers fill the form and
// build labels with a correct or a deliberately wrong last digit. The last functional case carries
// a rule from this form to a terminal that is already open.
ScaleRulesTab* open_tab(Fixture& f) {
    auto* v = f.open_config();
    auto* tabs = v->findChild<QTabWidget*>("configTabs");
    if (!tabs) qFatal("no configuration tabs");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "Balanza") {
            tabs->setCurrentIndex(i);
            vendara::test::settle();
            return qobject_cast<ScaleRulesTab*>(tabs->widget(i));
        }
    qFatal("no Balanza tab");
}

// A label's code: the twelve digits and their EAN-13 check digit (`wrong` adds one to it).
QString label(const std::string& first12, bool wrong = false) {
    // The final % 10 keeps a single digit: a check digit of 9 made wrong becomes 0, not 10.
    const int c = (pr::ean13_check_digit(first12) + (wrong ? 1 : 0)) % 10;
    return QString::fromStdString(first12 + std::to_string(c));
}

// Sets every field of a rule but saves nothing; the caller clicks a button or calls add_rule()
// afterwards. Since no field is left out, nothing remains from the previous rule or from a
// selected row.
void fill(ScaleRulesTab* tab, const QString& prefix, int item, int value, bool price, int decimals, bool check = false) {
    tab->prefix_choice()->setCurrentText(prefix);
    tab->item_digits_box()->setValue(item);
    tab->value_digits_box()->setValue(value);
    QTest::mouseClick(tab->kind_choice()->segment(price ? "Precio ($)" : "Peso (kg)"), Qt::LeftButton);
    tab->decimals_box()->setValue(decimals);
    tab->value_check_box()->setChecked(check);
}

// Selecting a row loads its rule into the form. Settling here makes sure that has happened before
// the caller overwrites single fields.
void select_row(ScaleRulesTab* tab, int row) {
    tab->table()->selectRow(row);
    vendara::test::settle();
}

}  // namespace

class ScaleRulesTabTest : public QObject {
    Q_OBJECT
private slots:
    void rules_are_added_checked_changed_and_removed();
    void probar_reads_a_label_with_the_rules();
    void a_rule_made_here_reads_the_terminals_scan();
    void screenshots();
};

void ScaleRulesTabTest::rules_are_added_checked_changed_and_removed() {
    Fixture f;
    ScaleRulesTab* tab = open_tab(f);
    QVERIFY(tab);
    QCOMPARE(tab->table()->model()->rowCount(), 0);
    QVERIFY(!tab->update_button()->isEnabled());

    // Refused, with the reason, and nothing written.
    struct Bad {
        // Each row breaks one rule first. 6 + 5 is 11 digits; 5 + 4 is 9, and the sum is reported
        // before the decimals that do not fit either; 6 + 4 is 10, but 5 decimals exceed 4 value
        // digits; 4 + 5 + 1 is 10, but a value check digit needs a 4-digit value.
        const char* prefix;
        int item, value, decimals;
        bool check;
        const char* message;
    } bad[] = {
        {"20", 6, 5, 3, false, "El código del artículo, el valor y su dígito de control deben sumar 10 dígitos."},
        {"20", 5, 4, 5, false, "El código del artículo, el valor y su dígito de control deben sumar 10 dígitos."},
        {"20", 6, 4, 5, false, "Los decimales no caben en los dígitos del valor."},
        {"20", 4, 5, 2, true, "El dígito de control del valor solo se usa con valores de 4 dígitos."},
    };
    for (const Bad& b : bad) {
        // The reason appears in the form as soon as the fields are set, and a click on add repeats
        // it word for word in a message box.
        fill(tab, b.prefix, b.item, b.value, false, b.decimals, b.check);
        QVERIFY(tab->layout_label()->text() == QString::fromUtf8(b.message));
        QTest::mouseClick(tab->add_button(), Qt::LeftButton);
        QCOMPARE(f.boxes().calls.back().text, QString::fromUtf8(b.message));
    }
    QVERIFY(!f.settings_file().contains("balanza_reglas"));

    // A weight rule and a price rule.
    fill(tab, "20", 5, 5, false, 3);
    // The first 29 characters are exactly the pattern: prefix, five A for the article, five W for
    // the weight and C for the check digit, 2 + 5 + 5 + 1 = 13 digits as in any EAN-13.
    QCOMPARE(tab->layout_label()->text().left(29), QString("La etiqueta: 20 AAAAA WWWWW C"));
    QTest::mouseClick(tab->add_button(), Qt::LeftButton);
    fill(tab, "21", 4, 5, true, 2, true);
    // Five value digits cannot carry their own check digit: the form says so before any click.
    QCOMPARE(tab->layout_label()->text(), QString("El dígito de control del valor solo se usa con valores de 4 dígitos."));
    tab->value_digits_box()->setValue(4);
    tab->item_digits_box()->setValue(5);
    // K is the value's own check digit and P the price: 2 + 5 + 1 + 4 + 1 is again 13.
    QVERIFY2(tab->layout_label()->text().startsWith("La etiqueta: 21 AAAAA K PPPP C"), qPrintable(tab->layout_label()->text()));
    QTest::mouseClick(tab->add_button(), Qt::LeftButton);
    // The same prefix twice is refused.
    fill(tab, "20", 6, 4, false, 3);
    QTest::mouseClick(tab->add_button(), Qt::LeftButton);
    // 6 + 4 digits with 3 decimals is a valid layout, so the repeated prefix is the sole reason
    // for refusing it.
    QCOMPARE(f.boxes().calls.back().text, QString("Ya hay una regla para el prefijo 20."));

    // Rules are saved in the order they were added, so the indexes here match the table's rows.
    auto saved = f.settings_file()["balanza_reglas"];
    QCOMPARE(int(saved.size()), 2);
    QCOMPARE(saved[0]["prefijo"].get<std::string>(), std::string("20"));
    QCOMPARE(saved[0]["tipo"].get<std::string>(), std::string("peso"));
    QCOMPARE(saved[1]["prefijo"].get<std::string>(), std::string("21"));
    QCOMPARE(saved[1]["tipo"].get<std::string>(), std::string("precio"));
    QCOMPARE(saved[1]["digito_control_valor"].get<bool>(), true);
    QCOMPARE(tab->table()->model()->rowCount(), 2);
    QCOMPARE(tab->table()->model()->index(1, 3).data().toString(), QString("Precio"));

    // Selected, the rule fills the form; changed, it is saved in its place.
    select_row(tab, 0);
    QCOMPARE(tab->prefix_choice()->currentText(), QString("20"));
    QCOMPARE(tab->kind_choice()->value(), QString("Peso (kg)"));
    QVERIFY(tab->update_button()->isEnabled());
    tab->item_digits_box()->setValue(6);
    tab->value_digits_box()->setValue(4);
    // The rule keeps its prefix 20, so the check for duplicates must not count the rule being
    // changed against itself.
    QTest::mouseClick(tab->update_button(), Qt::LeftButton);
    saved = f.settings_file()["balanza_reglas"];
    QCOMPARE(saved[0]["digitos_codigo"].get<int>(), 6);
    QCOMPARE(saved[0]["digitos_valor"].get<int>(), 4);
    // Changing a rule to another rule's prefix is refused.
    select_row(tab, 0);
    tab->prefix_choice()->setCurrentText("21");
    QTest::mouseClick(tab->update_button(), Qt::LeftButton);
    QCOMPARE(f.boxes().calls.back().text, QString("Ya hay una regla para el prefijo 21."));
    // The refused change stays in the form; the file still holds the old prefix.
    QCOMPARE(f.settings_file()["balanza_reglas"][0]["prefijo"].get<std::string>(), std::string("20"));

    // Removed after the question; "No" keeps it.
    select_row(tab, 1);
    // The answer is queued before the click because the question is asked and answered while the
    // click is being handled.
    f.boxes().yes_no_answers.push_back(false);
    QTest::mouseClick(tab->remove_button(), Qt::LeftButton);
    QCOMPARE(int(f.settings_file()["balanza_reglas"].size()), 2);
    select_row(tab, 1);
    f.boxes().yes_no_answers.push_back(true);
    QTest::mouseClick(tab->remove_button(), Qt::LeftButton);
    // The last recorded box is the question itself, so a successful removal brings up no further
    // message.
    QCOMPARE(f.boxes().calls.back().text, QString("¿Eliminar la regla del prefijo 21?"));
    saved = f.settings_file()["balanza_reglas"];
    QCOMPARE(int(saved.size()), 1);
    QCOMPARE(saved[0]["prefijo"].get<std::string>(), std::string("20"));

    // Opened again, the tab shows what was saved.
    ScaleRulesTab again(nullptr, f.shell->context());
    QCOMPARE(again.table()->model()->rowCount(), 1);
    // Column 1 holds the article digits: the 6 set by the update, not the 5 the rule was created
    // with.
    QCOMPARE(again.table()->model()->index(0, 1).data().toString(), QString("6"));
}

void ScaleRulesTabTest::probar_reads_a_label_with_the_rules() {
    Fixture f;
    ScaleRulesTab* tab = open_tab(f);
    fill(tab, "20", 5, 5, false, 3);
    // Goes straight to add_rule() and uses its result, since the buttons are covered by the
    // previous test.
    QVERIFY(tab->add_rule());
    fill(tab, "22", 5, 5, true, 2);
    QVERIFY(tab->add_rule());
    // 20 00123 00750 has three decimals, so 750 / 1000 is 0.750 kg; 22 00045 00459 has two, so it
    // is $4.59. The wrong check digit is reported as such because prefix 20 has a rule. Prefix 25
    // has none, and 7591234 is too short for a label, so both count as ordinary codes.
    struct Case {
        QString code;
        const char* reads;
    } cases[] = {
        {label("200012300750"), "Artículo 00123, peso 0.750 kg"},
        {label("220004500459"), "Artículo 00045, precio $4.59"},
        {label("200012300750", true), "Dígito de control errado: la etiqueta no se leyó bien."},
        {label("250012300750"), "No es un código de balanza de estas reglas: la terminal lo busca como un código cualquiera."},
        {"7591234", "No es un código de balanza de estas reglas: la terminal lo busca como un código cualquiera."},
    };
    for (const Case& c : cases) {
        tab->test_entry()->setText(c.code);
        QTest::mouseClick(tab->test_button(), Qt::LeftButton);
        QCOMPARE(tab->test_result()->text(), QString::fromUtf8(c.reads));
    }
}

void ScaleRulesTabTest::a_rule_made_here_reads_the_terminals_scan() {
    Fixture f;
    // The product's code is "00123" with its zeros, exactly the five article digits that the label
    // carries.
    QVERIFY(f.db().add_product("00123", "Queso llanero", 4.0, 9.18, 10, "Kilogramo", 1).ok);
    f.shell->show_pos();
    vendara::test::settle();
    auto* pos = qobject_cast<POSModule*>(f.shell->pos_instance());
    QVERIFY(pos);
    // Imitates a scanner that works as a keyboard: the digits are typed and Return ends the code.
    // The focus is set each time because the configuration is opened between the two scans.
    auto scan = [&](const QString& code) {
        pos->barcode_field()->setFocus();
        QTest::keyClicks(pos->barcode_field(), code);
        QTest::keyClick(pos->barcode_field(), Qt::Key_Return);
        vendara::test::settle();
    };
    // No rule yet: the label is an unknown code.
    const QString code = label("230012301250");
    scan(code);
    // This first scan is the control: without a rule the same code adds nothing, so the line found
    // later is due to the rule.
    QVERIFY(pos->current_tab()->carrito.empty());

    // The rule made in the editor, while the terminal stays open.
    ScaleRulesTab* tab = open_tab(f);
    fill(tab, "23", 5, 5, false, 3);
    QTest::mouseClick(tab->add_button(), Qt::LeftButton);
    // `pos` is still the terminal opened at the start; it is neither closed nor rebuilt, so the
    // new rule has to reach it while it runs.
    scan(code);
    QCOMPARE(int(pos->current_tab()->carrito.size()), 1);
    QCOMPARE(pos->current_tab()->carrito[0].nombre, std::string("Queso llanero"));
    // The quantity is the weight taken from the label, 01250 / 1000, and not the single unit of an
    // ordinary scan.
    QCOMPARE(pos->current_tab()->carrito[0].cantidad.as_double(), 1.25);
}

void ScaleRulesTabTest::screenshots() {
    QString dir = qEnvironmentVariable("VENDARA_SCREENSHOT_DIR");
    if (dir.isEmpty()) QSKIP("VENDARA_SCREENSHOT_DIR not set");
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        Fixture f;
        f.shell->setWindowState(Qt::WindowNoState);
        f.shell->resize(size);
        ScaleRulesTab* tab = open_tab(f);
        fill(tab, "20", 5, 5, false, 3);
        tab->add_rule();
        // 5 + 4 digits plus the value's check digit make the required ten.
        fill(tab, "21", 5, 4, true, 2, true);
        tab->add_rule();
        tab->test_entry()->setText(label("200012300750"));
        tab->try_code();
        // Selecting the second rule puts the price layout in the form, so the picture shows the
        // table, a filled form and the result of the label test together.
        select_row(tab, 1);
        QVERIFY(f.shell->grab().save(QString("%1/balanza_%2x%3.png").arg(dir).arg(size.width()).arg(size.height())));
    }
}

VENDARA_UI_TEST_MAIN(ScaleRulesTabTest)

#include "scale_rules_tab_test.moc"
