/*
 * Shows the sales history with filters, summary cards, a detail dialog and a PDF export, next to a
 * second page of reports. A filter change goes through apply_filter() to the model and then to
 * load_data(), which shows the list at once and leaves the counting and summing to background
 * readers. Those readers work on copies of the filter and hand results back through post_, so
 * widgets are touched on the GUI thread only. generation_ numbers the loads, and a result from an
 * earlier load is dropped. Voiding a sale in the detail dialog or turning the order around starts
 * a new load.
 */
#include "modules/reports/reports_module.h"
#include "modules/reports/sales_book_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <chrono>

#include "auth.h"
#include "database_manager.h"
#include "documents/print_service.h"
#include "modules/reports/sale_detail_dialog.h"
#include "modules/reports/sales_history_model.h"
#include "modules/reports/sales_reports_view.h"
#include "support/after_paint.h"
#include "support/document_watch.h"
#include "support/gui_post.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/empty_state.h"
#include "widgets/labels.h"

namespace vendara::ui {

namespace {

// `kind` becomes the theme's "btn" role, the same property show_page() rewrites to mark the active
// tab.
QPushButton* header_button(const QString& text, const QString& icon, const char* kind, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(Theme::font(12, true));
    b->setIcon(icons().icon(icon, 18, "white"));
    b->setIconSize(QSize(18, 18));
    b->setFixedHeight(38);
    b->setCursor(Qt::PointingHandCursor);
    Theme::set_role(b, "btn", kind);
    return b;
}

}  // namespace

// Builds the screen from the header down and loads last. The order matters: the filter bar must
// exist before current_filter() is read for the model, and the model, table, cards and empty state
// must exist before load_data() writes to them.
ReportsModule::ReportsModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth, PrintService* printer)
    : QFrame(parent), db_(db), auth_(auth), post_(std::make_shared<GuiPost>(this)) {
    // Without a printer from the caller the module creates its own and own_printer_ keeps it
    // alive. printer_ only points at the one in use, so a printer passed in has to outlive the
    // module.
    if (!printer) {
        own_printer_ = std::make_unique<PrintService>(db_.logger);
        printer = own_printer_.get();
    }
    printer_ = printer;
    Theme::set_role(this, "card", "transparent");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);

    auto* header = new QWidget(this);
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(30, 20, 30, 10);
    hh->addWidget(make_label("Historial de Ventas y Reportes", 24, true, "primary", header));
    hh->addSpacing(16);
    history_tab_ = new QPushButton("Historial", header);
    reports_tab_ = new QPushButton("Informes", header);
    for (QPushButton* b : {history_tab_, reports_tab_}) {
        b->setCheckable(true);
        // Auto-exclusive buttons exclude each other only under the same parent, so both tabs have
        // to stay children of the header.
        b->setAutoExclusive(true);
        b->setFont(Theme::font(11, true));
        b->setFixedHeight(34);
        b->setCursor(Qt::PointingHandCursor);
        Theme::set_role(b, "btn", "secondary");
        hh->addWidget(b);
    }
    history_tab_->setChecked(true);
    Theme::set_role(history_tab_, "btn", "primary");
    hh->addStretch(1);
    refresh_btn_ = header_button(" Actualizar", "refresh-cw", "primary", header);
    export_btn_ = header_button(" Exportar PDF", "file-text", "success", header);
    hh->addWidget(refresh_btn_);
    hh->addSpacing(10);
    hh->addWidget(export_btn_);
    hh->addSpacing(10);
    hh->addWidget(sales_book_button(header, db_, *printer_));
    grid->addWidget(header, 0, 0);
    pages_ = new QStackedWidget(this);
    auto* history = new QWidget(pages_);
    auto* hgrid = new QGridLayout(history);
    hgrid->setContentsMargins(0, 0, 0, 0);
    hgrid->setSpacing(0);
    hgrid->setRowStretch(2, 1);
    hgrid->addWidget(build_filter_bar(), 0, 0);
    pages_->addWidget(history);
    reports_ = new SalesReportsView(pages_, db_);
    pages_->addWidget(reports_);
    grid->addWidget(pages_, 1, 0);

    auto* summary = new QWidget(history);
    auto* sh = new QHBoxLayout(summary);
    sh->setContentsMargins(30, 10, 30, 10);
    sh->setSpacing(10);
    auto card = [&](const QString& title, const QString& icon, const QString& color, const char* tone,
                    const QString& initial) {
        auto* f = new QFrame(summary);
        Theme::apply_card_style(f);
        auto* fh = new QHBoxLayout(f);
        fh->setContentsMargins(18, 12, 18, 12);
        fh->setSpacing(12);
        fh->addWidget(make_icon_label(icon, 18, color, f), 0, Qt::AlignTop);
        auto* col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(make_label(title, 10, true, "secondary", f));
        QLabel* value = make_label(initial, 18, true, tone, f);
        col->addWidget(value);
        fh->addLayout(col, 1);
        sh->addWidget(f, 1);
        return value;
    };
    usd_value_ = card("TOTAL USD", "dollar-sign", Theme::SUCCESS, "success", "0.00");
    bs_value_ = card("TOTAL BS", "coins", Theme::WARNING, "warning", "0.00");
    count_value_ = card("VENTAS TOTALES", "shopping-bag", Theme::PRIMARY, "primary", "0");
    hgrid->addWidget(summary, 1, 0);

    auto* holder = new QWidget(history);
    auto* hv = new QVBoxLayout(holder);
    hv->setContentsMargins(30, 10, 30, 30);
    auto* frame = new QFrame(holder);
    Theme::apply_card_style(frame);
    auto* fv = new QGridLayout(frame);
    fv->setContentsMargins(1, 1, 1, 1);
    model_ = new SalesHistoryModel(db_, this);
    model_->set_filter(current_filter());
    table_ = new QTableView(frame);
    table_->setModel(model_);
    Theme::style_table(table_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < SalesHistoryModel::ColumnCount; ++c) table_->setColumnWidth(c, 120);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    follow_key_order();
    fv->addWidget(table_, 0, 0);
    empty_ = new EmptyState(frame, "No hay ventas registradas",
                            "Las ventas del día aparecerán aquí una vez que se procesen.", "shopping-bag", &icons());
    empty_->setContentsMargins(0, 50, 0, 0);
    // Shares the grid cell of the table and therefore lies over it; load_data() shows it only when
    // the list is empty.
    fv->addWidget(empty_, 0, 0, Qt::AlignTop | Qt::AlignHCenter);
    empty_->hide();
    hv->addWidget(frame);
    hgrid->addWidget(holder, 2, 0);

    connect(refresh_btn_, &QPushButton::clicked, this, &ReportsModule::load_data);
    connect(history_tab_, &QPushButton::clicked, this, [this] { show_page(0); });
    connect(reports_tab_, &QPushButton::clicked, this, [this] { show_page(1); });
    connect(export_btn_, &QPushButton::clicked, this, &ReportsModule::on_export_pdf);
    // Opens the first selected row and falls back to the clicked one when no whole row is
    // selected.
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        const auto rows = table_->selectionModel()->selectedRows();
        open_detail(rows.isEmpty() ? i.row() : rows.first().row());
    });

    load_data();
}

