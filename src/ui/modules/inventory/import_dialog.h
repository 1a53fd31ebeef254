#pragma once
#include <QDialog>
#include <memory>

#include "records/catalogue.h"
#include "services/catalogue_csv.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class GuiPost;

// The preview of a catalogue file before it is imported: the first rows as they will be
// written, every bad row with its row number and reason, and "Importar", which writes the good
// rows in one transaction on a background thread while a progress bar moves.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int PREVIEW_ROWS = 100;

    ImportDialog(QWidget* parent, DatabaseManager& db, CatalogueFile file, const QString& file_name);
    ~ImportDialog() override;

    void start_import();
    bool running() const { return running_; }

    QStandardItemModel* preview_model() const { return preview_; }
    QStandardItemModel* error_model() const { return errors_; }
    QLabel* summary_label() const { return summary_; }
    QPushButton* import_button() const { return import_btn_; }
    QProgressBar* progress_bar() const { return progress_; }

signals:
    // After the import ended, well or not; the outcome's message was shown.
    void finished_import(bool ok);

protected:
    void reject() override;

private:
    void on_done(const ImportOutcome& outcome);

    DatabaseManager& db_;
    CatalogueFile file_;
    std::shared_ptr<GuiPost> post_;
    bool running_ = false;
    QLabel* summary_;
    QStandardItemModel* preview_;
    QStandardItemModel* errors_;
    QTableView* preview_view_;
    QTableView* error_view_;
    QProgressBar* progress_;
    QPushButton* import_btn_;
    QPushButton* cancel_btn_;
};

}  // namespace vendara::ui
