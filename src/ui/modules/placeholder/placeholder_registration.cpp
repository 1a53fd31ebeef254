#include "modules/placeholder/placeholder_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

// What a view without a factory opens: its name and "Módulo en construcción".
void register_placeholder_module(ModuleRegistry& registry) {
    registry.set_placeholder([](QWidget* parent, ShellServices& shell, const QString& label) -> QWidget* {
        return new PlaceholderModule(parent, label, &shell.icons());
    });
}

}  // namespace vendara::ui
