#include "modules/clients/clients_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_clients_module(ModuleRegistry& registry) {
    ModuleSpec spec;
    spec.id = "clients";
    spec.label = "Clientes";
    spec.icon = "user";
    spec.position = 70;
    spec.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new ClientsModule(parent, shell.db());
    };
    registry.add(std::move(spec));
}

}  // namespace vendara::ui
