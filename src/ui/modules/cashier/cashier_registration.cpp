#include "modules/cashier/cashier_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_cashier_module(ModuleRegistry& registry) {
    ModuleSpec spec;
    spec.id = "caja";
    spec.label = "Caja Virtual";
    spec.icon = "banknote";
    spec.position = 30;
    spec.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new CashierModule(parent, shell.db(), shell.auth(), shell.printer());
    };
    registry.add(std::move(spec));
}

}  // namespace vendara::ui
