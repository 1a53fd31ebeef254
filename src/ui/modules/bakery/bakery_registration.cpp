#include "modules/bakery/bakery_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_bakery_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = "bakery";
    entry.label = "Panadería";
    entry.icon = "chef-hat";
    entry.position = 60;
    entry.enabled_by = "mod_panaderia";
    // Its recipes are costings: each ingredient's cost, the batch's cost and the margin.
    entry.permissions = {"costos.ver"};
    entry.window = WindowSpec{"Módulo de Panadería - Escandallos y Producción", {1100, 750}, "PRODUCCIÓN Y COSTEO"};
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new BakeryModule(parent, shell.db());
    };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
