// The terminal from the keyboard alone, through the real widgets of the shell's POS window: F1
// and the manual search, Enter on a searched product, the weighing window's toast, Enter in the
// payment window after split tenders, Esc with lines in a cart, and where toasts lie.
#include <QtTest>

#include "modules/pos/payment_window.h"
#include "modules/pos/weighing_dialog.h"
#include "pos_fixture.h"
#include "widgets/segmented_button.h"
#include "widgets/toast.h"

using namespace vendara::ui;
using vendara::test::PosBench;
using vendara::test::settle;

namespace {

QWidget* focused() { return QApplication::focusWidget(); }

// The terminal on screen, its window active, its keys bound.
POSModule* open_active(PosBench& b) {
    auto* pos = b.open_pos();
    QWidget* win = pos->window();
    win->resize(1366, 768);
    QApplication::setActiveWindow(win);
    if (!QTest::qWaitForWindowActive(win)) qFatal("the terminal's window is not active");
    if (!QTest::qWaitFor([pos] { return pos->shortcuts_bound(); })) qFatal("the terminal's keys are not bound");
    settle();
    return pos;
}

QRect in_window(QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

}  // namespace

class PosKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void f1_goes_to_the_search_its_field_names();
    void enter_in_the_search_sells_the_highlighted_product();
    void a_weighed_product_is_added_once_weighed();
    void enter_charges_once_split_tenders_settle_the_sale();
    void esc_asks_before_closing_a_terminal_with_lines();
    void toasts_lie_apart_and_off_the_checkout();
};

void PosKeyboardTest::f1_goes_to_the_search_its_field_names() {
    PosBench b;
    auto* pos = open_active(b);
    QWidget* win = pos->window();
    QVERIFY(pos->search_field()->placeholderText().contains("(F1)"));
    QCOMPARE(focused(), static_cast<QWidget*>(pos->barcode_field()));
    QTest::keyClicks(pos->search_field(), "arroz");
    pos->barcode_field()->setFocus();
    // From the barcode field (or anywhere else) F1 opens the search with its text selected, so
    // what is typed next replaces it.
    QTest::keyClick(win, Qt::Key_F1);
    QCOMPARE(focused(), static_cast<QWidget*>(pos->search_field()));
    QCOMPARE(pos->search_field()->selectedText(), QString("arroz"));
    // In the search, F1 goes back to the barcode field.
    QTest::keyClick(win, Qt::Key_F1);
    QCOMPARE(focused(), static_cast<QWidget*>(pos->barcode_field()));
    // No other label of the terminal claims F1 for the barcode field.
    for (auto* l : win->findChildren<QLabel*>()) QVERIFY2(!l->text().contains("F1"), qPrintable(l->text()));
}

void PosKeyboardTest::enter_in_the_search_sells_the_highlighted_product() {
    PosBench b;
    b.add_product("CJ-1", "Cachito de Jamón", 2.0, 10);
    b.add_product("CJ-2", "Cachito de Jamón", 2.5, 10);  // same name, told apart by the code
    b.add_product("CQ-1", "Cachito de Queso", 1.5, 10);
    auto* pos = open_active(b);
    QWidget* win = pos->window();
    QTest::keyClick(win, Qt::Key_F1);
    // Every word, in any order, without accents.
    QTest::keyClicks(focused(), "jamon cachito");
    settle();
    QCOMPARE(PosBench::grid_names(pos), QStringList({"Cachito de Jamón", "Cachito de Jamón"}));
    QStringList codes;
    for (int r = 0; r < pos->product_model()->rowCount(); ++r)
        codes << pos->product_model()->index(r).data(ProductGridModel::CodeTextRole).toString();
    QCOMPARE(codes, QStringList({"CJ-1", "CJ-2"}));
    // Enter: the first card, which is the highlighted one.
    QTest::keyClick(focused(), Qt::Key_Return);
    settle();
    QCOMPARE(PosBench::cart_texts(pos, 0).size(), 1);
    QCOMPARE(pos->current_tab()->carrito.at(0).id, pos->product_model()->item(0).id);
    QVERIFY(b.toasts().contains("Agregado: Cachito de Jamón"));
    QCOMPARE(focused(), static_cast<QWidget*>(pos->barcode_field()));  // ready for the next scan
    // The arrows move the highlight while the typing stays in the search.
    QTest::keyClick(win, Qt::Key_F1);
    QCOMPARE(focused(), static_cast<QWidget*>(pos->search_field()));
    QTest::keyClick(focused(), Qt::Key_Down);
    QCOMPARE(focused(), static_cast<QWidget*>(pos->search_field()));
    QCOMPARE(pos->product_view()->currentIndex().row(), 1);
    QTest::keyClick(focused(), Qt::Key_Return);
    settle();
    QCOMPARE(int(pos->current_tab()->carrito.size()), 2);
    QCOMPARE(pos->current_tab()->carrito.at(1).precio, 2.5);
    // A search that finds nothing adds nothing and says so.
    QTest::keyClick(win, Qt::Key_F1);
    QTest::keyClicks(focused(), "pernil");
    settle();
    QTest::keyClick(focused(), Qt::Key_Return);
    settle();
    QCOMPARE(int(pos->current_tab()->carrito.size()), 2);
    QVERIFY(b.toasts().contains(QString::fromUtf8("Ningún producto coincide con «pernil».")));
}

