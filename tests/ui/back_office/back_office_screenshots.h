/*
 * Fills one PosBench step by step and saves a picture at each stage, so the order of the steps
 * matters: the empty dashboard comes before any data, and the sales come before the history and
 * the receivables. Past sales are written straight into the tables because they need old dates,
 * while today's go through the till and process_sale. Each picture is taken after the event loop
 * has settled and run a little longer.
 */
#pragma once
// `back_office_test --screenshots DIR [Light|Dark] [WxH]`: pictures of the back office (1366×768 unless told) for a
// person to look at (the dashboard with data and empty, the report window, the history with a
// sale's detail, the receivables window with a client and the payment window). Nothing is
// asserted; the test run never calls it.
#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <cstdio>

#include "modules/accounts_receivable/accounts_receivable_module.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/reports/reports_module.h"
#include "theme/theme.h"
#include "ui/pos/pos_fixture.h"
#include "ui/pos/pos_screenshots.h"

namespace vendara::test {

// Writes a sale with a chosen date, its single line and, for credit, its debt, all under one
// commit. The line is one unit of product 1 priced at the whole total, so header and detail agree.
// Product 1 must already exist.
inline void add_past_sale(PosBench& b, const std::string& code, const std::string& fecha, const std::string& hora,
                          double total, const std::string& tipo, double tasa, int64_t cliente = 1) {
    auto conn = b.db().get_connection();
    conn.execute("INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_pagado, venta_cambio, "
                 "venta_tipo, usuario_id, cliente_id, tasa_cambio) VALUES (%s, %s, %s, %s, %s, 0, %s, 1, %s, %s)",
                 {code, fecha, hora, total, total, tipo, cliente, tasa});
    conn.execute("INSERT INTO venta_detalle (venta_detalle_cantidad, venta_detalle_precio_venta, venta_detalle_total, "
                 "venta_detalle_descripcion, venta_codigo, producto_id) VALUES (1, %s, %s, 'Harina PAN Blanca 1 kg', "
                 "%s, 1)",
                 {total, total, code});
    // Only the exact text "Crédito", accent included, creates a debt. The balance starts at the
    // full total and falls due 15 days after the sale, so a sale on the 1st is due on the 16th.
    if (tipo == "Crédito")
        conn.execute("INSERT INTO cuenta_por_cobrar (venta_codigo, cliente_id, cuenta_monto_total, cuenta_saldo, "
                     "cuenta_fecha_vencimiento) VALUES (%s, %s, %s, %s, %s)",
                     {code, cliente, total, total, add_days_ymd(fecha, 15)});
    conn.commit();
}

inline int back_office_screenshots(const QString& dir, const QString& mode, QSize size = QSize(1366, 768)) {
    using namespace vendara::ui;
    // The suffix keeps runs with different settings from overwriting each other in one folder:
    // Dark at 1920×1080 gives "-dark-1920x1080", while no mode at the default size adds nothing.
    QString suffix = mode.isEmpty() ? QString() : "-" + mode.toLower();
    if (size != QSize(1366, 768)) suffix += QString("-%1x%2").arg(size.width()).arg(size.height());
    QDir().mkpath(dir);
    PosBench b;
    // After the shell, which applies the mode of its settings when it starts.
    if (!mode.isEmpty()) {
        Theme::set_appearance_mode(mode);
        Theme::update_palette();
    }
    b.shell->resize(size);
    b.db().update_config("setup_completado", 1);
    b.db().update_config("empresa_nombre", "Bodega La Esquina");
    b.db().update_tasa_dolar(36.50);
    b.shell->show_main_shell();
    b.shell->show();
    settle();
    QTest::qWait(50);
    save_png(b.shell.get(), dir, "dashboard-empty" + suffix + ".png");

    // Keep this order: later sales refer to these products by literal id, 1 for the flour and 3
    // for the coffee.
    b.add_product("7591001", "Harina PAN Blanca 1 kg", 1.35, 48);
    b.add_product("7591003", "Aceite Vatel 1 L", 3.90, 4);
    b.add_product("7591004", "Café Fama de América 500 g", 6.25, 20);
    int64_t maria = b.add_client("María Fernanda Rodríguez", "V-18765432", 500);
    int64_t jose = b.add_client("José Gregorio Hernández", "V-9876543", 300);
    int64_t inv = b.add_client("Inversiones El Sol C.A.", "J-40123456-7", 900);
    const std::string today = today_ymd();
    const double totals[] = {182.4, 240.15, 96.3, 310.8, 205.55, 268.9};
    int n = 0;
    // Four sales a day for the six days before today, oldest first, 24 in all.
    for (int d = 6; d >= 1; --d) {
        std::string fecha = add_days_ymd(today, -d);
        for (int k = 0; k < 4; ++k) {
            // Varies the amounts without random numbers, so pictures can be compared between runs.
            // For d = 6, k = 0 gives 182.4 / 1 and k = 3 gives 310.8 / 4 = 77.70.
            double t = totals[(d + k) % 6] / (k + 1);
            std::string tipo = (k == 3) ? "Crédito" : "Contado";
            // The fourth sale of each day is on credit and the clients rotate, so each ends up
            // with two debts: María on days 6 and 3, José on 4 and 1, Inversiones on 5 and 2. Cash
            // sales go to client 1.
            int64_t cli = tipo == "Crédito" ? (d % 3 == 0 ? maria : d % 3 == 1 ? jose : inv) : 1;
            char code[32];
            std::snprintf(code, sizeof code, "V-%s%02d%02d", fecha.substr(0, 4).c_str() + 0, 9 + k, ++n);
            // n was advanced by the snprintf call above and keeps the codes unique: the first sale
            // ends in 190001 and the fourth in 193004. Times run from 09:10:05 to 09:13:05, and
            // the rate climbs from 36.10 to 36.35 over the six days.
            add_past_sale(b, std::string("V-") + fecha.substr(0, 4) + fecha.substr(5, 2) + fecha.substr(8, 2) +
                                 std::to_string(100000 + 9 * 10000 + k * 1000 + n),
                          fecha, "0" + std::to_string(9 + k % 1) + ":1" + std::to_string(k) + ":05", t, tipo,
                          36.10 + 0.05 * (6 - d), cli);
        }
    }
    {
        // One of María's debts is overdue, so the table shows a red row.
        auto conn = b.db().get_connection();
        // Moves her first debt, otherwise due nine days from now, to two days ago. The extra
        // derived table is there because MySQL refuses a subquery that reads the table being
        // updated directly.
        conn.execute("UPDATE cuenta_por_cobrar SET cuenta_fecha_vencimiento = %s WHERE cuenta_id = "
                     "(SELECT MIN(cuenta_id) FROM (SELECT cuenta_id FROM cuenta_por_cobrar WHERE cliente_id = %s) t)",
                     {add_days_ymd(today, -2), maria});
        conn.commit();
    }
    // The register has to be open before the sales below; the split sale reads its session id from
    // it.
    b.open_cash(20);
    auto* pos = b.open_pos();
    for (const char* c : {"7591001", "7591001", "7591004"}) PosBench::scan(pos, c);
    // The answer is queued before finalizar_venta() runs, so its question finds a reply waiting.
    b.boxes().yes_no_answers.push_back(true);
    pos->finalizar_venta();
    settle();
    b.close_pos();
    {
        // A sale paid in two methods, the newest in the history: cash dollars and Pago Móvil.
        int64_t cash = 0, movil = 0;
        for (const vendara::MetodoPago& m : b.db().get_metodos_pago(true)) {
            if (m.metodo_pago_nombre == "Efectivo Divisa") cash = m.metodo_pago_id;
            if (m.metodo_pago_nombre == "Pago Móvil") movil = m.metodo_pago_id;
        }
        vendara::SaleData s;
        s.usuario_id = b.uid();
        s.items = {vendara::SaleLine{1, "Harina PAN Blanca 1 kg", 1.35, 2, 48, "Unidad"},
                   vendara::SaleLine{3, "Café Fama de América 500 g", 6.25, 1, 20, "Unidad"}};
        // 2 × 1.35 + 6.25 = 8.95. The tenders must cover it: 5 in dollars leaves 3.95, and 3.95 ×
        // 36.5 = 144.175, rounded up to 144.18. Changing a price or the rate means recalculating
        // that amount.
        s.total = 2 * 1.35 + 6.25;
        s.tasa = 36.5;
        s.sesion_caja_id = b.db().get_caja_abierta(b.uid())->sesion_id;
        vendara::SaleTender a;
        a.metodo_pago_id = cash;
        a.monto = 5;
        vendara::SaleTender m;
        m.metodo_pago_id = movil;
        m.monto = 144.18;  // the 3.95 left, in bolívares
        m.referencia = "00123456";
        s.pagos = {a, m};
        auto r = b.db().process_sale(s);
        // A rejected sale is only reported; the remaining pictures are still taken, without it in
        // the history.
        if (!r.ok) std::fprintf(stderr, "split sale: %s\n", r.message.c_str());
    }

    b.shell->show_dashboard();
    settle();
    QTest::qWait(50);
    save_png(b.shell.get(), dir, "dashboard" + suffix + ".png");
    // If the shell is showing some other view, the cast gives null and these pictures are skipped.
    if (auto* dash = dynamic_cast<DashboardModule*>(b.shell->current_view())) {
        if (auto* area = dash->findChild<QScrollArea*>()) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        settle();
        QTest::qWait(50);
        save_png(b.shell.get(), dir, "dashboard-charts" + suffix + ".png");
        SalesReportWindow* w = dash->open_report_window();
        settle();
        QTest::qWait(50);
        save_png(w, dir, "report-window" + suffix + ".png");
        w->close();
    }

    b.shell->route("reports");
    settle();
    if (auto* h = dynamic_cast<ReportsModule*>(b.shell->current_view())) {
        QSignalSpy ready(h, &ReportsModule::totals_ready);
        // Totals arrive in the background, so the picture waits up to 5 seconds for them, but only
        // when they are still pending.
        if (h->totals_pending()) ready.wait(5000);
        settle();
        QTest::qWait(50);
        save_png(b.shell.get(), dir, "history" + suffix + ".png");
        if (auto* d = h->open_detail(0)) {
            settle();
            QTest::qWait(50);
            save_png(d, dir, "sale-detail" + suffix + ".png");
            d->close();
        }
    }

    b.shell->show_cxc();
    settle();
    if (auto* w = b.shell->cxc_window()) {
        w->showNormal();
        w->resize(size);
        auto* cxc = dynamic_cast<AccountsReceivableModule*>(w->view());
        // María is selected before the payment windows open. Her debts are 77.70 and 45.60, so the
        // 25.50 typed below is a partial payment.
        if (cxc) cxc->select_client(maria);
        settle();
        QTest::qWait(50);
        save_png(w, dir, "cxc" + suffix + ".png");
        if (cxc) {
            if (AbonoDialog* dlg = cxc->on_registrar_abono()) {
                dlg->amount_entry()->setText("25,50");
                settle();
                QTest::qWait(50);
                save_png(dlg, dir, "abono" + suffix + ".png");
                // The payment is processed before the payments history opens, so that list has
                // something to show.
                dlg->process_button()->click();
                settle();
            }
            if (QDialog* hist = cxc->on_historial_pagos()) {
                settle();
                QTest::qWait(50);
                save_png(hist, dir, "payments-history" + suffix + ".png");
                hist->close();
            }
        }
    }
    // Waits for the printer while the bench still exists, since b is destroyed on return.
    b.shell->printer().wait_idle();
    settle();
    return 0;
}

}  // namespace vendara::test
