/*
 * Shows a sales report or one day's closing for the chosen period and exports it as PDF or Excel.
 * A change of selector runs load(), which reads the figures on a worker thread and posts the
 * result back; the posted callback stores it in report_ or closing_ and fills the table, summary
 * and chart area. The exports write from those two members, so they follow what was last read, not
 * the selectors. generation_ ties each result to the load that asked for it. The destructor waits
 * for the workers, since they reach the database through a raw pointer.
 */
#include "modules/reports/sales_reports_view.h"

#include <QBarCategoryAxis>
#include <QHorizontalBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QValueAxis>
#include <QVBoxLayout>
#include <chrono>

#include "database_manager.h"
#include "documents/report_documents.h"
#include "support/document_watch.h"
#include "support/export_helper.h"
#include "support/gui_post.h"
#include "support/text.h"
#include "theme/theme.h"
#include "util/clock.h"
#include "util/strings.h"
#include "widgets/dialogs.h"
#include "widgets/labels.h"

namespace vendara::ui {

namespace {

// ByProduct goes through the default branch. DayClosingKind would land there too, so load() tests
// for the closing before it calls this.
ReportGrouping grouping_of(int kind) {
    switch (kind) {
        case SalesReportsView::ByCategory: return ReportGrouping::Category;
        case SalesReportsView::ByCashier: return ReportGrouping::Cashier;
        case SalesReportsView::ByMethod: return ReportGrouping::Method;
        case SalesReportsView::ByHour: return ReportGrouping::Hour;
        default: return ReportGrouping::Product;
    }
}

// The item is created without an owner; the model takes it over once it is appended in a row.
QStandardItem* cell(const QString& text, bool right = false) {
    auto* it = new QStandardItem(text);
    it->setEditable(false);
    it->setTextAlignment(right ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return it;
}

QString qty_text(double v) { return QString::number(v, 'f', 3); }
QString pct_text(double v) { return QString::number(v, 'f', 2) + " %"; }

}  // namespace

// Builds the widgets and connects them last, so that filling the combo boxes and choosing the
// initial range start no read. The constructor reads nothing itself: the view stays empty until
// load() is called or a selector changes.
SalesReportsView::SalesReportsView(QWidget* parent, DatabaseManager& db)
    : QFrame(parent), db_(db), post_(std::make_shared<GuiPost>(this)) {
    Theme::set_role(this, "card", "transparent");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(30, 0, 30, 20);
    v->setSpacing(10);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    kind_ = new QComboBox(this);
    kind_->addItems({"Ventas por producto", "Ventas por categoría", "Ventas por cajero", "Ventas por método de pago",
                     "Ventas por hora", "Cierre del día"});
    range_ = new QComboBox(this);
    range_->addItems({"Hoy", "Ayer", "Esta semana", "Este mes", "Mes anterior", "Este año", "Rango de fechas"});
    // Index 3 is "Este mes". The switch in period() works by these positions, so a range added or
    // moved in the list must be changed there as well.
    range_->setCurrentIndex(3);
    from_ = new QDateEdit(QDate::currentDate(), this);
    to_ = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* e : {from_, to_}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat("dd/MM/yyyy");
        e->setVisible(false);
    }
    pdf_btn_ = new QPushButton(" PDF", this);
    xlsx_btn_ = new QPushButton(" Excel", this);
    Theme::set_role(pdf_btn_, "btn", "success");
    Theme::set_role(xlsx_btn_, "btn", "primary");
    for (QPushButton* b : {pdf_btn_, xlsx_btn_}) {
        b->setFont(Theme::font(11, true));
        b->setFixedHeight(34);
        b->setCursor(Qt::PointingHandCursor);
    }
    bar->addWidget(kind_);
    bar->addWidget(range_);
    bar->addWidget(from_);
    bar->addWidget(to_);
    bar->addStretch(1);
    bar->addWidget(pdf_btn_);
    bar->addWidget(xlsx_btn_);
    v->addLayout(bar);

