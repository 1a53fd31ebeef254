#include "modules/reports/reports_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_reports_module(ModuleRegistry& registry) {
    ModuleSpec spec;
    spec.id = "reports";
    spec.label = "Reportes";
    spec.icon = "chart-column";
    spec.position = 90;
    spec.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new ReportsModule(parent, shell.db(), shell.auth(), &shell.printer());
    };
    registry.add(std::move(spec));
}

}  // namespace vendara::ui
