// The terminal's tabs, product grid, barcode entry, weighing window, cart, parked sales, rates and
// shortcuts, driven through the real widgets of the shell's POS window.
#include <QStackedWidget>
#include <QtTest>

#include "modules/pos/sale_tab.h"
#include "modules/pos/weighing_dialog.h"
#include "pos_fixture.h"
#include "pos_measure.h"
#include "pos_screenshots.h"
#include "util/json_py.h"
#include "widgets/segmented_button.h"

using namespace vendara::ui;
using vendara::test::PosBench;
using vendara::test::settle;

namespace {

// Takes an int so callers can pass plain literals; the cast turns it into the unsigned index the
// button list expects. Positions count from 0, so tab 0 reads "Venta #1" on a new terminal.
QString tab_text(POSModule* pos, int i) { return pos->tab_buttons().at(static_cast<size_t>(i))->text(); }

// Types a quantity into the weighing window that is already open and returns that window, or null
// when none is open. It confirms nothing: the caller still has to press Return or click the add
// button. An empty qty just leaves the field cleared.
WeighingDialog* weigh(POSModule* pos, const QString& qty) {
    auto* dlg = pos->weighing_window();
    if (!dlg) return nullptr;
    // Key clicks insert text at the cursor and do not replace what is there, so without the clear
    // "0.5" typed after "2" would run together with it.
    dlg->quantity_field()->clear();
    QTest::keyClicks(dlg->quantity_field(), qty);
    return dlg;
}

}  // namespace

// Qt Test runs each private slot as a test of its own. All slots share this one object, but it has
// no fields: every slot builds its own PosBench, so products, users and parked sales never pass
// from one test to the next and the order does not matter.
class PosTerminalTest : public QObject {
    Q_OBJECT
private slots:
    void tabs_are_numbered_limited_and_closed();
    void closing_tabs_keeps_the_right_one_in_front();
    void grid_lists_sellable_products_by_search_and_category();
    void grid_reads_the_catalogue_a_page_at_a_time();
    void cards_add_units_up_to_the_stock();
    void barcode_adds_exact_codes_and_searches_otherwise();
    void weighing_window_checks_quantity_and_stock();
    void cart_rounds_lines_and_totals();
    void cart_lines_are_removed_and_emptied();
    void parked_tabs_survive_closing_and_restart();
    void parked_tabs_are_per_user();
    void parked_json_has_the_exact_layout();
    void restored_tabs_continue_numbering_and_bad_records_start_fresh();
    void client_names_label_the_tabs();
    void rate_changes_redraw_bolivars_and_toast();
    void shortcuts_drive_the_terminal();
};

// Covers the range from one tab, which cannot be closed by a button, to the limit of eight, then
// checks that a ninth is refused without disturbing the active tab.
void PosTerminalTest::tabs_are_numbered_limited_and_closed() {
    PosBench b;
    auto* pos = b.open_pos();
    QCOMPARE(int(pos->ventas_activas().size()), 1);
    QCOMPARE(tab_text(pos, 0), QString("Venta #1"));
    QVERIFY(pos->tab_close_buttons().empty());  // one tab has no close button
    QCOMPARE(pos->cart_title()->text(), QString("Carrito de Compras #1"));
    // The terminal opens with one tab, so seven clicks reach exactly eight. The active index is
    // then 7, counted from 0, while the cart title counts from 1 and says #8.
    for (int i = 0; i < 7; ++i) QTest::mouseClick(pos->new_tab_button(), Qt::LeftButton);
    settle();
    QCOMPARE(int(pos->ventas_activas().size()), 8);
    QCOMPARE(pos->idx_actual(), 7);
    QCOMPARE(pos->cart_title()->text(), QString("Carrito de Compras #8"));
    QCOMPARE(int(pos->tab_close_buttons().size()), 8);
    // The recorded message boxes are emptied first, so the one warning counted below can only come
    // from the ninth attempt.
    b.boxes().clear();
    pos->nueva_venta();
    QCOMPARE(int(pos->ventas_activas().size()), 8);
    QCOMPARE(pos->idx_actual(), 7);
    QCOMPARE(b.boxes().count("warning", "Límite Alcanzado"), 1);
    QCOMPARE(b.boxes().last()->text, QString("No puede tener más de 8 ventas simultáneas."));
    // Clicking a tab makes it active.
    QTest::mouseClick(pos->tab_buttons().at(2), Qt::LeftButton);
    settle();
    QCOMPARE(pos->idx_actual(), 2);
    QCOMPARE(pos->cart_title()->text(), QString("Carrito de Compras #3"));
}

