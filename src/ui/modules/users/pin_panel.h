#pragma once
#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// The user's own quick-unlock PIN (4 to 6 digits), typed twice, for the lock screen and for
// approving on the spot; it can also be removed. Only the signed-in user's own PIN is set here.
class PinPanel : public QFrame {
    Q_OBJECT
public:
    PinPanel(QWidget* parent, DatabaseManager& db);

    QLineEdit* pin_field() const { return pin_; }
    QLineEdit* repeat_field() const { return repeat_; }
    QPushButton* save_button() const { return save_; }
    QPushButton* remove_button() const { return remove_; }

    void save_pin();
    void remove_pin();

private:
    DatabaseManager& db_;
    QLineEdit* pin_;
    QLineEdit* repeat_;
    QPushButton* save_;
    QPushButton* remove_;
};

}  // namespace vendara::ui
