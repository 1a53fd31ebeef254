/*
 * Shows the purchases of a date range and supplier in a sortable table with a totals line, and
 * starts the actions on them: new supplier, new purchase, void and export. The two dates and the
 * supplier box form the query; reload() reads them, fills purchases_ from the database and
 * rebuilds the table rows and the totals from it. Table rows and purchases_ keep the same order,
 * which is how void_row() gets from a row to its purchase. A saved purchase window and a
 * successful void both end in reload(), so the screen follows the database.
 */
#include "modules/purchases/purchases_module.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "database_manager.h"
#include "modules/inventory/stock_ui.h"
#include "modules/purchases/purchase_window.h"
#include "modules/purchases/supplier_window.h"
#include "support/export_helper.h"
#include "support/text.h"
#include "theme/theme.h"
#include "util/money.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

// The widgets hang from this frame or its toolbar, so Qt deletes them with it. `db` is kept as a
// reference and has to outlive the module.
PurchasesModule::PurchasesModule(QWidget* parent, DatabaseManager& db) : QFrame(parent), db_(db) {
    setObjectName("purchasesModule");
    setAttribute(Qt::WA_StyledBackground);
    // The selector names this one object, because a bare background rule would also cascade to the
    // child widgets. It has to match the object name set above; the toolbar below works the same
    // way.
    setStyleSheet(QString("QFrame#purchasesModule { background-color: %1; }").arg(Theme::BG_PRIMARY));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(12);
    auto* title_row = new QHBoxLayout;
    title_row->addWidget(stock_heading("Compras a proveedores", this), 1);
    auto* supplier_btn = stock_button("Nuevo proveedor", "user-plus", "outline", this);
    new_btn_ = stock_button("Nueva compra", "plus", "success", this);
    title_row->addWidget(supplier_btn);
    title_row->addWidget(new_btn_);
    v->addLayout(title_row);

    auto* bar = new QFrame(this);
    bar->setObjectName("purchasesToolbar");
    bar->setStyleSheet(QString("QFrame#purchasesToolbar { background-color: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(Theme::BG_SECONDARY, Theme::BORDER));
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(15, 10, 15, 10);
    bh->setSpacing(8);
    auto label = [&](const QString& t) {
        auto* l = new QLabel(t, bar);
        l->setFont(Theme::font(12, true));
        Theme::set_role(l, "tone", "secondary");
        return l;
    };
    from_ = new QDateEdit(QDate::currentDate().addDays(-30), bar);
    to_ = new QDateEdit(QDate::currentDate(), bar);
    for (QDateEdit* d : {from_, to_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yyyy");
        d->setFixedHeight(38);
        d->setMinimumWidth(140);
        d->setFont(Theme::font(12));
    }
    supplier_ = new QComboBox(bar);
    supplier_->setFixedHeight(38);
    supplier_->setFont(Theme::font(12));
    supplier_->setMinimumWidth(220);
    auto* search = stock_button("Consultar", "search", "primary", bar);
    auto* void_btn = stock_button("Anular compra", "x", "danger", bar);
    bh->addWidget(label("Desde"));
    bh->addWidget(from_);
    bh->addWidget(label("Hasta"));
    bh->addWidget(to_);
    bh->addWidget(label("Proveedor"));
    bh->addWidget(supplier_, 1);
    bh->addWidget(search);
    bh->addSpacing(10);
    bh->addWidget(void_btn);
    auto* export_btn = stock_button("Exportar", "download", "outline", bar);
    export_btn->setObjectName("listExport");
    bh->addWidget(export_btn);
    v->addWidget(bar);

    model_ = new StockTableModel({"N°", "Fecha", "Proveedor", "Factura", "Moneda", "Tasa", "Total Bs", "Total $", "Líneas",
                                  "Estado"},
                                 this);
    // Column indexes count from 0 in the heading list above: N°, Tasa, Total Bs, Total $ and
    // Líneas. Moving a heading means changing these, the widths below and the row built in
    // reload().
    model_->set_numeric({0, 5, 6, 7, 8});
    table_ = stock_table(model_, this);
    // Nine widths for ten columns: Estado, the last one, is left without a fixed width here.
    const int widths[] = {60, 150, 220, 110, 80, 80, 130, 110, 70};
    for (int c = 0; c < 9; ++c) table_->setColumnWidth(c, widths[c]);
    make_sortable(table_);
    v->addWidget(table_, 1);
    totals_ = new QLabel(this);
    totals_->setFont(Theme::font(14, true));
    Theme::set_role(totals_, "tone", "text");
    totals_->setAlignment(Qt::AlignRight);
    v->addWidget(totals_);

    connect(search, &QPushButton::clicked, this, [this] { reload(); });
    // activated comes only from a choice by the user, so the refill in reload_suppliers() does not
    // start a query. The date edits are not connected at all: a new date counts from the next
    // reload().
    connect(supplier_, &QComboBox::activated, this, [this] { reload(); });
    connect(new_btn_, &QPushButton::clicked, this, [this] { open_purchase_window(); });
    connect(supplier_btn, &QPushButton::clicked, this, [this] {
        SupplierWindow w(this, db_);
        if (w.exec() == QDialog::Accepted) reload_suppliers();
    });
    connect(void_btn, &QPushButton::clicked, this, [this] {
        auto idx = table_->currentIndex();
        if (!idx.isValid()) {
            dialogs().warning(this, "Anular compra", "Seleccione la compra que va a anular.");
            return;
        }
        // Sorting changes the order in the view but not in purchases_, so the view row is turned
        // into the model row before void_row() uses it as an index.
        void_row(source_row(table_, idx.row()));
    });
    connect(export_btn, &QPushButton::clicked, this, [this] {
        export_list(this, *table_->model(), "Compras",
                    "Compras_" + from_->date().toString("yyyyMMdd") + "_" + to_->date().toString("yyyyMMdd"));
    });
    // The supplier box is filled first because reload() takes its supplier from the current entry.
    reload_suppliers();
    reload();
}

// Refills the filter and keeps the chosen supplier when it is still listed. The first entry
// carries an invalid QVariant, which reload() reads as "no supplier filter"; the others carry the
// supplier id. If the read fails, that first entry remains and the screen can still query.
void PurchasesModule::reload_suppliers() {
    const QVariant keep = supplier_->currentData();
    supplier_->clear();
    supplier_->addItem("Todos los proveedores", QVariant());
    try {
        for (const Supplier& s : db_.get_proveedores("", true))
            supplier_->addItem(qs(s.nombre), QVariant::fromValue<qlonglong>(s.id));
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    // With supplier 7 chosen, findData looks for id 7 in the new list; if it is gone the result is
    // -1 and the filter falls back to entry 0, all suppliers.
    int i = keep.isValid() ? supplier_->findData(keep) : 0;
    supplier_->setCurrentIndex(i < 0 ? 0 : i);
}

// Queries with the current filter and rebuilds everything derived from it. When the query fails,
// purchases_ is emptied first, so the table and totals show nothing rather than the rows of an
// earlier filter.
void PurchasesModule::reload() {
    std::optional<int64_t> sid;
    if (QVariant d = supplier_->currentData(); d.isValid()) sid = d.toLongLong();
    try {
        purchases_ = db_.get_compras(from_->date().toString("yyyy-MM-dd").toStdString(),
                                     to_->date().toString("yyyy-MM-dd").toStdString(), sid);
    } catch (const std::exception& e) {
        purchases_.clear();
        dialogs().error(this, "Error", qs(e.what()));
    }
    std::vector<QStringList> rows;
    double usd = 0, bs = 0;
    for (const PurchaseSummary& p : purchases_) {
        const bool voided = p.estado == PURCHASE_STATE_VOIDED;
        // Voided purchases stay in the list but not in the sums: 10.00, 5.50 and a voided 20.00
        // give 15.50. Rounding to two decimals happens once, on the finished sums.
        if (!voided) {
            usd += p.total_usd;
            bs += p.total_bs;
        }
        rows.push_back({QString::number(p.id), qs(p.fecha), p.proveedor.empty() ? QString("(Sin proveedor)") : qs(p.proveedor),
                        qs(p.factura), p.moneda == "VES" ? "Bs" : "$", QString::number(p.tasa, 'f', 2),
                        qs(format_currency(p.total_bs, false)), money_text(p.total_usd), QString::number(p.lineas),
                        voided ? "Anulada: " + qs(p.anulacion_motivo) : QString("Registrada")});
    }
    model_->set_rows(std::move(rows));
    totals_->setText(QString("Total del período (sin anuladas): %1 · Bs %2")
                         .arg(money_text(round_to(usd, 2)), qs(format_currency(round_to(bs, 2), false))));
}

// Each call opens a new window, which deletes itself on closing, so the returned pointer is good
// only until then. Its saved signal refreshes the list.
PurchaseWindow* PurchasesModule::open_purchase_window() {
    auto* w = new PurchaseWindow(this, db_);
    w->setAttribute(Qt::WA_DeleteOnClose);
    connect(w, &PurchaseWindow::saved, this, [this] { reload(); });
    w->show();
    return w;
}

// `row` is an index into purchases_, not a row of the sorted view. A row out of range, a purchase
// already voided, a cancelled question or a refusal by the database returns false and leaves the
// list as it was.
bool PurchasesModule::void_row(int row) {
    if (row < 0 || row >= int(purchases_.size())) return false;
    const PurchaseSummary& p = purchases_[size_t(row)];
    if (p.estado == PURCHASE_STATE_VOIDED) {
        dialogs().warning(this, "Anular compra", "La compra ya estaba anulada.");
        return false;
    }
    auto reason = dialogs().ask_text(this, "Anular compra",
                                     QString("Motivo de la anulación de la compra %1 (su mercancía sale del stock):").arg(p.id));
    if (!reason) return false;
    // The reason is trimmed but not checked for being empty here; the answer in `r` decides
    // whether the void went through.
    Result r = db_.anular_compra(p.id, reason->trimmed().toStdString());
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return false;
    }
    // The list is refreshed before the message so the voided state is already visible behind it.
    // reload() replaces the contents of purchases_, which ends the reference `p`; only `r` may be
    // used from here on.
    reload();
    dialogs().info(this, "Éxito", qs(r.message));
    return true;
}

}  // namespace vendara::ui
