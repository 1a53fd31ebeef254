#include "modules/dashboard/sales_report_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "database_manager.h"
#include "documents/print_service.h"
#include "support/document_watch.h"
#include "support/export_helper.h"
#include "support/gui_post.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/clock.h"
#include "widgets/dialogs.h"
#include "widgets/labels.h"
#include "util/number_format.h"

namespace vendara::ui {

namespace {

QPushButton* bar_button(const QString& text, const QString& color, const QString& icon, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFixedSize(100, 34);
    b->setFont(Theme::font(12, true));
    b->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) b->setIcon(icons().icon(icon, 16, "white"));
    b->setStyleSheet(QString("QPushButton { background-color: %1; color: white; border: none; border-radius: 8px; }"
                             " QPushButton:hover { background-color: %2; }")
                         .arg(color, QColor(color).darker(115).name()));
    return b;
}

}  // namespace

SalesReportWindow::SalesReportWindow(QWidget* parent, DatabaseManager& db, PrintService& printer)
    : QDialog(parent), db_(db), printer_(printer), post_(std::make_shared<GuiPost>(this)) {
    setWindowTitle("Reporte Consolidado de Ventas - Vista Previa");
    setModal(true);
    resize(900, 800);
    Theme::center_window(this, 900, 800);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* header = new QFrame(this);
    header->setFixedHeight(70);
    header->setObjectName("reportHeader");
    header->setStyleSheet(QString("QFrame#reportHeader { background-color: %1; }").arg(Theme::PRIMARY));
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(25, 0, 25, 0);
    hh->addWidget(make_label("REPORTE DE VENTAS (TAMAÑO CARTA)", 20, true, "white", header));
    hh->addStretch(1);
    v->addWidget(header);

    auto* bar = new QFrame(this);
    bar->setFixedHeight(60);
    bar->setObjectName("reportFilter");
    bar->setStyleSheet(QString("QFrame#reportFilter { background-color: %1; }").arg(Theme::BG_ACCENT));
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(20, 0, 20, 0);
    bh->setSpacing(8);
    auto date_entry = [&](const std::string& value) {
        auto* e = new QLineEdit(qs(value), bar);
        e->setPlaceholderText("YYYY-MM-DD");
        e->setFixedSize(120, 34);
        e->setFont(Theme::font(12));
        return e;
    };
    const std::string today = today_ymd();
    bh->addWidget(make_label("Desde:", 12, true, "text", bar));
    from_ = date_entry(add_days_ymd(today, -7));
    bh->addWidget(from_);
    bh->addSpacing(8);
    bh->addWidget(make_label("Hasta:", 12, true, "text", bar));
    to_ = date_entry(today);
    bh->addWidget(to_);
    bh->addSpacing(8);
    filter_btn_ = bar_button("Filtrar", Theme::ACCENT, QString(), bar);
    bh->addWidget(filter_btn_);
    bh->addStretch(1);
    pdf_btn_ = bar_button("PDF", "#b91c1c", "file-text", bar);
    excel_btn_ = bar_button("Excel", "#1d6f42", "file-spreadsheet", bar);
    bh->addWidget(pdf_btn_);
    bh->addWidget(excel_btn_);
    v->addWidget(bar);

    // The sheet is paper: white with black text in either theme mode.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("reportDesk");
    scroll->setStyleSheet("QScrollArea#reportDesk { background-color: #d1d5db; border: none; }"
                          " QScrollArea#reportDesk > QWidget > QWidget { background-color: #d1d5db; }");
    scroll->setWidgetResizable(true);
    // The sheet takes the window's height and only its table scrolls: one scroll bar, and the
    // total line always in sight under it.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* desk = new QWidget;
    auto* dv = new QVBoxLayout(desk);
    dv->setContentsMargins(20, 20, 20, 20);
    auto* sheet = new QFrame(desk);
    sheet->setObjectName("reportSheet");
    sheet->setFixedWidth(800);
    sheet->setMinimumHeight(320);
    sheet->setStyleSheet(
        "QFrame#reportSheet { background-color: white; border: none; }"
        " QFrame#reportSheet QLabel { color: black; background: transparent; }"
        " QFrame#reportSheet QTableView { background-color: white; color: black; border: none;"
        " gridline-color: #e5e7eb; selection-background-color: #dbeafe; selection-color: black; }"
        " QFrame#reportSheet QHeaderView::section { background-color: #f3f4f6; color: black; border: none;"
        " border-bottom: 1px solid #d1d5db; padding: 4px; font-weight: bold; }");
    auto* sv = new QVBoxLayout(sheet);
    sv->setContentsMargins(40, 40, 40, 30);
    sv->setSpacing(6);
    auto* t = make_label("REPORTE DE VENTAS", 24, true, nullptr, sheet);
    t->setAlignment(Qt::AlignCenter);
    auto* st = make_label("CONSOLIDADO GENERAL", 14, false, nullptr, sheet);
    st->setAlignment(Qt::AlignCenter);
    st->setStyleSheet("color: #6b7280;");
    sv->addWidget(t);
    sv->addWidget(st);
    sv->addSpacing(15);
    model_ = new QStandardItemModel(0, 6, this);
    model_->setHorizontalHeaderLabels({"CÓDIGO", "FECHA/HORA", "CAJERO", "USD", "BS", "MÉTODO"});
    table_ = new QTableView(sheet);
    table_->setModel(model_);
    table_->setFont(Theme::font(13));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(30);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setShowGrid(false);
    const int widths[] = {145, 165, 140, 80, 90, 80};
    for (int c = 0; c < 6; ++c) table_->setColumnWidth(c, widths[c]);
    table_->horizontalHeader()->setStretchLastSection(true);
    sv->addWidget(table_, 1);
    more_ = make_label("", 11, false, nullptr, sheet);
    more_->setStyleSheet("color: #6b7280;");
    more_->hide();
    sv->addWidget(more_);
    total_ = make_label("Total USD: $0.00", 16, true, nullptr, sheet);
    total_->setAlignment(Qt::AlignRight);
    sv->addWidget(total_);
    dv->addWidget(sheet, 1, Qt::AlignHCenter);
    scroll->setWidget(desk);
    v->addWidget(scroll, 1);

    connect(filter_btn_, &QPushButton::clicked, this, &SalesReportWindow::on_filtrar);
    connect(pdf_btn_, &QPushButton::clicked, this, &SalesReportWindow::on_pdf);
    connect(excel_btn_, &QPushButton::clicked, this, &SalesReportWindow::on_excel);
    on_filtrar();
}

