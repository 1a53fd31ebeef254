#pragma once
#include <QDialog>
#include <functional>

#include "records/liquor.h"

class QLineEdit;
class QPushButton;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// "Despachar de Reserva": hands over part or all of what one deposit still holds. The quantity
// must be a number above 0 and no more than what is shown in reserve; the store checks again
// under its lock, so a hand-over from another terminal in between is refused, never exceeded.
class DispatchDialog : public QDialog {
    Q_OBJECT
public:
    // `deposit` is the deposit as listed; `on_done` runs after a successful hand-over.
    DispatchDialog(QWidget* parent, DatabaseManager& db, const LiquorDeposit& deposit, std::function<void()> on_done);
    void confirm();
    QLineEdit* quantity_field() const { return field_; }
    QPushButton* confirm_button() const { return confirm_; }

private:
    DatabaseManager& db_;
    LiquorDeposit deposit_;
    std::function<void()> on_done_;
    QLineEdit* field_;
    QPushButton* confirm_;
};

}  // namespace vendara::ui
