#include "modules/clients/clients_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_clients_module(ModuleRegistry& registry) {
    registry.add({.id = "clients",
                  .label = "Clientes",
                  .icon = "user",
                  .position = 70,
                  .factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
                      return new ClientsModule(parent, shell.db());
                  }});
}

}  // namespace vendara::ui
