#include "modules/restaurant/restaurant_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_restaurant_module(ModuleRegistry& registry) {
    ModuleSpec spec;
    spec.id = "restaurant";
    spec.label = "Restaurante";
    spec.icon = "utensils";
    spec.position = 50;
    spec.enabled_by = "mod_restaurante";
    spec.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new RestaurantModule(parent, shell.db(), &shell.auth(), &shell.printer(), &shell);
    };
    registry.add(std::move(spec));
}

}  // namespace vendara::ui
