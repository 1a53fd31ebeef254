/*
 * Drives the inventory screen, its product and category windows and the spreadsheet import and
 * export, checking both what the widgets show and what the database holds. Each test builds its
 * own CatalogueFixture first and then an InventoryModule on the fixture's database. Answers to
 * questions and file choices are queued in the fixture's boxes before the action that asks for
 * them, and the messages shown are read back from the same place. settle() usually stands between
 * a save or click and the checks that follow it. With certain command-line options the program
 * measures or takes screenshots instead of testing.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include "catalogue_fixture.h"
#include "catalogue_tools.h"
#include "modules/inventory/category_window.h"
#include "modules/inventory/import_dialog.h"
#include "modules/inventory/inventory_module.h"
#include "modules/inventory/inventory_table_model.h"
#include "modules/inventory/product_form.h"
#include "util/strings.h"
#include "widgets/empty_state.h"
#include "widgets/toast.h"

using namespace vendara::ui;
using vendara::Row;
using vendara::test::CatalogueFixture;
using vendara::test::settle;

namespace {

// fromStdString decodes UTF-8, so accented names from the database compare equal to the literals
// in the tests.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// Goes through the proxy, so the names come in the order and under the filter the user sees. Only
// rows loaded so far are counted: for a catalogue longer than one page the list is partial.
QStringList visible_names(InventoryModule& view) {
    QStringList out;
    for (int r = 0; r < view.proxy()->rowCount(); ++r) out << view.proxy()->product_at(r)->name;
    return out;
}

// Leaves exactly the named row selected. The name must be among the rows the current filter lets
// through.
void select_name(InventoryModule& view, const QString& name) {
    view.table()->clearSelection();
    for (int r = 0; r < view.proxy()->rowCount(); ++r)
        if (view.proxy()->product_at(r)->name == name) {
            view.table()->selectRow(r);
            return;
        }
    // QFAIL records the failure and returns from this helper only; the calling test goes on with
    // an empty selection.
    QFAIL(qPrintable("no row " + name));
}

// Types into a field as a person does, so the field's edit signals fire (QTest types ASCII only).
void type_into(QLineEdit* e, const QString& text) {
    // Clearing by keys makes the removal an edit too, so handlers see the field go empty before
    // the new text arrives.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
    // An empty text counts as ASCII: nothing more is typed and the field stays cleared. Each key
    // is an edit of its own, so handlers also run on partial texts such as "4," on the way to
    // "4,50".
    if (ascii) {
        QTest::keyClicks(e, text);
        return;
    }
    // setText emits textChanged but not textEdited, so textEdited is emitted by hand to reach the
    // same handlers as typing does.
    e->setText(text);
    emit e->textEdited(text);
}

// A null price means "keep the suggested one"; an empty unit or category means "keep what the
// combo box already shows".
struct ProductInput {
    QString code, name, cost, margin, price, stock, unit, category;
};

// The order matters: typing cost or margin recalculates the price, so a price of one's own has to
// come after both, or it would be replaced.
void fill(ProductForm* f, const ProductInput& in) {
    type_into(f->code_entry(), in.code);
    type_into(f->name_entry(), in.name);
    type_into(f->cost_entry(), in.cost);
    type_into(f->margin_entry(), in.margin);
    // The test is isNull, not isEmpty: QString() skips the field, while an empty but non-null
    // string would clear the price.
    if (!in.price.isNull()) type_into(f->price_entry(), in.price);
    type_into(f->stock_entry(), in.stock);
    if (!in.unit.isEmpty()) f->unit_combo()->setCurrentText(in.unit);
    if (!in.category.isEmpty()) f->category_combo()->setCurrentText(in.category);
}

// The form is looked up among the view's children and any one found is taken, so callers run
// settle() after saving one form and before opening the next. A missing form ends the program
// here, since every caller uses the pointer at once.
ProductForm* open_new(InventoryModule& view) {
    view.new_button()->click();
    auto* f = view.findChild<ProductForm*>();
    if (!f) qFatal("no product window");
    return f;
}

// Every product as text, to compare the catalogue before and after.
QStringList catalogue_snapshot(vendara::DatabaseManager& db) {
    // The ids are part of each line, so an import that deleted and re-created products would show
    // as a change even with equal contents.
    QStringList out;
    for (const auto& r : db.get_products()) {
        // Seventeen significant digits tell any two different doubles apart, so even a drift in
        // the last bit of a price or stock shows up.
        auto n = [](double d) { return QString::number(d, 'g', 17); };
        // A product without a category gets a mark of its own, which keeps it distinct from one
        // whose category name is empty.
        QStringList cells = {QString::number(r.id), qs(r.codigo),      qs(r.nombre), n(r.precio_compra),
                             n(r.precio_venta),     n(r.margen),       n(r.stock),   qs(r.unidad),
                             r.categoria ? qs(*r.categoria) : QString("∅")};
        out << cells.join("|");
    }
    return out;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The class has no members, so the tests share nothing and can be run
// singly.
class InventoryTest : public QObject {
    Q_OBJECT
private slots:
    // One continuous story: the category, the three products, the edit and the deletion each build
    // on the data left by the step before, so the figures further down depend on all the inputs
    // above them.
    void a_new_shop_enters_its_catalogue_through_the_window() {
        CatalogueFixture fx;
        InventoryModule view(nullptr, fx.db);
        view.resize(1280, 760);
        view.show();
        QCOMPARE(view.kpi_value(0)->text(), QString("0"));
        QCOMPARE(view.kpi_value(1)->text(), QString("$ 0.00"));
        QCOMPARE(InventoryTableModel::headings(),
                 (QStringList{"ID", "Código", "Nombre", "Categoría", "P. Compra", "P. Venta", "Stock", "Unidad", "IVA"}));

        // A category, from the panel's "+".
        view.add_category_button()->click();
        auto* cw = view.findChild<CategoryWindow*>();
        QVERIFY(cw);
        QCOMPARE(cw->windowTitle(), QString("Nueva Categoría"));
        // The spaces around the name must be gone once saved; the stored name and the button are
        // looked up without them.
        cw->name_entry()->setText("  Víveres ");
        cw->location_entry()->setText("Pasillo 1");
        QVERIFY(cw->save());
        settle();
        auto cats = fx.db.get_categories();
        QCOMPARE(cats.size(), size_t(1));
        QCOMPARE(qs(cats[0].nombre), QString("Víveres"));
        QVERIFY(view.category_button("Víveres"));

        // Three products, one weighed by the kilogram; the price follows cost and margin.
        ProductForm* f = open_new(view);
        // A new form starts with a margin of 30 and the only existing category, which is why the
        // inputs below can leave the category empty.
        QCOMPARE(f->windowTitle(), QString("Nuevo Producto"));
        QCOMPARE(f->margin_entry()->text(), QString("30"));
        QCOMPARE(f->category_combo()->currentText(), QString("Víveres"));
        fill(f, {"7591001", "Harina PAN", "1", "30", QString(), "48", "Unidad", ""});
        // The margin is a share of the selling price, not of the cost: 1 / (1 - 0.30) = 1.4286,
        // shown as 1.43. Adding 30 % to the cost would give 1.30.
        QCOMPARE(f->price_entry()->text(), QString("1.43"));
        QVERIFY(f->save());
        settle();
        f = open_new(view);
        // Commas are decimal marks here: 4.50 / (1 - 0.25) = 6.00, and the stock is 7.525
        // kilograms, not seven thousand.
        fill(f, {"QUESO1", "Queso Llanero", "4,50", "25", QString(), "7,525", "Kilogramo", ""});
        QCOMPARE(f->price_entry()->text(), QString("6.00"));
        QVERIFY(f->save());
        settle();
        f = open_new(view);
        // A price typed by hand gives its own margin.
        fill(f, {"CAFE1", "Café Fama 500 g", "5", "30", "6,25", "20", "Paquete", ""});
        // The typed 30 is overwritten: (6.25 - 5) / 6.25 = 0.20. The field then reads "20.0", with
        // one decimal, unlike the plain "30" a new form starts with.
        QCOMPARE(f->margin_entry()->text(), QString("20.0"));
        QVERIFY(f->save());
        settle();
        // One box for each product saved; the category saved earlier adds none to this count.
        QCOMPARE(fx.boxes().count("info", "Éxito"), 3);

        auto queso = *fx.by_code("QUESO1");
        QCOMPARE(qs(queso.unidad), QString("Kilogramo"));
        // The third decimal has to survive in the database, although the table shows only two.
        QCOMPARE(queso.stock, 7.525);
        QCOMPARE(queso.precio_venta, 6.0);
        QCOMPARE(queso.margen, 25.0);
        QCOMPARE(qs(queso.categoria.value_or("")), QString("Víveres"));
        QCOMPARE((*fx.by_code("CAFE1")).margen, 20.0);
        QCOMPARE(view.model()->rowCount(), 3);
        // The products were entered as flour, cheese, coffee; the view lists them by name.
        QCOMPARE(visible_names(view), (QStringList{"Café Fama 500 g", "Harina PAN", "Queso Llanero"}));
        QCOMPARE(view.kpi_value(0)->text(), QString("3"));
        // 1 x 48 + 4.5 x 7.525 + 5 x 20
        QCOMPARE(view.kpi_value(1)->text(), QString("$ 181.86"));
        // With stocks of 48, 7.525 and 20 nothing is low yet; the figure becomes 1 further down,
        // when the flour is set to 3.
        QCOMPARE(view.kpi_value(2)->text(), QString("0"));
        // The row is looked up by name, so the cell checks do not depend on where sorting puts the
        // cheese.
        int queso_row = visible_names(view).indexOf("Queso Llanero");
        auto cell = [&](int row, int col) { return view.proxy()->index(row, col).data().toString(); };
        QCOMPARE(cell(queso_row, InventoryTableModel::PVenta), QString("$ 6.00"));
        // Only the display is rounded: the stored stock is still the 7.525 checked above.
        QCOMPARE(cell(queso_row, InventoryTableModel::Stock), QString("7.53"));
        QCOMPARE(cell(queso_row, InventoryTableModel::Categoria), QString("Víveres"));

        // Edit one by a double click.
        select_name(view, "Harina PAN");
        // The argument asks for the selected product instead of a blank form, so a row has to be
        // selected first.
        ProductForm* e = view.open_product_window(true);
        QVERIFY(e);
        QCOMPARE(e->windowTitle(), QString("Editar Producto"));
        QCOMPARE(e->code_entry()->text(), QString("7591001"));
        QCOMPARE(e->price_entry()->text(), QString("1.43"));
        // Only name and stock are retyped. Cost, margin and price stay untouched, so no new price
        // is suggested along the way.
        type_into(e->name_entry(), "Harina PAN Blanca 1 kg");
        type_into(e->stock_entry(), "3");
        QVERIFY(e->save());
        settle();
        auto harina = *fx.by_code("7591001");
        QCOMPARE(qs(harina.nombre), QString("Harina PAN Blanca 1 kg"));
        QCOMPARE(harina.stock, 3.0);
        QCOMPARE(view.kpi_value(2)->text(), QString("1"));

        // Delete one.
        QVERIFY(!view.delete_button()->isEnabled());
        select_name(view, "Café Fama 500 g");
        QVERIFY(view.delete_button()->isEnabled());
        // The answer must be waiting before the click that leads to the question.
        fx.boxes().yes_no_answers = {true};
        view.delete_button()->click();
        settle();
        QCOMPARE(fx.boxes().last()->text, QString("¿Eliminar el producto seleccionado?"));
        QVERIFY(!fx.by_code("CAFE1"));
        QCOMPARE(view.model()->rowCount(), 2);
        auto toasts = view.findChildren<ToastNotification*>();
        QVERIFY(!toasts.isEmpty());
        // back() takes the last toast found below the view, because earlier ones may still be
        // there.
        QCOMPARE(toasts.back()->message(), QString("Se eliminaron 1 productos exitosamente"));
        QVERIFY(!view.delete_button()->isEnabled());
    }

    // Each row spoils one field of an otherwise valid form. The message column holds the whole
    // text expected, so a change of wording in the form has to be made here too.
    void the_product_window_refuses_what_makes_no_sense_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // A code made only of spaces counts as missing.
        QTest::newRow("no code") << "code" << "  " << "El código del producto es obligatorio.";
        QTest::newRow("no name") << "name" << "" << "El nombre del producto es obligatorio.";
        QTest::newRow("taken code") << "code" << "TAKEN" << "El código «TAKEN» ya pertenece a «Ya existe».";
        QTest::newRow("negative price") << "price" << "-1" << "Revise los campos numéricos\nEl precio de venta no puede ser negativo.";
        QTest::newRow("negative cost") << "cost" << "-0,5" << "Revise los campos numéricos\nEl precio de compra no puede ser negativo.";
        QTest::newRow("words for stock") << "stock" << "abc" << "Revise los campos numéricos\nEl stock no es un número válido («abc»).";
        // Common number parsers accept "nan" and "inf" as doubles. A NaN would also slip past
        // range checks, since every ordering comparison with it is false, so both must be refused
        // as text that is no number.
        QTest::newRow("nan stock") << "stock" << "nan" << "Revise los campos numéricos\nEl stock no es un número válido («nan»).";
        QTest::newRow("infinite price") << "price" << "inf" << "Revise los campos numéricos\nEl precio de venta no es un número válido («inf»).";
        // 1e308 fits in a double, yet it is reported as not being a number and not as too large:
        // exponent notation is not accepted at all.
        QTest::newRow("exponent") << "cost" << "1e308" << "Revise los campos numéricos\nEl precio de compra no es un número válido («1e308»).";
        // The dots group thousands, so this reads as 1000000001, just one above the limit.
        QTest::newRow("absurd price") << "price" << "1.000.000.001" << "Revise los campos numéricos\nEl precio de venta no puede pasar de 1.000.000.000.";
        QTest::newRow("absurd stock") << "stock" << "2000000000" << "Revise los campos numéricos\nEl stock no puede pasar de 1.000.000.000.";
        QTest::newRow("margin words") << "margin" << "mucho" << "Revise los campos numéricos\nEl margen no es un número válido («mucho»).";
    }
    void the_product_window_refuses_what_makes_no_sense() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        CatalogueFixture fx;
        fx.product("TAKEN", "Ya existe", 1, 2, 3);
        InventoryModule view(nullptr, fx.db);
        ProductForm* f = open_new(view);
        // setText does not emit textEdited, so these values are put in place as they are, without
        // going through the typing path.
        f->code_entry()->setText("NEW1");
        f->name_entry()->setText("Nuevo");
        f->cost_entry()->setText("1");
        f->price_entry()->setText("2");
        f->stock_entry()->setText("3");
        // A field name not listed here falls through to the stock entry, so a new row with a
        // misspelled name would quietly test the stock.
        QLineEdit* target = field == "code" ? f->code_entry() : field == "name" ? f->name_entry()
                            : field == "cost" ? f->cost_entry() : field == "price" ? f->price_entry()
                            : field == "margin" ? f->margin_entry() : f->stock_entry();
        target->setText(text);
        QVERIFY(!f->save());
        QCOMPARE(fx.boxes().last()->kind, QString("error"));
        QCOMPARE(fx.boxes().last()->text, message);
        // Only the product made by the fixture is there: the refused form has written nothing.
        QCOMPARE(fx.count("producto"), int64_t(1));
        // Editing the product that has the code is not a clash with itself.
        if (field == "code" && text == "TAKEN") {
            select_name(view, "Ya existe");
            // The first form is still open, so this one is used through the returned pointer and
            // not looked up among the children.
            ProductForm* e = view.open_product_window(true);
            type_into(e->stock_entry(), "9");
            QVERIFY(e->save());
            QCOMPARE((*fx.by_code("TAKEN")).stock, 9.0);
        }
    }

    // The rule under test is price = cost / (1 - margin / 100), rounded to cents, with a separate
    // case from a margin of 100 upwards.
    void the_suggested_price_follows_cost_and_margin_data() {
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("margin");
        QTest::addColumn<QString>("price");  // "-" : no suggestion, the field keeps its text
        // 10 / 0.7 = 14.2857.
        QTest::newRow("30 %") << "10" << "30" << "14.29";
        QTest::newRow("50 %") << "10" << "50" << "20.00";
        // At 100 the divisor would be zero and beyond it negative, so the price becomes twice the
        // cost. This branch also writes the number with one decimal: "20.0", not "20.00".
        QTest::newRow("100 % or more: twice the cost") << "10" << "100" << "20.0";
        QTest::newRow("over 100") << "3,25" << "150" << "6.5";
        // A negative margin means selling below cost: 10 / 1.5 = 6.67.
        QTest::newRow("negative margin") << "10" << "-50" << "6.67";
        // An empty cost counts as zero and still gives a suggestion, unlike a cost that cannot be
        // read.
        QTest::newRow("empty cost") << "" << "30" << "0.00";
        QTest::newRow("decimal comma") << "3,25" << "30" << "4.64";
        // 0.875 is exact in binary, so this is a true tie and not a value that falls slightly to
        // one side of it.
        QTest::newRow("half a cent rounds away from zero") << "0,875" << "0" << "0.88";
        // A half-readable number is refused whole; taking the leading 3 would make the price jump
        // while someone is still typing.
        QTest::newRow("a letter in the margin") << "10" << "3a" << "-";
        QTest::newRow("a letter in the cost") << "x" << "30" << "-";
    }
    void the_suggested_price_follows_cost_and_margin() {
        QFETCH(QString, cost);
        QFETCH(QString, margin);
        QFETCH(QString, price);
        // A static call on two texts, so no window or database is needed for these rows.
        auto got = ProductForm::suggested_price(cost, margin);
        // An absent result means "leave the price field alone". In the other branch "none" stands
        // in for it, so a missing suggestion fails as a readable comparison.
        if (price == "-") QVERIFY(!got);
        else QCOMPARE(got.value_or("none"), price);
    }

    void search_category_filter_and_empty_state() {
        CatalogueFixture fx;
        int64_t bebidas = fx.category("Bebidas");
        int64_t bebidas2 = fx.category("Bebidas");  // same name: filtered together
        int64_t viveres = fx.category("Víveres");
        fx.product("7591005", "Refresco Pepsi 2 L", 1, 2, 10, "Botella", bebidas);
        fx.product("7591006", "Malta Polar", 0.5, 1, 10, "Lata", bebidas2);
        fx.product("7591004", "Café Fama de América", 5, 6.25, 10, "Paquete", viveres);
        fx.product("X-1", "Harina", 1, 1.4, 10, "Unidad", std::nullopt);
        InventoryModule view(nullptr, fx.db);
        view.resize(1200, 700);
        view.show();
        QCOMPARE(view.proxy()->rowCount(), 4);
        // Finds "Café" from "CAFE": the search ignores both case and accents.
        QTest::keyClicks(view.search_entry(), "CAFE");
        QCOMPARE(visible_names(view), QStringList{"Café Fama de América"});
        view.search_entry()->clear();
        // The search also looks at codes. Three products share this beginning and "X-1" does not.
        QTest::keyClicks(view.search_entry(), "759100");
        QCOMPARE(view.proxy()->rowCount(), 3);
        view.search_entry()->clear();
        // Row 0 is the coffee, first by name once the search is cleared.
        QCOMPARE(view.proxy()->index(0, InventoryTableModel::Categoria).data().toString(), QString("Víveres"));
        int harina = visible_names(view).indexOf("Harina");
        // A product without a category shows dashes, not an empty cell.
        QCOMPARE(view.proxy()->index(harina, InventoryTableModel::Categoria).data().toString(), QString("---"));

        view.category_button("Bebidas")->click();
        settle();
        QCOMPARE(view.category_filter(), std::optional<QString>("Bebidas"));
        // The two drinks belong to different category ids with the same name; the filter works by
        // name, so one button brings up both.
        QCOMPARE(visible_names(view), (QStringList{"Malta Polar", "Refresco Pepsi 2 L"}));
        // The active category loses its edit button; the others keep theirs.
        QVERIFY(!view.category_edit_button("Bebidas"));
        QVERIFY(view.category_edit_button("Víveres"));
        QVERIFY(!view.empty_state());
        // The filter on Bebidas is still active, so search and category apply together and the
        // subtitle has to name both.
        QTest::keyClicks(view.search_entry(), "xyz");
        // The empty state exists only while no row is visible; otherwise the accessor gives null,
        // as checked just before and after.
        QVERIFY(view.empty_state());
        QCOMPARE(view.empty_state()->title_label()->text(), QString("No se encontraron productos"));
        QCOMPARE(view.empty_state()->subtitle_label()->text(), QString("No hay coincidencias para 'xyz' en Bebidas"));
        view.all_categories_button()->click();
        settle();
        // The search text stayed while the category changed, so the message has to be rewritten
        // although the list was empty both times.
        QCOMPARE(view.empty_state()->subtitle_label()->text(),
                 QString("No hay coincidencias para 'xyz' en todas las categorías"));
        view.search_entry()->clear();
        QVERIFY(!view.empty_state());
        QCOMPARE(view.proxy()->rowCount(), 4);

        // The delete button follows the selection, through a new filter too.
        QVERIFY(!view.delete_button()->isEnabled());
        view.table()->selectRow(0);
        QVERIFY(view.delete_button()->isEnabled());
        // The selected row is filtered away. If the button stayed enabled, it could delete a
        // product that is no longer in sight.
        QTest::keyClicks(view.search_entry(), "zzz");
        QVERIFY(!view.delete_button()->isEnabled());
    }

    // Two products are selected and only one may go: the refusal of the sold one must not hold
    // back the other, and the user hears about both outcomes.
    void deleting_what_sales_point_at_is_refused_with_the_reason() {
        CatalogueFixture fx;
        int64_t sold = fx.product("S1", "Vendido", 1, 2, 3);
        fx.product("F1", "Libre", 1, 2, 3);
        {
            // The block ends the connection object's life before the view starts to use the
            // database.
            auto conn = fx.db.get_connection();
            // Only a sale line is inserted, without a sale to go with it; a line that points at
            // the product is enough for the refusal.
            conn.execute("INSERT INTO venta_detalle (venta_codigo, producto_id, venta_detalle_cantidad) VALUES "
                         "('V-1', %s, 1)",
                         {sold});
            conn.commit();
        }
        InventoryModule view(nullptr, fx.db);
        view.table()->selectAll();
        fx.boxes().yes_no_answers = {true};
        view.delete_selected_products();
        settle();
        // The first call is the question and the last one the warning, so they are read from
        // opposite ends of the record.
        QCOMPARE(fx.boxes().calls[0].text, QString("¿Eliminar los 2 productos seleccionados?"));
        QCOMPARE(fx.boxes().last()->kind, QString("warning"));
        QCOMPARE(fx.boxes().last()->title, QString("Aviso"));
        QCOMPARE(fx.boxes().last()->text,
                 QString("No se puede eliminar «Vendido»: aparece en ventas registradas. Si ya no lo vende, deje su "
                         "stock en 0."));
        QVERIFY(fx.by_code("S1"));
        QVERIFY(!fx.by_code("F1"));
        // The count covers what was really deleted, one product, not the two selected.
        QCOMPARE(view.findChildren<ToastNotification*>().back()->message(),
                 QString("Se eliminaron 1 productos exitosamente"));
    }

    void the_category_window_edits_and_deletes() {
        CatalogueFixture fx;
        int64_t aseo = fx.category("Aseo", "Pasillo 3");
        fx.product("J1", "Jabón", 1, 2, 3, "Unidad", aseo);
        InventoryModule view(nullptr, fx.db);
        view.category_edit_button("Aseo")->click();
        auto* w = view.findChild<CategoryWindow*>();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Gestión de Categoría"));
        QCOMPARE(w->location_entry()->text(), QString("Pasillo 3"));
        QVERIFY(w->delete_button());
        // After the refusal the same window is corrected and saved, so a failed save must leave it
        // open and usable.
        w->name_entry()->setText("   ");
        QVERIFY(!w->save());
        QCOMPARE(fx.boxes().last()->text, QString("Nombre requerido"));
        w->name_entry()->setText("Limpieza");
        QVERIFY(w->save());
        settle();
        QCOMPARE(qs(fx.db.get_categories().at(0).nombre), QString("Limpieza"));
        // The product was created with the category's id, so renaming the category is enough to
        // change what its cell shows.
        QCOMPARE(view.proxy()->index(0, InventoryTableModel::Categoria).data().toString(), QString("Limpieza"));

        // Deleting the chosen category clears the filter; its products stay, without one.
        view.category_button("Limpieza")->click();
        settle();
        // The category is active now, and an active one has no edit button, so the window is
        // opened by a direct call.
        CategoryWindow* d = view.open_category_window(fx.db.get_categories().at(0));
        fx.boxes().yes_no_answers = {true};
        QVERIFY(d->remove());
        settle();
        QCOMPARE(fx.boxes().last()->text, QString("¿Eliminar categoría? Los productos quedarán sin categoría."));
        // If the filter stayed on the deleted name, no product could match it and the list would
        // look empty.
        QVERIFY(!view.category_filter());
        QCOMPARE(fx.count("categoria"), int64_t(0));
        QCOMPARE(view.proxy()->rowCount(), 1);
        QCOMPARE(view.proxy()->index(0, InventoryTableModel::Categoria).data().toString(), QString("---"));
        // With no categories the product window offers "General" and saves the product without one.
        ProductForm* f = open_new(view);
        QCOMPARE(f->category_combo()->count(), 1);
        QCOMPARE(f->category_combo()->currentText(), QString("General"));
        // "General" is only a label for having no category: it is left selected here, and the
        // saved product must come back without one.
        fill(f, {"G1", "Sin categoría", "1", "30", QString(), "1", "Unidad", ""});
        QVERIFY(f->save());
        QVERIFY(!(*fx.by_code("G1")).categoria.has_value());
    }

    // The main path of the catalogue file: detection of its encoding and separator, row errors,
    // the import itself, then an export that must come back in without changing anything.
    void a_spreadsheet_of_a_thousand_products_imports_and_exports_unchanged() {
        CatalogueFixture fx;
        fx.category("Víveres");
        // This product is also in the file, under the same code but with another name, prices and
        // unit, so one of the thousand rows is an update.
        fx.product("P-0001", "Nombre viejo", 9, 9, 9, "Caja");
        // 1,005 rows in Windows-1252 with semicolons, as a Spanish spreadsheet saves them; five
        // of them bad.
        QByteArray csv = "Código;Nombre;Precio Compra;Precio Venta;Stock;Unidad;Categoría\r\n";
        // Keys are row numbers in the file, with the heading as row 1. Row 40 has both an empty
        // price and a stock of "abc", and only the first problem is reported. P-0039, P-0511 and
        // P-0799 come again in good rows further down, so a refused row must not reserve its code.
        const std::map<int, QByteArray> bad = {{40, "P-0039;Sin precio;1,00;;abc;Unidad;Víveres"},
                                               {207, ";Sin código;1;2;3;Unidad;Víveres"},
                                               {512, "P-0511;Negativo;-1;2;3;Unidad;Víveres"},
                                               {800, "P-0799;Quintal;1;2;3;Quintal;Víveres"},
                                               {1006, "P-0002;Repetido;1;2;3;Unidad;Víveres"}};
        int good = 0;
        // Rows 2 to 1006 are 1005 lines; less the five bad ones, 1000 remain.
        for (int line = 2; line <= 1006; ++line) {
            if (bad.count(line)) {
                csv += bad.at(line) + "\r\n";
                continue;
            }
            ++good;
            QString code = QString("P-%1").arg(good, 4, 10, QChar('0'));
            // The lower-case "víveres" must land in the existing "Víveres" and not create a second
            // category.
            QString cat = good % 3 == 0 ? "Charcutería" : good % 3 == 1 ? "víveres" : "Bebidas";
            QString unit = good % 10 == 0 ? "Kilogramo" : "Unidad";
            // For product 1 this gives a cost of 1,50, a price of 2,25 and a stock of 1, the
            // figures looked for later in the export.
            csv += QString("%1;Producto Ñandú %2;%3,50;%4,25;%5;%6;%7\r\n")
                       .arg(code)
                       .arg(good)
                       .arg(good % 7)
                       .arg(good % 7 + 1)
                       .arg(good % 50)
                       .arg(unit, cat)
                       .toStdString()
                       .c_str();
        }
        QCOMPARE(good, 1000);
        // The source text is UTF-8; converting it makes the dialog recognise the older encoding by
        // itself. A wrong guess would spoil "Ñandú" in the preview.
        std::string cp = vendara::utf8_to_cp1252(csv.toStdString());
        QString path = fx.file("catalogo.csv", QByteArray(cp.data(), int(cp.size())));

        InventoryModule view(nullptr, fx.db);
        fx.boxes().file_answers = {path};
        view.import_button()->click();
        auto* dlg = view.findChild<ImportDialog*>();
        QVERIFY(dlg);
        QVERIFY(dlg->summary_label()->text().contains("Windows-1252, separado por punto y coma"));
        QVERIFY(dlg->summary_label()->text().contains("1000 filas listas para importar · 5 filas con errores"));
        // The preview stops at a fixed number of rows, although a thousand are ready.
        QCOMPARE(dlg->preview_model()->rowCount(), ImportDialog::PREVIEW_ROWS);
        QCOMPARE(dlg->preview_model()->item(0, 2)->text(), QString("Producto Ñandú 1"));
        QStringList error_rows, reasons;
        for (int r = 0; r < dlg->error_model()->rowCount(); ++r) {
            error_rows << dlg->error_model()->item(r, 0)->text();
            reasons << dlg->error_model()->item(r, 1)->text();
        }
        QCOMPARE(error_rows, (QStringList{"40", "207", "512", "800", "1006"}));
        // An empty price is a row to finish, not a free product.
        QCOMPARE(reasons, (QStringList{"El precio de venta está vacío", "El código está vacío",
                                       "El precio de compra no puede ser negativo («-1»)",
                                       "La unidad «Quintal» no es una de las unidades del sistema",
                                       "El código «P-0002» ya aparece en la fila 3"}));
        // The spy is connected before the click, so the signal cannot be missed.
        QSignalSpy done(dlg, &ImportDialog::finished_import);
        dlg->import_button()->click();
        QVERIFY(dlg->progress_bar()->isVisible());
        // The wait keeps the event loop running, which lets the import proceed and report its end;
        // it gives up after a minute.
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 60000);
        QCOMPARE(done.at(0).at(0).toBool(), true);
        settle();
        QCOMPARE(fx.boxes().last()->title, QString("Éxito"));
        QCOMPARE(fx.boxes().last()->text,
                 QString("Se importaron 1000 productos: 999 nuevos y 1 actualizados. Categorías creadas: 2."));
        QCOMPARE(fx.count("producto"), int64_t(1000));
        // Víveres was there; Charcutería and Bebidas are the two created.
        QCOMPARE(fx.count("categoria"), int64_t(3));
        auto first = *fx.by_code("P-0001");
        QCOMPARE(qs(first.nombre), QString("Producto Ñandú 1"));
        QCOMPARE(first.precio_compra, 1.5);
        QCOMPARE(qs(first.categoria.value_or("")), QString("Víveres"));
        QCOMPARE(qs(first.unidad), QString("Unidad"));
        QCOMPARE(qs((*fx.by_code("P-0010")).unidad), QString("Kilogramo"));
        // Numbering ended at P-1000, so this code was never in the file.
        QVERIFY(!fx.by_code("P-1001"));
        // The table holds its first page; scrolling brings the rest.
        QCOMPARE(view.model()->rowCount(), InventoryTableModel::PAGE_ROWS);
        while (view.proxy()->canFetchMore({})) view.proxy()->fetchMore({});
        QCOMPARE(view.model()->rowCount(), 1000);
        QCOMPARE(view.kpi_value(0)->text(), QString("1000"));
        QVERIFY(view.category_button("Charcutería"));

        // Export, then import the export: nothing changes.
        const QStringList before = catalogue_snapshot(fx.db);
        QString out = QString::fromStdString((fx.env.root() / "exportado.csv").string());
        fx.boxes().file_answers = {out};
        QVERIFY(view.export_catalogue());
        QFile exported(out);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QByteArray bytes = exported.readAll();
        // The literal is split after \xBF because a hex escape takes in every hex digit that
        // follows, and the C of "Código" is one. The three bytes are the UTF-8 byte order mark.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "Código;Nombre;Precio Compra;Precio Venta;Stock;Unidad;Categoría;IVA\r\n"));
        // Numbers are written with a decimal comma and no trailing zeros. The imported file had no
        // IVA column, and the product comes out with "G".
        QVERIFY(bytes.contains("\r\nP-0001;Producto Ñandú 1;1,5;2,25;1;Unidad;Víveres;G\r\n"));
        fx.boxes().file_answers = {out};
        ImportDialog* again = view.import_catalogue();
        QVERIFY(again);
        // Every exported row has to be acceptable to the importer.
        QCOMPARE(again->error_model()->rowCount(), 0);
        QSignalSpy done2(again, &ImportDialog::finished_import);
        again->start_import();
        QTRY_COMPARE_WITH_TIMEOUT(done2.count(), 1, 60000);
        settle();
        // With no category created, the sentence about categories is left out.
        QCOMPARE(fx.boxes().last()->text,
                 QString("Se importaron 1000 productos: 0 nuevos y 1000 actualizados."));
        // Ids are compared as well, so the thousand updates must have kept the existing rows.
        QCOMPARE(catalogue_snapshot(fx.db), before);
    }

    void an_export_that_cannot_be_written_says_so_and_leaves_no_file() {
        CatalogueFixture fx;
        fx.product("A1", "Arroz", 1, 2, 3);
        InventoryModule view(nullptr, fx.db);
        // The folder does not exist, so the file cannot be opened for writing.
        const auto missing = fx.env.root() / "no-existe" / "catalogo.csv";
        fx.boxes().file_answers = {QString::fromStdString(missing.string())};
        QVERIFY(!view.export_catalogue());
        QCOMPARE(fx.boxes().last()->kind, QString("error"));
        QVERIFY(fx.boxes().last()->text.startsWith("No se pudo escribir el archivo:"));
        QVERIFY(!std::filesystem::exists(missing));
        // An empty answer is a cancelled file dialog, which also counts as not exported.
        fx.boxes().file_answers = {std::nullopt};  // cancelled
        QVERIFY(!view.export_catalogue());
    }

    void a_file_that_is_no_catalogue_is_refused_before_any_preview() {
        CatalogueFixture fx;
        InventoryModule view(nullptr, fx.db);
        fx.boxes().file_answers = {fx.file("x.csv", "nombre;precio\nHarina;1\n")};
        QVERIFY(!view.import_catalogue());
        QCOMPARE(fx.boxes().last()->kind, QString("error"));
        // "nombre" is recognised despite its lower case, and "precio" passes as the sale price,
        // since neither is listed as missing. Unit and category are not listed either: they are
        // optional.
        QVERIFY(fx.boxes().last()->text.startsWith("Faltan columnas en la fila de encabezado: Código, Precio Compra, Stock."));
        fx.boxes().file_answers = {std::nullopt};
        QVERIFY(!view.import_catalogue());
        // Neither the refused file nor the cancelled choice may leave an import dialog behind.
        QVERIFY(!view.findChild<ImportDialog*>());
    }
};

int main(int argc, char** argv) {
    // The environment is prepared before QApplication exists, because Qt reads settings such as
    // the platform plugin while constructing it.
    vendara::test::prepare_ui_test_environment();
    QApplication app(argc, argv);
    vendara::test::prepare_ui_application();
    // The extra modes are handled before qExec, which would reject their options as unknown.
    // Without its argument, --measure falls through to the tests.
    if (argc >= 3 && QString(argv[1]) == "--measure") return vendara::test::measure_inventory(argv[2]);
    if (argc >= 2 && QString(argv[1]) == "--measure-import") return vendara::test::measure_import();
    // The third argument is optional; without it an empty string is passed on.
    if (argc >= 3 && QString(argv[1]) == "--screenshots")
        return vendara::test::take_screenshots(argv[2], argc >= 4 ? QString(argv[3]) : QString());
    InventoryTest tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "inventory_test.moc"
