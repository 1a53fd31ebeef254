/*
 * Shows the day's figures as six cards and two charts under a greeting, and keeps them current.
 * The header is built once, while build_content() reads the database and replaces everything below
 * it. That rebuild runs from the constructor, the refresh button, a theme change, and store
 * changes. Store changes pass through a short timer while the view is visible; while it is hidden
 * they only set stale_, which the next showEvent() acts on. Clicks on two of the cards arrive
 * through eventFilter(), which opens the low stock window or calls the receivables callback.
 */
#include "modules/dashboard/dashboard_module.h"
#include "records/permission.h"
#include "support/permission_gate.h"

#include <QGridLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <ctime>

#include "database_manager.h"
#include "documents/print_service.h"
#include "modules/dashboard/dashboard_charts.h"
#include "modules/inventory/low_stock_window.h"
#include "support/store_changes.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/clock.h"
#include "widgets/labels.h"
#include "widgets/toast.h"
#include "util/number_format.h"

namespace vendara::ui {

namespace {

// The instant comes from the program's own clock() and is then converted to the machine's time
// zone, so the greeting follows local time.
int local_hour() {
    std::time_t t = std::chrono::system_clock::to_time_t(vendara::clock().now());
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_hour;
}

}  // namespace

// Each limit belongs to the later greeting: 11 gives "Buenos días", 12 "Buenas tardes" and 18
// "Buenas noches". Hours after midnight count as morning.
QString DashboardModule::greeting_for(int hour) {
    if (hour < 12) return "Buenos días";
    if (hour < 18) return "Buenas tardes";
    return "Buenas noches";
}

// A null printer makes the module create and own one. A printer passed in is only borrowed, and
// must outlive the module because report windows are given a reference to it.
DashboardModule::DashboardModule(QWidget* parent, DatabaseManager& db, PrintService* printer)
    : QFrame(parent), db_(db) {
    if (!printer) {
        own_printer_ = std::make_unique<PrintService>(db_.logger);
        printer = own_printer_.get();
    }
    printer_ = printer;
    Theme::set_role(this, "card", "transparent");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet("QScrollArea { background: transparent; border: none; }");
    auto* page = new QWidget;
    page->setObjectName("dashboardPage");
    page->setStyleSheet("QWidget#dashboardPage { background: transparent; }");
    // build_content() depends on this layout twice: its parent widget becomes the parent of the
    // new content, and its slots run header at 0, content at 1, stretch last.
    body_ = new QVBoxLayout(page);
    body_->setContentsMargins(40, 20, 40, 16);
    body_->setSpacing(0);

    auto* header = new QWidget(page);
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(0, 0, 0, 10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    greeting_ = make_label(QString("¡%1, %2!").arg(greeting_for(local_hour()), user_name()), 28, true, "text", header);
    titles->addWidget(greeting_);
    titles->addWidget(make_label("Aquí tienes el resumen de tu negocio hoy.", 14, false, "secondary", header));
    hh->addLayout(titles);
    hh->addStretch(1);
    report_btn_ = new QPushButton(" Reporte", header);
    report_btn_->setIcon(icons().icon("file-text", 18, "white"));
    report_btn_->setFont(Theme::font(13, true));
    report_btn_->setFixedHeight(40);
    report_btn_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(report_btn_, "btn", "primary");
    // The period's report lists every cashier's sales.
    gate_control(report_btn_, db_, perm::reportes_ver_todos);
    refresh_btn_ = new QPushButton(header);
    refresh_btn_->setIcon(icons().icon("rotate-cw", 18, Theme::is_dark() ? "white" : Theme::TEXT_PRIMARY));
    refresh_btn_->setIconSize(QSize(18, 18));
    refresh_btn_->setFixedSize(40, 40);
    refresh_btn_->setCursor(Qt::PointingHandCursor);
    refresh_btn_->setToolTip("Actualizar");
    refresh_btn_->setStyleSheet(QString("QPushButton { background-color: %1; border: none; border-radius: 10px; }"
                                        " QPushButton:hover { background-color: %2; }")
                                    .arg(Theme::BG_ACCENT, Theme::BORDER));
    hh->addWidget(report_btn_);
    hh->addSpacing(10);
    hh->addWidget(refresh_btn_);
    body_->addWidget(header);
    // Below the content: what the content cannot take once its charts are at full size.
    body_->addStretch(0);
    scroll->setWidget(page);
    outer->addWidget(scroll);

    connect(refresh_btn_, &QPushButton::clicked, this, &DashboardModule::refresh);
    connect(report_btn_, &QPushButton::clicked, this, [this] { open_report_window(); });
    // The charts are drawn in the mode's colours: a change of mode draws them again.
    connect(Theme::notifier(), &ThemeNotifier::changed, this, [this] {
        // The header is not part of build_content(), and its icon and style sheet hold colours
        // copied when they were set, so they are renewed by hand here.
        refresh_btn_->setIcon(icons().icon("rotate-cw", 18, Theme::is_dark() ? "white" : Theme::TEXT_PRIMARY));
        refresh_btn_->setStyleSheet(QString("QPushButton { background-color: %1; border: none; border-radius: 10px; }"
                                            " QPushButton:hover { background-color: %2; }")
                                        .arg(Theme::BG_ACCENT, Theme::BORDER));
        build_content();
    });
    // Comes last because it needs body_ with the header already in it.
    build_content();
}

DashboardModule::~DashboardModule() = default;

// Receives the events of the two cards that installed this filter. Acting on the release and
// returning true stops that event there; other events take the normal path.
bool DashboardModule::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == "lowStockCard") {
        open_low_stock_window(window(), db_);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && watched->property("opens").toString() == "cxc") {
        // The callback may be unset; the click is then swallowed without effect.
        if (open_receivables_) open_receivables_();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Builds one card: a coloured strip on top, then the icon badge beside the title and value. The
// caller places it in the grid and may rename it or make it clickable.
QWidget* DashboardModule::build_card(const QString& title, const QString& value, const QString& color,
                                     const QString& icon, const QString& badge, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName("kpiCard");
    card->setFixedHeight(130);
    // Styled by a property, not by its name: a card that leads somewhere is named for it.
    card->setProperty("kpiCard", true);
    card->setStyleSheet(QString("QFrame[kpiCard=\"true\"] { background-color: %1; border: 1px solid %2; border-radius: 20px; }")
                            .arg(Theme::BG_SECONDARY, Theme::BORDER));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new QFrame(card);
    bar->setObjectName("kpiBar");
    bar->setFixedHeight(4);
    bar->setStyleSheet(QString("QFrame#kpiBar { background-color: %1; border: none; border-top-left-radius: 20px;"
                               " border-top-right-radius: 20px; }")
                           .arg(color));
    v->addWidget(bar);
    auto* inner = new QHBoxLayout;
    inner->setContentsMargins(20, 15, 20, 15);
    inner->setSpacing(15);
    auto* b = new QLabel(card);
    b->setObjectName("kpiBadge");
    b->setFixedSize(45, 45);
    b->setAlignment(Qt::AlignCenter);
    b->setPixmap(icons().pixmap(icon, 24, color));
    // A radius of 22 on a 45 pixel square makes the badge practically a circle.
    b->setStyleSheet(QString("QLabel#kpiBadge { background-color: %1; border-radius: 22px; }").arg(badge));
    inner->addWidget(b, 0, Qt::AlignVCenter);
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    col->addStretch(1);
    col->addWidget(make_label(title, 11, true, "muted", card));
    QLabel* val = make_label(value, 22, true, "text", card);
    col->addWidget(val);
    col->addStretch(1);
    inner->addLayout(col, 1);
    v->addLayout(inner, 1);
    // The title is the key, so two cards with the same title would leave only the later label in
    // the map. The pointer is good only until the next build_content().
    card_values_[title] = val;
    return card;
}

// Wraps a chart, or the label that stands in for it when there is no data, in a titled border. The
// chart is reparented, so the frame then owns it.
QWidget* DashboardModule::chart_frame(const QString& title, QWidget* chart, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName("chartFrame");
    frame->setStyleSheet(QString("QFrame#chartFrame { background-color: %1; border: 1px solid %2; border-radius: 15px; }")
                             .arg(Theme::BG_PRIMARY, Theme::BORDER));
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(15, 12, 15, 12);
    v->setSpacing(6);
    QLabel* heading = make_label(title, 14, true, "text", frame);
    heading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    v->addWidget(heading);
    chart->setParent(frame);
    v->addWidget(chart, 1);
    // Never taller than its chart at full size: spare height stays below the charts.
    frame->setMaximumHeight(1 + 12 + heading->sizeHint().height() + 6 + chart->maximumHeight() + 12 + 1);  // border, margins
    return frame;
}

// Throws away the old cards and charts and builds new ones from fresh reads. Pointers into the old
// content, such as trend_, distribution_ and the card labels, are replaced along the way.
void DashboardModule::build_content() {
    if (content_) {
        body_->removeWidget(content_);
        content_->hide();
        // Deletion waits for the event loop because a rebuild can start inside a signal handler.
        // Taking the widget out of the layout and hiding it first keeps old and new content from
        // showing together.
        content_->deleteLater();
    }
    // The labels in the map belong to the content being deleted; build_card() fills the map again.
    card_values_.clear();
    auto* content = new QWidget(body_->parentWidget());
    auto* cv = new QVBoxLayout(content);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(0);

    // A failed read answers zeros and empty lists, so the view always builds.
    const Row stats = db_.get_daily_stats();
    // The rate card shows 1 when the rate cannot be read, so that failure does not stop the rest
    // of the view.
    double tasa = 1.0;
    try {
        tasa = db_.get_tasa_dolar();
    } catch (const std::exception&) {
    }
    auto num = [&](const char* key) { return QString::number(stats[key].as_int()); };
    auto* cards = new QWidget(content);
    auto* g = new QGridLayout(cards);
    g->setContentsMargins(0, 10, 0, 10);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(12);
    for (int c = 0; c < 3; ++c) g->setColumnStretch(c, 1);
    g->addWidget(build_card("VOLUMEN VENTAS (USD)", money_text(stats["total_usd"].as_double()), Theme::SUCCESS,
                            "shopping-bag", Theme::ALERT_SUCCESS_BG, cards),
                 0, 0);
    g->addWidget(build_card("ABONOS HOY (USD)", money_text(stats["abonos_hoy_usd"].as_double()), Theme::PRIMARY,
                            "wallet", "#e0f2fe", cards),
                 0, 1);
    g->addWidget(build_card("OPERACIONES", num("ventas_count"), Theme::ACCENT, "receipt", Theme::ALERT_INFO_BG, cards),
                 0, 2);
    QWidget* low = build_card("STOCK BAJO", num("stock_alerta"), Theme::DANGER, "triangle-alert",
                              Theme::ALERT_DANGER_BG, cards);
    // The count leads to the products behind it.
    low->setObjectName("lowStockCard");
    low->setCursor(Qt::PointingHandCursor);
    low->setToolTip("Ver los productos con bajo stock");
    low->installEventFilter(this);
    g->addWidget(low, 1, 0);
    QWidget* due = build_card("CXC POR VENCER", num("cxc_hoy"), Theme::WARNING, "calendar-clock",
                              Theme::ALERT_WARNING_BG, cards);
    // The count leads to the receivables (a property, not a name: the card's style is by name).
    due->setProperty("opens", "cxc");
    due->setCursor(Qt::PointingHandCursor);
    due->setToolTip("Ver las Cuentas por Cobrar");
    due->installEventFilter(this);
    g->addWidget(due, 1, 1);
    g->addWidget(build_card("TASA REFERENCIAL", QString::fromStdString(vendara::format_number(tasa, 2)) + " Bs/$", Theme::TEXT_MUTED,
                            "refresh-cw", Theme::BG_ACCENT, cards),
                 1, 2);
    cv->addWidget(cards);

    auto* charts = new QWidget(content);
    auto* ch = new QHBoxLayout(charts);
    ch->setContentsMargins(0, 12, 0, 8);
    ch->setSpacing(10);
    // Either pointer may hold a plain label instead of a chart view, since the chart functions
    // return one when there is nothing to draw.
    trend_ = make_trend_chart(db_.get_sales_last_7_days(), charts);
    distribution_ = make_distribution_chart(db_.get_payment_methods_dist(), charts);
    ch->addWidget(chart_frame("Tendencia de Ventas (Últimos 7 días)", trend_, charts), 1);
    ch->addWidget(chart_frame("Distribución por Método de Pago", distribution_, charts), 1);
    cv->addWidget(charts, 1);

    // The content takes the height left (its charts grow to their full size first).
    body_->insertWidget(1, content, 1);
    content_ = content;
}

QString DashboardModule::user_name() const {
    // The user logged in on the facade; "Administrador" when no one is (a view built alone).
    try {
        // The id is compared again on the returned rows, so a wider answer from get_users() cannot
        // supply another user's name. An empty name, no session or a failed read all end in the
        // default below.
        if (auto id = db_.session_user())
            for (const UserRow& u : db_.get_users("", *id))
                if (u.usuario_id == *id && !u.usuario_nombre.empty()) return QString::fromStdString(u.usuario_nombre);
    } catch (const std::exception& e) {
        db_.logger.warning(std::string("No se pudo leer el nombre del usuario: ") + e.what());
    }
    return "Administrador";
}

// The first show only sets up the change watcher and its timer, as the constructor has already
// built the content. Later shows renew the greeting, since the hour or user may have changed, and
// rebuild only if stale_ is set.
void DashboardModule::showEvent(QShowEvent* e) {
    QFrame::showEvent(e);
    if (!changes_) {
        changes_ = new StoreChanges(db_.changes(), this);
        rebuild_timer_ = new QTimer(this);
        rebuild_timer_->setSingleShot(true);
        // Each change restarts the 300 ms wait, so a burst costs one rebuild: changes at 0, 100
        // and 200 ms lead to a single one at about 500 ms.
        rebuild_timer_->setInterval(300);
        connect(rebuild_timer_, &QTimer::timeout, this, [this] {
            // The view can be hidden while the timer runs, so visibility is checked again and the
            // rebuild left to the next show.
            if (isVisible()) build_content();
            else stale_ = true;
        });
        connect(changes_, &StoreChanges::changed, this, &DashboardModule::on_store_changed);
        return;  // just built
    }
    greeting_->setText(QString("¡%1, %2!").arg(greeting_for(local_hour()), user_name()));
    if (stale_) {
        stale_ = false;
        build_content();
    }
}

// A hidden view does no database reads for changes; it only remembers that it is out of date.
void DashboardModule::on_store_changed() {
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    rebuild_timer_->start();
}

// Rebuilds at once, without the timer, and confirms with a toast that the automatic rebuilds do
// not show.
void DashboardModule::refresh() {
    build_content();
    show_toast(this, "Dashboard actualizado correctamente", "success");
}

SalesReportWindow* DashboardModule::open_report_window() {
    // Each call makes a new window, and the one from the previous call is released through the
    // event loop, so at most one is kept in report_.
    if (report_) report_->deleteLater();
    report_ = new SalesReportWindow(this, db_, *printer_);
    report_->open();
    return report_;
}

}  // namespace vendara::ui
