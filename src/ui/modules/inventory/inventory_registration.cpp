/*
 * Adds the inventory window's entry to the module registry: its label, menu position, permissions
 * and window settings, with a factory that builds the module on the shell's database.
 */
#include "modules/inventory/inventory_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_inventory_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = "inventory";
    entry.label = "Inventario";
    entry.icon = "package";
    entry.position = 40;
    entry.permissions = {"productos.editar", "stock.ajustar", "precios.cambiar", "catalogo.importar_exportar", "inventario.contar"};
    entry.window = WindowSpec{"Gestión de Inventario", {1100, 700}, "INVENTARIO"};
    // The new module is handed to `parent`, which as its Qt parent deletes it.
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new InventoryModule(parent, shell.db());
    };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
