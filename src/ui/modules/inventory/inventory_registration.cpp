#include "modules/inventory/inventory_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_inventory_module(ModuleRegistry& registry) {
    ModuleSpec spec;
    spec.id = "inventory";
    spec.label = "Inventario";
    spec.icon = "package";
    spec.position = 40;
    spec.window = WindowSpec{"Gestión de Inventario", {1100, 700}, "INVENTARIO"};
    spec.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new InventoryModule(parent, shell.db());
    };
    registry.add(std::move(spec));
}

}  // namespace vendara::ui
