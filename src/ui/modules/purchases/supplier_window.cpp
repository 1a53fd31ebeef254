/*
 * Edits one supplier in a modal dialog and stores it. The constructor fills the fields from the
 * given supplier, where id 0 means a new one; save() reads them back, sends the record to the
 * database and closes the dialog only if it was stored. After a refusal the dialog stays open with
 * what was typed.
 */
#include "modules/purchases/supplier_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "database_manager.h"
#include "modules/inventory/stock_ui.h"
#include "support/text.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

SupplierWindow::SupplierWindow(QWidget* parent, DatabaseManager& db, Supplier supplier)
    : QDialog(parent), db_(db), supplier_(std::move(supplier)) {
    // Reads the member, since the parameter has already been moved from.
    setWindowTitle(supplier_.id ? "Editar proveedor" : "Nuevo proveedor");
    setModal(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(25, 20, 25, 20);
    v->setSpacing(6);
    v->addWidget(stock_heading(supplier_.id ? "Editar proveedor" : "Nuevo proveedor", this));
    auto add = [&](const QString& label, const std::string& value) {
        auto* l = new QLabel(label, this);
        l->setFont(Theme::font(12, true));
        Theme::set_role(l, "tone", "secondary");
        v->addWidget(l);
        auto* e = new QLineEdit(qs(value), this);
        e->setFixedHeight(Theme::INPUT_HEIGHT);
        e->setFont(Theme::font(13));
        v->addWidget(e);
        return e;
    };
    name_ = add("Nombre o razón social", supplier_.nombre);
    rif_ = add("RIF", supplier_.rif);
    rif_->setPlaceholderText("J-12345678-9");
    phone_ = add("Teléfono", supplier_.telefono);
    contact_ = add("Persona de contacto", supplier_.contacto);
    notes_ = add("Notas", supplier_.notas);
    v->addSpacing(10);
    auto* save_btn = stock_button("Guardar proveedor", "save", "success", this);
    save_btn->setFixedHeight(45);
    v->addWidget(save_btn);
    connect(save_btn, &QPushButton::clicked, this, [this] { save(); });
    Theme::center_window(this, 480, 560);
}

bool SupplierWindow::save() {
    // Starting from a copy keeps the id, and with it the choice between new and existing, while
    // supplier_ stays unchanged if storing fails.
    Supplier s = supplier_;
    s.nombre = name_->text().trimmed().toStdString();
    s.rif = rif_->text().trimmed().toUpper().toStdString();
    s.telefono = phone_->text().trimmed().toStdString();
    s.contacto = contact_->text().trimmed().toStdString();
    s.notas = notes_->text().trimmed().toStdString();
    auto r = db_.guardar_proveedor(s);
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return false;
    }
    // Set before accept(), which ends exec() and notifies listeners that may ask for the id.
    saved_id_ = r.value;
    accept();
    return true;
}

}  // namespace vendara::ui
