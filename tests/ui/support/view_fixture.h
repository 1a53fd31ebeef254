#pragma once
#include <memory>
#include <optional>
#include <string>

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
    // A catalogue product with a code of its own; its id.
    int64_t add_product(const std::string& name, double compra, double venta, double stock, const std::string& unidad,
                        std::optional<int64_t> categoria = std::nullopt) {
        static int n = 0;
        std::string code = "T-" + std::to_string(++n);
        auto r = db.add_product(code, name, compra, venta, stock, unidad, categoria);
        if (!r.ok) qFatal("add_product: %s", r.message.c_str());
        return db.get_raw_data("SELECT producto_id FROM producto WHERE producto_codigo = %s", {code})
            .front()["producto_id"].as_int();
    }
    // Removes a product's row by hand, leaving whatever pointed at it: the state an older database
    // may be in (the facade now refuses to delete a product that recipes or sales point at).
    void remove_product_row(int64_t id) {
        auto conn = db.get_connection();
        conn.execute("DELETE FROM producto WHERE producto_id = %s", {id});
        conn.commit();
    }
};

}  // namespace vendara::test
