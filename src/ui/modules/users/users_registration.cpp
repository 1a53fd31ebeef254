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
        ModuleInfo entry;
        entry.id = "users";
        entry.label = "Usuarios";
        entry.icon = "users-round";
        entry.position = 120;
        entry.shown_to = MenuAudience::Admins;
        entry.admin_only = true;
        entry.permissions = {"usuarios.gestionar"};
        entry.factory = users_view(false);
        registry.add(std::move(entry));
    }
    {
        ModuleInfo entry;
        entry.id = "user_profile";
        entry.label = "Mi Perfil";
        entry.icon = "user-cog";
        entry.position = 130;
        entry.shown_to = MenuAudience::Sellers;
        entry.factory = users_view(true);
        registry.add(std::move(entry));
    }
}

}  // namespace vendara::ui
