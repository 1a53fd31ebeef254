#include "modules/restaurant/mesa_form.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "database_manager.h"
#include "theme/theme.h"
#include "widgets/card_frame.h"
#include "widgets/dialogs.h"
#include "support/text.h"

namespace vendara::ui {

MesaForm::MesaForm(QWidget* parent, DatabaseManager& db, std::optional<Mesa> mesa)
    : QDialog(parent), db_(db), mesa_(std::move(mesa)) {
    const QString title = mesa_ ? "Editar Mesa" : "Nueva Mesa";
    setWindowTitle(title);
    setFixedSize(400, 600);
    auto* card = new CardFrame(this, title, 20, 12);
    auto* v = card->body();

    auto field = [&](const QString& label, QWidget* w) {
        auto* l = new QLabel(label, card);
        l->setFont(Theme::font(12, true));
        v->addWidget(l, 0, Qt::AlignHCenter);
        w->setFixedWidth(280);
        w->setMinimumHeight(Theme::INPUT_HEIGHT - 5);
        v->addWidget(w, 0, Qt::AlignHCenter);
        v->addSpacing(6);
    };
    numero_ = new QLineEdit(card);
    field("Número de Mesa", numero_);
    ubicacion_ = new QLineEdit(card);
    field("Ubicación", ubicacion_);
    reserva_ = new QLineEdit(card);
    reserva_->setPlaceholderText("Ej: Familia Rodríguez");
    field("Nombre Reserva (Opcional)", reserva_);
    estado_ = new QComboBox(card);
    estado_->addItems({"disponible", "ocupada", "reservada"});
    field("Estado", estado_);
    numero_->setMaxLength(60);
    ubicacion_->setMaxLength(120);
    reserva_->setMaxLength(120);
    if (mesa_) {
        numero_->setText(qs(mesa_->numero));
        ubicacion_->setText(qs(mesa_->ubicacion));
        estado_->setCurrentText(qs(mesa_->estado));
        reserva_->setText(qs(mesa_->reserva_nombre.value_or("")));
    }
    v->addStretch(1);

    auto button = [&](const QString& text, const char* role) {
        auto* b = new QPushButton(text, card);
        b->setFont(Theme::font(13, true));
        b->setFixedSize(280, 45);
        b->setCursor(Qt::PointingHandCursor);
        Theme::set_role(b, "btn", role);
        v->addWidget(b, 0, Qt::AlignHCenter);
        return b;
    };
    save_btn_ = button("GUARDAR CAMBIOS", "success");
    connect(save_btn_, &QPushButton::clicked, this, [this] { save(); });
    if (mesa_) {
        delete_btn_ = button("ELIMINAR MESA", "outline");
        delete_btn_->setStyleSheet(QString("QPushButton { background: transparent; border: 1px solid %1; color: %1; "
                                           "border-radius: 8px; } QPushButton:hover { background-color: %2; }")
                                       .arg(Theme::DANGER, Theme::BG_ACCENT));
        connect(delete_btn_, &QPushButton::clicked, this, [this] { delete_mesa(); });
    }
    numero_->setFocus();
}

bool MesaForm::finish(const Result& r) {
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return false;
    }
    dialogs().info(this, "Éxito", qs(r.message));
    emit changed();
    accept();
    return true;
}

bool MesaForm::save() {
    const QString numero = numero_->text().trimmed();
    const QString ubicacion = ubicacion_->text().trimmed();
    const QString reserva = reserva_->text().trimmed();
    const std::optional<std::string> reserva_nombre =
        reserva.isEmpty() ? std::nullopt : std::optional<std::string>(reserva.toStdString());
    if (numero.isEmpty() || ubicacion.isEmpty()) {
        dialogs().error(this, "Error", "Campos obligatorios");
        return false;
    }
    // A new table is always free: the store ignores the state chosen here.
    Result r = mesa_ ? db_.update_mesa(mesa_->id, numero.toStdString(), ubicacion.toStdString(),
                                       estado_->currentText().toStdString(), reserva_nombre)
                     : db_.add_mesa(numero.toStdString(), ubicacion.toStdString(), reserva_nombre);
    return finish(r);
}

bool MesaForm::delete_mesa() {
    if (!mesa_) return false;
    if (mesa_->estado == "ocupada") {
        dialogs().warning(this, "Atención", "No se puede eliminar una mesa con pedido activo.");
        return false;
    }
    if (!dialogs().ask_yes_no(this, "Confirmar Eliminación Total",
                              "¿Está seguro de eliminar esta mesa?\n\n⚠️ ¡ADVERTENCIA!\nAl borrar esta mesa, se PERDERÁN "
                              "TODOS LOS REGISTROS, pedidos e historial asociados a ella de forma permanente.\n\n"
                              "¿Desea continuar?"))
        return false;
    Result r = db_.delete_mesa(mesa_->id);
    return finish(r);
}

}  // namespace vendara::ui
