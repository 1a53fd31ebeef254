#include "modules/dashboard/dashboard_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_dashboard_module(ModuleRegistry& registry) {
    registry.add({.id = "dashboard",
                  .label = "Inicio",
                  .icon = "house",
                  .position = 10,
                  .factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
                      return new DashboardModule(parent, shell.db(), &shell.printer());
                  }});
}

}  // namespace vendara::ui
