#include "modules/dashboard/dashboard_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_dashboard_module(ModuleRegistry& registry) {
    ModuleSpec spec;
    spec.id = module_ids::dashboard;
    spec.label = "Inicio";
    spec.icon = "house";
    spec.position = 10;
    spec.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new DashboardModule(parent, shell.db(), &shell.printer());
    };
    registry.add(std::move(spec));
}

}  // namespace vendara::ui
