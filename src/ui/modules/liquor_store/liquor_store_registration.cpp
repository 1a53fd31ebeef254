#include "modules/liquor_store/liquor_store_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_liquor_store_module(ModuleRegistry& registry) {
    ModuleSpec spec;
    spec.id = "liquor";
    spec.label = "Licorería";
    spec.icon = "beer";
    spec.position = 100;
    spec.shown_to = MenuAudience::Admins;
    spec.enabled_by = "mod_licoreria";
    spec.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new LiquorStoreModule(parent, shell.db());
    };
    registry.add(std::move(spec));
}

}  // namespace vendara::ui
