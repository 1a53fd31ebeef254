/*
 * Registers the categories view for the admins' menu, behind the "productos.editar" permission,
 * with a factory that builds a CategoryModule on the shell's database each time it is called.
 */
#include "modules/categories/categories_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_categories_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = "categories";
    entry.label = "Categorías";
    entry.icon = "layers";
    entry.position = 110;
    entry.permissions = {"productos.editar"};
    entry.shown_to = MenuAudience::Admins;
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        return new CategoryModule(parent, shell.db());
    };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
