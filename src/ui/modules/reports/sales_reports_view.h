#pragma once
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "records/report.h"

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class GuiPost;
class NumberAwareSortProxy;

// "Informes": for a period, sales by product, category, cashier, payment method or hour
// (quantity, revenue in dollars and bolívares, cost, margin and margin %) with a chart of the
// largest groups, and the "Cierre del día" of one date; each as PDF and XLSX. The figures are
// read off the GUI thread.
class SalesReportsView : public QFrame {
    Q_OBJECT
public:
    // The choices of the report selector, in order; the last is the day's closing.
    enum Kind { ByProduct, ByCategory, ByCashier, ByMethod, ByHour, DayClosingKind };

    SalesReportsView(QWidget* parent, DatabaseManager& db);
    ~SalesReportsView() override;

    // Reads the chosen report for the chosen period (report_ready when it is shown).
    void load();
    // Asks where, then writes the report shown as PDF / XLSX and says where it went.
    void export_pdf();
    void export_xlsx();

    QComboBox* kind_combo() const { return kind_; }
    QComboBox* range_combo() const { return range_; }
    QDateEdit* from_edit() const { return from_; }
    QDateEdit* to_edit() const { return to_; }
    QTableView* table() const { return table_; }
    QLabel* summary_label() const { return summary_; }
    QWidget* chart() const { return chart_; }
    const std::optional<SalesReport>& report() const { return report_; }
    const std::optional<DayClosing>& closing() const { return closing_; }
    // The period the selectors describe, "YYYY-MM-DD".
    std::pair<std::string, std::string> period() const;

signals:
    void report_ready();
    void export_done(const QString& path);

private:
    void show_report(const SalesReport& r);
    void show_closing(const DayClosing& d);
    void set_chart(QWidget* chart);
    void fit_columns();
    void run_in_background(std::function<void()> work);

    DatabaseManager& db_;
    std::shared_ptr<GuiPost> post_;
    QComboBox* kind_ = nullptr;
    QComboBox* range_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QPushButton* pdf_btn_ = nullptr;
    QPushButton* xlsx_btn_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* summary_ = nullptr;
    QWidget* chart_holder_ = nullptr;
    QWidget* chart_ = nullptr;
    std::optional<SalesReport> report_;
    std::optional<DayClosing> closing_;
    int generation_ = 0;
    std::vector<std::future<void>> workers_;
};

}  // namespace vendara::ui
