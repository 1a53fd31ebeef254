/*
 * Registers the receivables screen with the shell: its identity, position, permissions and window,
 * and a factory that builds the view on demand.
 */
#include "modules/accounts_receivable/accounts_receivable_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"
#include "support/till_printing.h"

namespace vendara::ui {

void register_accounts_receivable_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = "cxc";
    entry.label = "CxC";
    entry.icon = "credit-card";
    entry.position = 80;
    entry.permissions = {"cobros.registrar", "clientes.credito"};
    entry.window = WindowSpec{"Cuentas por Cobrar", {1100, 700}, "CUENTAS POR COBRAR"};
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* {
        auto* view = new AccountsReceivableModule(parent, shell.db(), shell.auth());
        // The constructor does not take the settings source, so it is set before the shell gets
        // the view; payments consult it for the cash drawer.
        view->set_settings_source(settings_source(shell));
        return view;
    };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
