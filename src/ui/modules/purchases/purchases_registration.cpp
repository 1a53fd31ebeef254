/*
 * Registers the purchases screen: fills a ModuleInfo with its permission, window and a factory
 * that builds a PurchasesModule on the shell's database when called, then moves the entry into the
 * registry.
 */
#include "modules/purchases/purchases_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_purchases_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = "purchases";
    entry.label = "Compras";
    entry.icon = "shopping-bag";
    entry.position = 45;
    entry.permissions = {"compras.registrar"};
    entry.window = WindowSpec{"Compras a proveedores", {1100, 700}, "COMPRAS"};
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new PurchasesModule(parent, shell.db());
    };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
