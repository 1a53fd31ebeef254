// The terminal as a cashier uses it at a till: feedback on the terminal's own window, quantities
// typed before a scan, the cart from the keyboard, decimal commas, a 1366 x 768 screen, the
// questions before losing work, and text that can be read in both modes.
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include "modules/clients/client_manager.h"
#include "modules/clients/client_form.h"
#include "modules/clients/credit_sale_modal.h"
#include "modules/pos/cart_line_delegate.h"
#include "modules/pos/product_grid_view.h"
#include "pos_fixture.h"
#include "theme/theme.h"
#include "widgets/empty_state.h"

using namespace vendara::ui;
using vendara::test::PosBench;
using vendara::test::settle;
using vendara::ClientListRow;

namespace {

// Looks at direct children only, so a toast counts for the window it was parented to and not for
// some widget deeper inside. That is how the first test tells the terminal's toasts from the main
// window's.
QList<ToastNotification*> toasts_on(QWidget* window) {
    return window->findChildren<ToastNotification*>(Qt::FindDirectChildrenOnly);
}

// Settles after the key, so that focus, current row and cart are up to date before the caller's
// next check.
void press(QWidget* w, Qt::Key key) {
    QTest::keyClick(w, key, Qt::NoModifier);
    settle();
}

}  // namespace

// Qt Test runs each private slot as a test of its own. Every slot makes its own PosBench and adds
// the products it needs before it opens the terminal, so a new test should do the same and not
// lean on what an earlier one left.
class PosTillTest : public QObject {
    Q_OBJECT
private slots:
    void a_scan_toasts_on_the_terminal_window() {
        PosBench b;
        b.add_product("7591001", "Harina PAN", 1.35, 48);
        auto* pos = b.open_pos();
        QWidget* win = pos->window();
        // The terminal has to be a window apart from the shell. Were they the same widget, the
        // check for one toast here and the check for none on the shell could not both hold.
        QVERIFY(win != b.shell.get());
        PosBench::scan(pos, "7591001");
        QList<ToastNotification*> on_terminal = toasts_on(win);
        // Exactly one, which also makes the calls to front() below valid.
        QCOMPARE(on_terminal.size(), 1);
        QCOMPARE(on_terminal.front()->message(), QString("Agregado: Harina PAN"));
        QVERIFY(on_terminal.front()->isVisible());
        // The toast is a direct child of the window, so its geometry is already in the window's
        // coordinates and can be compared with rect() as it is.
        QVERIFY(win->rect().contains(on_terminal.front()->geometry()));
        QVERIFY(toasts_on(b.shell.get()).isEmpty());  // not on the main window behind it
    }

