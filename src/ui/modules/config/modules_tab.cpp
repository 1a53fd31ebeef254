/*
 * Shows one switch for each specialized module and keeps its state as 0 or 1 in the configuration
 * stored by the database. The module table drives the constructor, which records key and switch in
 * switches_; loading and saving both walk that list. Toggling one switch writes all of them,
 * reports the outcome and then calls menu_changed_.
 */
#include "modules/config/modules_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "database_manager.h"
#include "modules/config/config_widgets.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/switch.h"

namespace vendara::ui {

namespace {
// The key names the configuration value to read and write; the label is also the accessible name,
// which save_modules() uses in its failure messages.
struct ModuleLine {
    const char* key;
    const char* label;
    const char* icon;
};
const ModuleLine kModules[] = {
    {"mod_licoreria", "Módulo de Licorería / Depósito", "beer"},
    {"mod_panaderia", "Módulo de Panadería / Producción", "croissant"},
    {"mod_restaurante", "Módulo de Restaurante / Mesas", "utensils"},
};
}  // namespace

ModulesTab::ModulesTab(QWidget* parent, DatabaseManager& db, std::function<void()> menu_changed)
    : QWidget(parent), db_(db), menu_changed_(std::move(menu_changed)) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(50, 30, 50, 30);
    v->setSpacing(12);
    v->addWidget(config_label("Activación de Módulos Especializados", 16, true, "muted", this));
    v->addSpacing(10);
    for (const ModuleLine& m : kModules) {
        auto* line = new QFrame(this);
        Theme::apply_card_style(line);
        line->setFixedHeight(60);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(20, 0, 20, 0);
        h->setSpacing(12);
        auto* icon = new QLabel(line);
        icon->setPixmap(icons().pixmap(m.icon, 18, Theme::PRIMARY));
        h->addWidget(icon);
        h->addWidget(config_label(m.label, 13, false, "text", line));
        h->addStretch(1);
        auto* sw = new Switch(QString(), line);
        sw->set_progress_color(QColor(Theme::SUCCESS));
        sw->setAccessibleName(m.label);
        h->addWidget(sw);
        v->addWidget(line);
        // The list does not own the switches: each belongs to its line through Qt's parent link.
        switches_.emplace_back(m.key, sw);
        connect(sw, &Switch::toggled, this, [this] { save_modules(); });
    }
    v->addStretch(1);
    load_data();
}

// Gives null for a key that is not in kModules.
Switch* ModulesTab::module_switch(const QString& key) const {
    for (const auto& [k, sw] : switches_)
        if (k == key) return sw;
    return nullptr;
}

void ModulesTab::load_data() {
    Row config = db_.get_config();
    for (const auto& [key, sw] : switches_) {
        const Value* v = config.find(key.toStdString());
        // Without the blocker, each setChecked() that changes a switch would run save_modules(),
        // writing half-loaded states and opening a message box.
        QSignalBlocker block(sw);
        // A value that is missing, null or zero shows as off.
        sw->setChecked(v && !v->is_null() && v->as_int() != 0);
    }
}

void ModulesTab::save_modules() {
    QStringList failures;
    for (const auto& [key, sw] : switches_) {
        // The writes are independent: a refused one neither stops nor undoes the others, so part
        // of the change may be stored.
        Result r = db_.update_config(key.toStdString(), sw->isChecked() ? 1 : 0);
        if (!r.ok) failures << sw->accessibleName() + ": " + QString::fromStdString(r.message);
    }
    if (!failures.isEmpty()) {
        load_data();  // the switches show what is really stored
        dialogs().error(this, "Error", "No se pudo guardar la configuración de módulos:\n" + failures.join("\n"));
    } else {
        dialogs().info(this, "Módulos Actualizados",
                       "La configuración de módulos ha sido guardada. El menú ya muestra los cambios.");
    }
    // Called after failures too, since some of the flags may have been written; an empty callback
    // is accepted.
    if (menu_changed_) menu_changed_();
}

}  // namespace vendara::ui
