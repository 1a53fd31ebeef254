#pragma once
#include <QWidget>
#include <memory>
#include <optional>

#include "database_manager.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vendara::ui {

class ShellServices;
class GuiPost;
class MigrationJob;
class MigrationModel;
class Switch;

// "Conexión Híbrida": the remote MySQL/MariaDB server, its test, saving it as the next start's
// engine, the migration of the local data onto it (with each table's progress and counts) and
// the CSV extraction of the main tables.
class RemoteDbTab : public QWidget {
    Q_OBJECT
public:
    RemoteDbTab(QWidget* parent, ShellServices& shell);
    ~RemoteDbTab() override;

    // The form as server settings; nullopt (after an error box) when the port is not a number.
    std::optional<MySQLTarget> server_settings();
    void test_connection();
    void save_configuration();
    void migrate();
    void export_csv();

    QLineEdit* field(const QString& key) const;
    Switch* sync_switch() const { return sync_; }
    QPushButton* test_button() const { return test_btn_; }
    QPushButton* save_button() const { return save_btn_; }
    QPushButton* migrate_button() const { return migrate_btn_; }
    QPushButton* export_button() const { return export_btn_; }
    QWidget* migration_panel() const { return migration_panel_; }
    QLabel* migration_summary() const { return migration_summary_; }
    MigrationModel* migration_model() const { return migration_model_; }
    QTableView* migration_table() const { return migration_table_; }

    // The summary line and the table in view after a progress report, and after the end.
    void show_migration_progress();
    void show_migration_result(const MigrationReport& report);
    MigrationJob* migration_job() const { return job_; }

private:
    // Stores the five fields in the configuration row; the texts of refused writes.
    QStringList store_fields();
    // The button, the panel and the table as the shell's migration job stands.
    void show_job_state();

    ShellServices& shell_;
    std::shared_ptr<GuiPost> post_;
    MigrationJob* job_ = nullptr;
    std::vector<std::pair<QString, QLineEdit*>> fields_;
    Switch* sync_;
    QPushButton* test_btn_;
    QPushButton* save_btn_;
    QPushButton* migrate_btn_;
    QPushButton* export_btn_;
    QWidget* migration_panel_;
    QLabel* migration_summary_;
    MigrationModel* migration_model_;
    QTableView* migration_table_;
};

}  // namespace vendara::ui