ReportsModule::~ReportsModule() {
    // The readers hold a pointer to this module but use it only inside posted callbacks, so
    // posting is cut off before the wait for them begins.
    post_->detach();
    // The readers use the facade, which may go soon after this view: they end first.
    for (auto& w : workers_) w.wait();
}

// Runs `work` on its own thread and keeps the future, because the future of std::async blocks in
// its destructor until the work ends: letting it go here would freeze the GUI. Finished ones are
// cleared on the next call, where dropping them costs nothing. workers_ has no lock, so this
// belongs on the GUI thread. std::async throws std::system_error when no thread can be started,
// and the callers handle that.
void ReportsModule::run_in_background(std::function<void()> work) {
    std::erase_if(workers_, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    workers_.push_back(std::async(std::launch::async, std::move(work)));
}

// Reloads the list and starts the readers for its count and sums. Each load takes the next
// generation number: if load 1 is still summing when a filter change starts load 2, its results
// find 1 != 2 and are dropped without touching the cards or the waiting_ counter. A failed reload
// is reported, and the rest goes on with the total the model then gives.
void ReportsModule::load_data() {
    try {
        model_->reload();
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    const int64_t n = model_->total();
    empty_->setVisible(n == 0);
    // Past the first page the count comes with the totals; until then only a bound is known.
    count_value_->setText(model_->count_known() ? QString::number(n) : "Más de " + QString::number(n));
    // Nothing to sum, so no reader starts. Raising the generation discards readers still under way
    // from an earlier load, and totals_ready goes out before this call returns.
    if (n == 0) {
        ++generation_;
        pending_ = false;
        show_summary({});
        emit totals_ready();
        return;
    }
    // Summing a long history takes a while; the list is usable meanwhile. Its first page is
    // read before the sum starts, so the two do not compete.
    (void)model_->row_at(0);
    usd_value_->setText("…");
    bs_value_->setText("…");
    pending_ = true;
    const int gen = ++generation_;
    // The readers get copies of all they need, so they never look at the model from another
    // thread. The shared pointer keeps the poster alive for as long as a reader holds it. Both
    // readers use the same filter and the same upper id, so the count of the list and the sums
    // cover the same sales even if new ones are recorded meanwhile.
    auto post = post_;
    DatabaseManager* db = &db_;
    const HistoryFilter filter = model_->filter();
    const int64_t upto = model_->upto_id();
    const bool count_blocks = !model_->count_known();
    const bool oldest = model_->oldest_first();
    // The rest of the list and the sums are read side by side; the totals are "ready" once both
    // have arrived.
    waiting_ = count_blocks ? 2 : 1;
    // Called from posted callbacks after their generation check, so waiting_ needs no lock. With
    // two readers it goes 2, 1, 0 and the signal goes out at 0, whichever ends first. A reader
    // that failed calls it too; otherwise totals_ready would never come.
    auto arrived = [self = this] {
        if (--self->waiting_ > 0) return;
        self->pending_ = false;
        emit self->totals_ready();
    };
    // The sums start once the first page is on screen: reading a long history on two threads
    // while the view draws its first frame would slow that frame down.
    after_next_paint(table_->viewport(), [=, this] {
        if (gen != generation_) return;  // a newer load is on its way
        try {
            if (count_blocks) {
                run_in_background([post, db, gen, filter, upto, oldest, arrived, self = this] {
                    // Stays empty when the read fails; the model then keeps the bound it had and
                    // the load still completes.
                    std::optional<HistoryBlocks> b;
                    try {
                        b = db->get_sales_history_blocks(filter, upto, oldest);
                    } catch (const std::exception& e) {
                        db->logger.error(std::string("Error al contar las ventas: ") + e.what());
                    }
                    post->post([self, gen, b, arrived] {
                        if (gen != self->generation_) return;  // a newer load is on its way
                        if (b) self->model_->set_blocks(*b);
                        arrived();
                    });
                });
            }
            run_in_background([post, db, gen, filter, upto, arrived, self = this] {
                SalesSummary s;
                bool read = false;
                try {
                    const HistoryTotals t = db->get_sales_history_totals(filter, upto);
                    s = {t.counted, t.total_usd, t.total_bs};
                    read = true;
                } catch (const std::exception& e) {
                    db->logger.error(std::string("Error al totalizar las ventas: ") + e.what());
                }
                post->post([self, gen, s, read, arrived] {
                    if (gen != self->generation_) return;  // a newer load is on its way
                    self->show_summary(s);
                    // Voided sales are listed but not counted: the count is the summary's.
                    if (read) self->count_value_->setText(QString::number(s.count));
                    arrived();
                });
            });
        } catch (const std::system_error&) {
            // No thread to be had: read here, and let a reader that did start be ignored.
            ++generation_;
            pending_ = false;
            // Both reads run here one after the other, so waiting_ is not used and totals_ready is
            // emitted directly once everything is set.
            if (count_blocks) model_->set_blocks(db_.get_sales_history_blocks(filter, upto, oldest));
            const HistoryTotals t = db_.get_sales_history_totals(filter, upto);
            const SalesSummary s{t.counted, t.total_usd, t.total_bs};
            show_summary(s);
            count_value_->setText(QString::number(s.count));
            emit totals_ready();
        }
    });
}

void ReportsModule::show_summary(const SalesSummary& s) {
    usd_value_->setText(money_text(s.total_usd));
    bs_value_->setText("Bs " + money_text(s.total_bs, false));
    // A summary of zero sales does not overwrite the count while the list has rows, since it may
    // stand for a failed read. With three voided sales listed, the text stays as it was here, and
    // load_data() then writes 0 itself because its read succeeded.
    if (s.count > 0 || model_->total() == 0) count_value_->setText(QString::number(s.count));
}

// Page 0 is the history and page 1 the reports, in the order they were added to pages_. Refresh
// and export act on the history, so they are hidden on the other page. setChecked() does not emit
// clicked, so the tabs do not call back into this method.
void ReportsModule::show_page(int page) {
    pages_->setCurrentIndex(page);
    (page == 0 ? history_tab_ : reports_tab_)->setChecked(true);
    Theme::set_role(history_tab_, "btn", page == 0 ? "primary" : "secondary");
    Theme::set_role(reports_tab_, "btn", page == 1 ? "primary" : "secondary");
    refresh_btn_->setVisible(page == 0);
    export_btn_->setVisible(page == 0);
    // The reports are read when first asked for, not with the history.
    if (page == 1 && !reports_->report() && !reports_->closing()) reports_->load();
}

// Creates the filter controls and connects them last. The caller places the bar in its layout.
QWidget* ReportsModule::build_filter_bar() {
    auto* bar = new QWidget(this);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(30, 0, 30, 0);
    h->setSpacing(8);
    range_ = new QComboBox(bar);
    // current_filter() goes by the position of these entries, 0 to 5, and the date edits appear at
    // position 5. A new or moved entry needs both places changed.
    range_->addItems({"Todas las fechas", "Hoy", "Ayer", "Esta semana", "Este mes", "Rango de fechas"});
    range_->setToolTip("Período de las ventas mostradas");
    from_ = new QDateEdit(QDate::currentDate(), bar);
    to_ = new QDateEdit(QDate::currentDate(), bar);
    for (QDateEdit* e : {from_, to_}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat("dd/MM/yyyy");
        e->setVisible(false);
    }
    search_ = new QLineEdit(bar);
    search_->setPlaceholderText("Buscar por código, cliente o cajero");
    search_->setClearButtonEnabled(true);
    search_->setMinimumWidth(220);
    method_ = new QComboBox(bar);
    method_->setToolTip("Método de pago");
    // Has to come before the connections below: adding the first entry moves the index from -1 to
    // 0, and apply_filter() would then use model_, which the constructor creates later. The same
    // holds for the other boxes and the check mark.
    fill_methods();
    type_ = new QComboBox(bar);
    // Also read by position: 1 and 2 set the sale type, 0 leaves it open.
    type_->addItems({"Contado y crédito", "Contado", "Crédito"});
    voided_ = new QCheckBox("Mostrar anuladas", bar);
    voided_->setChecked(true);
    h->addWidget(range_);
    h->addWidget(from_);
    h->addWidget(to_);
    h->addWidget(search_, 1);
    h->addWidget(method_);
    h->addWidget(type_);
    h->addWidget(voided_);

    // Typing waits for a pause before the list is read again.
    search_timer_ = new QTimer(this);
    search_timer_->setSingleShot(true);
    search_timer_->setInterval(300);
    connect(search_timer_, &QTimer::timeout, this, &ReportsModule::apply_filter);
    // start() on a running timer begins the 300 ms again, so five letters typed 100 ms apart cause
    // one read, 300 ms after the last.
    connect(search_, &QLineEdit::textChanged, search_timer_, qOverload<>(&QTimer::start));
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        // Enter searches at once; a timer left running would read the same list a second time.
        search_timer_->stop();
        apply_filter();
    });
    connect(range_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        from_->setVisible(i == 5);
        to_->setVisible(i == 5);
        apply_filter();
    });
    for (QDateEdit* e : {from_, to_}) connect(e, &QDateEdit::dateChanged, this, &ReportsModule::apply_filter);
    connect(method_, qOverload<int>(&QComboBox::currentIndexChanged), this, &ReportsModule::apply_filter);
    connect(type_, qOverload<int>(&QComboBox::currentIndexChanged), this, &ReportsModule::apply_filter);
    connect(voided_, &QCheckBox::toggled, this, &ReportsModule::apply_filter);
    return bar;
}