// Follows which sale stays in front by its id as well as its position, because closing a tab
// shifts the positions of those after it while the ids stay put.
void PosTerminalTest::closing_tabs_keeps_the_right_one_in_front() {
    PosBench b;
    auto* pos = b.open_pos();
    // The only tab: a fresh, empty tab 1, whatever its cart held.
    int64_t pid = b.add_product("111", "Arroz", 1.5, 10);
    (void)pid;
    PosBench::scan(pos, "111");
    QCOMPARE(int(pos->current_tab()->carrito.size()), 1);
    // Closing the only tab does not leave the terminal without one: the count stays at 1 and the
    // sale is replaced by an empty one with id 1.
    pos->cerrar_venta_tab(0);
    settle();
    QCOMPARE(int(pos->ventas_activas().size()), 1);
    QCOMPARE(pos->current_tab()->id, int64_t(1));
    QVERIFY(pos->current_tab()->carrito.empty());
    // The parked record has to go with the cart, or the discarded sale would come back the next
    // time the terminal opens.
    QCOMPARE(b.count("carrito_temporal"), 0);

    // Tabs 1 and 2 with 2 active: closing 2 leaves 1 active.
    pos->nueva_venta();
    QCOMPARE(pos->idx_actual(), 1);
    QTest::mouseClick(pos->tab_close_buttons().at(1), Qt::LeftButton);
    settle();
    QCOMPARE(int(pos->ventas_activas().size()), 1);
    QCOMPARE(pos->current_tab()->id, int64_t(1));

    // Tabs 1, 2, 3 with 3 active: closing 1 keeps sale 3 in front.
    pos->nueva_venta();
    // Number 2 was freed by the close above and is handed out again, so these two calls make sales
    // 2 and 3, not 3 and 4.
    pos->nueva_venta();
    QCOMPARE(pos->current_tab()->id, int64_t(3));
    QTest::mouseClick(pos->tab_close_buttons().at(0), Qt::LeftButton);
    settle();
    // Sale 3 moves from position 2 to position 1 when the first tab goes. Had the terminal kept
    // the old index instead of the sale, this would fail.
    QCOMPARE(pos->current_tab()->id, int64_t(3));
    QCOMPARE(tab_text(pos, 0), QString("Venta #2"));
    QCOMPARE(pos->cart_title()->text(), QString("Carrito de Compras #3"));
}

// The four products differ in stock, unit and category so that one grid shows each rule: stock 0
// is hidden, a missing category reads "---", category names are in capitals, and stock keeps a
// decimal even when whole (24 gives "24.0").
void PosTerminalTest::grid_lists_sellable_products_by_search_and_category() {
    PosBench b;
    int64_t bebidas = b.add_category("Bebidas");
    b.add_product("750100", "Agua Mineral", 0.8, 24, "Unidad", bebidas);
    b.add_product("750200", "Jugo de Naranja", 1.2, 6, "Botella", bebidas);
    b.add_product("750300", "Refresco Agotado", 1.0, 0, "Unidad", bebidas);
    b.add_product("880001", "Pan Campesino", 2.0, 3.5, "Unidad", std::nullopt);
    auto* pos = b.open_pos();
    // The expected list is in name order, and "Refresco Agotado" is absent because its stock is 0.
    QCOMPARE(PosBench::grid_names(pos), (QStringList{"Agua Mineral", "Jugo de Naranja", "Pan Campesino"}));
    auto* m = pos->product_model();
    QCOMPARE(m->index(0).data(ProductGridModel::PriceTextRole).toString(), QString("$ 0.80"));
    QCOMPARE(m->index(0).data(ProductGridModel::StockTextRole).toString(), QString("Stock: 24.0"));
    QCOMPARE(m->index(1).data(ProductGridModel::UnitRole).toString(), QString("Botella"));
    QCOMPARE(m->index(1).data(ProductGridModel::CategoryTextRole).toString(), QString("BEBIDAS"));
    QCOMPARE(m->index(2).data(ProductGridModel::CategoryTextRole).toString(), QString("---"));
    QCOMPARE(m->index(2).data(ProductGridModel::StockTextRole).toString(), QString("Stock: 3.5"));

    // One combination of search text and category with the names the grid must then show. Both
    // filters apply together: "a" also occurs in "Pan Campesino", but the category "Bebidas"
    // leaves it out.
    struct Case {
        QString search;
        QString category;
        QStringList expected;
    };
    const Case cases[] = {
        {"ja", QString("Todas las Categorías"), {"Jugo de Naranja"}},
        {"7501", QString("Todas las Categorías"), {"Agua Mineral"}},  // by code
        {"a", "Bebidas", {"Agua Mineral", "Jugo de Naranja"}},
        {"", "Bebidas", {"Agua Mineral", "Jugo de Naranja"}},
        {"agotado", QString("Todas las Categorías"), {}},  // stock 0 is never shown
        {"zzz", QString("Todas las Categorías"), {}},
    };
    for (const Case& c : cases) {
        int ci = pos->category_filter()->findText(c.category);
        // findText gives -1 for a missing entry, and setting that index would clear the selection
        // instead of choosing a category.
        QVERIFY(ci >= 0);
        pos->category_filter()->setCurrentIndex(ci);
        // Qt emits activated only when a user picks an entry, not when code sets the index, so the
        // signal is sent by hand to stand for the cashier's choice.
        emit pos->category_filter()->activated(ci);
        PosBench::type_search(pos, c.search);
        QCOMPARE(PosBench::grid_names(pos), c.expected);
    }
    QCOMPARE(pos->category_filter()->itemText(0), QString("Todas las Categorías"));
}

