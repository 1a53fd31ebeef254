/*
 * Registers the sales reports view with the shell: the entry carries its menu data and required
 * permission, and its factory builds the view on the shell's shared services and gives it the
 * settings source before returning it.
 */
#include "modules/reports/reports_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"
#include "support/till_printing.h"

namespace vendara::ui {

void register_reports_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = "reports";
    entry.label = "Reportes";
    entry.icon = "chart-column";
    entry.position = 90;
    entry.permissions = {"reportes.ver_todos"};
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        auto* view = new ReportsModule(parent, shell.db(), shell.auth(), &shell.printer());
        view->set_settings_source(settings_source(shell));
        return view;
    };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
