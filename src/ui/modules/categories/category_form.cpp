/*
 * Builds the window that creates or edits one category and writes it to the database. The optional
 * category given to the constructor fills the fields and leaves its id in category_id_, which
 * later decides between update and insert in save. Failures keep the window open with the text
 * intact; success emits saved, so the list can reload, and then closes the window.
 */
#include "modules/categories/category_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "database_manager.h"
#include "theme/theme.h"
#include "widgets/card_frame.h"
#include "widgets/dialogs.h"
#include "support/text.h"

namespace vendara::ui {

namespace {
}  // namespace

CategoryForm::CategoryForm(QWidget* parent, DatabaseManager& db, std::optional<Category> category)
    : QDialog(parent), db_(db) {
    // Stays empty for a new category, which is what makes save add a row.
    if (category) category_id_ = category->id;
    const QString title_text = category ? "Editar Categoría" : "Nueva Categoría";
    setWindowTitle(title_text);
    setModal(true);
    auto* card = new CardFrame(this, title_text);
    auto* v = card->body();
    v->setAlignment(Qt::AlignHCenter);
    auto field = [&](const QString& label, const QString& placeholder) {
        auto* l = new QLabel(label, card);
        l->setFont(Theme::font(12, true));
        v->addWidget(l, 0, Qt::AlignHCenter);
        auto* e = new QLineEdit(card);
        e->setPlaceholderText(placeholder);
        e->setFixedSize(300, Theme::INPUT_HEIGHT);
        e->setFont(Theme::font(13));
        v->addWidget(e, 0, Qt::AlignHCenter);
        v->addSpacing(8);
        return e;
    };
    name_ = field("Nombre de la Categoría", "Ej: Bebidas, Limpieza...");
    location_ = field("Ubicación / Pasillo", "Ej: Pasillo 4, Estante A...");
    v->addStretch(1);
    save_btn_ = new QPushButton("GUARDAR CATEGORÍA", card);
    save_btn_->setFont(Theme::font(13, true));
    save_btn_->setFixedSize(300, 45);
    save_btn_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(save_btn_, "btn", "success");
    v->addWidget(save_btn_, 0, Qt::AlignHCenter);
    connect(save_btn_, &QPushButton::clicked, this, [this] { save(); });

    if (category) {
        name_->setText(qs(category->nombre));
        location_->setText(qs(category->ubicacion));
    }
    Theme::center_window(this, 450, 400);
    // The delay lets the window appear before it takes the focus. With this as context, the
    // timer's call is dropped if the form is destroyed within the 100 ms.
    QTimer::singleShot(100, this, [this] {
        activateWindow();
        name_->setFocus();
    });
}

// Returns true only once the database has accepted the category. Both texts are trimmed first, so
// a name of spaces counts as empty; the location may be empty.
bool CategoryForm::save() {
    const std::string name = name_->text().trimmed().toStdString();
    const std::string location = location_->text().trimmed().toStdString();
    if (name.empty()) {
        dialogs().error(this, "Error", "El nombre es obligatorio");
        return false;
    }
    Result r = category_id_ ? db_.update_category(*category_id_, name, location) : db_.add_category(name, location);
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return false;
    }
    dialogs().info(this, "Éxito", qs(r.message));
    // Emitted before accept, while the form still exists: closing may delete it when
    // WA_DeleteOnClose is set.
    emit saved();
    accept();
    return true;
}

}  // namespace vendara::ui