// Checks that paging neither loses nor repeats a product. It needs more sellable products than one
// page holds, hence 300 rows with 200 in stock.
void PosTerminalTest::grid_reads_the_catalogue_a_page_at_a_time() {
    PosBench b;
    {
        // The connection lives only in this block, so it is committed and gone before the terminal
        // opens and reads the products.
        auto conn = b.db().get_connection();
        // Numbers in the names are padded to three digits (7 gives "Item 007"), so text order
        // equals number order and a plain sort can check the grid. Every third product, starting
        // with 0, gets stock 0: 100 of the 300.
        for (int i = 0; i < 300; ++i)
            conn.execute("INSERT INTO producto (producto_codigo, producto_nombre, producto_precio_compra, "
                         "producto_precio_venta_1, producto_stock_total, producto_tipo_unidad, categoria_id) VALUES "
                         "(%s, %s, 1, 2, %s, 'Unidad', 1)",
                         {"C" + std::to_string(i), "Item " + std::string(i < 10 ? "00" : i < 100 ? "0" : "") +
                                                       std::to_string(i),
                          i % 3 == 0 ? 0.0 : 5.0});
        conn.commit();
    }
    auto* pos = b.open_pos();
    auto* m = pos->product_model();
    // Opening loads just the first page; the model must report that there is more, which holds as
    // long as page_size is below 200.
    QCOMPARE(m->rowCount(), m->page_size());
    QVERIFY(m->canFetchMore({}));
    while (m->canFetchMore({})) m->fetchMore({});
    // Every sellable product once, in name order: 200 of the 300 have stock.
    QCOMPARE(m->rowCount(), 200);
    QStringList names = PosBench::grid_names(pos);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(names, sorted);
    // The row count alone could hide one product read twice and another skipped where two pages
    // meet. Collecting the names in a set shows that all 200 differ.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 200);
    QVERIFY(!names.contains("Item 000"));
    // A key starts again from the first page.
    PosBench::type_search(pos, "Item 1");
    // Every word anywhere in the name or the code ("1" in 010 too), less those without stock.
    const auto expected = b.rows(
        "SELECT COUNT(*) AS n FROM producto WHERE producto_stock_total > 0 AND "
        "(producto_nombre LIKE '%Item%' OR producto_codigo LIKE '%Item%') AND "
        "(producto_nombre LIKE '%1%' OR producto_codigo LIKE '%1%')");
    // Of the numbers 000 to 299, 138 contain a 1: 19 below 100, 100 from 100 to 199 and 19 from
    // 200 on. Of these 47 are multiples of 3 and have no stock, which leaves 91. The fixed number
    // guards against a query that goes wrong in the same way as the grid.
    QCOMPARE(expected.front()["n"].as_int(), 91);
    QCOMPARE(m->rowCount(), 91);
    QVERIFY(!m->canFetchMore({}));
}

// Clicking a card again raises the quantity of the existing line until the stock is reached; the
// click after that warns and changes nothing.
void PosTerminalTest::cards_add_units_up_to_the_stock() {
    PosBench b;
    b.add_product("200", "Galletas", 1.25, 2);
    auto* pos = b.open_pos();
    // Stock is 2, so the third click is the refused one. click_card still returns true for it: its
    // result does not tell whether a unit was added.
    for (int i = 0; i < 3; ++i) QVERIFY(PosBench::click_card(pos, "Galletas"));
    const auto& cart = pos->current_tab()->carrito;
    QCOMPARE(int(cart.size()), 1);
    QCOMPARE(cart[0].cantidad, vendara::Value(2));
    QCOMPARE(b.boxes().count("warning", "Sin Stock"), 1);
    QCOMPARE(b.boxes().last()->text, QString("No hay más existencias de Galletas."));
    QCOMPARE(PosBench::cart_texts(pos, CartModel::ProductColumn, CartModel::QuantityTextRole), QStringList{"2x"});
    // Two units at 1.25 make 2.50; a third unit let through would show 3.75.
    QCOMPARE(PosBench::cart_texts(pos, CartModel::SubtotalColumn), QStringList{"$ 2.50"});
}

// The first code is the beginning of the second one, so scanning "7591234" also shows that a
// complete code wins over a partial match.
void PosTerminalTest::barcode_adds_exact_codes_and_searches_otherwise() {
    PosBench b;
    b.add_product("7591234", "Harina PAN", 1.1, 0);  // out of stock: not in the grid
    b.add_product("75912345", "Harina Integral", 1.4, 5);
    auto* pos = b.open_pos();
    QCOMPARE(PosBench::grid_names(pos), QStringList{"Harina Integral"});

    // The exact code finds a product the grid does not list: the grid hides stock 0, the barcode
    // lookup does not.
    PosBench::scan(pos, "7591234");
    QCOMPARE(int(pos->current_tab()->carrito.size()), 1);
    QCOMPARE(pos->current_tab()->carrito[0].nombre, std::string("Harina PAN"));
    // The field has to be empty after a scan, or the next code would be appended to this one.
    QCOMPARE(pos->barcode_field()->text(), QString());
    QVERIFY(b.toasts().contains("Agregado: Harina PAN"));
    // The first unit went in without a check; the second finds no stock.
    PosBench::scan(pos, "  7591234 ");
    // The blanks around the code were trimmed, otherwise it would not have matched and the search
    // would have taken it instead of the stock warning appearing.
    QCOMPARE(pos->current_tab()->carrito[0].cantidad, vendara::Value(1));
    QCOMPARE(b.boxes().count("warning", "Sin Stock"), 1);

    // A part of a code adds nothing: the search takes it and the grid lists the matches.
    PosBench::scan(pos, "75912");
    QCOMPARE(int(pos->current_tab()->carrito.size()), 1);
    QCOMPARE(pos->search_field()->text(), QString("75912"));
    // "75912" is part of both codes, but "Harina PAN" stays hidden because the search keeps the
    // grid's rule on stock.
    QCOMPARE(PosBench::grid_names(pos), QStringList{"Harina Integral"});
    QCOMPARE(pos->barcode_field()->text(), QString());
    QVERIFY(b.toasts().contains("Código '75912' no encontrado. Buscando..."));
    // Blank input does nothing at all.
    b.boxes().clear();
    PosBench::scan(pos, "   ");
    QCOMPARE(int(pos->current_tab()->carrito.size()), 1);
    QVERIFY(b.boxes().calls.empty());
}

