#pragma once
#include <QDialog>
#include <future>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace vendara {
class DatabaseManager;
class PrintService;
struct SalesBook;
}  // namespace vendara

namespace vendara::ui {

class GuiPost;

// "Libro de Ventas": the month to declare, whether the sales to final consumers go as one
// summary row per day, and the book as PDF or Excel. The month is read off the GUI thread and
// its totals shown before the file is written.
class SalesBookWindow : public QDialog {
    Q_OBJECT
public:
    SalesBookWindow(QWidget* parent, DatabaseManager& db, PrintService& printer);
    ~SalesBookWindow() override;

    QComboBox* month_combo() const { return month_; }
    QSpinBox* year_spin() const { return year_; }
    QCheckBox* summary_check() const { return resumen_; }
    QPushButton* pdf_button() const { return pdf_; }
    QPushButton* xlsx_button() const { return xlsx_; }
    QLabel* totals_label() const { return totals_; }
    // Reads the chosen month and hands the book to the print service.
    void generate(bool xlsx);

signals:
    // The book was read and its document handed over (or refused: `ok` false).
    void generated(bool ok);

private:
    void show_book(const SalesBook& book);
    DatabaseManager& db_;
    PrintService& printer_;
    std::shared_ptr<GuiPost> post_;
    std::vector<std::future<void>> workers_;
    QComboBox* month_;
    QSpinBox* year_;
    QCheckBox* resumen_;
    QLabel* totals_;
    QPushButton* pdf_;
    QPushButton* xlsx_;
};

// The Reports module's "Libro de Ventas" button: opens the window over `parent`'s window.
QPushButton* sales_book_button(QWidget* parent, DatabaseManager& db, PrintService& printer);

}  // namespace vendara::ui