// Each entry carries as data the name that current_filter() passes on. Credit is added by hand
// after the methods read from the database. A failed read is only logged and leaves the two fixed
// entries, so the history stays usable.
void ReportsModule::fill_methods() {
    method_->clear();
    method_->addItem("Todos los métodos", QString());
    try {
        for (const MetodoPago& m : db_.get_metodos_pago(false))
            method_->addItem(qs(m.metodo_pago_nombre), qs(m.metodo_pago_nombre));
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al leer los métodos de pago: ") + e.what());
    }
    method_->addItem("Crédito", QString("Crédito"));
}

// Turns the controls into a filter, with dates as yyyy-MM-dd text and both ends included in the
// chosen period. Before the filter bar exists it returns a default filter.
HistoryFilter ReportsModule::current_filter() const {
    HistoryFilter f;
    if (!range_) return f;
    const QDate today = QDate::currentDate();
    QDate from, to;
    switch (range_->currentIndex()) {
        case 1: from = to = today; break;
        case 2: from = to = today.addDays(-1); break;
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday: a Wednesday goes back 1 - 3 = -2
        // days, a Monday stays, a Sunday goes back 6.
        case 3: from = today.addDays(1 - today.dayOfWeek()), to = today; break;  // from Monday
        case 4: from = QDate(today.year(), today.month(), 1), to = today; break;
        case 5:
            // The two dates may be entered in either order: from the 10th to the 3rd is read as
            // the 3rd to the 10th.
            from = std::min(from_->date(), to_->date());
            to = std::max(from_->date(), to_->date());
            break;
        // Entry 0 leaves both dates invalid, so the filter carries no date bounds.
        default: break;
    }
    if (from.isValid()) f.date_from = from.toString("yyyy-MM-dd").toStdString();
    if (to.isValid()) f.date_to = to.toString("yyyy-MM-dd").toStdString();
    f.search = search_->text().trimmed().toStdString();
    f.metodo = method_->currentData().toString().toStdString();
    if (type_->currentIndex() == 1) f.tipo = "Contado";
    if (type_->currentIndex() == 2) f.tipo = "Crédito";
    f.include_voided = voided_->isChecked();
    return f;
}

