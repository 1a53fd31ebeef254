#include "shell/module_registry.h"

// Each module adds its view here, e.g.
//   registry.set(View::Caja, [](QWidget* parent, AppPOS& shell) {
//       return new CashierModule(parent, shell.db(), shell.auth(), shell.printer());
//   });
// Views that are not registered open the "Módulo en construcción" placeholder.

namespace vendara::ui {

void register_builtin_modules(ModuleRegistry& registry) { (void)registry; }

}  // namespace vendara::ui