// Follows products sold by weight from the live subtotal through refused entries to accepted ones.
// The cart must stay unchanged until a quantity is confirmed and passes both the number check and
// the stock check.
void PosTerminalTest::weighing_window_checks_quantity_and_stock() {
    PosBench b;
    b.db().update_tasa_dolar(36.50);
    b.add_product("KG1", "Queso Blanco", 3.00, 0.8, "Kilogramo");
    b.add_product("LB1", "Carne Molida", 4.00, 10, "Libra");
    auto* pos = b.open_pos();
    PosBench::scan(pos, "KG1");
    WeighingDialog* dlg = pos->weighing_window();
    QVERIFY(dlg);
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->windowTitle(), QString("Venta por Kilogramo: Queso Blanco"));
    QCOMPARE(dlg->subtotal_label()->text(), QString("Subtotal: $ 0.00"));
    QCOMPARE(dlg->subtotal_bs_label()->text(), QString("Subtotal Bs (BCV): 0.00"));
    // Scanning a weighed product only opens the window; nothing enters the cart yet.
    QVERIFY(pos->current_tab()->carrito.empty());

    // Text typed into the quantity field and the two subtotals it must produce, without
    // confirming.
    struct Typing {
        QString text;
        QString usd;
        QString bs;
    };
    const Typing typing[] = {
        {"0.5", "Subtotal: $ 1.50", "Subtotal Bs (BCV): 54.75"},
        {"abc", "Subtotal: $ 0.00", "Subtotal Bs (BCV): 0.00"},
        {"-1", "Subtotal: $ 0.00", "Subtotal Bs (BCV): 0.00"},
        {"0", "Subtotal: $ 0.00", "Subtotal Bs (BCV): 0.00"},
        {"2", "Subtotal: $ 6.00", "Subtotal Bs (BCV): 219.00"},
    };
    // At 3.00 a kilo and a rate of 36.50, 0.5 gives 1.50 and 54.75 Bs. Text that is no positive
    // number counts as zero. "2" exceeds the stock of 0.8 and still shows 6.00, since stock is
    // checked only on confirming.
    for (const auto& t : typing) {
        weigh(pos, t.text);
        QCOMPARE(dlg->subtotal_label()->text(), t.usd);
        QCOMPARE(dlg->subtotal_bs_label()->text(), t.bs);
    }

    // An entry that must be refused on confirming, with the title and text of its message box.
    struct Refusal {
        QString text;
        QString title;
        QString message;
    };
    const Refusal refusals[] = {
        {"", "Error", "Ingrese una cantidad de Kilogramo válida."},
        {"abc", "Error", "Ingrese una cantidad de Kilogramo válida."},
        {"0", "Error", "Ingrese una cantidad de Kilogramo válida."},
        {"-0.2", "Error", "Ingrese una cantidad de Kilogramo válida."},
        {"0.9", "Stock Insuficiente", "Solo hay 0.8 Kg disponibles."},
    };
    for (const auto& r : refusals) {
        // Cleared on every round, so that last() below is this entry's message and not one left by
        // the previous entry.
        b.boxes().clear();
        weigh(pos, r.text);
        QTest::keyClick(dlg->quantity_field(), Qt::Key_Return);
        settle();
        QVERIFY2(pos->weighing_window() == dlg, qPrintable(r.text));  // the window stays
        QCOMPARE(b.boxes().last()->title, r.title);
        QCOMPARE(b.boxes().last()->text, r.message);
        QVERIFY(pos->current_tab()->carrito.empty());
    }

    weigh(pos, "0.5");
    // The accepted weight is confirmed with the button, the refused ones with Return, so both ways
    // of confirming are used.
    QTest::mouseClick(dlg->add_button(), Qt::LeftButton);
    settle();
    // The window is gone once the weight is accepted. The pointer dlg must not be used after this;
    // it is fetched again when the next scan opens a window.
    QVERIFY(!pos->weighing_window());
    QCOMPARE(int(pos->current_tab()->carrito.size()), 1);
    QCOMPARE(pos->current_tab()->carrito[0].cantidad, vendara::Value(0.5));
    QCOMPARE(PosBench::cart_texts(pos, CartModel::ProductColumn, CartModel::QuantityTextRole),
             QStringList{"0.5 Kilogramo"});
    QCOMPARE(PosBench::cart_texts(pos, CartModel::SubtotalColumn, CartModel::BolivarTextRole),
             QStringList{"Bs 54.75"});

    // A second 0.5 would make 1.0 of a stock of 0.8.
    PosBench::scan(pos, "KG1");
    dlg = pos->weighing_window();
    QVERIFY(dlg);
    weigh(pos, "0.5");
    QTest::keyClick(dlg->quantity_field(), Qt::Key_Return);
    settle();
    QCOMPARE(b.boxes().last()->text, QString("La suma del carrito excede el stock."));
    QVERIFY(pos->weighing_window());
    // 0.5 in the cart plus 0.3 is exactly the stock of 0.8, and that is accepted: only going over
    // the stock is refused.
    weigh(pos, "0.3");
    QTest::keyClick(dlg->quantity_field(), Qt::Key_Return);
    settle();
    QVERIFY(!pos->weighing_window());
    // The second weight joined the line already in the cart instead of starting another one.
    QCOMPARE(pos->current_tab()->carrito[0].quantity(), 0.8);

    // Pounds: "Lb"; a whole weight stays a decimal ("1.0").
    PosBench::type_search(pos, "Carne");
    // A click on the card of a weighed product opens the same window as a scan does.
    QVERIFY(PosBench::click_card(pos, "Carne Molida"));
    dlg = pos->weighing_window();
    QVERIFY(dlg);
    QCOMPARE(dlg->windowTitle(), QString("Venta por Libra: Carne Molida"));
    weigh(pos, "1");
    QTest::keyClick(dlg->quantity_field(), Qt::Key_Return);
    settle();
    QCOMPARE(PosBench::cart_texts(pos, CartModel::ProductColumn, CartModel::QuantityTextRole),
             (QStringList{"0.8 Kilogramo", "1.0 Libra"}));
}

