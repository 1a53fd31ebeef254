#include "modules/dashboard/dashboard_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_dashboard_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = module_ids::dashboard;
    entry.label = "Inicio";
    entry.icon = "house";
    entry.position = 10;
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        auto* d = new DashboardModule(parent, shell.db(), &shell.printer());
        d->set_receivables_opener([&shell] { shell.open_view("cxc"); });
        return d;
    };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
