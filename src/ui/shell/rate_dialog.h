#pragma once
#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

namespace vendara::ui {

class AppPOS;

// "Actualizar Tasa de Cambio": the day's BCV rate typed in by hand.
class RateDialog : public QDialog {
    Q_OBJECT
public:
    RateDialog(AppPOS& shell, QWidget* parent);
    QLineEdit* entry() const { return entry_; }
    QPushButton* save_button() const { return save_; }
    // "GUARDAR CAMBIOS": checks, stores, notifies, closes.
    void save();
    // A finite number above 0 (surrounding blanks allowed), else nothing.
    static std::optional<double> parse_rate(const QString& text);

private:
    AppPOS& shell_;
    QLineEdit* entry_;
    QPushButton* save_;
};

}  // namespace vendara::ui
