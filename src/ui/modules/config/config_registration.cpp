#include "modules/config/config_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_config_module(ModuleRegistry& registry) {
    registry.add({.id = "config",
                  .label = "Configuración",
                  .icon = "settings",
                  .position = 140,
                  .admin_only = true,
                  .factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
                      return new ConfigModule(parent, shell.db(), shell.auth(), shell);
                  }});
}

}  // namespace vendara::ui