    // Covers the form quantity * code, typed at once or in two steps, for goods sold by unit and
    // by weight, and then the inputs that must be refused without touching the cart.
    void a_quantity_typed_before_the_code() {
        PosBench b;
        int64_t harina = b.add_product("7591001", "Harina PAN", 1.35, 48);
        b.add_product("7591002", "Malta Polar", 0.95, 5);
        b.add_product("2001", "Queso Llanero", 5.80, 7.5, "Kilogramo");
        auto* pos = b.open_pos();
        // A reference to the live cart of the tab, so each check below sees the effect of the scan
        // before it without asking for the cart again.
        auto& cart = pos->current_tab()->carrito;

        PosBench::scan(pos, "12*7591001");
        QCOMPARE(cart.size(), size_t(1));
        QCOMPARE(cart[0].id, harina);
        QCOMPARE(cart[0].cantidad.as_int(), 12);
        QVERIFY(b.toasts().contains(QString::fromUtf8("Agregado: 12 × Harina PAN")));
        // 12 x 1.35 = 16.20, so the typed quantity has to reach the total as well as the line.
        QCOMPARE(pos->total_label()->text(), QString("TOTAL: $ 16.20"));

        // The star first, then the scanner's code and its Enter.
        pos->barcode_field()->setFocus();
        QTest::keyClicks(pos->barcode_field(), "3*");
        QTest::keyClick(pos->barcode_field(), Qt::Key_Return);  // nothing yet: the code is to come
        // Enter on a quantity without a code must neither clear the field nor warn, because the
        // scanner appends its digits to what is there: "3*" becomes "3*7591001".
        QCOMPARE(pos->barcode_field()->text(), QString("3*"));
        QTest::keyClicks(pos->barcode_field(), "7591001");
        QTest::keyClick(pos->barcode_field(), Qt::Key_Return);
        settle();
        // The same product adds to its line: 12 + 3 = 15. That it made no second line shows below,
        // where the cheese brings the cart to two lines and not three.
        QCOMPARE(cart[0].cantidad.as_int(), 15);

        // A weight with a decimal comma goes in without the weighing window.
        PosBench::scan(pos, "0,750*2001");
        QVERIFY(pos->weighing_window() == nullptr);
        QCOMPARE(cart.size(), size_t(2));
        // Weighed lines are read with quantity() as a double; as_int() serves only for the lines
        // sold by unit.
        QCOMPARE(cart[1].quantity(), 0.75);

        // One input that must be refused, with the title and text of the message box it must
        // raise.
        struct Refusal {
            const char* typed;
            const char* title;
            const char* text;
        };
        // The rows depend on the cart built above. Malta has 5 in stock and none in the cart, so 6
        // is too many. Harina has 15 in the cart, and 15 + 40 = 55 is over 48. The cheese has
        // 0.75, and 0.75 + 8 = 8.75 is over 7.5. "1e3" is there because a plain number conversion
        // would read it as 1000.
        const Refusal refusals[] = {
            {"6*7591002", "Sin Stock", "Solo hay 5.0 disponibles de Malta Polar."},
            {"40*7591001", "Sin Stock", "No hay más existencias de Harina PAN."},
            {"1,5*7591002", "Aviso", "Malta Polar se vende por unidades: escriba una cantidad entera."},
            {"doce*7591002", "Aviso", "Cantidad no válida: «doce». Escriba la cantidad, * y el código (por ejemplo 12*7591001)."},
            {"1e3*7591002", "Aviso", "Cantidad no válida: «1e3». Escriba la cantidad, * y el código (por ejemplo 12*7591001)."},
            {"8*2001", "Stock Insuficiente", "La suma del carrito excede el stock."},
        };
        for (const auto& r : refusals) {
            // Cleared for each row, so that last() can only be the box this input raised and not
            // one left by the row before.
            b.boxes().clear();
            PosBench::scan(pos, QString::fromUtf8(r.typed));
            // Checked before the box is read, since last() is dereferenced next; the typed text
            // names the row that failed.
            QVERIFY2(b.boxes().last(), r.typed);
            QCOMPARE(b.boxes().last()->title, QString::fromUtf8(r.title));
            QCOMPARE(b.boxes().last()->text, QString::fromUtf8(r.text));
        }
        // A refusal is all or nothing: after six of them the lines still hold 15 and 0.75, with no
        // part of a quantity added.
        QCOMPARE(cart.size(), size_t(2));
        QCOMPARE(cart[0].cantidad.as_int(), 15);
        QCOMPARE(cart[1].quantity(), 0.75);
    }

