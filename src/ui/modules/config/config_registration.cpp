#include "modules/config/config_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_config_module(ModuleRegistry& registry) {
    ModuleSpec spec;
    spec.id = "config";
    spec.label = "Configuración";
    spec.icon = "settings";
    spec.position = 140;
    spec.admin_only = true;
    spec.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new ConfigModule(parent, shell.db(), shell.auth(), shell);
    };
    registry.add(std::move(spec));
}

}  // namespace vendara::ui
