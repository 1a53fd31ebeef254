#include "modules/pos/pos_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_pos_module(ModuleRegistry& registry) {
    registry.add({.id = "pos",
                  .label = "Ventas (POS)",
                  .icon = "shopping-cart",
                  .position = 20,
                  .window = WindowSpec{"Terminal de Ventas - Vendara POS", {1200, 800}, "TERMINAL DE VENTAS"},
                  .factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
                      return new POSModule(parent, shell.db(), shell.auth(), &shell.printer());
                  }});
}

}  // namespace vendara::ui
