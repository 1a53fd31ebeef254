#pragma once
#include <QWidget>

namespace vendara {
class AppContext;
class DatabaseManager;
}

namespace vendara::ui {

class SegmentedButton;

// "Ajustes Avanzados": which rate the terminal sells at, and the colour mode.
class AdvancedTab : public QWidget {
    Q_OBJECT
public:
    AdvancedTab(QWidget* parent, DatabaseManager& db, AppContext& context);

    SegmentedButton* rate_choice() const { return rate_; }
    SegmentedButton* mode_choice() const { return mode_; }
    void set_rate_reference(const QString& value);
    void set_appearance(const QString& mode);

private:
    DatabaseManager& db_;
    AppContext& context_;
    SegmentedButton* rate_;
    SegmentedButton* mode_;
};

}  // namespace vendara::ui
