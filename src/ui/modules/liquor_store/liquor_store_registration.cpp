/*
 * Describes the liquor store to the module registry as a menu entry for admins, tied to
 * "mod_licoreria".
 */
#include "modules/liquor_store/liquor_store_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_liquor_store_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = "liquor";
    entry.label = "Licorería";
    entry.icon = "beer";
    entry.position = 100;
    entry.shown_to = MenuAudience::Admins;
    entry.enabled_by = "mod_licoreria";
    // The module, and with it its first query, is created when this runs, not at registration.
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new LiquorStoreModule(parent, shell.db());
    };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
