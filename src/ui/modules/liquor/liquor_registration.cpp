/*
 * Adds the liquor store's entry to the module registry: menu data, the audience, the setting name
 * that enables it, and a factory that builds the page with the shell's database.
 */
#include "modules/liquor/liquor_store_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_liquor_module(ModuleRegistry& registry) {
    registry.add({.id = "liquor",
                  .label = "Licorería",
                  .icon = "beer",
                  .position = 100,
                  .shown_to = MenuAudience::Admins,
                  .enabled_by = "mod_licoreria",
                  .factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
                      return new LiquorStoreModule(parent, shell.db());
                  }});
}

}  // namespace vendara::ui