void PosKeyboardTest::a_weighed_product_is_added_once_weighed() {
    PosBench b;
    b.add_product("Q-1", "Queso Blanco", 8.0, 5, "Kilogramo");
    auto* pos = open_active(b);
    PosBench::scan(pos, "Q-1");
    auto* dlg = pos->weighing_window();
    QVERIFY(dlg);
    // Nothing is in the cart yet: no "Agregado".
    QVERIFY(pos->current_tab()->carrito.empty());
    for (const QString& t : b.toasts()) QVERIFY2(!t.startsWith("Agregado"), qPrintable(t));
    QTest::keyClicks(dlg->quantity_field(), "0,75");
    QTest::keyClick(dlg->quantity_field(), Qt::Key_Return);
    settle();
    QCOMPARE(int(pos->current_tab()->carrito.size()), 1);
    QCOMPARE(b.toasts().filter("Agregado").size(), 1);
    QVERIFY2(b.toasts().filter("Agregado").front().contains("Queso Blanco"), qPrintable(b.toasts().join("|")));
    // A weight beyond the stock is refused in the window: no toast for it.
    PosBench::scan(pos, "Q-1");
    dlg = pos->weighing_window();
    QVERIFY(dlg);
    QTest::keyClicks(dlg->quantity_field(), "9");
    QTest::keyClick(dlg->quantity_field(), Qt::Key_Return);
    settle();
    QCOMPARE(int(pos->current_tab()->carrito.size()), 1);
    QCOMPARE(b.toasts().filter("Agregado").size(), 1);
    if (pos->weighing_window()) pos->weighing_window()->close();
    settle();
    // A unit product refused for its stock is not "Agregado" either.
    b.add_product("U-1", "Refresco", 1.0, 1);
    PosBench::scan(pos, "U-1");
    PosBench::scan(pos, "U-1");
    QCOMPARE(b.toasts().filter("Agregado: Refresco").size(), 1);
}

void PosKeyboardTest::enter_charges_once_split_tenders_settle_the_sale() {
    PosBench b;
    b.open_cash();
    b.add_product("A", "Harina", 10.0, 10);
    auto* pos = open_active(b);
    PosBench::scan(pos, "A");
    QTest::keyClick(pos->window(), Qt::Key_F5);
    settle();
    PaymentWindow* w = pos->payment_window();
    QVERIFY(w);
    QCOMPARE(w->amount_field()->text(), QString("10.00"));
    w->amount_field()->selectAll();
    QTest::keyClicks(w->amount_field(), "4");
    QTest::keyClick(w->amount_field(), Qt::Key_Return);
    QCOMPARE(w->tender_model()->rowCount(), 1);
    QVERIFY(!w->plan().settled());
    // The operator goes to the method list (to pay the rest otherwise) and presses Enter there:
    // the rest, prefilled, is added.
    w->method_selector()->setFocus();
    QCOMPARE(w->amount_field()->text(), QString("6.00"));
    QTest::keyClick(w->method_selector(), Qt::Key_Return);
    settle();
    QVERIFY(pos->payment_window());
    QCOMPARE(w->tender_model()->rowCount(), 2);
    QVERIFY(w->plan().settled());
    QCOMPARE(b.count("venta"), 0);
    // Nothing owed: Enter charges, wherever the keyboard is in the window, as F5 does.
    w->change_currency()->setFocus();
    QTest::keyClick(focused() ? focused() : static_cast<QWidget*>(w), Qt::Key_Return);
    settle();
    QVERIFY(!pos->payment_window());
    QCOMPARE(b.count("venta"), 1);
    auto paid = b.rows("SELECT COUNT(*) AS n FROM venta_pago");
    QCOMPARE(paid.front()["n"].as_int(), 2);
}

