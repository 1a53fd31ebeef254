#pragma once
#include <QDialog>
#include <optional>

#include "records/restaurant.h"
#include "util/result.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// "Nueva Mesa" (no row) or "Editar Mesa" (the management list's row): label, location,
// reservation name and state. Saving stores through the facade and emits changed(); deleting
// (existing tables only) asks with the full warning first. Refusals keep the form open.
class MesaForm : public QDialog {
    Q_OBJECT
public:
    MesaForm(QWidget* parent, DatabaseManager& db, std::optional<Mesa> mesa = std::nullopt);

    // "GUARDAR CAMBIOS"; true when stored (the form then closes).
    bool save();
    // "ELIMINAR MESA"; true when deleted (the form then closes).
    bool delete_mesa();

    bool is_edit() const { return mesa_.has_value(); }
    QLineEdit* numero_entry() const { return numero_; }
    QLineEdit* ubicacion_entry() const { return ubicacion_; }
    QLineEdit* reserva_entry() const { return reserva_; }
    QComboBox* estado_combo() const { return estado_; }
    QPushButton* save_button() const { return save_btn_; }
    QPushButton* delete_button() const { return delete_btn_; }  // null for a new table

signals:
    void changed();

private:
    // The store's answer: the error (the form stays) or "Éxito", changed() and close.
    bool finish(const Result& r);

    DatabaseManager& db_;
    std::optional<Mesa> mesa_;
    QLineEdit* numero_;
    QLineEdit* ubicacion_;
    QLineEdit* reserva_;
    QComboBox* estado_;
    QPushButton* save_btn_;
    QPushButton* delete_btn_ = nullptr;
};

}  // namespace vendara::ui
