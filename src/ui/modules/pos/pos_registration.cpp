#include "modules/pos/pos_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_pos_module(ModuleRegistry& registry) {
    ModuleSpec spec;
    spec.id = module_ids::pos;
    spec.label = "Ventas (POS)";
    spec.icon = "shopping-cart";
    spec.position = 20;
    spec.window = WindowSpec{"Terminal de Ventas - Vendara POS", {1200, 800}, "TERMINAL DE VENTAS"};
    spec.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new POSModule(parent, shell.db(), shell.auth(), &shell.printer(), &shell);
    };
    registry.add(std::move(spec));
}

}  // namespace vendara::ui
