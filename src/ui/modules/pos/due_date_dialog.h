#pragma once
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace vendara::ui {

// "Seleccionar Fecha": the due date of a credit sale typed as YYYY-MM-DD. Only a real calendar
// date in exactly that form is accepted, so due dates keep comparing as text.
class DueDateDialog : public QDialog {
    Q_OBJECT
public:
    DueDateDialog(QWidget* parent, const QString& current, std::function<void(const QString&)> on_accept);

    static bool is_valid_date(const QString& text);
    void accept_date();

    QLineEdit* date_field() const { return field_; }
    QPushButton* accept_button() const { return accept_; }

private:
    std::function<void(const QString&)> on_accept_;
    QLineEdit* field_;
    QPushButton* accept_;
};

}  // namespace vendara::ui
