#include "modules/categories/categories_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_categories_module(ModuleRegistry& registry) {
    registry.add({.id = "categories",
                  .label = "Categorías",
                  .icon = "layers",
                  .position = 110,
                  .shown_to = MenuAudience::Admins,
                  .factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
                      return new CategoryModule(parent, shell.db());
                  }});
}

}  // namespace vendara::ui
