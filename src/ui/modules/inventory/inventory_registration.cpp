#include "modules/inventory/inventory_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_inventory_module(ModuleRegistry& registry) {
    registry.add({.id = "inventory",
                  .label = "Inventario",
                  .icon = "package",
                  .position = 40,
                  .window = WindowSpec{"Gestión de Inventario", {1100, 700}, "INVENTARIO"},
                  .factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
                      return new InventoryModule(parent, shell.db());
                  }});
}

}  // namespace vendara::ui
