/*
 * Fills the registry with one factory per built-in view. Nothing is constructed at registration:
 * each lambda runs when the shell builds that view, and takes the database, session and printer
 * from the shell it is given at that moment. The two user views share one factory maker, because
 * they differ only in whose accounts they show and which menu entry they mark.
 */
#include "shell/module_registry.h"

#include "modules/accounts_receivable/accounts_receivable_module.h"
#include "modules/bakery/bakery_module.h"
#include "modules/cashier/cashier_module.h"
#include "modules/categories/categories_module.h"
#include "modules/clients/clients_module.h"
#include "modules/config/config_module.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/inventory/inventory_module.h"
#include "modules/liquor/liquor_store_module.h"
#include "modules/pos/pos_module.h"
#include "modules/reports/reports_module.h"
#include "modules/restaurant/restaurant_module.h"
#include "modules/users/users_module.h"
#include "shell/app_pos.h"
#include "shell/sidebar.h"

// Each module adds its view here, e.g.
//   registry.set(View::Caja, [](QWidget* parent, AppPOS& shell) {
//       return new CashierModule(parent, shell.db(), shell.auth(), shell.printer());
//   });
// Views that are not registered open the "Módulo en construcción" placeholder.

namespace vendara::ui {

void register_builtin_modules(ModuleRegistry& registry) {
    // The lambda captures nothing, so the registry can be filled before any shell exists; parent
    // and shell arrive with each call.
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
    // This view receives the shell itself besides the database and the session.
    registry.set(View::Config, [](QWidget* parent, AppPOS& shell) {
        return new ConfigModule(parent, shell.db(), shell.auth(), shell);
    });
    registry.set(View::Restaurant, [](QWidget* parent, AppPOS& shell) {
        return new RestaurantModule(parent, shell.db(), &shell.auth(), &shell.printer());
    });
    registry.set(View::Bakery, [](QWidget* parent, AppPOS& shell) { return new BakeryModule(parent, shell.db()); });
    registry.set(View::Liquor, [](QWidget* parent, AppPOS& shell) { return new LiquorStoreModule(parent, shell.db()); });
    registry.set(View::Inventory, [](QWidget* parent, AppPOS& shell) { return new InventoryModule(parent, shell.db()); });
    registry.set(View::Categories, [](QWidget* parent, AppPOS& shell) { return new CategoryModule(parent, shell.db()); });
    // A user who edits their own account sees the new name in the header and the menu at once.
    auto users_view = [](View view) {
        // The view is captured by value: the parameter of users_view is gone by the time the
        // registry's factory is called.
        return [view](QWidget* parent, AppPOS& shell) -> QWidget* {
            // Stays empty for View::Users, which sets no limit. For View::UserProfile it is fixed
            // when the view is built: user 7 gives 7, nobody logged in gives -1.
            std::optional<int64_t> only;
            // Nobody logged in sees nobody's profile, never the whole list.
            if (view == View::UserProfile) only = shell.auth().current_user ? shell.auth().current_user->id : -1;
            // Runs after this factory has returned, so the captured shell must outlive the module
            // that holds the callback. It reads the current user afresh on each call, which is how
            // a changed name gets through.
            auto redraw = [&shell, view] {
                const auto& u = shell.auth().current_user;
                // The label is null while no main shell is on screen, because clear_frames resets
                // it; the sidebar below is checked for the same reason.
                if (u && shell.user_label())
                    shell.user_label()->setText(QString("%1 | %2").arg(QString::fromStdString(u->nombre),
                                                                     QString::fromStdString(u->rol).toUpper()));
                // Rebuilds the menu with this view's own entry marked, so the selection stays
                // where the user is.
                if (shell.sidebar()) shell.sidebar()->refresh_menu(view_label(view));
            };
            return new UsersModule(parent, shell.db(), shell.auth(), only, redraw);
        };
    };
    // Two separate factories come out of these calls, each holding its own view value.
    registry.set(View::Users, users_view(View::Users));
    registry.set(View::UserProfile, users_view(View::UserProfile));
}

}  // namespace vendara::ui
