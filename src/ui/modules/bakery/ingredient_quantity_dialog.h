#pragma once
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace vendara::ui {

// "Cantidad de {producto}": how much of an ingredient one unit of the final product needs.
// "Confirmar y Agregar" hands over a quantity above 0 (decimal comma or point); anything else is
// refused with "Cantidad inválida" and the window stays.
class IngredientQuantityDialog : public QDialog {
    Q_OBJECT
public:
    IngredientQuantityDialog(QWidget* parent, const QString& nombre, const QString& unidad,
                             std::function<void(double)> on_confirm);
    void set_on_confirm(std::function<void(double)> f) { on_confirm_ = std::move(f); }
    void confirm();
    QLineEdit* quantity_field() const { return field_; }
    QPushButton* confirm_button() const { return confirm_; }

private:
    std::function<void(double)> on_confirm_;
    QLineEdit* field_;
    QPushButton* confirm_;
};

}  // namespace vendara::ui