SalesReportWindow::~SalesReportWindow() { post_->detach(); }

std::pair<std::optional<std::string>, std::optional<std::string>> SalesReportWindow::range() const {
    const QString a = from_->text().trimmed(), b = to_->text().trimmed();
    if (a.isEmpty() || b.isEmpty()) return {std::nullopt, std::nullopt};
    return {a.toStdString(), b.toStdString()};
}

void SalesReportWindow::on_filtrar() {
    auto [desde, hasta] = range();
    Rows rows;
    SalesSummary sum;
    try {
        rows = db_.get_sales_with_methods(desde, hasta, PREVIEW_LIMIT);
        sum = db_.get_sales_summary(desde, hasta);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    model_->removeRows(0, model_->rowCount());
    for (const Row& r : rows) {
        QList<QStandardItem*> items;
        items << new QStandardItem(qs(r["venta_codigo"].as_text()))
              << new QStandardItem(qs(r["fecha_completa"].as_text()))
              << new QStandardItem(qs(r["usuario_nombre"].as_text()))
              << new QStandardItem(QString::number(r["venta_total"].as_double(), 'f', 2))
              << new QStandardItem(QString::fromStdString(vendara::format_number(r["total_bs"].as_double(), 2)))
              << new QStandardItem(qs(r.has("metodo") ? r["metodo"].as_text() : r["venta_tipo"].as_text()));
        items[3]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        items[4]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        items[5]->setTextAlignment(Qt::AlignCenter);
        model_->appendRow(items);
    }
    more_->setVisible(sum.count > static_cast<int64_t>(rows.size()));
    more_->setText(QString("Se muestran las %1 ventas más recientes de %2; el PDF y el Excel las incluyen todas.")
                       .arg(rows.size())
                       .arg(sum.count));
    total_->setText("Total USD: $" + QString::number(sum.total_usd, 'f', 2));
}

std::vector<DailyTaxTotals> SalesReportWindow::tax_by_day() {
    auto [desde, hasta] = range();
    try {
        return db_.get_tax_totals_by_day(desde.value_or("0000-01-01"), hasta.value_or("9999-12-31"));
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al leer el IVA del período: ") + e.what());
        return {};  // the report goes without its IVA page
    }
}

std::optional<Rows> SalesReportWindow::fetch_for_export() {
    auto [desde, hasta] = range();
    Rows rows;
    try {
        rows = db_.get_sales_with_methods(desde, hasta);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
        return std::nullopt;
    }
    if (rows.empty()) {
        dialogs().warning(this, "Sin Datos", "No hay datos para exportar");
        return std::nullopt;
    }
    return rows;
}

void SalesReportWindow::on_pdf() {
    std::optional<Rows> rows = fetch_for_export();
    if (!rows) return;
    std::vector<ReportRow> report;
    report.reserve(rows->size());
    for (const Row& r : *rows) report.push_back(report_row_from_row(r));
    std::optional<BusinessConfig> config = document_business_config(db_);
    // The watcher reports to the window behind, which outlives this one.
    QWidget* owner = parentWidget() ? parentWidget() : this;
    if (!start_document(
            owner, post_, printer_,
            [&] { return printer_.generate_sales_report(std::move(report), config, tax_by_day()); },
            "Reporte generado: ", "No se pudo generar el reporte: "))
        return;
    dialogs().info(this, "Éxito", "Reporte PDF generado en 'Reportes_Exportados'");
}

void SalesReportWindow::on_excel() {
    std::optional<Rows> rows = fetch_for_export();
    if (!rows) return;
    const QString stamp = QString::fromStdString(now_local("%Y%m%d_%H%M%S"));
    auto path = ask_export_path(this, "Exportar ventas a Excel", "Ventas_" + stamp + ".xlsx", "Libro de Excel (*.xlsx)");
    if (!path) return;
    std::vector<SaleRecord> records;
    records.reserve(rows->size());
    for (const Row& r : *rows) records.push_back(sale_record_from_row(r));
    // The watcher reports to the window behind, which outlives this one.
    QWidget* owner = parentWidget() ? parentWidget() : this;
    DocumentJob job;
    try {
        job = printer_.export_sales_to_excel(std::move(records), tax_by_day(), std::filesystem::path(path->toStdString()));
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", "No se pudo generar el Excel: " + qs(e.what()));
        return;
    }
    watch_document(owner, post_, printer_, job, "Reporte Excel generado: ", "No se pudo generar el Excel: ",
                   [owner](const DocumentResult& r) {
                       if (r.ok) announce_export(owner, QString::fromStdString(r.path.string()));
                   });
}

}  // namespace vendara::ui
