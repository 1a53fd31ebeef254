#include "modules/bakery/bakery_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_bakery_module(ModuleRegistry& registry) {
    registry.add({.id = "bakery",
                  .label = "Panadería",
                  .icon = "chef-hat",
                  .position = 60,
                  .enabled_by = "mod_panaderia",
                  .window = WindowSpec{"Módulo de Panadería - Escandallos y Producción", {1100, 750},
                                       "PRODUCCIÓN Y COSTEO"},
                  .factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
                      return new BakeryModule(parent, shell.db());
                  }});
}

}  // namespace vendara::ui
