// What the lock screen stands on in the core: the minutes of the idle lock as a setting that
// an older store gains at its upgrade, and the lock screen's sign-in, which takes a PIN where
// the login window does not, keeps the same cashier or hands the facade to another one.
#include <gtest/gtest.h>

#include <algorithm>

#include "auth.h"
#include "db/schema.h"
#include "support/facade_test.h"

namespace vendara::test {
namespace {

class TerminalLockCoreTest : public FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(db->add_user("vera", "clave-vera", "Vera", "", "", "vendedor").ok);
        ASSERT_TRUE(db->add_user("omar", "clave-omar", "Omar", "", "", "vendedor").ok);
        vera = scalar("SELECT usuario_id FROM usuario WHERE usuario_usuario = 'vera'").as_int();
        omar = scalar("SELECT usuario_id FROM usuario WHERE usuario_usuario = 'omar'").as_int();
    }
    bool is_mysql() const { return db->engine == "mysql"; }
    int64_t vera = 0, omar = 0;
};

TEST_P(TerminalLockCoreTest, IdleMinutesAreASettingWithinBounds) {
    EXPECT_EQ(db->bloqueo_minutos(), 0);  // a new store never locks by itself
    struct Case {
        Value value;
        bool ok;
    } cases[] = {{Value(5), true},      {Value(0), true},     {Value(240), true},
                 {Value(241), false},   {Value(-1), false},   {Value(2.5), false},
                 {Value("10"), false},  {Value(), false},     {Value(15.0), true}};
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.as_text());
        Result r = db->update_config("bloqueo_minutos", c.value);
        EXPECT_EQ(r.ok, c.ok) << r.message;
        if (c.ok) expected = static_cast<int>(c.value.as_double());
        EXPECT_EQ(db->bloqueo_minutos(), expected);
    }
    // A seller may not change it; an administrator may.
    db->set_session_user(vera);
    EXPECT_FALSE(db->update_config("bloqueo_minutos", 1).ok);
    EXPECT_EQ(db->bloqueo_minutos(), expected);
    db->set_session_user(1);
    EXPECT_TRUE(db->update_config("bloqueo_minutos", 3).ok);
    EXPECT_EQ(db->bloqueo_minutos(), 3);
}

TEST_P(TerminalLockCoreTest, AnOlderStoreGainsTheIdleMinutesAtItsUpgrade) {
    exec("ALTER TABLE empresa_config DROP COLUMN bloqueo_minutos");
    if (is_mysql()) exec("UPDATE vendara_schema_version SET version = 15 WHERE id = 1");
    else exec("PRAGMA user_version = 15");
    db.reset();
    db = make_facade(config, data_dir->path());
    EXPECT_EQ(scalar("SELECT bloqueo_minutos FROM empresa_config WHERE empresa_config_id = 1").as_int(), 0);
    EXPECT_EQ(db->bloqueo_minutos(), 0);
    ASSERT_TRUE(db->update_config("bloqueo_minutos", 7).ok);
    EXPECT_EQ(db->bloqueo_minutos(), 7);
    if (!is_mysql()) EXPECT_EQ(scalar("PRAGMA user_version").as_int(), SCHEMA_VERSION);
}

TEST_P(TerminalLockCoreTest, LockScreenSignInTakesAPinAndChangesCashier) {
    AuthSystem auth(*db);
    ASSERT_TRUE(auth.authenticate("vera", "clave-vera").ok);
    ASSERT_TRUE(db->set_own_pin("4821").ok);
    // The login window wants the password; the lock screen takes the PIN too.
    AuthSystem other_window(*db);
    EXPECT_FALSE(other_window.authenticate("vera", "4821").ok);
    ASSERT_EQ(db->session_user(), std::optional<int64_t>(vera)) << "a failed login leaves the acting user";

    struct Case {
        const char* user;
        const char* secret;
        bool ok;
        const char* message;
        int64_t acting_after;
    } cases[] = {
        {"vera", "1111", false, "Usuario o contraseña incorrectos", 0},
        {"vera", "4821", true, "Terminal desbloqueada", 0},
        {"vera", "clave-vera", true, "Terminal desbloqueada", 0},
        {"omar", "4821", false, "Usuario o contraseña incorrectos", 0},  // someone else's PIN
        {"omar", "clave-omar", true, "Sesión de Omar", 1},
        {"vera", "4821", true, "Sesión de Vera", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.secret);
        const int64_t before = auth.current_user->id;
        Result r = auth.sign_in_at_lock(c.user, c.secret);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.message, c.message);
        const int64_t want = c.ok ? (c.acting_after ? omar : vera) : before;
        EXPECT_EQ(auth.current_user->id, want);
        EXPECT_EQ(db->session_user(), std::optional<int64_t>(want));
    }
    // Failures on the lock screen are on the trail like the login's, with the user named.
    EXPECT_GE(scalar("SELECT COUNT(*) FROM auditoria WHERE accion = 'sesion.login_fallido' AND usuario_id = %s", {vera})
                  .as_int(),
              1);
    // After five failures in a row the lock screen waits too.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(auth.sign_in_at_lock("omar", "0000").ok);
    Result waiting = auth.sign_in_at_lock("omar", "clave-omar");
    EXPECT_FALSE(waiting.ok);
    EXPECT_NE(waiting.message.find("Espere"), std::string::npos) << waiting.message;
    EXPECT_EQ(auth.current_user->id, vera);
}

