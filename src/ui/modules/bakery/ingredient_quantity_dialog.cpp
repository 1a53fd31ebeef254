/*
 * Builds the modal window that asks for one quantity and passes it to a callback. The button and
 * the Enter key both lead to confirm, which reads the field, checks the range and either reports
 * an error or calls the callback. Nothing here closes the window, so it stays open after an
 * accepted quantity unless the callback closes it.
 */
#include "modules/bakery/ingredient_quantity_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "records/recipe.h"
#include "theme/theme.h"
#include "widgets/amount_text.h"
#include "widgets/dialogs.h"
#include "widgets/text_label.h"

namespace vendara::ui {

namespace {
QLabel* label(QWidget* parent, const QString& text, int size, bool bold, const QString& tone) {
    return make_text_label(parent, text, size, bold, tone, Qt::AlignCenter, true);
}
}  // namespace

IngredientQuantityDialog::IngredientQuantityDialog(QWidget* parent, const QString& nombre, const QString& unidad,
                                                   std::function<void(double)> on_confirm)
    : QDialog(parent), on_confirm_(std::move(on_confirm)) {
    setWindowTitle("Cantidad de " + nombre);
    setModal(true);
    // Closing the window also deletes it, so whoever keeps a pointer to it needs a guarded one
    // such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 15, 20, 15);
    v->setSpacing(6);
    v->addWidget(label(this, "Ingresar Cantidad", 16, true, "primary"));
    v->addWidget(label(this, "Producto: " + nombre, 12, false, "secondary"));
    v->addWidget(label(this, "Unidad: " + unidad, 11, true, "info"));
    field_ = new QLineEdit(this);
    field_->setFixedSize(200, Theme::INPUT_HEIGHT);
    field_->setFont(Theme::font(18, true));
    field_->setAlignment(Qt::AlignCenter);
    v->addWidget(field_, 0, Qt::AlignHCenter);
    confirm_ = new QPushButton("Confirmar y Agregar", this);
    confirm_->setFont(Theme::font(13, true));
    confirm_->setFixedHeight(45);
    // Enter in the field already reaches confirm through returnPressed; an auto-default button
    // would be clicked by the same key and run it twice.
    confirm_->setAutoDefault(false);
    confirm_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(confirm_, "btn", "success");
    v->addWidget(confirm_);
    connect(confirm_, &QPushButton::clicked, this, &IngredientQuantityDialog::confirm);
    connect(field_, &QLineEdit::returnPressed, this, &IngredientQuantityDialog::confirm);
    Theme::center_window(this, 350, 250);
    field_->setFocus();
}

void IngredientQuantityDialog::confirm() {
    auto q = parse_amount_text(field_->text());
    // Text that doesn't parse gives an empty optional, which must be ruled out before the
    // comparisons read it. Zero is refused; the maximum itself is accepted.
    if (!q || *q <= 0 || *q > RECETA_MAX_CANTIDAD_INSUMO) {
        dialogs().error(this, "Error", "Cantidad inválida");
        return;
    }
    if (on_confirm_) on_confirm_(*q);
}

}  // namespace vendara::ui
