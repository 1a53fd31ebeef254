#include "modules/inventory/category_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "database_manager.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/toast.h"
#include "support/text.h"

namespace vendara::ui {

namespace {
}  // namespace

CategoryWindow::CategoryWindow(QWidget* parent, DatabaseManager& db, std::optional<Category> category)
    : QDialog(parent), db_(db) {
    if (category) category_id_ = category->id;
    setWindowTitle(category ? "Gestión de Categoría" : "Nueva Categoría");
    setModal(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 20);
    v->setSpacing(6);

    auto* header = new QFrame(this);
    header->setObjectName("categoryWindowHeader");
    header->setFixedHeight(60);
    header->setStyleSheet(QString("QFrame#categoryWindowHeader { background-color: %1; border: none; }").arg(Theme::PRIMARY));
    auto* hl = new QHBoxLayout(header);
    auto* title = new QLabel("Configuración de Categoría", header);
    title->setFont(Theme::font(16, true));
    Theme::set_role(title, "tone", "white");
    hl->addWidget(title, 0, Qt::AlignCenter);
    v->addWidget(header);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(30, 20, 30, 0);
    body->setSpacing(6);
    auto label = [&](const QString& t) {
        auto* l = new QLabel(t, this);
        l->setFont(Theme::font(12, true));
        Theme::set_role(l, "tone", "secondary");
        body->addWidget(l);
    };
    label("Nombre Categoría:");
    name_ = new QLineEdit(this);
    name_->setFixedHeight(Theme::INPUT_HEIGHT);
    name_->setFont(Theme::font(13));
    body->addWidget(name_);
    body->addSpacing(10);
    label("Ubicación / Pasillo:");
    location_ = new QLineEdit(this);
    location_->setFixedHeight(Theme::INPUT_HEIGHT);
    location_->setFont(Theme::font(13));
    body->addWidget(location_);
    v->addLayout(body);
    v->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(30, 0, 30, 0);
    buttons->setSpacing(10);
    if (category) {
        delete_btn_ = new QPushButton("Eliminar", this);
        delete_btn_->setFont(Theme::font(13));
        delete_btn_->setFixedHeight(45);
        Theme::set_role(delete_btn_, "btn", "danger");
        buttons->addWidget(delete_btn_);
        connect(delete_btn_, &QPushButton::clicked, this, [this] { remove(); });
    }
    save_btn_ = new QPushButton("Guardar Cambios", this);
    save_btn_->setFont(Theme::font(14, true));
    save_btn_->setFixedHeight(45);
    Theme::set_role(save_btn_, "btn", "success");
    buttons->addWidget(save_btn_, 1);
    v->addLayout(buttons);
    connect(save_btn_, &QPushButton::clicked, this, [this] { save(); });

    if (category) {
        name_->setText(qs(category->nombre));
        location_->setText(qs(category->ubicacion));
    }
    Theme::center_window(this, 400, 350);
}

bool CategoryWindow::save() {
    const std::string name = name_->text().trimmed().toStdString();
    const std::string location = location_->text().trimmed().toStdString();
    if (name.empty()) {
        dialogs().warning(this, "Error", "Nombre requerido");
        return false;
    }
    Result r = category_id_ ? db_.update_category(*category_id_, name, location) : db_.add_category(name, location);
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return false;
    }
    QWidget* owner = parentWidget();
    accept();
    emit saved();
    show_toast(owner ? owner : this, "Cambios guardados con éxito", "success");
    return true;
}

bool CategoryWindow::remove() {
    if (!category_id_) return false;
    if (!dialogs().ask_yes_no(this, "Confirmar", "¿Eliminar categoría? Los productos quedarán sin categoría."))
        return false;
    Result r = db_.delete_category(*category_id_);
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return false;
    }
    QWidget* owner = parentWidget();
    accept();
    emit deleted();
    show_toast(owner ? owner : this, "Categoría eliminada", "warning");
    return true;
}

}  // namespace vendara::ui
