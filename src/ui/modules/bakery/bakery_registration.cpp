#include "modules/bakery/bakery_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_bakery_module(ModuleRegistry& registry) {
    ModuleSpec spec;
    spec.id = "bakery";
    spec.label = "Panadería";
    spec.icon = "chef-hat";
    spec.position = 60;
    spec.enabled_by = "mod_panaderia";
    spec.window = WindowSpec{"Módulo de Panadería - Escandallos y Producción", {1100, 750}, "PRODUCCIÓN Y COSTEO"};
    spec.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new BakeryModule(parent, shell.db());
    };
    registry.add(std::move(spec));
}

}  // namespace vendara::ui
