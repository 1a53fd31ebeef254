#include "modules/reports/reports_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_reports_module(ModuleRegistry& registry) {
    registry.add({.id = "reports",
                  .label = "Reportes",
                  .icon = "chart-column",
                  .position = 90,
                  .factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
                      return new ReportsModule(parent, shell.db(), shell.auth(), &shell.printer());
                  }});
}

}  // namespace vendara::ui
