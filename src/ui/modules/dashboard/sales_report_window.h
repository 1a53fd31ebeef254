#pragma once
#include <vector>

#include "records/tax.h"
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <memory>
#include <optional>
#include <string>

#include "db/value.h"

class QStandardItemModel;

namespace vendara {
class DatabaseManager;
class PrintService;
}  // namespace vendara

namespace vendara::ui {

class GuiPost;

// "Reporte Consolidado de Ventas - Vista Previa": the sales of a date range on a sheet, with
// their dollar total, exported to PDF and to a spreadsheet by the print service. The sheet
// lists at most PREVIEW_LIMIT sales (and says how many there are); the total and the documents
// cover the whole range.
class SalesReportWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int PREVIEW_LIMIT = 500;

    SalesReportWindow(QWidget* parent, DatabaseManager& db, PrintService& printer);
    ~SalesReportWindow() override;

    // "Filtrar": the sheet for the two entries as they stand.
    void on_filtrar();
    // "PDF" and "Excel".
    void on_pdf();
    void on_excel();

    QLineEdit* from_entry() const { return from_; }
    QLineEdit* to_entry() const { return to_; }
    QPushButton* filter_button() const { return filter_btn_; }
    QPushButton* pdf_button() const { return pdf_btn_; }
    QPushButton* excel_button() const { return excel_btn_; }
    QTableView* table() const { return table_; }
    QLabel* total_label() const { return total_; }
    QLabel* more_label() const { return more_; }

private:
    // Both dates, or neither when either entry is empty (then every sale counts).
    std::pair<std::optional<std::string>, std::optional<std::string>> range() const;
    // The chosen period's IVA per day, then the period; empty when it cannot be read.
    std::vector<DailyTaxTotals> tax_by_day();
    // The range's sales for a document; none gives the "Sin Datos" warning.
    std::optional<Rows> fetch_for_export();

    DatabaseManager& db_;
    PrintService& printer_;
    std::shared_ptr<GuiPost> post_;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QPushButton* filter_btn_ = nullptr;
    QPushButton* pdf_btn_ = nullptr;
    QPushButton* excel_btn_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* more_ = nullptr;
};

}  // namespace vendara::ui
