#include "modules/dashboard/dashboard_charts.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>
#include <algorithm>

#include "theme/theme.h"
#include "widgets/labels.h"

namespace vendara::ui {

namespace {

constexpr int CHART_W = 500;
constexpr int CHART_H = 300;
// The least a chart keeps when the window is short (1366×768): the dashboard then fits
// without scrolling, the charts giving up height first.
constexpr int CHART_MIN_H = 150;

QLabel* no_data(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName("chartNoData");
    l->setFont(Theme::font(13));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet("color: grey;");
    l->setMinimumSize(CHART_W * 2 / 3, CHART_MIN_H);
    l->setMaximumHeight(CHART_H);
    l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return l;
}

QChartView* chart_view(QChart* chart, QWidget* parent) {
    chart->setBackgroundBrush(QColor(Theme::BG_PRIMARY));
    chart->setPlotAreaBackgroundBrush(QColor(Theme::BG_PRIMARY));
    chart->setPlotAreaBackgroundVisible(true);
    chart->setBackgroundRoundness(0);
    chart->legend()->hide();
    chart->setMargins(QMargins(6, 6, 6, 6));
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    // 500 × 300 where the window allows it; narrower and shorter on a small screen rather than
    // cut off or scrolled.
    view->setMinimumSize(CHART_W * 2 / 3, CHART_MIN_H);
    view->setMaximumSize(CHART_W, CHART_H);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    view->setStyleSheet(QString("background: %1; border: none;").arg(Theme::BG_PRIMARY));
    return view;
}

void style_axis(QAbstractAxis* axis) {
    QFont f = Theme::font(10);
    axis->setLabelsFont(f);
    axis->setLabelsColor(QColor(Theme::TEXT_SECONDARY));
    axis->setLinePen(QPen(QColor(Theme::BORDER), 1));
    axis->setGridLineVisible(false);
}

}  // namespace

QString wedge_label(const QString& tipo, double share) {
    return tipo + " " + QString::number(share * 100.0, 'f', 1) + "%";
}

QWidget* make_trend_chart(const Rows& series, QWidget* parent) {
    if (series.empty()) return no_data("Sin datos históricos", parent);
    auto* chart = new QChart;
    auto* line = new QLineSeries;
    auto* base = new QLineSeries;
    QStringList days;
    double top = 0;
    for (size_t i = 0; i < series.size(); ++i) {
        double total = series[i]["total"].as_double();
        line->append(static_cast<qreal>(i), total);
        base->append(static_cast<qreal>(i), 0);
        days << qs(series[i]["dia"].as_text());
        top = std::max(top, total);
    }
    // The area between the line and zero, the line itself on top with its markers.
    auto* area = new QAreaSeries(line, base);
    line->setParent(area);
    base->setParent(area);
    QColor fill(Theme::SUCCESS);
    fill.setAlphaF(0.15);
    area->setBrush(fill);
    area->setPen(Qt::NoPen);
    chart->addSeries(area);
    auto* shown = new QLineSeries;
    shown->append(line->points());
    shown->setPen(QPen(QColor(Theme::SUCCESS), 2));
    shown->setPointsVisible(true);
    shown->setMarkerSize(6);
    chart->addSeries(shown);

    auto* x = new QBarCategoryAxis;
    x->append(days);
    auto* y = new QValueAxis;
    y->setRange(0, top > 0 ? top * 1.1 : 1);
    y->setTickCount(5);
    y->applyNiceNumbers();
    y->setLabelFormat("%.0f");
    style_axis(x);
    style_axis(y);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(area), static_cast<QAbstractSeries*>(shown)}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    // A category axis places n labels over [-0.5, n - 0.5]: the points sit under their labels.
    QChartView* v = chart_view(chart, parent);
    v->setObjectName("trendChart");
    return v;
}

QWidget* make_distribution_chart(const Rows& distribution, QWidget* parent) {
    // Wedges by the dollars each method settled; credit sales are a wedge of their own.
    double total = 0;
    for (const Row& r : distribution) total += std::max(0.0, r["monto"].as_double());
    if (total <= 0) return no_data("Sin datos de transacciones", parent);
    auto* chart = new QChart;
    auto* pie = new QPieSeries;
    const QString colors[] = {Theme::ACCENT, Theme::SUCCESS, Theme::WARNING, Theme::DANGER, Theme::PRIMARY};
    int i = 0;
    for (const Row& r : distribution) {
        const double amount = r["monto"].as_double();
        if (amount <= 0) continue;
        auto* slice = pie->append(wedge_label(qs(r["metodo"].as_text()), amount / total), amount);
        slice->setColor(QColor(colors[i++ % 5]));
        slice->setBorderColor(QColor(Theme::BG_PRIMARY));
        // A thin wedge's label would sit on its neighbour's: the legend names every method.
        slice->setLabelVisible(amount / total >= 0.06);
        slice->setLabelColor(QColor(Theme::TEXT_PRIMARY));
        slice->setLabelFont(Theme::font(11, true));
        slice->setLabelPosition(QPieSlice::LabelOutside);
    }
    // The first wedge starts at the top.
    pie->setPieStartAngle(0);
    pie->setPieEndAngle(360);
    pie->setPieSize(0.55);
    chart->addSeries(pie);
    QChartView* v = chart_view(chart, parent);
    if (pie->count() > 1) {
        chart->legend()->setVisible(true);
        chart->legend()->setAlignment(Qt::AlignRight);
        chart->legend()->setLabelColor(QColor(Theme::TEXT_SECONDARY));
        chart->legend()->setFont(Theme::font(10));
    }
    v->setObjectName("distributionChart");
    return v;
}

}  // namespace vendara::ui
