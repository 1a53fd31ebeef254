/*
 * Registers the sales terminal with the shell, under the permission to sell, with a factory that
 * builds it on demand.
 */
#include "modules/pos/pos_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_pos_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = module_ids::pos;
    entry.label = "Ventas (POS)";
    entry.icon = "shopping-cart";
    entry.position = 20;
    entry.permissions = {"ventas.vender"};
    entry.window = WindowSpec{"Terminal de Ventas - Vendara POS", {1200, 800}, "TERMINAL DE VENTAS"};
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        // Passing the shell makes the terminal follow its rates; the services are borrowed, not
        // owned.
        return new POSModule(parent, shell.db(), shell.auth(), &shell.printer(), &shell);
    };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