void ReportsModule::apply_filter() {
    // The model gets the filter first, because load_data() reloads from it and copies it for the
    // readers.
    model_->set_filter(current_filter());
    load_data();
}

// Opens the receipt of the sale in `row` and returns its dialog, or null when there is none to
// show. A negative row means nothing was selected and is answered with a warning; a row or receipt
// that is not found returns null silently. The dialog belongs to this module and is replaced by
// the next call, so callers should not keep the pointer.
SaleDetailDialog* ReportsModule::open_detail(int row) {
    if (row < 0) {
        dialogs().warning(this, "Atención", "Seleccione una venta para ver detalles.");
        return nullptr;
    }
    std::optional<Row> r = model_->row_at(row);
    if (!r) return nullptr;
    std::optional<SaleReceipt> sale;
    try {
        sale = db_.get_sale_receipt((*r)["venta_codigo"].as_text());
        if (!sale) return nullptr;
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
        return nullptr;
    }
    // deleteLater() waits for the event loop, so the old dialog is not destroyed while one of its
    // own handlers may still be running.
    if (detail_) detail_->deleteLater();
    detail_ = new SaleDetailDialog(this, db_, auth_, *printer_, std::move(*sale));
    detail_->set_settings_source(settings_);
    connect(detail_, &SaleDetailDialog::sale_voided, this, &ReportsModule::load_data);
    detail_->open();
    return detail_;
}

