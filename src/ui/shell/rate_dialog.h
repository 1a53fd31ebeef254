#pragma once
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vendara::ui {

class AppPOS;

// "Actualizar Tasa de Cambio": the day's BCV rate typed in by hand.
class RateDialog : public QDialog {
    Q_OBJECT
public:
    // `reason`, when given, says above the entry why the rate is asked for.
    RateDialog(AppPOS& shell, QWidget* parent, const QString& reason = {});
    QLineEdit* entry() const { return entry_; }
    QLabel* reason_label() const { return reason_; }
    QPushButton* save_button() const { return save_; }
    // "GUARDAR CAMBIOS": checks, stores, notifies, closes.
    void save();
    // An amount as the operator types it ("301,37", "301.37", "1.234,56"), above 0; else nothing.
    static std::optional<double> parse_rate(const QString& text);

private:
    AppPOS& shell_;
    QLabel* reason_ = nullptr;
    QLineEdit* entry_;
    QPushButton* save_;
};

}  // namespace vendara::ui
