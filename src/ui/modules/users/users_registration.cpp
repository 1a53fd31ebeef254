#include <optional>

#include "auth.h"
#include "modules/users/users_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

namespace {

// Management of every account for administrators; a seller's own profile otherwise. A user who
// edits their own account sees the new name in the header and the menu at once.
ModuleFactory users_view(bool profile) {
    return [profile](QWidget* parent, ShellServices& shell) -> QWidget* {
        std::optional<int64_t> only;
        // Nobody logged in sees nobody's profile, never the whole list.
        if (profile) only = shell.auth().current_user ? shell.auth().current_user->id : -1;
        return new UsersModule(parent, shell.db(), shell.auth(), only, [&shell] { shell.refresh_user(); });
    };
}

}  // namespace

void register_users_module(ModuleRegistry& registry) {
    registry.add({.id = "users",
                  .label = "Usuarios",
                  .icon = "users-round",
                  .position = 120,
                  .shown_to = MenuAudience::Admins,
                  .admin_only = true,
                  .factory = users_view(false)});
    registry.add({.id = "user_profile",
                  .label = "Mi Perfil",
                  .icon = "user-cog",
                  .position = 130,
                  .shown_to = MenuAudience::Sellers,
                  .factory = users_view(true)});
}

}  // namespace vendara::ui
