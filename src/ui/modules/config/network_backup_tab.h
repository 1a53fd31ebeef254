#pragma once
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vendara::ui {

class ShellServices;
class GuiPost;

// "Red y Respaldo": the data folder (changing it ends the program), the backup folder, the
// compaction of the database, the update check and the factory reset.
class NetworkBackupTab : public QWidget {
    Q_OBJECT
public:
    NetworkBackupTab(QWidget* parent, ShellServices& shell);
    ~NetworkBackupTab() override;

    void change_data_dir();
    void choose_backup_dir();
    void compact_database();
    void check_updates();
    void factory_reset();
    // "Respaldar ahora" and "Restaurar" (network_backup_restore.cpp): on the backup job's
    // thread, steps on the status line; a restore asks which backup, confirms, then restarts.
    void backup_now();
    void restore_backup();

    QLabel* data_path_label() const { return data_path_; }
    QLineEdit* backup_entry() const { return backup_entry_; }
    QLabel* backup_note() const { return backup_note_; }
    QPushButton* data_dir_button() const { return data_dir_btn_; }
    QPushButton* backup_button() const { return backup_btn_; }
    QPushButton* compact_button() const { return compact_btn_; }
    QPushButton* update_button() const { return update_btn_; }
    QPushButton* reset_button() const { return reset_btn_; }
    QPushButton* backup_now_button() const { return backup_now_btn_; }
    QPushButton* restore_button() const { return restore_btn_; }

private:
    void refresh_backup_note();

    ShellServices& shell_;
    QLabel* data_path_;
    QLineEdit* backup_entry_;
    QLabel* backup_note_;
    QPushButton* data_dir_btn_;
    QPushButton* backup_btn_;
    QPushButton* compact_btn_;
    QPushButton* update_btn_;
    QPushButton* reset_btn_;
    QPushButton* backup_now_btn_;
    QPushButton* restore_btn_;
    void set_backup_buttons_busy(bool busy, const QString& what = QString());
    std::shared_ptr<GuiPost> post_;
};

}  // namespace vendara::ui
