#include "modules/accounts_receivable/accounts_receivable_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_accounts_receivable_module(ModuleRegistry& registry) {
    ModuleSpec spec;
    spec.id = "cxc";
    spec.label = "CxC";
    spec.icon = "credit-card";
    spec.position = 80;
    spec.window = WindowSpec{"Cuentas por Cobrar", {1100, 700}, "CUENTAS POR COBRAR"};
    spec.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new AccountsReceivableModule(parent, shell.db(), shell.auth());
    };
    registry.add(std::move(spec));
}

}  // namespace vendara::ui
