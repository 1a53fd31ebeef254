#include "shell/module_registry.h"

#include "modules/accounts_receivable/accounts_receivable_module.h"
#include "modules/bakery/bakery_module.h"
#include "modules/cashier/cashier_module.h"
#include "modules/clients/clients_module.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/liquor/liquor_store_module.h"
#include "modules/pos/pos_module.h"
#include "modules/reports/reports_module.h"
#include "modules/restaurant/restaurant_module.h"
#include "shell/app_pos.h"

// Each module adds its view here, e.g.
//   registry.set(View::Caja, [](QWidget* parent, AppPOS& shell) {
//       return new CashierModule(parent, shell.db(), shell.auth(), shell.printer());
//   });
// Views that are not registered open the "Módulo en construcción" placeholder.

namespace vendara::ui {

void register_builtin_modules(ModuleRegistry& registry) {
    registry.set(View::Pos, [](QWidget* parent, AppPOS& shell) { return new POSModule(parent, shell.db(), shell.auth(), &shell.printer()); });
    registry.set(View::Caja, [](QWidget* parent, AppPOS& shell) {
        return new CashierModule(parent, shell.db(), shell.auth(), shell.printer());
    });
    registry.set(View::Clients, [](QWidget* parent, AppPOS& shell) { return new ClientsModule(parent, shell.db()); });
    registry.set(View::Dashboard,
                 [](QWidget* parent, AppPOS& shell) { return new DashboardModule(parent, shell.db(), &shell.printer()); });
    registry.set(View::Cxc, [](QWidget* parent, AppPOS& shell) {
        return new AccountsReceivableModule(parent, shell.db(), shell.auth());
    });
    registry.set(View::Reports, [](QWidget* parent, AppPOS& shell) {
        return new ReportsModule(parent, shell.db(), shell.auth(), &shell.printer());
    });
    registry.set(View::Restaurant, [](QWidget* parent, AppPOS& shell) {
        return new RestaurantModule(parent, shell.db(), &shell.auth(), &shell.printer());
    });
    registry.set(View::Bakery, [](QWidget* parent, AppPOS& shell) { return new BakeryModule(parent, shell.db()); });
    registry.set(View::Liquor, [](QWidget* parent, AppPOS& shell) { return new LiquorStoreModule(parent, shell.db()); });
}

}  // namespace vendara::ui
