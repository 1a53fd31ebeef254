#pragma once
#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>

#include "modules/dashboard/sales_report_window.h"

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace vendara {
class DatabaseManager;
class PrintService;
}  // namespace vendara

class QTimer;

namespace vendara::ui {

class StoreChanges;

// "Inicio": the day's figures as six cards, the trend of the latest seven sale days and the
// sale-type distribution, and the consolidated report window. The figures are read when the
// view is built, on the refresh button and when the theme mode changes (the charts take the
// new colours).
class DashboardModule : public QFrame {
    Q_OBJECT
public:
    // Without a print service the view makes one of its own.
    DashboardModule(QWidget* parent, DatabaseManager& db, PrintService* printer = nullptr);
    ~DashboardModule() override;

    // A click on the low-stock card opens the low-stock list; one on the receivables-due card
    // opens the receivables (through `opener`, the shell's routing).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void set_receivables_opener(std::function<void()> opener) { open_receivables_ = std::move(opener); }

    // The cards and both charts, built again from fresh data.
    void build_content();
    // The refresh button: build_content() and the toast.
    void refresh();
    // " Reporte".
    SalesReportWindow* open_report_window();

    // "Buenos días" before 12:00, "Buenas tardes" until 17:59, "Buenas noches" from 18:00.
    static QString greeting_for(int hour);

    QLabel* greeting_label() const { return greeting_; }
    // The value label of the card with this title ("VOLUMEN VENTAS (USD)", ...), or nullptr.
    QLabel* card_value(const QString& title) const { return card_values_.value(title); }
    // The chart widgets: a chart view, or the grey "Sin datos" label.
    QWidget* trend_chart() const { return trend_; }
    QWidget* distribution_chart() const { return distribution_; }
    QPushButton* refresh_button() const { return refresh_btn_; }
    QPushButton* report_button() const { return report_btn_; }
    SalesReportWindow* report_window() const { return report_; }

private:
    QWidget* build_card(const QString& title, const QString& value, const QString& color, const QString& icon,
                        const QString& badge, QWidget* parent);
    QWidget* chart_frame(const QString& title, QWidget* chart, QWidget* parent);

    DatabaseManager& db_;
    std::unique_ptr<PrintService> own_printer_;
    PrintService* printer_;
    QVBoxLayout* body_ = nullptr;
    QPointer<QWidget> content_;
    QLabel* greeting_ = nullptr;
    QPushButton* refresh_btn_ = nullptr;
    QPushButton* report_btn_ = nullptr;
    QMap<QString, QLabel*> card_values_;
    QWidget* trend_ = nullptr;
    QWidget* distribution_ = nullptr;
    QPointer<SalesReportWindow> report_;
    std::function<void()> open_receivables_;

    // The figures follow the store: a committed sale, payment, void, import or rate change
    // rebuilds them (a short pause gathers a burst of changes); while hidden, at the next show.
    void showEvent(QShowEvent* e) override;
    void on_store_changed();
    QString user_name() const;
    StoreChanges* changes_ = nullptr;
    QTimer* rebuild_timer_ = nullptr;
    bool stale_ = false;
};

}  // namespace vendara::ui
