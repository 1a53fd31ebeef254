#pragma once
#include <QWidget>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vendara {
class AppContext;
class DatabaseManager;
}

namespace vendara::ui {

class SegmentedButton;
class Switch;

// "Ajustes Avanzados": which rate the terminal sells at, the IGTF on payments in foreign currency,
// and the colour mode.
class AdvancedTab : public QWidget {
    Q_OBJECT
public:
    AdvancedTab(QWidget* parent, DatabaseManager& db, AppContext& context);

    SegmentedButton* rate_choice() const { return rate_; }
    SegmentedButton* mode_choice() const { return mode_; }
    // "1,234.56" or "1.234,56": how every screen, document and export writes numbers.
    SegmentedButton* number_format_choice() const { return number_format_; }
    Switch* igtf_switch() const { return igtf_; }
    QLineEdit* igtf_percent() const { return igtf_pct_; }
    QPushButton* igtf_save_button() const { return igtf_save_; }
    // "Cierre a ciegas": saved as soon as it is switched.
    Switch* blind_close_switch() const { return blind_close_; }
    void save_blind_close(bool on);
    // Minutes without use before the terminal locks itself (0: never), saved with its button.
    QSpinBox* lock_minutes() const { return lock_minutes_; }
    QPushButton* lock_save_button() const { return lock_save_; }
    void save_lock_minutes();
    void set_rate_reference(const QString& value);
    void save_igtf();
    void set_appearance(const QString& mode);
    void set_number_format(const QString& name);

private:
    DatabaseManager& db_;
    AppContext& context_;
    SegmentedButton* rate_;
    SegmentedButton* mode_;
    SegmentedButton* number_format_ = nullptr;
    Switch* igtf_;
    QLineEdit* igtf_pct_;
    QPushButton* igtf_save_;
    Switch* blind_close_ = nullptr;
    QSpinBox* lock_minutes_ = nullptr;
    QPushButton* lock_save_ = nullptr;
};

}  // namespace vendara::ui
