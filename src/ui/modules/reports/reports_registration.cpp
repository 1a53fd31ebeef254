#include "modules/reports/reports_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_reports_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = "reports";
    entry.label = "Reportes";
    entry.icon = "chart-column";
    entry.position = 90;
    entry.permissions = {"reportes.ver_todos"};
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new ReportsModule(parent, shell.db(), shell.auth(), &shell.printer());
    };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