    // Walks one cart through selection, plus and minus, removal and the way back to scanning. The
    // steps build on each other, so a change to a quantity or row here shifts the numbers expected
    // further down.
    void the_cart_from_the_keyboard() {
        PosBench b;
        // The stock of 3 is what lets the plus key reach its limit after two presses.
        b.add_product("1", "Harina PAN", 1.35, 3);
        b.add_product("2", "Malta Polar", 0.95, 10);
        b.add_product("3", "Arroz Primor", 1.60, 10);
        auto* pos = b.open_pos();
        QWidget* win = pos->window();
        // Retried until it holds, because the F3 sent below does nothing useful before the
        // shortcuts are bound.
        QTRY_VERIFY(pos->shortcuts_bound());
        for (const char* code : {"1", "2", "3"}) PosBench::scan(pos, code);
        auto& cart = pos->current_tab()->carrito;

        // Sent to the window and not to the table, as the key has to work wherever the keyboard is
        // at that moment.
        QTest::keyClick(win, Qt::Key_F3);
        settle();
        QTableView* view = pos->cart_view();
        QVERIFY(view->hasFocus());
        QCOMPARE(view->currentIndex().row(), 2);  // the last line added
        press(view, Qt::Key_Up);
        press(view, Qt::Key_Up);
        QCOMPARE(view->currentIndex().row(), 0);

        // The scan gave 1, and two presses bring it to 3, the whole stock. The next press must
        // leave it there and raise the box.
        QTest::keyClick(view, Qt::Key_Plus, Qt::NoModifier);
        QTest::keyClick(view, Qt::Key_Plus, Qt::NoModifier);
        settle();
        QCOMPARE(cart[0].cantidad.as_int(), 3);
        b.boxes().clear();
        QTest::keyClick(view, Qt::Key_Plus, Qt::NoModifier);  // the stock is 3
        settle();
        QCOMPARE(cart[0].cantidad.as_int(), 3);
        QCOMPARE(b.boxes().last()->title, QString("Sin Stock"));
        QCOMPARE(b.boxes().last()->text, QString("No hay más existencias de Harina PAN."));
        QTest::keyClick(view, Qt::Key_Minus, Qt::NoModifier);
        settle();
        QCOMPARE(cart[0].cantidad.as_int(), 2);
        // The text the cart shows has to follow the data: after 3 - 1 the model must give "2x" and
        // not a text from before the key.
        QCOMPARE(pos->cart_model()->index(0, CartModel::ProductColumn).data(CartModel::QuantityTextRole).toString(),
                 QString("2x"));
        // The first press takes 2 to 1 and the second changes nothing. Minus never removes a line;
        // that is left to Delete.
        QTest::keyClick(view, Qt::Key_Minus, Qt::NoModifier);
        QTest::keyClick(view, Qt::Key_Minus, Qt::NoModifier);  // one is the least
        settle();
        QCOMPARE(cart[0].cantidad.as_int(), 1);

        // Down goes from row 0 to row 1, Malta Polar. Once it is deleted, Arroz Primor moves up
        // from row 2 to row 1 and the current row stays at 1, so the cashier can go on from the
        // same place.
        press(view, Qt::Key_Down);
        press(view, Qt::Key_Delete);
        QCOMPARE(cart.size(), size_t(2));
        QCOMPARE(cart[1].nombre, std::string("Arroz Primor"));
        QCOMPARE(view->currentIndex().row(), 1);
        // Every change is parked like a mouse change.
        auto parked = b.db().get_temp_carts(b.uid());
        // One tab makes one parked entry. Its second part is the stored cart as text, so a deleted
        // product must no longer be found in it.
        QCOMPARE(parked.size(), size_t(1));
        QVERIFY(parked.front().second.find("Malta Polar") == std::string::npos);

        // Escape and Enter give the keyboard back to the scanner; the window stays.
        press(view, Qt::Key_Escape);
        QVERIFY(pos->barcode_field()->hasFocus());
        QVERIFY(b.shell->pos_window() != nullptr);
        // A scan while the cart has the keyboard still lands in the barcode field.
        QTest::keyClick(win, Qt::Key_F3);
        settle();
        // The key goes to the table on purpose. An item view would by default spend a typed
        // character on its own keyboard search, so the terminal has to pass it on, and the first
        // digit of a scan must not be lost with the change of focus.
        QTest::keyClicks(view, "2");
        QCOMPARE(pos->barcode_field()->text(), QString("2"));
        QVERIFY(pos->barcode_field()->hasFocus());
        QTest::keyClick(pos->barcode_field(), Qt::Key_Return);
        settle();
        // Code 2 is the Malta deleted above, so the scan brings the cart back from two lines to
        // three.
        QCOMPARE(cart.size(), size_t(3));
    }

    // Collects what labels, buttons and the two placeholders say and looks for each key in it. A
    // hint shown in some other way, such as a tooltip, does not count.
    void every_key_is_on_screen() {
        PosBench b;
        auto* pos = b.open_pos();
        QStringList texts;
        for (auto* l : pos->findChildren<QLabel*>()) texts << l->text();
        for (auto* p : pos->findChildren<QPushButton*>()) texts << p->text();
        texts << pos->barcode_field()->placeholderText() << pos->search_field()->placeholderText();
        // The separator keeps the end of one text and the start of the next from reading as a key
        // together.
        const QString all = texts.join(" | ");
        for (const char* key : {"F1", "F2", "F3", "F5", "F12", "12*", "Supr", "+ −", "flechas", "Enter"})
            QVERIFY2(all.contains(QString::fromUtf8(key)), key);
    }