    summary_ = make_label("", 11, true, "primary", this);
    summary_->setWordWrap(true);
    v->addWidget(summary_);

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    auto* frame = new QFrame(this);
    Theme::apply_card_style(frame);
    auto* fl = new QVBoxLayout(frame);
    fl->setContentsMargins(1, 1, 1, 1);
    model_ = new QStandardItemModel(this);
    table_ = new QTableView(frame);
    table_->setModel(model_);
    Theme::style_table(table_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(false);
    make_sortable(table_);
    fl->addWidget(table_);
    body->addWidget(frame, 5);
    chart_holder_ = new QFrame(this);
    Theme::apply_card_style(chart_holder_);
    auto* cl = new QVBoxLayout(chart_holder_);
    cl->setContentsMargins(4, 4, 4, 4);
    body->addWidget(chart_holder_, 2);
    chart_holder_->setMinimumWidth(300);
    v->addLayout(body, 1);

    connect(kind_, qOverload<int>(&QComboBox::currentIndexChanged), this, &SalesReportsView::load);
    // Index 6 is "Rango de fechas", the one choice that uses the two date fields; they are hidden
    // for the others.
    connect(range_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        from_->setVisible(i == 6);
        to_->setVisible(i == 6);
        load();
    });
    for (QDateEdit* e : {from_, to_}) connect(e, &QDateEdit::dateChanged, this, &SalesReportsView::load);
    connect(pdf_btn_, &QPushButton::clicked, this, &SalesReportsView::export_pdf);
    connect(xlsx_btn_, &QPushButton::clicked, this, &SalesReportsView::export_xlsx);
}

// Detaches the post object first, then blocks until every worker has ended: a read or a PDF still
// running uses db_, which must outlive it.
SalesReportsView::~SalesReportsView() {
    post_->detach();
    for (auto& w : workers_) w.wait();
}

// Drops the futures that are already finished, then starts the work on a thread of its own. Only
// ready futures may be erased here, because destroying an unfinished one from std::async would
// block the caller until its work ended. Nothing calls get() on them, so the work has to catch and
// report its own errors.
void SalesReportsView::run_in_background(std::function<void()> work) {
    std::erase_if(workers_, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    workers_.push_back(std::async(std::launch::async, std::move(work)));
}

// Turns the range selector into a first and a last date, counted from today unless the user gives
// the dates. For the day's closing both are the last date, so "Este mes" closes today and "Mes
// anterior" closes the last day of that month.
std::pair<std::string, std::string> SalesReportsView::period() const {
    const QDate today = QDate::currentDate();
    QDate from = today, to = today;
    switch (range_->currentIndex()) {
        case 1: from = to = today.addDays(-1); break;
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so on a Wednesday 1 - 3 goes back
        // two days to Monday.
        case 2: from = today.addDays(1 - today.dayOfWeek()); break;
        case 3: from = QDate(today.year(), today.month(), 1); break;
        case 4:
            // The day before the first of this month ends the previous one, whatever its length or
            // year: from 15 March 2024 it gives 29 February, and then 1 February as the start. In
            // January it falls in December of the year before.
            to = QDate(today.year(), today.month(), 1).addDays(-1);
            from = QDate(to.year(), to.month(), 1);
            break;
        case 5: from = QDate(today.year(), 1, 1); break;
        case 6:
            // The two fields may be filled in either order; the earlier date becomes the start.
            from = std::min(from_->date(), to_->date());
            to = std::max(from_->date(), to_->date());
            break;
        default: break;
    }
    // The day's closing is of one date: the last of the period.
    if (kind_->currentIndex() == DayClosingKind) from = to;
    return {from.toString("yyyy-MM-dd").toStdString(), to.toString("yyyy-MM-dd").toStdString()};
}

// Starts a read for the selectors as they stand and returns at once. Several reads can overlap
// when choices change quickly, and they may end in any order; the number taken here lets the
// callback recognise the latest one. The export buttons are disabled meanwhile, as the stored
// result no longer matches the selectors.
void SalesReportsView::load() {
    const int gen = ++generation_;
    const int kind = kind_->currentIndex();
    const auto [from, to] = period();
    summary_->setText("Calculando…");
    pdf_btn_->setEnabled(false);
    xlsx_btn_->setEnabled(false);
    auto post = post_;
    DatabaseManager* db = &db_;
    // The worker gets copies of the kind and the dates, so it touches no widget. It only passes
    // self along; the pointer is first used in the posted callback.
    run_in_background([post, db, gen, kind, from = from, to = to, self = this] {
        std::optional<SalesReport> report;
        std::optional<DayClosing> closing;
        std::string error;
        try {
            // One of the two results is filled, by kind, or neither when the read throws. The
            // closing needs just one date, and period() has already made both ends equal.
            if (kind == DayClosingKind) closing = db->get_day_closing(to);
            else report = db->get_sales_report(grouping_of(kind), from, to);
        } catch (const std::exception& e) {
            error = e.what();
        }
        post->post([self, gen, report, closing, error] {
            // If load number 4 ends after number 5 has started, its result is dropped here, error
            // included, before it can replace anything on screen.
            if (gen != self->generation_) return;  // a newer choice is on its way
            if (!error.empty()) {
                self->summary_->setText("No se pudo leer el informe.");
                dialogs().error(self, "Error", qs(error));
                return;
            }
            // Both members are assigned, including the empty one: the exports look at closing_
            // first, so a closing left over from an earlier choice would be written instead of the
            // new report.
            self->report_ = report;
            self->closing_ = closing;
            if (report) self->show_report(*report);
            if (closing) self->show_closing(*closing);
            self->pdf_btn_->setEnabled(true);
            self->xlsx_btn_->setEnabled(true);
            emit self->report_ready();
        });
    });
}

// Rebuilds the table, the summary line and the chart from one report. The summary uses the
// report's own total line rather than adding up the rows.
void SalesReportsView::show_report(const SalesReport& r) {
    model_->clear();
    // A report by payment method has no cost or margin, so it shows five columns and the others
    // eight. The same flag decides headings, cells and summary, which keeps the cells under their
    // headings.
    const bool cost = r.grouping != ReportGrouping::Method;
    QStringList headings = {qs(report_key_heading(r.grouping)), "VENTAS",
                            r.grouping == ReportGrouping::Method ? "PAGOS" : "CANTIDAD", "INGRESO USD", "INGRESO BS"};
    if (cost) headings << "COSTO USD" << "MARGEN USD" << "MARGEN %";
    model_->setHorizontalHeaderLabels(headings);
    for (const ReportLine& l : r.lines) {
        QList<QStandardItem*> row = {cell(qs(l.label)), cell(QString::number(l.sales), true),
                                     cell(r.grouping == ReportGrouping::Method ? QString::number(l.quantity, 'f', 0)
                                                                               : qty_text(l.quantity),
                                          true),
                                     cell(money_text(l.revenue_usd), true), cell("Bs " + money_text(l.revenue_bs, false), true)};
        if (cost) row << cell(money_text(l.cost), true) << cell(money_text(l.margin), true) << cell(pct_text(l.margin_pct), true);
        model_->appendRow(row);
    }
    // Clears the sort mark left from the table shown before, whose columns may have been different
    // ones.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    fit_columns();
    const ReportLine& t = r.total;
    QString text = QString("%1 ventas · Ingreso %2 · Bs %3").arg(t.sales).arg(money_text(t.revenue_usd), money_text(t.revenue_bs, false));
    if (cost) text += QString(" · Costo %1 · Margen %2 (%3)").arg(money_text(t.cost), money_text(t.margin), pct_text(t.margin_pct));
    summary_->setText(r.lines.empty() ? "No hay ventas en el período." : text);

    // The chart: the hours in order, otherwise the ten largest groups.
    auto* set = new QBarSet("Ingreso USD");
    set->setColor(QColor(Theme::PRIMARY));
    QStringList labels;
    // Takes the lines from the front, so the chart depends on the report listing its groups by
    // falling revenue: of 37 products the first 10 are drawn. Hours are all drawn, in the order
    // given.
    const size_t n = r.grouping == ReportGrouping::Hour ? r.lines.size() : std::min<size_t>(10, r.lines.size());
    double top = 0;
    QStringList ordered;
    for (size_t i = 0; i < n; ++i) {
        const ReportLine& l = r.lines[i];
        top = std::max(top, l.revenue_usd);
        const QString label = r.grouping == ReportGrouping::Hour ? qs(l.key) + ":00" : qs(l.label);
        // A name of 30 characters becomes its first 21 and an ellipsis, 22 in all; one of exactly
        // 22 stays whole.
        labels << (label.size() > 22 ? label.left(21) + "…" : label);
    }
    for (size_t i = n; i-- > 0;) {
        *set << r.lines[i].revenue_usd;
    }
    // Bars lie down, so the groups' names can be read; the largest on top.
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(r.grouping == ReportGrouping::Hour ? "Ingreso por hora (USD)" : "Mayores ingresos (USD)");
    chart->legend()->hide();
    // The names are reversed just like the values above; bars and names are matched by position
    // alone, so both orders must change together.
    for (qsizetype i = labels.size(); i-- > 0;) ordered << labels[i];
    auto* y = new QBarCategoryAxis;
    y->append(ordered);
    // An axis has to belong to the chart before a series can be attached to it.
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    auto* x = new QValueAxis;
    // Leaves a tenth free beyond the longest bar: a top of 200 gives an axis to 220. With no
    // positive revenue it runs from 0 to 1, so the range never has zero length.
    x->setRange(0, top > 0 ? top * 1.1 : 1);
    x->setLabelFormat("%.0f");
    x->setTickCount(4);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    // The view takes ownership of the chart, and the chart of its series and axes, so deleting the
    // view in set_chart() frees them all.
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(200, 160);
    set_chart(view);
}

// Lays the closing out as rows of concept, count and amount, with one row for each payment method
// between the sales totals and the voided sales.
void SalesReportsView::show_closing(const DayClosing& d) {
    model_->clear();
    model_->setHorizontalHeaderLabels({"CONCEPTO", "CANTIDAD", "MONTO"});
    // A missing count leaves the cell blank, which sets a concept that has no count apart from one
    // that counted 0.
    auto add = [this](const QString& what, std::optional<int64_t> n, const QString& amount) {
        model_->appendRow({cell(what), cell(n ? QString::number(*n) : QString(), true), cell(amount, true)});
    };
    add("Ventas de contado", d.ventas_contado, money_text(d.total_contado));
    add("Ventas a crédito", d.ventas_credito, money_text(d.total_credito));
    add("Total de ventas", d.ventas, money_text(d.total_usd));
    add("Total de ventas en bolívares", std::nullopt, "Bs " + money_text(d.total_bs, false));
    // Amounts in VES are shown with "Bs"; any other currency code takes the default money format.
    for (const DayClosingMethod& m : d.metodos)
        add("Cobrado con " + qs(m.metodo), m.pagos,
            m.moneda == "VES" ? "Bs " + money_text(m.monto, false) : money_text(m.monto));
    add("Ventas anuladas en el día", d.anuladas, money_text(d.total_anulado));
    add("Abonos recibidos", d.abonos, money_text(d.total_abonos));
    add("Efectivo en dólares", std::nullopt, money_text(d.efectivo_usd));
    add("Efectivo en bolívares", std::nullopt, "Bs " + money_text(d.efectivo_bs, false));
    add("Costo de lo vendido", std::nullopt, money_text(d.costo));
    add("Margen", std::nullopt, money_text(d.margen));
    fit_columns();
    summary_->setText(QString("Cierre del día %1 · %2 ventas · %3").arg(qs(day_text(d.fecha))).arg(d.ventas).arg(money_text(d.total_usd)));
    // An empty label takes the chart's place, so the previous chart is released and chart_ still
    // points to a widget. It is created without a parent because set_chart() gives it one.
    auto* placeholder = make_label("", 10, false, "secondary", nullptr);
    set_chart(placeholder);
}

// Runs after each refill, since the column count changes with the report: three, five or eight.
// The loop starts at 1 to leave the stretched first column alone.
void SalesReportsView::fit_columns() {
    table_->resizeColumnsToContents();
    // The first column takes what is left; the figures keep the width they need.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < model_->columnCount(); ++c)
        table_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
}

// Takes ownership of the widget and replaces the one before, which is deleted once control returns
// to the event loop. The frame's visibility follows the selector; that agrees with the content, as
// load() discards results of an older choice.
void SalesReportsView::set_chart(QWidget* chart) {
    if (chart_) chart_->deleteLater();
    chart_ = chart;
    chart_->setParent(chart_holder_);
    chart_holder_->layout()->addWidget(chart_);
    chart_holder_->setVisible(kind_->currentIndex() != DayClosingKind);
}

// Writes the stored result on a worker thread. At least one of report_ and closing_ is set past
// the first check, so report_ is read only when there is no closing. A cancelled file dialog ends
// it without a message.
void SalesReportsView::export_pdf() {
    if (!report_ && !closing_) return;
    const QString name = closing_ ? "Cierre_" + qs(closing_->fecha) : qs(safe_file_component(report_title(report_->grouping)));
    auto path = ask_export_path(this, "Guardar informe PDF", name + ".pdf", "Documento PDF (*.pdf)");
    if (!path) return;
    // The worker writes from copies, so a load that finishes meanwhile can replace the members
    // without changing the document.
    const auto report = report_;
    const auto closing = closing_;
    // The business data and the time are taken here, before the worker starts; a generic heading
    // stands in when there is no business configuration.
    std::optional<BusinessConfig> biz = document_business_config(db_);
    const BusinessConfig config = biz ? *biz : BusinessConfig{"Sistema POS", "", "", ""};
    const auto now = clock().now();
    const std::string out = path->toStdString();
    auto post = post_;
    pdf_btn_->setEnabled(false);
    run_in_background([post, report, closing, config, now, out, self = this] {
        std::string error;
        try {
            if (closing) write_day_closing_pdf(*closing, true, config, now, out);
            else write_sales_report_breakdown_pdf(*report, true, config, now, out);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // There is no generation check here: the user asked for this file, so its outcome is
        // announced even if another report has been chosen since.
        post->post([self, error, out] {
            self->pdf_btn_->setEnabled(true);
            if (!error.empty()) {
                dialogs().error(self, "Error", QString("No se pudo generar el informe: %1").arg(qs(error)));
                return;
            }
            announce_export(self, qs(out));
            emit self->export_done(qs(out));
        });
    });
}

// Unlike the PDF, the workbook is written before this returns, so it can use the members directly
// and needs no copies. A failed write shows the error and skips both the announcement and
// export_done.
void SalesReportsView::export_xlsx() {
    if (!report_ && !closing_) return;
    const QString name = closing_ ? "Cierre_" + qs(closing_->fecha) : qs(safe_file_component(report_title(report_->grouping)));
    auto path = ask_export_path(this, "Guardar informe Excel", name + ".xlsx", "Libro de Excel (*.xlsx)");
    if (!path) return;
    try {
        if (closing_) write_xlsx_tables(day_closing_tables(*closing_, true), path->toStdString());
        else write_xlsx_tables({sales_report_table(*report_, true)}, path->toStdString());
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString("No se pudo generar el informe: %1").arg(qs(e.what())));
        return;
    }
    announce_export(this, *path);
    emit export_done(*path);
}

}  // namespace vendara::ui
