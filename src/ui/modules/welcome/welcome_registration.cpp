#include "modules/welcome/welcome_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

// The first-run wizard: not in the menu, the shell opens it after a login while the setup is
// not complete.
void register_welcome_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = module_ids::welcome;
    entry.label = "Bienvenida";
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new WelcomeModule(parent, shell.db(), shell.auth(), [&shell] { shell.setup_finished(); }, &shell.icons());
    };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