    void the_weighing_window_takes_a_decimal_comma() {
        PosBench b;
        b.add_product("2001", "Queso Llanero", 5.80, 7.5, "Kilogramo");
        auto* pos = b.open_pos();
        PosBench::scan(pos, "2001");
        WeighingDialog* dlg = pos->weighing_window();
        QVERIFY(dlg);
        QTest::keyClicks(dlg->quantity_field(), "0,750");
        // 5.80 x 0.750 = 4.35. The subtotal follows the typing, before anything is accepted.
        QCOMPARE(dlg->subtotal_label()->text(), QString("Subtotal: $ 4.35"));
        QTest::keyClick(dlg->quantity_field(), Qt::Key_Return);
        settle();
        // Return accepts the weight and adds the line, so the cart has to hold it without a
        // further click.
        QCOMPARE(pos->current_tab()->carrito.at(0).quantity(), 0.75);

        // An empty value means that the text must be refused.
        struct Case {
            const char* text;
            std::optional<double> value;
        };
        // A lone dot is a decimal point, so "1.5" is 1.5, but before a comma it groups thousands,
        // so "1.234,5" is 1234.5. Spaces around the number are dropped. Exponents, signs, units,
        // an empty text and a second comma give no value.
        const Case cases[] = {{"0,750", 0.75}, {"1.5", 1.5},   {"1.234,5", 1234.5}, {" 2 ", 2.0},
                              {"1e-1", {}},    {"-1", {}},     {"+1", {}},          {"0,5 kg", {}},
                              {"", {}},        {"1,2,3", {}}};
        for (const auto& c : cases) {
            auto got = WeighingDialog::parse_quantity(QString::fromUtf8(c.text));
            // Comes first because a failed QCOMPARE leaves the test: past this line both sides
            // hold a value or neither does, so reading *c.value is valid whenever got is set.
            QCOMPARE(got.has_value(), c.value.has_value());
            if (got) QCOMPARE(*got, *c.value);
        }
    }

    // Tries the three cases in turn: a tab with lines and the answer no, an empty tab, and a tab
    // with lines and the answer yes.
    void closing_a_tab_with_lines_asks_first() {
        PosBench b;
        b.add_product("1", "Harina PAN", 1.35, 10);
        auto* pos = b.open_pos();
        PosBench::scan(pos, "1");
        // The second scan of the same code makes one line of 2. The question must still say 1
        // producto, as it counts lines and not units.
        PosBench::scan(pos, "1");
        // Gives tab 0 with the cart and tab 1 empty, which are the indexes clicked below.
        pos->nueva_venta();
        QCOMPARE(int(pos->ventas_activas().size()), 2);

        // The replies the bench gives to yes/no questions, set before the click because the
        // question comes up during it.
        b.boxes().yes_no_answers = {false};
        QTest::mouseClick(pos->tab_close_buttons().at(0), Qt::LeftButton);
        settle();
        QCOMPARE(b.boxes().last()->kind, QString("question"));
        QCOMPARE(b.boxes().last()->title, QString("Confirmar"));
        QCOMPARE(b.boxes().last()->text,
                 QString::fromUtf8("La venta #1 tiene 1 producto en el carrito.\n¿Cerrar la venta y descartar su carrito?"));
        QCOMPARE(int(pos->ventas_activas().size()), 2);
        // After a no, the parked copy has to stay along with the tab, or the cart would be missing
        // when the terminal is next opened.
        QCOMPARE(b.db().get_temp_carts(b.uid()).size(), size_t(1));

        // An empty tab closes without a question.
        b.boxes().clear();
        QTest::mouseClick(pos->tab_close_buttons().at(1), Qt::LeftButton);
        settle();
        QVERIFY(b.boxes().calls.empty());
        QCOMPARE(int(pos->ventas_activas().size()), 1);

        // Opens a second tab again, so that closing the first still leaves one to become current.
        pos->nueva_venta();
        b.boxes().yes_no_answers = {true};
        QTest::mouseClick(pos->tab_close_buttons().at(0), Qt::LeftButton);
        settle();
        QCOMPARE(int(pos->ventas_activas().size()), 1);
        QVERIFY(pos->current_tab()->carrito.empty());
        // A yes has to drop the parked copy too; otherwise the discarded cart would come back the
        // next time the terminal opens.
        QVERIFY(b.db().get_temp_carts(b.uid()).empty());
    }

