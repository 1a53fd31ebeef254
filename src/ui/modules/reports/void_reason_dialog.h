#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vendara::ui {

// "Motivo de Anulación": the reason a sale is voided, chosen from a short list, with free text
// beside it (required for "Otro"). Opened window-modal; `reason_chosen` carries the reason as it
// is stored: the choice, and the text after " - " when one was typed; "Otro" stores the text.
class VoidReasonDialog : public QDialog {
    Q_OBJECT
public:
    VoidReasonDialog(QWidget* parent, const QString& codigo);

    static const QStringList& reasons();
    // The reason for the choice and the text as they stand; empty when "Otro" has no text.
    QString reason() const;
    // "ANULAR": refuses an incomplete reason with a warning, else emits reason_chosen and closes.
    void on_confirm();

    QComboBox* reason_box() const { return reason_box_; }
    QLineEdit* detail_field() const { return detail_; }
    QPushButton* confirm_button() const { return confirm_btn_; }
    QPushButton* cancel_button() const { return cancel_btn_; }

signals:
    void reason_chosen(const QString& motivo);

private:
    QComboBox* reason_box_ = nullptr;
    QLineEdit* detail_ = nullptr;
    QPushButton* confirm_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
};

}  // namespace vendara::ui
