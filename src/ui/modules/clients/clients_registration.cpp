/*
 * Adds the clients view to the module registry; the factory lambda builds a new ClientsModule on
 * the shell's database each time it is called.
 */
#include "modules/clients/clients_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_clients_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = "clients";
    entry.label = "Clientes";
    entry.icon = "user";
    entry.position = 70;
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new ClientsModule(parent, shell.db());
    };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
