#pragma once
// The configuration tests' bench: the program on a temporary folder with the administrator
// logged in and the configuration open, and helpers for the payment methods' table.
#include <QTableView>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "modules/config/config_module.h"
#include "modules/config/payment_method_dialog.h"
#include "modules/config/payment_method_model.h"
#include "modules/config/payment_methods_tab.h"
#include "modules/pos/pos_module.h"
#include "settings/credential_store.h"
#include "theme/theme.h"
#include "ui/support/shell_env.h"

namespace vendara::test::config_screen {

using namespace vendara::ui;
namespace fs = std::filesystem;

inline bool keyring_available() { return qEnvironmentVariableIsSet("VENDARA_TEST_KEYRING"); }

// The program on a temporary folder, the administrator logged in and the configuration open.
// With `keyring` the real Secret Service of the test run keeps the passwords; without it none does.
struct Fixture {
    vendara::test::ShellEnv env;
    std::unique_ptr<AppPOS> shell;
    // How many times the program asked to start again (after a restore).
    std::shared_ptr<int> restarts = std::make_shared<int>(0);
    explicit Fixture(bool keyring = false, const nlohmann::json& settings = nlohmann::json::object())
        : env(settings) {
        Theme::update_palette();
        start(keyring);
    }
    void start(bool keyring) {
        auto o = env.start_options();
        if (keyring) o.secrets = std::make_shared<vendara::SecretServiceStore>();
        auto ctx = vendara::AppContext::start(o);
        ctx->db->update_config("setup_completado", 1);
        ShellOptions so;
        so.maximize = false;
        so.show_login_on_start = false;
        so.start_background_tasks = false;
        so.scheduler = env.scheduler;
        auto exits = env.exits;
        so.exit_process = [exits](int code) { exits->push_back(code); };
        auto restarts = this->restarts;
        so.restart_process = [restarts] { ++*restarts; };
        shell = std::make_unique<AppPOS>(std::shared_ptr<vendara::AppContext>(std::move(ctx)), so);
        shell->resize(1366, 768);
        shell->show();
        vendara::test::login(*shell, "admin", "admin");
        open_config();
    }
    ConfigModule* open_config() {
        shell->show_config();
        settle();
        return view();
    }
    ConfigModule* view() const { return qobject_cast<ConfigModule*>(shell->current_view()); }
    vendara::DatabaseManager& db() { return shell->db(); }
    vendara::test::ScriptedDialogs& boxes() { return *env.dialogs; }
    nlohmann::json settings_file() const {
        std::ifstream in(env.program_dir() / "settings.json");
        return nlohmann::json::parse(in);
    }
    // A trigger that refuses every change of the configuration row, as a locked or read-only
    // database would.
    void refuse_config_writes() {
        auto conn = db().get_connection();
        if (db().engine == "sqlite")
            conn.execute("CREATE TRIGGER no_config BEFORE UPDATE ON empresa_config BEGIN SELECT RAISE(ABORT, "
                         "'configuración bloqueada'); END");
        conn.commit();
    }
};

inline PaymentMethodDialog* open_dialog(PaymentMethodsTab* tab, bool edit) {
    PaymentMethodDialog* d = tab->open_method_window(edit);
    settle();
    return d;
}

inline int row_named(PaymentMethodModel* m, const QString& name) {
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->data(m->index(r, PaymentMethodModel::Metodo)).toString() == name) return r;
    return -1;
}

inline void select_row(QTableView* t, int row) {
    t->selectionModel()->select(t->model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

inline QStringList method_names_in_terminal(AppPOS& shell) {
    shell.show_pos();
    settle();
    QStringList out;
    auto* pos = qobject_cast<vendara::ui::POSModule*>(shell.pos_instance());
    if (!pos) return out;
    for (const auto& m : pos->metodos_data()) out << QString::fromStdString(m.metodo_pago_nombre);
    shell.on_pos_window_close();
    settle();
    return out;
}

inline int64_t count(vendara::DatabaseManager& db, const std::string& table) {
    return db.get_raw_data("SELECT COUNT(*) FROM " + table)[0][0].as_int();
}

}  // namespace vendara::test::config_screen