    // Parks a cart by closing the terminal, lowers the stock behind its back and opens it again.
    // The restored tab has to name just the lines that now ask for more than there is.
    void a_restored_tab_says_which_lines_no_longer_fit() {
        PosBench b;
        int64_t harina = b.add_product("1", "Harina PAN", 1.35, 10);
        int64_t malta = b.add_product("2", "Malta Polar", 0.95, 10);
        b.add_product("3", "Arroz Primor", 1.60, 10);
        auto* pos = b.open_pos();
        PosBench::scan(pos, "5*1");
        PosBench::scan(pos, "2*2");
        PosBench::scan(pos, "3");
        b.close_pos();
        // Sold elsewhere meanwhile.
        QVERIFY(b.db().update_product_stock_only(harina, 3).ok);
        // The edge case: 2 in the cart and 2 left. A check that warned on equal numbers would list
        // Malta too.
        QVERIFY(b.db().update_product_stock_only(malta, 2).ok);
        b.boxes().clear();
        // The pointer is taken again because the earlier terminal was closed; the old one must not
        // be used past this point.
        pos = b.open_pos();
        settle();
        QStringList warned = b.box_texts("Aviso");
        // One box for the whole restore and not one for each line.
        QCOMPARE(warned.size(), 1);
        QVERIFY(warned[0].contains(QString::fromUtf8("• Venta #1: Harina PAN (5 en el carrito, quedan 3.0)")));
        QVERIFY(!warned[0].contains("Malta Polar"));  // 2 of 2 still fit
        QVERIFY(!warned[0].contains("Arroz Primor"));
        // The lines stay as they were, now checked against the stock of today.
        QCOMPARE(pos->current_tab()->carrito.at(0).cantidad.as_int(), 5);
        // Only the limit is renewed. The quantity stays at 5 above a stock of 3, so the cashier
        // decides what to take off.
        QCOMPARE(pos->current_tab()->carrito.at(0).max_stock.as_double(), 3.0);

        // Nothing to say when everything fits.
        b.close_pos();
        b.boxes().clear();
        // 30 covers the 5 still in the cart, so the same restored tab must now open in silence.
        QVERIFY(b.db().update_product_stock_only(harina, 30).ok);
        b.open_pos();
        settle();
        QVERIFY(b.box_texts("Aviso").isEmpty());
    }

    // The product area is a stack of the grid and an empty-state page. The search must switch to
    // the page when nothing matches and back to the grid when something does.
    void an_empty_search_says_so() {
        PosBench b;
        b.add_product("1", "Harina PAN", 1.35, 10);
        auto* pos = b.open_pos();
        QCOMPARE(pos->product_stack()->currentWidget(), pos->product_view());
        PosBench::type_search(pos, "zzqx");
        QCOMPARE(pos->product_stack()->currentWidget(), pos->no_results());
        QCOMPARE(pos->no_results()->title_label()->text(), QString::fromUtf8("Sin resultados para «zzqx»"));
        QVERIFY(pos->no_results()->isVisible());
        PosBench::type_search(pos, "harina");  // accent and case free
        QCOMPARE(pos->product_stack()->currentWidget(), pos->product_view());
        QCOMPARE(PosBench::grid_names(pos), QStringList{"Harina PAN"});
    }

