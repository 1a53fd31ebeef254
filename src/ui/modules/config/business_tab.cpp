/*
 * Builds the company data page from one table of fields and writes the entries back to the
 * configuration store. The constructor turns each row of kFields into a labelled entry, fills it
 * from get_config() and remembers key and widget together in entries_. save() walks entries_ in
 * that same order, sends the texts to update_config() and gathers the refusals into one message. A
 * new field therefore takes just a new row in the table.
 */
#include "modules/config/business_tab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "database_manager.h"
#include "modules/config/config_widgets.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/native_scrollable_frame.h"

namespace vendara::ui {

namespace {
struct Field {
    const char* key;
    const char* label;
    const char* icon;
};
// The order here is both the order on screen and the order in which save() writes.
const Field kFields[] = {
    {"empresa_nombre", "Nombre Comercial del Negocio", "store"},
    {"empresa_rif", "R.I.F. o Identificación Fiscal", "fingerprint"},
    {"empresa_email", "Correo Electrónico", "mail"},
    {"empresa_direccion", "Dirección Fiscal Completa", "map-pin"},
    {"empresa_telefono", "Teléfono de Atención al Cliente", "phone"},
    {"admin_password", "Nueva Contraseña de Administrador", "lock"},
};
}  // namespace

BusinessTab::BusinessTab(QWidget* parent, DatabaseManager& db) : QWidget(parent), db_(db) {
    QVBoxLayout* v = scrolling_page(this, 40, 20);
    QWidget* in = v->parentWidget();
    v->setSpacing(4);
    v->addWidget(config_label("Datos de Identidad Corporativa", 16, true, "muted", in));
    v->addSpacing(10);

    Row config = db_.get_config();
    // Two columns: the six fields and the button fit a 1366×768 screen without scrolling.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(30);
    grid->setVerticalSpacing(4);
    v->addLayout(grid);
    int n = 0;
    for (const Field& f : kFields) {
        auto* cell = new QWidget(in);
        auto* cv = new QVBoxLayout(cell);
        cv->setContentsMargins(0, 0, 0, 0);
        cv->setSpacing(4);
        // Cells run left to right and then down: the fourth field has n = 3, so it lands in row 1,
        // column 1.
        grid->addWidget(cell, n / 2, n % 2);
        ++n;
        auto* line = new QWidget(cell);
        auto* lh = new QHBoxLayout(line);
        lh->setContentsMargins(0, 8, 0, 2);
        lh->setSpacing(6);
        auto* icon = new QLabel(line);
        icon->setPixmap(icons().pixmap(f.icon, 14, Theme::TEXT_MUTED));
        lh->addWidget(icon);
        lh->addWidget(config_label(f.label, 12, true, "secondary", line));
        lh->addStretch(1);
        cv->addWidget(line);
        // Width 0 leaves the entry free to shrink with its column, up to the maximum set below.
        QLineEdit* e = config_entry(0, cell);
        e->setMaximumWidth(550);
        const QString key = f.key;
        if (key == "admin_password") {
            // The stored value is not read into this entry, which starts empty and masked.
            e->setEchoMode(QLineEdit::Password);
        } else if (const Value* val = config.find(f.key); val && !val->is_null()) {
            e->setText(QString::fromStdString(val->as_text()));
        }
        cv->addWidget(e);
        entries_.emplace_back(key, e);
    }
    v->addStretch(1);
    // The button stays under the page, outside its scrolling part: always in sight.
    auto* footer = new QWidget(this);
    auto* fl = new QHBoxLayout(footer);
    fl->setContentsMargins(40, 10, 40, 15);
    save_ = config_button(" ACTUALIZAR PERFIL EMPRESARIAL", "save", "success", 14, 45, footer);
    save_->setFixedWidth(550);
    fl->addWidget(save_);
    fl->addStretch(1);
    // layout() is the outer layout that scrolling_page() installed on this tab, so that call has
    // to come first.
    layout()->addWidget(footer);
    connect(save_, &QPushButton::clicked, this, &BusinessTab::save);
}

QLineEdit* BusinessTab::entry(const QString& key) const {
    for (const auto& [k, e] : entries_)
        if (k == key) return e;
    return nullptr;
}

void BusinessTab::save() {
    QStringList failures;
    // A refused write does not stop the loop: the remaining keys are still sent, and the user gets
    // the refusals together.
    for (const auto& [key, e] : entries_) {
        Result r = db_.update_config(key.toStdString(), e->text().toStdString());
        if (!r.ok) {
            QString label;
            // The label is looked up by key so that the message names the field as the user sees
            // it.
            for (const Field& f : kFields)
                if (key == f.key) label = f.label;
            failures << label + ": " + QString::fromStdString(r.message);
        }
    }
    if (!failures.isEmpty()) {
        dialogs().error(this, "Error", "No se guardaron todos los datos:\n" + failures.join("\n"));
        return;
    }
    dialogs().info(this, "Éxito", "Perfil de empresa actualizado correctamente");
}

}  // namespace vendara::ui
