#include "modules/cashier/cashier_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_cashier_module(ModuleRegistry& registry) {
    registry.add({.id = "caja",
                  .label = "Caja Virtual",
                  .icon = "banknote",
                  .position = 30,
                  .factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
                      return new CashierModule(parent, shell.db(), shell.auth(), shell.printer());
                  }});
}

}  // namespace vendara::ui
