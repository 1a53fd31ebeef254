/*
 * Builds a demonstration store, drives one terminal through a fixed series of states and saves a
 * PNG of each. The steps depend on one another: later pictures reuse the tabs, carts and search
 * text left by earlier ones, so moving a step changes the pictures after it. Scripted boxes answer
 * for the user until the last picture, which needs the real message box and therefore swaps them
 * out for a moment.
 */
#pragma once
// `pos_terminal_test --screenshots DIR`: pictures of the terminal for a person to look at (a full
// cart, the weighing window, the checkout confirmation). Nothing is asserted; the test run never
// calls it.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cstdio>

#include "pos_fixture.h"
#include "widgets/segmented_button.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"

namespace vendara::test {

// Renders the widget itself, so other windows on the screen do not get into the picture. The
// outcome is printed, and the callers here ignore the result: a failed picture shows only as a
// FAILED line and the series goes on.
inline bool save_png(QWidget* w, const QString& dir, const QString& name) {
    if (!w) return false;
    QString path = dir + "/" + name;
    bool ok = w->grab().save(path, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// `size` is the window's "WIDTHxHEIGHT" (1366x768 by default: the commonest till screen).
inline int take_screenshots(const QString& dir, const QString& mode, const QString& size = "1366x768") {
    // "1920x1080" gives 1920 and 1080; a text that does not split into exactly two parts at "x"
    // falls back to 1366 by 768.
    const QStringList wh = size.split('x');
    const int width = wh.size() == 2 ? wh[0].toInt() : 1366;
    const int height = wh.size() == 2 ? wh[1].toInt() : 768;
    // Mode "Dark" at the default size gives "-dark-1366", hence "terminal-dark-1366.png". The
    // height is not part of the name, so sizes that differ only in height write the same files.
    const QString suffix = (mode.isEmpty() ? QString() : "-" + mode.toLower()) + "-" + QString::number(width);
    QDir().mkpath(dir);
    PosBench b;
    // The palette is chosen before the terminal is built.
    if (!mode.isEmpty()) {
        vendara::ui::Theme::set_appearance_mode(mode);
        vendara::ui::Theme::update_palette();
    }
    b.db().update_tasa_dolar(36.50);
    // The module and a table must be in the store before open_pos(), or the terminal has no table
    // selector for the credit picture.
    b.db().update_config("mod_restaurante", 1);
    b.db().add_mesa("4", "Salón");
    int64_t viveres = b.add_category("Víveres");
    int64_t bebidas = b.add_category("Bebidas");
    int64_t charcuteria = b.add_category("Charcutería");
    b.add_product("7591001", "Harina PAN Blanca 1 kg", 1.35, 48, "Unidad", viveres);
    b.add_product("7591002", "Arroz Primor Clásico 1 kg", 1.60, 30, "Paquete", viveres);
    b.add_product("7591003", "Aceite Vatel 1 L", 3.90, 12, "Botella", viveres);
    b.add_product("7591004", "Café Fama de América 500 g", 6.25, 20, "Paquete", viveres);
    b.add_product("7591005", "Refresco Pepsi-Cola 2 L", 2.10, 36, "Botella", bebidas);
    b.add_product("7591006", "Malta Polar 355 ml", 0.95, 72, "Lata", bebidas);
    b.add_product("7591007", "Queso Llanero", 5.80, 7.5, "Kilogramo", charcuteria);
    b.add_product("7591008", "Jamón de Pierna Plumrose", 9.40, 4.25, "Kilogramo", charcuteria);
    b.add_product("7591009", "Carne Molida de Primera", 4.70, 15, "Libra", charcuteria);
    b.add_product("7591010", "Azúcar Montalbán 1 kg", 1.45, 25, "Unidad", viveres);
    b.add_product("7591011", "Pasta Capri Larga 1 kg", 1.70, 40, "Paquete", viveres);
    b.add_product("7591012", "Agua Minalba 1.5 L", 0.80, 60, "Botella", bebidas);
    int64_t ana = b.add_client("María Fernanda Rodríguez", "V-18765432", 150);
    b.open_cash(20);
    b.shell->notify_tasa_change(36.50, 41.20, 39.80);

    auto* pos = b.open_pos();
    QWidget* win = pos->window();
    win->resize(width, height);
    settle();
    // Repeated codes raise a line's quantity, so these ten scans make seven lines, with 2 of the
    // first product and 3 of 7591006.
    for (const char* code : {"7591001", "7591001", "7591003", "7591005", "7591006", "7591006", "7591006", "7591004",
                             "7591010", "7591011"})
        PosBench::scan(pos, code);
    PosBench::scan(pos, "7591007");
    // A product sold by weight opens the weighing window instead of going straight to the cart;
    // Return confirms the 0.75 typed.
    if (auto* dlg = pos->weighing_window()) {
        QTest::keyClicks(dlg->quantity_field(), "0.75");
        QTest::keyClick(dlg->quantity_field(), Qt::Key_Return);
    }
    settle();
    // The second sale gets the client and is used for the credit picture; the third stays empty
    // and only fills the tab bar.
    pos->nueva_venta();
    pos->set_client_from_modal(b.client_row(ana));
    pos->nueva_venta();
    pos->cambiar_venta(0);
    settle();
    // Gives the window a little real time to finish painting before it is captured.
    QTest::qWait(50);
    save_png(win, dir, "terminal" + suffix + ".png");

    // A credit sale for a client at a dining table.
    pos->cambiar_venta(1);
    PosBench::scan(pos, "7591004");
    PosBench::scan(pos, "7591009");
    if (auto* dlg = pos->weighing_window()) {
        QTest::keyClicks(dlg->quantity_field(), "2.5");
        QTest::keyClick(dlg->quantity_field(), Qt::Key_Return);
    }
    QTest::mouseClick(pos->pay_type_selector()->segment("Crédito"), Qt::LeftButton);
    if (pos->mesa_selector()) {
        // Setting the text does not emit textActivated, so the signal is sent by hand to attach
        // the table.
        pos->mesa_selector()->setCurrentText("Mesa 4");
        emit pos->mesa_selector()->textActivated("Mesa 4");
    }
    settle();
    QTest::qWait(50);
    save_png(win, dir, "terminal-credit" + suffix + ".png");
    pos->cambiar_venta(0);

    // A search that finds nothing says so.
    PosBench::type_search(pos, "zzqx");
    QTest::qWait(50);
    save_png(win, dir, "terminal-empty-search" + suffix + ".png");

    // Eight open sales: the tab bar scrolls, the window keeps its width.
    while (pos->ventas_activas().size() < 8) pos->nueva_venta();
    settle();
    QTest::qWait(50);
    save_png(win, dir, "terminal-8tabs" + suffix + ".png");
    pos->cambiar_venta(0);

    // The cart from the keyboard: F3, a line chosen, "+" pressed.
    PosBench::type_search(pos, "");
    QTest::keyClick(win, Qt::Key_F3);
    QTest::keyClick(pos->cart_view(), Qt::Key_Up);
    QTest::keyClick(pos->cart_view(), Qt::Key_Plus);
    settle();
    QTest::qWait(50);
    save_png(win, dir, "terminal-keyboard" + suffix + ".png");
    QTest::keyClick(pos->cart_view(), Qt::Key_Return);

    PosBench::type_search(pos, "a");
    PosBench::scan(pos, "7591008");
    // The quantity is typed but not confirmed, so the picture shows the window in use; closing it
    // then leaves the weighing unfinished.
    if (auto* dlg = pos->weighing_window()) {
        QTest::keyClicks(dlg->quantity_field(), "0.75");
        settle();
        save_png(dlg, dir, "weighing" + suffix + ".png");
        dlg->close();
    }
    settle();

    // The real message box: picture it while it is open, then answer "No".
    vendara::ui::set_dialogs(nullptr);
    // Set before finalizar_venta() because the message box blocks that call. The timer fires
    // inside the box's own event loop, which is the only moment the box can be captured and
    // answered.
    QTimer::singleShot(400, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (auto* mb = qobject_cast<QMessageBox*>(box)) {
            save_png(mb, dir, "confirmation" + suffix + ".png");
            // "No" leaves the sale uncharged; a box without that button is rejected, and another
            // kind of modal window is closed below, so the run does not wait for a person.
            if (auto* no = mb->button(QMessageBox::No)) no->click();
            else mb->reject();
        } else {
            std::printf("no message box open\n");
            if (box) box->close();
        }
    });
    pos->finalizar_venta();
    // The scripted boxes go back in place so that anything asked from here on is answered without
    // a person.
    vendara::ui::set_dialogs(b.env.dialogs);
    settle();
    return 0;
}

}  // namespace vendara::test