// Checks the shown amounts where the exact product has more than two decimals, for counted and for
// weighed lines.
void PosTerminalTest::cart_rounds_lines_and_totals() {
    PosBench b;
    b.db().update_tasa_dolar(36.5);
    b.add_product("A", "Chupeta", 1.99, 10);
    b.add_product("K", "Caramelos a granel", 1.99, 10, "Kilogramo");
    b.add_product("U", "Chicle", 1.00, 10);
    auto* pos = b.open_pos();
    QCOMPARE(pos->total_label()->text(), QString("TOTAL: $ 0.00"));
    // With nothing in the cart the label carries no rate name; "(BCV)" appears once there is an
    // amount to convert.
    QCOMPARE(pos->total_bs_label()->text(), QString("TOTAL Bs: 0.00"));
    QCOMPARE(pos->cart_stack()->currentIndex(), 0);  // the empty-cart placeholder
    for (int i = 0; i < 3; ++i) PosBench::scan(pos, "A");
    QCOMPARE(pos->cart_stack()->currentIndex(), 1);
    QCOMPARE(PosBench::cart_texts(pos, CartModel::SubtotalColumn), QStringList{"$ 5.97"});
    QCOMPARE(pos->total_label()->text(), QString("TOTAL: $ 5.97"));
    // 3 x 1.99 = 5.97, and 5.97 x 36.5 = 217.905, which is shown as 217.91.
    QCOMPARE(pos->total_bs_label()->text(), QString("TOTAL Bs (BCV): 217.91"));

    pos->vaciar_carrito();
    PosBench::scan(pos, "K");
    weigh(pos, "0.333");
    QTest::keyClick(pos->weighing_window()->quantity_field(), Qt::Key_Return);
    settle();
    PosBench::scan(pos, "U");
    // 0.333 x 1.99 = 0.66267 shows as 0.66; with the 1.00 of the second line the total is 1.66.
    QCOMPARE(PosBench::cart_texts(pos, CartModel::SubtotalColumn), (QStringList{"$ 0.66", "$ 1.00"}));
    QCOMPARE(pos->total_label()->text(), QString("TOTAL: $ 1.66"));
    QCOMPARE(PosBench::cart_texts(pos, CartModel::ProductColumn),
             (QStringList{"Caramelos a granel", "Chicle"}));
    QCOMPARE(PosBench::cart_texts(pos, CartModel::ProductColumn, CartModel::QuantityTextRole),
             (QStringList{"0.333 Kilogramo", "1x"}));
}

// Removes one line through a real click in the table and the rest through the clear button,
// checking that total and placeholder follow.
void PosTerminalTest::cart_lines_are_removed_and_emptied() {
    PosBench b;
    b.add_product("A", "Uno", 1, 10);
    b.add_product("B", "Dos", 2, 10);
    auto* pos = b.open_pos();
    PosBench::scan(pos, "A");
    PosBench::scan(pos, "B");
    QCOMPARE(pos->cart_model()->rowCount(), 2);
    // The delete mark of the first row.
    pos->cart_view()->resize(400, 300);
    settle();
    QRect r = pos->cart_view()->visualRect(pos->cart_model()->index(0, CartModel::DeleteColumn));
    // visualRect is given in viewport coordinates, so the click goes to the viewport and not to
    // the view itself.
    QTest::mouseClick(pos->cart_view()->viewport(), Qt::LeftButton, {}, r.center());
    settle();
    QCOMPARE(PosBench::cart_texts(pos, CartModel::ProductColumn), QStringList{"Dos"});
    QCOMPARE(pos->total_label()->text(), QString("TOTAL: $ 2.00"));
    QTest::mouseClick(pos->clear_button(), Qt::LeftButton);
    settle();
    QVERIFY(pos->current_tab()->carrito.empty());
    QCOMPARE(pos->total_label()->text(), QString("TOTAL: $ 0.00"));
    QCOMPARE(pos->cart_stack()->currentIndex(), 0);
}

