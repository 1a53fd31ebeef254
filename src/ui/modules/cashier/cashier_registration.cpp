/*
 * Registers the cash view under the id "caja", with a factory that builds a CashierModule from the
 * shell's database, login and printer.
 */
#include "modules/cashier/cashier_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"
#include "support/till_printing.h"

namespace vendara::ui {

void register_cashier_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = "caja";
    entry.label = "Caja Virtual";
    entry.icon = "banknote";
    entry.position = 30;
    entry.permissions = {"caja.operar"};
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        auto* view = new CashierModule(parent, shell.db(), shell.auth(), shell.printer());
        // Set before the view is returned, because the constructor takes no settings.
        view->set_settings_source(settings_source(shell));
        return view;
    };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