// Reads the listed sales on a background thread and hands them to `finish` on the GUI thread,
// which starts the document. The export button stays disabled in between, so two exports cannot
// read at once.
void ReportsModule::on_export_pdf() {
    // The whole history can be long: it is read off the GUI thread, and the button waits.
    export_btn_->setEnabled(false);
    auto post = post_;
    DatabaseManager* db = &db_;
    // What the list shows, voided sales aside: the report sums what it lists.
    HistoryFilter shown = model_->filter();
    shown.include_voided = false;
    const int64_t upto = model_->upto_id();
    auto finish = [self = this](std::vector<ReportRow> rows, std::optional<BusinessConfig> config, std::string error,
                                std::vector<DailyTaxTotals> iva) {
        // Comes first so that each way out below leaves the button usable.
        self->export_btn_->setEnabled(true);
        // The error is tested before the empty list: a failed read can leave no rows or only some
        // pages, and neither should pass for a result.
        if (!error.empty()) {
            dialogs().error(self, "Error", QString("No se pudo generar el reporte: %1").arg(qs(error)));
            return;
        }
        if (rows.empty()) {
            dialogs().warning(self, "Sin Datos", "No hay ventas para exportar.");
            return;
        }
        if (!start_document(
                self, self->post_, *self->printer_,
                [&] { return self->printer_->generate_sales_report(std::move(rows), config, std::move(iva)); },
                "Reporte generado: ",
                "No se pudo generar el reporte: "))
            return;
        dialogs().info(self, "Éxito", "El reporte consolidado se ha generado en la carpeta " + document_place("Reportes_Exportados") + ".");
        emit self->export_handed_over();
    };
    try {
        run_in_background([post, db, finish, shown, upto] {
            std::vector<ReportRow> rows;
            std::optional<BusinessConfig> config;
            std::string error;
            std::vector<DailyTaxTotals> iva;
            try {
                HistoryCursor c;
                c.upto_id = upto;
                // Reads pages of 2000 until one comes back short: 4500 sales take pages of 2000,
                // 2000 and 500, and exactly 4000 take a third, empty page. The short-page test
                // also guards page.back(), which needs a row. Ids go downwards, so after a page
                // ending at id 501 the next starts at 500.
                for (;;) {
                    Rows page = db->get_sales_history(shown, c, 2000);
                    for (const Row& s : page) rows.push_back(report_row_from_row(s));
                    if (page.size() < 2000) break;
                    c.from_id = page.back()["venta_id"].as_int() - 1;  // the next page by key
                }
                config = document_business_config(*db);
                // A missing date becomes the widest bound in the same yyyy-MM-dd form.
                iva = db->get_tax_totals_by_day(shown.date_from.value_or("0000-01-01"), shown.date_to.value_or("9999-12-31"));
            } catch (const std::exception& e) {
                error = e.what();
            }
            // The rows are moved rather than copied, as the list can be long; moving them out
            // again is why the lambda is mutable.
            post->post([finish, rows = std::move(rows), config, error, iva = std::move(iva)]() mutable {
                finish(std::move(rows), config, error, std::move(iva));
            });
        });
    } catch (const std::system_error& e) {
        // No reader started, so `finish` will not run and the button has to be enabled here.
        export_btn_->setEnabled(true);
        dialogs().error(this, "Error", QString("No se pudo generar el reporte: %1").arg(qs(e.what())));
    }
}

void ReportsModule::follow_key_order() {
    // A click on the code or the date heading turns the whole list around; the other headings
    // leave the order as it is, and the arrow stays on the date.
    QHeaderView* header = table_->horizontalHeader();
    // Set before sorting is enabled, because setSortingEnabled(true) sorts at once by the column
    // and direction the header shows.
    header->setSortIndicator(SalesHistoryModel::Fecha, Qt::DescendingOrder);
    table_->setSortingEnabled(true);
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this, header](int section, Qt::SortOrder) {
        if (SalesHistoryModel::sorts_by(section)) return;
        // Putting the arrow back would emit sortIndicatorChanged again and make the view sort once
        // more, so the header is silenced. The direction comes from the model, which still holds
        // the order in force.
        QSignalBlocker block(header);
        header->setSortIndicator(SalesHistoryModel::Fecha,
                                 model_->oldest_first() ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    // Connected after the first sort above, which runs while the constructor has not yet created
    // the empty state that load_data() uses.
    connect(model_, &SalesHistoryModel::order_changed, this, &ReportsModule::load_data);
}

}  // namespace vendara::ui