    // Checks that the terminal fits a small screen in its tallest state. The fourteen products are
    // enough for a second row of cards and for a cart of twelve lines.
    void the_layout_at_1366_by_768() {
        PosBench b;
        for (int i = 0; i < 14; ++i)
            b.add_product(std::to_string(100 + i), "Producto " + std::to_string(i), 1.0 + i, 50);
        // The tallest cart panel: a dining table's tab, with its kitchen button.
        QVERIFY(b.db().update_config("mod_restaurante", 1).ok);
        // The setting and the table are written before the terminal opens, as its table selector
        // has to be there right after.
        b.db().add_mesa("4", "Salón");
        auto* pos = b.open_pos();
        QWidget* win = pos->window();
        win->resize(1366, 768);
        settle();
        QVERIFY(pos->mesa_selector());
        // Setting the text from code does not emit textActivated, which Qt keeps for a choice made
        // by the user, so the signal is sent by hand.
        pos->mesa_selector()->setCurrentText("Mesa 4");
        emit pos->mesa_selector()->textActivated("Mesa 4");
        settle();
        QVERIFY(pos->kitchen_button()->isVisibleTo(win));
        // A layout that needs more than 768 would push the window past the screen whatever size it
        // was given. The number is printed so that a failure tells by how much.
        QVERIFY2(win->minimumSizeHint().height() <= 768, qPrintable(QString::number(win->minimumSizeHint().height())));
        QCOMPARE(win->size(), QSize(1366, 768));
        auto* grid = qobject_cast<ProductGridView*>(pos->product_view());
        QVERIFY(grid);
        QVERIFY2(grid->columns() >= 3, qPrintable(QString::number(grid->columns())));
        // The row of cards fills the grid's width: no empty third beside them.
        QModelIndex last_in_row = pos->product_model()->index(grid->columns() - 1, 0);
        // The room left after the last card of the row must be under half of the narrowest card.
        QVERIFY(grid->viewport()->width() - grid->visualRect(last_in_row).right() < ProductGridView::MIN_CARD_WIDTH / 2);
        // The item at index columns() is the first of the second row, so it has to start at the
        // left edge. This confirms that columns() is the number of cards really laid out in a row.
        QCOMPARE(grid->visualRect(pos->product_model()->index(grid->columns(), 0)).left(), 0);

        // A long cart: the line just added is in view, and the cart shows several lines.
        for (int i = 0; i < 12; ++i) PosBench::scan(pos, QString::number(100 + i));
        QTableView* cart = pos->cart_view();
        // The twelve scans fill rows 0 to 11, so row 11 is the newest line.
        QRect last = cart->visualRect(pos->cart_model()->index(11, 0));
        QVERIFY(cart->viewport()->rect().contains(last));
        // Integer division, so only whole rows count towards the four.
        QVERIFY2(cart->viewport()->height() / CartLineDelegate::ROW_HEIGHT >= 4,
                 qPrintable(QString::number(cart->viewport()->height())));
        // "+" on a line far up brings it into view.
        QTest::keyClick(win, Qt::Key_F3);
        // F3 selects the last line, row 11, so eleven presses end on row 0.
        for (int i = 0; i < 11; ++i) QTest::keyClick(cart, Qt::Key_Up);
        QTest::keyClick(cart, Qt::Key_Plus, Qt::NoModifier);
        settle();
        QVERIFY(cart->viewport()->rect().contains(cart->visualRect(pos->cart_model()->index(0, 0))));

        win->resize(1920, 1080);
        settle();
        QVERIFY(grid->columns() > 3);
    }

    void eight_tabs_scroll_instead_of_widening_the_window() {
        PosBench b;
        auto* pos = b.open_pos();
        QWidget* win = pos->window();
        win->resize(1000, 700);
        settle();
        // The terminal opens with one tab, and seven more make eight.
        for (int i = 0; i < 7; ++i) pos->nueva_venta();
        settle();
        QCOMPARE(int(pos->ventas_activas().size()), 8);
        // If the row of tabs counted towards the window's minimum width, Qt would not let the
        // window stay at 1000. The overflow has to go to the scroll bar, whose maximum is then
        // above 0.
        QVERIFY2(win->minimumSizeHint().width() <= 1000, qPrintable(QString::number(win->minimumSizeHint().width())));
        QCOMPARE(win->width(), 1000);
        QScrollBar* bar = pos->tab_scroll()->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // The active (last) tab is scrolled into view.
        QTRY_VERIFY(bar->value() > 0);
        QWidget* active = pos->tab_buttons().back();
        // The button's rectangle in the coordinates of the viewport, so the check below proves
        // that the whole tab is visible and not just that the bar moved.
        QRect r(active->mapTo(pos->tab_scroll()->viewport(), QPoint(0, 0)), active->size());
        QVERIFY(pos->tab_scroll()->viewport()->rect().contains(r));
        pos->cambiar_venta(0);
        settle();
        QTRY_COMPARE(bar->value(), 0);
    }

