#include "modules/accounts_receivable/accounts_receivable_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_accounts_receivable_module(ModuleRegistry& registry) {
    registry.add({.id = "cxc",
                  .label = "CxC",
                  .icon = "credit-card",
                  .position = 80,
                  .window = WindowSpec{"Cuentas por Cobrar", {1100, 700}, "CUENTAS POR COBRAR"},
                  .factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
                      return new AccountsReceivableModule(parent, shell.db(), shell.auth());
                  }});
}

}  // namespace vendara::ui
