/*
 * Registers the configuration view with the module registry: its label, icon, position,
 * permissions and the factory that builds it.
 */
#include "modules/config/config_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_config_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = "config";
    entry.label = "Configuración";
    entry.icon = "settings";
    entry.position = 140;
    entry.permissions = {"config.cambiar", "datos.mantenimiento", "datos.migrar"};
    entry.admin_only = true;
    // The view is built when the factory is called, not at registration.
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new ConfigModule(parent, shell.db(), shell.auth(), shell);
    };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