TEST_P(TerminalLockCoreTest, ACashierChangeAtTheLockIsOnTheTrail) {
    AuthSystem auth(*db);
    ASSERT_TRUE(auth.authenticate("vera", "clave-vera").ok);
    const std::string terminal = db->terminal();
    auto changes = [&] {
        AuditFilter f;
        f.accion = audit_event::cambio_cajero;
        const std::optional<int64_t> acting = db->session_user();
        db->set_session_user(std::nullopt);  // read as the program itself, then back to the cashier
        auto rows = db->get_audit(f);
        db->set_session_user(acting);
        EXPECT_TRUE(rows.ok) << rows.message;
        return rows.value;
    };
    // Each sign-in at the lock and what the trail gains: a row only when another cashier comes in.
    struct Case {
        const char* user;
        const char* secret;
        bool ok;
        const char* left;  // empty: no row
        const char* came;
    } cases[] = {
        {"vera", "clave-vera", true, "", ""},       // the same cashier unlocks
        {"omar", "equivocada", false, "", ""},      // a failure is a login failure, not a change
        {"omar", "clave-omar", true, "Vera", "Omar"},
        {"admin", "admin", true, "Omar", "Administrador"},
        {"admin", "admin", true, "", ""},
        {"vera", "clave-vera", true, "Administrador", "Vera"},
    };
    size_t expected_rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.secret);
        const int64_t before = auth.current_user->id;
        Result r = auth.sign_in_at_lock(c.user, c.secret);
        EXPECT_EQ(r.ok, c.ok) << r.message;
        if (*c.left) ++expected_rows;
        const std::vector<AuditEntry> rows = changes();
        ASSERT_EQ(rows.size(), expected_rows);
        if (!*c.left) continue;
        const AuditEntry& e = rows.front();  // newest first
        EXPECT_EQ(e.accion, "sesion.cambio_cajero");
        EXPECT_EQ(e.usuario_id, std::optional<int64_t>(auth.current_user->id));
        EXPECT_EQ(e.usuario_nombre, c.came);
        EXPECT_EQ(e.antes, std::string(c.left) + " (usuario " + std::to_string(before) + ")");
        EXPECT_EQ(e.despues, std::string(c.came) + " (usuario " + std::to_string(auth.current_user->id) + ")");
        EXPECT_EQ(e.terminal, terminal);
        EXPECT_EQ(e.objeto, "Terminal " + terminal);
        EXPECT_EQ(e.resultado, AUDIT_DONE);
    }
    // The administrator's audit list holds them, and offers the action in its filter.
    db->set_session_user(1);
    const auto actions = db->get_audit_actions();
    EXPECT_NE(std::find(actions.begin(), actions.end(), "sesion.cambio_cajero"), actions.end());

    // A change that cannot be put on the trail does not happen: the one who left stays.
    db->set_session_user(vera);
    exec("ALTER TABLE auditoria RENAME TO auditoria_fuera");
    Result r = auth.sign_in_at_lock("omar", "clave-omar");
    exec("ALTER TABLE auditoria_fuera RENAME TO auditoria");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "No se pudo registrar el cambio de cajero en la auditoría. Intente de nuevo.");
    EXPECT_EQ(auth.current_user->id, vera);
    EXPECT_EQ(db->session_user(), std::optional<int64_t>(vera));
    EXPECT_EQ(changes().size(), expected_rows);
}

VENDARA_ENGINES(TerminalLockCoreTest);

}  // namespace
}  // namespace vendara::test
