/*
 * Describes the restaurant screen to the module registry: an entry switched by the mod_restaurante
 * key, whose factory builds a RestaurantModule on the shell's own database, auth and printer when
 * it is called.
 */
#include "modules/restaurant/restaurant_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_restaurant_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = "restaurant";
    entry.label = "Restaurante";
    entry.icon = "utensils";
    entry.position = 50;
    entry.enabled_by = "mod_restaurante";
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new RestaurantModule(parent, shell.db(), &shell.auth(), &shell.printer(), &shell);
    };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
