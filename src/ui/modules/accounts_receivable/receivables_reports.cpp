/*
 * Produces two receivables reports: a window with balances by client and age, which can be saved
 * as a workbook or a PDF, and one client's statement for the current year, saved straight to PDF.
 * Each export has its figures before it asks for a path, then writes the file and announces it.
 * Cancelling the path question ends the export without a message, while an exception from reading
 * or writing becomes an error dialog.
 */
#include "modules/accounts_receivable/receivables_reports.h"

#include <QDate>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "database_manager.h"
#include "documents/report_documents.h"
#include "support/document_watch.h"
#include "support/export_helper.h"
#include "support/text.h"
#include "theme/theme.h"
#include "util/clock.h"
#include "util/strings.h"
#include "widgets/dialogs.h"
#include "widgets/labels.h"

namespace vendara::ui {

namespace {
// Both PDFs take their business details from here; when none are configured a generic name with
// blank fields is used, so a report can still be made.
BusinessConfig business(DatabaseManager& db) {
    auto b = document_business_config(db);
    return b ? *b : BusinessConfig{"Sistema POS", "", "", ""};
}
}  // namespace

// Reads the figures before building anything, so a failed query leaves no half-made window. The
// window opens without blocking and deletes itself on closing, so the returned pointer is good
// only until then; nullptr means that the reading failed.
QDialog* open_ageing_window(QWidget* parent, DatabaseManager& db) {
    ReceivablesAgeing ageing;
    try {
        ageing = db.get_receivables_ageing();
    } catch (const std::exception& e) {
        dialogs().error(parent, "Error", qs(e.what()));
        return nullptr;
    }
    auto* dlg = new QDialog(parent);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle("Antigüedad de Cuentas por Cobrar");
    dlg->resize(960, 560);
    auto* v = new QVBoxLayout(dlg);
    v->addWidget(make_label("Antigüedad de saldos al " + qs(day_text(ageing.fecha)), 16, true, "primary", dlg));
    auto* model = new QStandardItemModel(dlg);
    model->setHorizontalHeaderLabels({"CLIENTE", "DOCUMENTO", "CUENTAS", "CORRIENTE", "1-30 DÍAS", "31-60 DÍAS", "61-90 DÍAS",
                                      "MÁS DE 90", "TOTAL"});
    auto add = [model](const AgeingRow& r, bool total) {
        QList<QStandardItem*> items = {new QStandardItem(qs(r.cliente_nombre)), new QStandardItem(qs(r.documento)),
                                       new QStandardItem(QString::number(r.cuentas))};
        // The six amounts follow the three text cells and must keep the order of the last six
        // headings, since items are matched to columns by position alone.
        for (double x : {r.corriente, r.d1_30, r.d31_60, r.d61_90, r.mas_90, r.total}) items << new QStandardItem(money_text(x));
        for (int i = 0; i < items.size(); ++i) {
            items[i]->setEditable(false);
            items[i]->setTextAlignment(i < 2 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            if (total) {
                QFont f = items[i]->font();
                f.setBold(true);
                items[i]->setFont(f);
            }
        }
        model->appendRow(items);
    };
    for (const AgeingRow& r : ageing.clientes) add(r, false);
    auto* view = new QTableView(dlg);
    view->setModel(model);
    Theme::style_table(view);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setVisible(false);
    view->resizeColumnsToContents();
    // Column 0 drops the width just measured and takes the spare room, so the amounts stay as
    // narrow as their contents.
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    make_sortable(view);
    v->addWidget(view, 1);
    // The total stays apart from the sorted rows.
    auto* total = make_label(QString("TOTAL · Corriente %1 · 1-30 %2 · 31-60 %3 · 61-90 %4 · Más de 90 %5 · Total %6")
                                 .arg(money_text(ageing.total.corriente), money_text(ageing.total.d1_30),
                                      money_text(ageing.total.d31_60), money_text(ageing.total.d61_90),
                                      money_text(ageing.total.mas_90), money_text(ageing.total.total)),
                             12, true, "text", dlg);
    total->setWordWrap(true);
    v->addWidget(total);
    auto* buttons = new QHBoxLayout;
    auto* xlsx = new QPushButton("Exportar Excel", dlg);
    auto* pdf = new QPushButton("Exportar PDF", dlg);
    auto* close = new QPushButton("Cerrar", dlg);
    Theme::set_role(xlsx, "btn", "primary");
    Theme::set_role(pdf, "btn", "success");
    buttons->addStretch(1);
    for (QPushButton* b : {xlsx, pdf, close}) {
        b->setFixedHeight(36);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    // ageing is captured by copy, so the file holds the figures this window shows even if payments
    // are stored while it is open, and the file name carries the same date.
    QObject::connect(xlsx, &QPushButton::clicked, dlg, [dlg, ageing] {
        auto path = ask_export_path(dlg, "Guardar antigüedad", "Antiguedad_" + qs(ageing.fecha) + ".xlsx", "Libro de Excel (*.xlsx)");
        if (!path) return;
        try {
            write_xlsx_tables({ageing_table(ageing)}, path->toStdString());
        } catch (const std::exception& e) {
            dialogs().error(dlg, "Error", QString("No se pudo exportar: %1").arg(qs(e.what())));
            return;
        }
        announce_export(dlg, *path);
    });
    // The figures are a copy here too, but db is captured by reference for the business details,
    // which are read at the click; it must outlive the window.
    QObject::connect(pdf, &QPushButton::clicked, dlg, [dlg, ageing, &db] {
        auto path = ask_export_path(dlg, "Guardar antigüedad", "Antiguedad_" + qs(ageing.fecha) + ".pdf", "Documento PDF (*.pdf)");
        if (!path) return;
        try {
            write_ageing_pdf(ageing, business(db), clock().now(), path->toStdString());
        } catch (const std::exception& e) {
            dialogs().error(dlg, "Error", QString("No se pudo exportar: %1").arg(qs(e.what())));
            return;
        }
        // Reached only after the write returned without throwing, so a failed export is not
        // announced as done.
        announce_export(dlg, *path);
    });
    QObject::connect(close, &QPushButton::clicked, dlg, &QDialog::close);
    dlg->open();
    return dlg;
}

// Returns the path of the written PDF. An empty string covers a failed reading, no statement for
// the client, a cancelled path question and a failed write; only the two failures show an error.
QString export_client_statement(QWidget* parent, DatabaseManager& db, int64_t cliente_id) {
    const std::string today = today_ymd();
    // The period runs from the first of January to today: "2024-08-15" gives "2024-01-01".
    const std::string from = today.substr(0, 4) + "-01-01";
    std::optional<ClientStatement> s;
    try {
        s = db.get_client_statement(cliente_id, from, today);
    } catch (const std::exception& e) {
        dialogs().error(parent, "Error", qs(e.what()));
        return {};
    }
    if (!s) return {};
    // The client's name goes through safe_file_component because it becomes part of the suggested
    // file name, where characters such as a slash would not do.
    auto path = ask_export_path(parent, "Guardar estado de cuenta",
                                "Estado_Cuenta_" + qs(safe_file_component(s->cliente_nombre)) + "_" + qs(today) + ".pdf",
                                "Documento PDF (*.pdf)");
    if (!path) return {};
    try {
        write_client_statement_pdf(*s, business(db), clock().now(), path->toStdString());
    } catch (const std::exception& e) {
        dialogs().error(parent, "Error", QString("No se pudo generar el estado de cuenta: %1").arg(qs(e.what())));
        return {};
    }
    announce_export(parent, *path);
    return *path;
}

}  // namespace vendara::ui