// A tab is parked when it has cart lines or a client. The same expectations are checked after
// closing the terminal and after restarting, then a tab that loses its content must lose its
// record too.
void PosTerminalTest::parked_tabs_survive_closing_and_restart() {
    PosBench b;
    int64_t ana = b.add_client("Ana Pérez", "V-1234", 50);
    b.add_product("A", "Café", 3.5, 10);
    b.add_product("K", "Azúcar", 1.2, 10, "Kilogramo");
    auto* pos = b.open_pos();
    PosBench::scan(pos, "A");
    PosBench::scan(pos, "A");
    pos->nueva_venta();
    PosBench::scan(pos, "K");
    weigh(pos, "0.75");
    QTest::keyClick(pos->weighing_window()->quantity_field(), Qt::Key_Return);
    settle();
    pos->nueva_venta();  // tab 3: a client and nothing else still comes back
    pos->set_client_from_modal(b.client_row(ana));
    pos->nueva_venta();  // tab 4: empty, not kept
    // Four tabs are open but only three are stored: two with products and one with just a client.
    QCOMPARE(b.count("carrito_temporal"), 3);

    // Used for both reopenings. A failed QCOMPARE in here leaves only the lambda, so the test goes
    // on to its next line although it is already marked as failed.
    auto check = [&](POSModule* p) {
        QCOMPARE(int(p->ventas_activas().size()), 3);
        const auto& t = p->ventas_activas();
        QCOMPARE(t[0]->id, int64_t(1));
        QCOMPARE(t[0]->carrito.at(0).cantidad, vendara::Value(2));
        QCOMPARE(t[0]->carrito.at(0).nombre, std::string("Café"));
        QCOMPARE(t[1]->carrito.at(0).cantidad, vendara::Value(0.75));
        QCOMPARE(t[2]->cliente, std::to_string(ana) + " - Ana Pérez");
        QVERIFY(t[2]->carrito.empty());
        // The first tab is in front after reopening, although the fourth was active when the
        // terminal closed.
        QCOMPARE(p->idx_actual(), 0);
        QCOMPARE(PosBench::cart_texts(p, CartModel::ProductColumn, CartModel::QuantityTextRole), QStringList{"2x"});
        QCOMPARE(tab_text(p, 2), QString("Ana Pérez"));
    };
    b.close_pos();
    QVERIFY(!b.shell->pos_instance());
    check(b.open_pos());
    b.restart();
    check(b.open_pos());

    // Emptying a tab without a client drops its record; it does not come back.
    pos = dynamic_cast<POSModule*>(b.shell->pos_instance());
    pos->vaciar_carrito();
    QCOMPARE(b.count("carrito_temporal"), 2);
    b.close_pos();
    pos = b.open_pos();
    QCOMPARE(int(pos->ventas_activas().size()), 2);
    // The remaining tabs keep their numbers: the first one left is still sale 2.
    QCOMPARE(pos->ventas_activas()[0]->id, int64_t(2));
}

// Two users both have a tab 1, which works only if a parked record is identified by user and tab
// together.
void PosTerminalTest::parked_tabs_are_per_user() {
    PosBench b;
    b.add_product("A", "Café", 3.5, 10);
    QVERIFY(b.db().add_user("luis", "clave123", "Luis Gómez", "", "", "vendedor").ok);
    auto* pos = b.open_pos();
    PosBench::scan(pos, "A");
    pos->nueva_venta();
    PosBench::scan(pos, "A");
    b.close_pos();

    b.login_as("luis", "clave123");
    pos = b.open_pos();
    QCOMPARE(int(pos->ventas_activas().size()), 1);
    QVERIFY(pos->current_tab()->carrito.empty());
    PosBench::scan(pos, "A");  // Luis's own tab 1 does not touch the administrator's tab 1
    b.close_pos();

    b.login_as("admin", "admin");
    pos = b.open_pos();
    QCOMPARE(int(pos->ventas_activas().size()), 2);
    // The quantity is still 1: a scan by Luis that reached this record would have made it 2 or
    // replaced it.
    QCOMPARE(pos->ventas_activas()[0]->carrito.at(0).cantidad, vendara::Value(1));
    auto rows = b.rows("SELECT usuario_id, tab_id FROM carrito_temporal ORDER BY usuario_id, tab_id");
    // Two records of the administrator and one of Luis.
    QCOMPARE(int(rows.size()), 3);
}

