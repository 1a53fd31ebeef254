#include "modules/restaurant/restaurant_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_restaurant_module(ModuleRegistry& registry) {
    registry.add({.id = "restaurant",
                  .label = "Restaurante",
                  .icon = "utensils",
                  .position = 50,
                  .enabled_by = "mod_restaurante",
                  .factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
                      return new RestaurantModule(parent, shell.db(), &shell.auth(), &shell.printer(), &shell);
                  }});
}

}  // namespace vendara::ui
