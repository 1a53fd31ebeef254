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
    {
        ModuleSpec spec;
        spec.id = "users";
        spec.label = "Usuarios";
        spec.icon = "users-round";
        spec.position = 120;
        spec.shown_to = MenuAudience::Admins;
        spec.admin_only = true;
        spec.factory = users_view(false);
        registry.add(std::move(spec));
    }
    {
        ModuleSpec spec;
        spec.id = "user_profile";
        spec.label = "Mi Perfil";
        spec.icon = "user-cog";
        spec.position = 130;
        spec.shown_to = MenuAudience::Sellers;
        spec.factory = users_view(true);
        registry.add(std::move(spec));
    }
}

}  // namespace vendara::ui