void PosTerminalTest::parked_json_has_the_exact_layout() {
    PosBench b;
    int64_t kg = b.add_product("K", "Jamón Añejo", 9.5, 4.25, "Kilogramo");
    int64_t un = b.add_product("U", "Pan", 0.5, 12);
    auto* pos = b.open_pos();
    PosBench::scan(pos, "U");
    PosBench::scan(pos, "U");
    PosBench::scan(pos, "K");
    weigh(pos, "0.75");
    QTest::keyClick(pos->weighing_window()->quantity_field(), Qt::Key_Return);
    settle();
    // Changes are saved after a delay, so the record is written out now instead of waiting for it.
    pos->flush_parked_sales();  // what the terminal writes at the end of the changes' window
    auto rows = b.rows("SELECT usuario_id, tab_id, carrito_data FROM carrito_temporal");
    QCOMPARE(int(rows.size()), 1);
    QCOMPARE(rows[0]["usuario_id"].as_int(), b.uid());
    QCOMPARE(rows[0]["tab_id"].as_text(), std::string("1"));
    // The product ids come from the database, so they are put into the text and not written as
    // fixed numbers.
    const std::string expected =
        "{\"id\": 1, \"carrito\": [{\"id\": " + std::to_string(un) +
        ", \"nombre\": \"Pan\", \"precio\": 0.5, \"cantidad\": 2, \"max_stock\": 12.0, \"unidad\": \"Unidad\"}, "
        "{\"id\": " + std::to_string(kg) +
        ", \"nombre\": \"Jam\\u00f3n A\\u00f1ejo\", \"precio\": 9.5, \"cantidad\": 0.75, \"max_stock\": 4.25, "
        "\"unidad\": \"Kilogramo\"}], \"tipo_pago\": \"Contado\", \"metodo_pago\": \"Efectivo Divisa\", "
        "\"cliente\": \"Venta General\", \"mesa_id\": null, \"orden_id\": null}";
    QCOMPARE(QString::fromStdString(rows[0]["carrito_data"].as_text()), QString::fromStdString(expected));
    // What was written reads back as the same tab.
    SaleTab back = tab_from_parked_text(expected);
    // Reading and writing again must give identical text, so a whole 2 may not turn into 2.0, nor
    // 12.0 into 12.
    QCOMPARE(tab_to_parked_text(back), expected);
}

// First restores two good records with a gap in their numbers, then adds a damaged one and checks
// that it voids the whole restore.
void PosTerminalTest::restored_tabs_continue_numbering_and_bad_records_start_fresh() {
    PosBench b;
    // Builds a record with an empty cart; extra becomes the client, which is what makes the tab
    // worth restoring. It has no spaces between its parts, so the reader must not depend on the
    // exact layout the terminal writes.
    auto tab_json = [](int id, const std::string& extra) {
        return "{\"id\":" + std::to_string(id) +
               ",\"carrito\":[],\"tipo_pago\":\"Contado\",\"metodo_pago\":\"Pago Móvil\",\"cliente\":\"" + extra +
               "\",\"mesa_id\":null,\"orden_id\":null}";
    };
    QVERIFY(b.db().save_temp_cart(b.uid(), "3", tab_json(3, "7 - Rosa")));
    QVERIFY(b.db().save_temp_cart(b.uid(), "5", tab_json(5, "8 - Tomás")));
    auto* pos = b.open_pos();
    QCOMPARE(int(pos->ventas_activas().size()), 2);
    QCOMPARE(pos->method_selector()->currentText(), QString("Pago Móvil"));
    pos->nueva_venta();
    // Numbering goes on from the highest restored number: with 3 and 5 the next is 6, not the free
    // 4 and not the count plus one.
    QCOMPARE(pos->current_tab()->id, int64_t(6));
    // A new tab starts with the default payment method and does not take over "Pago Móvil" from
    // the tab in front.
    QCOMPARE(pos->current_tab()->metodo_pago, std::string("Efectivo Divisa"));
    b.close_pos();

    // One unreadable record: no tab is restored, the terminal starts with a fresh tab 1.
    QVERIFY(b.db().save_temp_cart(b.uid(), "9", "{\"id\": 9, \"carrito\": ["));
    pos = b.open_pos();
    QCOMPARE(int(pos->ventas_activas().size()), 1);
    QCOMPARE(pos->current_tab()->id, int64_t(1));
    QVERIFY(!pos->current_tab()->has_client());
}

// The client belongs to the tab, so the tab label and the client button both have to follow when a
// client is set or cleared or another tab comes forward.
void PosTerminalTest::client_names_label_the_tabs() {
    PosBench b;
    int64_t larga = b.add_client("Alejandro Magno Rodríguez", "V-1", 0);
    int64_t corta = b.add_client("José", "V-2", 0);
    auto* pos = b.open_pos();
    pos->set_client_from_modal(b.client_row(larga));
    settle();
    // A long name is cut to its first 12 characters, the space included, followed by two dots. The
    // client button keeps the full name with the id in front.
    QCOMPARE(tab_text(pos, 0), QString("Alejandro Ma.."));
    QCOMPARE(pos->client_button()->text(), QString("%1 - Alejandro Magno Rodríguez").arg(larga));
    pos->nueva_venta();
    QCOMPARE(pos->client_button()->text(), QString("Venta General"));
    pos->set_client_from_modal(b.client_row(corta));
    QCOMPARE(tab_text(pos, 1), QString("José"));
    QTest::mouseClick(pos->client_clear_button(), Qt::LeftButton);
    settle();
    // Without a client the label goes back to the tab's number.
    QCOMPARE(tab_text(pos, 1), QString("Venta #2"));
    QCOMPARE(pos->current_tab()->cliente, std::string("Venta General"));
    // The picker opens from the client text and from the search button.
    QTest::mouseClick(pos->client_button(), Qt::LeftButton);
    QTest::mouseClick(pos->client_search_button(), Qt::LeftButton);
    QCOMPARE(b.picker.opened, 2);
}