void PosKeyboardTest::esc_asks_before_closing_a_terminal_with_lines() {
    PosBench b;
    b.add_product("A", "Leche", 2.0, 10);
    auto* pos = open_active(b);
    PosBench::scan(pos, "A");
    b.boxes().clear();
    // "No": the terminal stays, with its cart.
    b.boxes().yes_no_answers = {false};
    QTest::keyClick(pos->window(), Qt::Key_Escape);
    settle();
    QCOMPARE(b.boxes().count("question", "Confirmar"), 1);
    QVERIFY(b.boxes().last()->text.contains("una venta con productos"));
    QVERIFY(b.shell->pos_window());
    QCOMPARE(int(pos->current_tab()->carrito.size()), 1);
    // "Sí": it closes; the cart is parked and comes back.
    b.boxes().yes_no_answers = {true};
    QTest::keyClick(pos->window(), Qt::Key_Escape);
    settle();
    QVERIFY(!b.shell->pos_window());
    pos = open_active(b);
    QCOMPARE(int(pos->current_tab()->carrito.size()), 1);
    // With every cart empty it closes at once, asking nothing.
    QTest::keyClick(pos->window(), Qt::Key_F12);
    b.boxes().clear();
    QTest::keyClick(pos->window(), Qt::Key_Escape);
    settle();
    QCOMPARE(b.boxes().count("question", "Confirmar"), 0);
    QVERIFY(!b.shell->pos_window());
}

void PosKeyboardTest::toasts_lie_apart_and_off_the_checkout() {
    PosBench b;
    b.add_product("A", "Leche", 2.0, 10);
    b.add_product("B", "Pan", 1.0, 10);
    b.add_product("C", "Café", 3.0, 10);
    auto* pos = open_active(b);
    PosBench::scan(pos, "A");
    PosBench::scan(pos, "B");
    PosBench::scan(pos, "C");
    QWidget* win = pos->window();
    QList<ToastNotification*> shown;
    for (auto* t : win->findChildren<ToastNotification*>())
        if (t->isVisible()) shown << t;
    QCOMPARE(shown.size(), 3);
    // Top to bottom.
    std::sort(shown.begin(), shown.end(), [](ToastNotification* a, ToastNotification* c) { return a->y() < c->y(); });
    QCOMPARE(shown[2]->message(), QString("Agregado: Café"));
    const QRect checkout = in_window(pos->checkout_button());
    const QRect client = in_window(pos->client_button());
    for (int i = 0; i < shown.size(); ++i) {
        const QRect g = shown[i]->geometry();
        QVERIFY(win->rect().contains(g));
        QVERIFY2(!g.intersects(checkout), qPrintable(shown[i]->message()));
        QVERIFY2(!g.intersects(client), qPrintable(shown[i]->message()));
        for (int j = i + 1; j < shown.size(); ++j) QVERIFY(!g.intersects(shown[j]->geometry()));
    }
    // The newest lies lowest; when one goes, the others close up.
    QVERIFY(shown[2]->geometry().top() > shown[1]->geometry().top());
    const int lowest = shown[2]->geometry().top();
    shown[2]->dismiss();
    settle();
    QCOMPARE(shown[1]->geometry().top(), lowest);
    // A burst of scans keeps three at most on screen, the newest ones.
    for (const char* code : {"A", "B", "C", "A", "B"}) PosBench::scan(pos, code);
    QStringList visible;
    QList<ToastNotification*> on_screen;
    for (auto* t : win->findChildren<ToastNotification*>())
        if (t->isVisible()) on_screen << t;
    std::sort(on_screen.begin(), on_screen.end(),
              [](ToastNotification* a, ToastNotification* c) { return a->y() < c->y(); });
    for (auto* t : on_screen) visible << t->message();
    QCOMPARE(visible, (QStringList{"Agregado: Café", "Agregado: Leche", "Agregado: Pan"}));
}

int main(int argc, char** argv) {
    vendara::test::prepare_ui_test_environment();
    QApplication app(argc, argv);
    vendara::test::prepare_ui_application();
    PosKeyboardTest tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "pos_keyboard_test.moc"
