#pragma once
#include <QFrame>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace vendara {
class DatabaseManager;
struct AuditFilter;
}

namespace vendara::ui {

class AuditTableModel;

// "Auditoría": who did what, for administrators (auditoria.ver): a range of days, a user and an
// action to filter by, and the rows shown exported to CSV or XLSX as they are filtered.
class AuditModule : public QFrame {
    Q_OBJECT
public:
    AuditModule(QWidget* parent, DatabaseManager& db);

    void load();
    void export_to(bool xlsx);
    AuditFilter filter() const;

    QDateEdit* from_field() const { return from_; }
    QDateEdit* to_field() const { return to_; }
    QComboBox* user_box() const { return user_; }
    QComboBox* action_box() const { return action_; }
    QPushButton* search_button() const { return search_btn_; }
    QPushButton* csv_button() const { return csv_btn_; }
    QPushButton* xlsx_button() const { return xlsx_btn_; }
    QTableView* table() const { return table_; }
    AuditTableModel* model() const { return model_; }
    QLabel* count_label() const { return count_; }

private:
    void fill_filters();

    DatabaseManager& db_;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QComboBox* user_ = nullptr;
    QComboBox* action_ = nullptr;
    QPushButton* search_btn_ = nullptr;
    QPushButton* csv_btn_ = nullptr;
    QPushButton* xlsx_btn_ = nullptr;
    QTableView* table_ = nullptr;
    AuditTableModel* model_ = nullptr;
    QLabel* count_ = nullptr;
};

}  // namespace vendara::ui