// The bolivar total follows the preferred rate while the cart stays open; in dollars it remains
// 2.00 throughout.
void PosTerminalTest::rate_changes_redraw_bolivars_and_toast() {
    PosBench b;
    b.db().update_tasa_dolar(36.5);
    b.add_product("A", "Leche", 2.0, 10);
    b.shell->notify_tasa_change(36.5, 0.0, 0.0);
    auto* pos = b.open_pos();
    PosBench::scan(pos, "A");
    QCOMPARE(pos->total_bs_label()->text(), QString("TOTAL Bs (BCV): 73.00"));

    // A stored preference, the two alternative rates sent with it and the total expected: 2.00 x
    // 36.5 = 73.00, x 41 = 82.00, x 44 = 88.00.
    struct Case {
        std::string pref;
        double usdt, euro;
        QString bs;
    };
    const Case cases[] = {
        {"BCV", 41.0, 44.0, "TOTAL Bs (BCV): 73.00"},
        {"USDT", 41.0, 44.0, "TOTAL Bs (USDT): 82.00"},
        {"EURO", 41.0, 44.0, "TOTAL Bs (EURO): 88.00"},
        {"USDT", 0.0, 0.0, "TOTAL Bs (BCV): 73.00"},  // an unknown value falls back to the official rate
    };
    for (const auto& c : cases) {
        // The preference is stored before the notification because the redraw happens during the
        // notification. The label is compared right after it, without letting events run first.
        QVERIFY(b.db().update_config("preferencia_tasa", c.pref).ok);
        b.shell->notify_tasa_change(36.5, c.usdt, c.euro);
        QCOMPARE(pos->total_bs_label()->text(), c.bs);
    }
    QVERIFY(b.toasts().contains("Tasa actualizada: 36.50 Bs/$"));

    // A closed terminal no longer listens.
    b.close_pos();
    // 37.0 was not used before, so a toast with this rate could only come from the closed
    // terminal.
    b.shell->notify_tasa_change(37.0, 0.0, 0.0);
    // Pending events run first; otherwise a late toast could be missed and the check below would
    // pass too early.
    settle();
    QVERIFY(!b.toasts().contains("Tasa actualizada: 37.00 Bs/$"));
}

// Sends the keys to the window, not to a field, as they must work wherever the focus is. The steps
// build on each other: the scan gives F12 something to empty, and Escape comes last because it
// closes the window.
void PosTerminalTest::shortcuts_drive_the_terminal() {
    PosBench b;
    b.add_product("A", "Leche", 2.0, 10);
    auto* pos = b.open_pos();
    // The shortcuts may be bound a little after the window opens, so this waits for them.
    QTRY_VERIFY(pos->shortcuts_bound());
    QWidget* win = pos->window();
    QApplication::setActiveWindow(win);
    // Qt delivers shortcuts only to an active window, so keys sent earlier could be lost.
    QVERIFY(QTest::qWaitForWindowActive(win));
    PosBench::scan(pos, "A");
    // Focus is moved away from the barcode field first, so that F1 has something to change.
    pos->search_field()->setFocus();
    QTest::keyClick(win, Qt::Key_F1);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pos->barcode_field()));
    QTest::keyClick(win, Qt::Key_F12);
    QVERIFY(pos->current_tab()->carrito.empty());
    QTest::keyClick(win, Qt::Key_F2);
    QCOMPARE(int(pos->ventas_activas().size()), 2);
    b.boxes().clear();
    QTest::keyClick(win, Qt::Key_F5);  // no open cash session
    QCOMPARE(b.boxes().last()->text, QString("Debe abrir caja antes de realizar ventas."));
    QTest::keyClick(win, Qt::Key_Escape);
    settle();
    QVERIFY(!b.shell->pos_window());
}

// Runs the tests, or one of two other modes chosen by the first argument. The environment is
// prepared before QApplication is created, since Qt reads such settings while starting; the second
// preparation follows once the application exists.
int main(int argc, char** argv) {
    vendara::test::prepare_ui_test_environment();
    QApplication app(argc, argv);
    vendara::test::prepare_ui_application();
    // Both modes need a value after their name, hence the check for at least three arguments. They
    // return before any test runs; other arguments are passed on to Qt Test.
    if (argc >= 3 && QString(argv[1]) == "--measure") return vendara::test::measure_terminal(argv[2]);
    if (argc >= 3 && QString(argv[1]) == "--screenshots")
        return vendara::test::take_screenshots(argv[2], argc >= 4 ? QString(argv[3]) : QString(),
                                               argc >= 5 ? QString(argv[4]) : QString("1366x768"));
    PosTerminalTest tc;
    // qExec returns 0 when all tests pass and another number otherwise, which becomes the exit
    // code of the program.
    return QTest::qExec(&tc, argc, argv);
}

#include "pos_terminal_test.moc"
