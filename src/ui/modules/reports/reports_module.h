#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "modules/reports/sale_detail_dialog.h"
#include "records/report.h"
#include "records/sale.h"

namespace vendara {
class AuthSystem;
class DatabaseManager;
class PrintService;
}  // namespace vendara

namespace vendara::ui {

class EmptyState;
class GuiPost;
class SaleDetailDialog;
class SalesHistoryModel;
class SalesReportsView;

// "Historial de Ventas y Reportes": every recorded sale, newest first, with the count and the
// totals in dollars and bolívares, the detail of a sale (reprint, void) and the consolidated
// PDF of the whole history. The totals come from one aggregate query run off the GUI thread, so
// a long history opens as fast as a short one; the cards show "…" until it answers.
class ReportsModule : public QFrame {
    Q_OBJECT
public:
    // Without a print service the view makes one of its own.
    ReportsModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth, PrintService* printer = nullptr);
    ~ReportsModule() override;

    // Counts the sales, shows the first page and starts the totals.
    void load_data();
    // Opens the detail of the sale at this row of the table.
    SaleDetailDialog* open_detail(int row);
    // " Exportar PDF": reads the whole history in the background, then hands it to the print
    // service (export_handed_over) or says why not.
    void on_export_pdf();

    // The filter the bar above the list describes (dates, search, method, type, voided).
    HistoryFilter current_filter() const;
    // Applies the bar's filter: counts again, shows the first page and starts the totals.
    void apply_filter();

    QComboBox* range_combo() const { return range_; }
    QDateEdit* from_edit() const { return from_; }
    QDateEdit* to_edit() const { return to_; }
    QLineEdit* search_edit() const { return search_; }
    QComboBox* method_combo() const { return method_; }
    QComboBox* type_combo() const { return type_; }
    QCheckBox* voided_check() const { return voided_; }
    // The two faces of the view: the history (0) and the reports (1).
    void show_page(int page);
    SalesReportsView* reports_view() const { return reports_; }
    QPushButton* history_tab() const { return history_tab_; }
    QPushButton* reports_tab() const { return reports_tab_; }
    SalesHistoryModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    QLabel* total_usd_label() const { return usd_value_; }
    QLabel* total_bs_label() const { return bs_value_; }
    QLabel* count_label() const { return count_value_; }
    EmptyState* empty_state() const { return empty_; }
    QPushButton* refresh_button() const { return refresh_btn_; }
    QPushButton* export_button() const { return export_btn_; }
    SaleDetailDialog* detail() const { return detail_; }
    // Whether the totals of the last load are still being summed.
    bool totals_pending() const { return pending_; }
    // This machine's settings, for the reprint of a sale on the till's printer.
    void set_settings_source(SettingsSource source) { settings_ = std::move(source); }

signals:
    // The totals of the last load arrived (or failed, leaving zeros).
    void totals_ready();
    // The consolidated PDF was handed to the print service.
    void export_handed_over();

private:
    void show_summary(const SalesSummary& s);
    QWidget* build_filter_bar();
    void follow_key_order();
    void fill_methods();
    // Runs a read off the GUI thread; the view waits for its readers when it goes.
    void run_in_background(std::function<void()> work);

    DatabaseManager& db_;
    AuthSystem& auth_;
    std::unique_ptr<PrintService> own_printer_;
    PrintService* printer_;
    SettingsSource settings_;
    std::shared_ptr<GuiPost> post_;
    SalesHistoryModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    EmptyState* empty_ = nullptr;
    QLabel* usd_value_ = nullptr;
    QLabel* bs_value_ = nullptr;
    QLabel* count_value_ = nullptr;
    QPushButton* refresh_btn_ = nullptr;
    QPushButton* export_btn_ = nullptr;
    QPointer<SaleDetailDialog> detail_;
    QComboBox* range_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* method_ = nullptr;
    QComboBox* type_ = nullptr;
    QCheckBox* voided_ = nullptr;
    QTimer* search_timer_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    SalesReportsView* reports_ = nullptr;
    QPushButton* history_tab_ = nullptr;
    QPushButton* reports_tab_ = nullptr;
    int generation_ = 0;
    bool pending_ = false;
    int waiting_ = 0;  // background reads of the last load still to arrive
    std::vector<std::future<void>> workers_;
};

}  // namespace vendara::ui