    // Return must mean the selected client, with the keyboard in the table or in the search field,
    // and must not open the form for a new one.
    void return_in_the_client_picker_takes_the_selected_client() {
        PosBench b;
        b.add_client("Ana Pérez", "V-1", 100);
        int64_t luis = b.add_client("Luis Gómez", "V-2", 100);
        QWidget host;
        host.show();
        // Declared before the modal and filled by its callback; still empty means that no client
        // was taken.
        std::optional<ClientListRow> chosen;
        auto* modal = CreditSaleModal::open_modal(&host, b.db(), [&](const ClientListRow& r) { chosen = r; });
        settle();
        QVERIFY(modal->manager()->select_client(luis));
        modal->manager()->table()->setFocus();
        QTest::keyClick(modal->manager()->table(), Qt::Key_Return);
        settle();
        QVERIFY(chosen.has_value());
        QCOMPARE(chosen->cliente_id, luis);
        QVERIFY(host.findChildren<ClientForm*>().isEmpty());  // not the new-client form

        // From the search field as well.
        chosen.reset();
        // Opened a second time after the reset, so the first choice cannot satisfy the checks
        // below.
        modal = CreditSaleModal::open_modal(&host, b.db(), [&](const ClientListRow& r) { chosen = r; });
        settle();
        QTest::keyClicks(modal->manager()->search_entry(), "ana");
        settle();
        QCOMPARE(modal->manager()->table()->model()->rowCount(), 1);
        modal->manager()->table()->selectRow(0);
        // Key_Enter is the key of the numeric pad, a different code from the Key_Return used
        // above, so both keys are covered.
        QTest::keyClick(modal->manager()->search_entry(), Qt::Key_Enter);
        settle();
        QVERIFY(chosen.has_value());
        QCOMPARE(QString::fromStdString(chosen->cliente_nombre), QString::fromUtf8("Ana Pérez"));
        QVERIFY(host.findChildren<ClientForm*>().isEmpty());
    }

    void totals_prices_and_stock_read_at_4_5_to_1_in_both_modes() {
        for (const char* mode : {"Light", "Dark"}) {
            PosBench b;
            // Set before the terminal opens, so that its labels are made with the colours of this
            // mode.
            Theme::set_appearance_mode(mode);
            Theme::update_palette();
            b.add_product("1", "Harina PAN", 1.35, 10);
            auto* pos = b.open_pos();
            PosBench::scan(pos, "1");
            for (QLabel* l : {pos->total_label(), pos->total_bs_label()}) {
                // Colours from a style sheet reach the palette when the widget is polished, so
                // reading it earlier could give the default text colour.
                l->ensurePolished();
                const QColor text = l->palette().color(QPalette::WindowText);
                // Each label is measured against all three backgrounds, so the text stays readable
                // if it is moved to another panel.
                for (const QString& bg : {Theme::BG_ACCENT, Theme::BG_SECONDARY, Theme::BG_PRIMARY}) {
                    const double ratio = Theme::contrast_ratio(text, QColor(bg));
                    QVERIFY2(ratio >= 4.5, qPrintable(QString("%1 %2 on %3: %4").arg(mode, text.name(), bg).arg(ratio)));
                }
            }
            // The same limit for the theme's own colours: six tones on three backgrounds, 18 pairs
            // in each mode.
            for (const QString& tone : {Theme::TONE_PRIMARY, Theme::TONE_SUCCESS, Theme::TONE_WARNING, Theme::TONE_DANGER,
                                        Theme::TEXT_PRIMARY, Theme::TEXT_SECONDARY})
                for (const QString& bg : {Theme::BG_ACCENT, Theme::BG_SECONDARY, Theme::BG_PRIMARY})
                    QVERIFY2(Theme::contrast_ratio(QColor(tone), QColor(bg)) >= 4.5,
                             qPrintable(QString("%1 %2 on %3").arg(mode, tone, bg)));
        }
        // The theme is static and outlives the bench, so the mode set by the loop is put back for
        // whatever runs next in this process.
        Theme::set_appearance_mode("Dark");
        Theme::update_palette();
    }
};

VENDARA_UI_TEST_MAIN(PosTillTest)
#include "pos_till_test.moc"
