#pragma once
#include <memory>

#include "database_manager.h"
#include "theme/theme.h"
#include "ui/support/shell_env.h"
#include "ui/support/ui_engine.h"

namespace vendara::test {

// A view test's world: a started core (SQLite, or MariaDB with VENDARA_UI_ENGINE=mysql) with
// the administrator logged in, the boxes scripted and the palette of the current mode.
struct ViewFixture {
    BenchEngine engine;
    ShellEnv env{engine.settings};
    std::shared_ptr<AppContext> ctx = env.start_context();
    DatabaseManager& db = *ctx->db;
    ViewFixture() {
        vendara::ui::Theme::update_palette();
        ctx->auth->authenticate("admin", "admin");
    }
    ScriptedDialogs& boxes() { return *env.dialogs; }
};

}  // namespace vendara::test
