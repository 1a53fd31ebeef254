#include "modules/categories/categories_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_categories_module(ModuleRegistry& registry) {
    ModuleSpec spec;
    spec.id = "categories";
    spec.label = "Categorías";
    spec.icon = "layers";
    spec.position = 110;
    spec.shown_to = MenuAudience::Admins;
    spec.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new CategoryModule(parent, shell.db());
    };
    registry.add(std::move(spec));
}

}  // namespace vendara::ui
