/*
 * Checks that passwords end up in the Secret Service and not in the settings, the login file, the
 * log or the database column. The KeyringTest cases need a running keyring: one does a plain round
 * trip, the other starts a whole AppContext, saves secrets through it and searches what was
 * written. The last test runs the same saves in a child process that cannot reach a keyring, and
 * reads the outcome from its exit code.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app_context.h"
#include "settings/credential_store.h"
#include "support/engine_fixture.h"
#include "support/facade_fixture.h"

using namespace vendara;
using namespace vendara::test;
namespace fs = std::filesystem;

// These run against the real gnome-keyring that scripts/test.sh starts in a private D-Bus session.
class KeyringTest : public ::testing::Test {
protected:
    // Without the variable a local run skips the test, but a CI run fails, so a missing keyring
    // cannot pass there unnoticed. Both macros leave SetUp early, and gtest then does not run the
    // test body.
    void SetUp() override {
        if (!std::getenv("VENDARA_TEST_KEYRING")) {
            if (std::getenv("CI")) FAIL() << "no test keyring under CI";
            GTEST_SKIP() << "no test keyring; run scripts/test.sh";
        }
    }
};

TEST_F(KeyringTest, SecretServiceStoresLooksUpAndRemoves) {
    SecretServiceStore store;
    // The process id keeps the entry apart from one left in the same keyring by another run.
    std::string key = "test:" + std::to_string(::getpid());
    ASSERT_TRUE(store.store(key, "clave ñ 1"));
    EXPECT_EQ(store.lookup(key), "clave ñ 1");
    // Storing again under the same key must replace the value, not add a second entry.
    ASSERT_TRUE(store.store(key, "clave 2"));
    EXPECT_EQ(store.lookup(key), "clave 2");
    EXPECT_TRUE(store.remove(key));
    EXPECT_FALSE(store.lookup(key).has_value());
}

TEST_F(KeyringTest, NoPasswordOrHashInTheFilesTheLogOrTheColumn) {
    TempDir appdata, program;
    // Set before the start, because the data folder is placed under this directory.
    setenv("LOCALAPPDATA", appdata.path().c_str(), 1);
    const std::string db_secret = "Db-Secret-" + std::to_string(::getpid());
    const std::string login_secret = "Login-Secret-" + std::to_string(::getpid());
    StartOptions o;
    o.program_dir = program.path();
    o.optimize_database = false;
    auto ctx = AppContext::start(o);  // the real Secret Service store
    ASSERT_TRUE(ctx->auth->authenticate("admin", "admin").ok);
    EXPECT_TRUE(ctx->save_mysql_config({{"host", "10.1.1.1"}, {"port", 3307}, {"user", "caja"}, {"password", db_secret},
                                        {"database", "pos_hybrid"}})
                    .ok);
    ctx->login_config().save(true, "admin", login_secret);
    ctx->db->update_config("db_host", "10.1.1.1");
    ctx->db->update_config("db_user", "caja");
    EXPECT_TRUE(ctx->db->update_config("db_pass", db_secret).ok);
    // This key changes the admin user's password, as the next login shows. The hash is read only
    // afterwards, so the search below looks for the current one.
    ctx->db->update_config("admin_password", login_secret);
    ASSERT_TRUE(ctx->auth->authenticate("admin", login_secret).ok);
    std::string hash = ctx->db->get_raw_data("SELECT usuario_clave FROM usuario WHERE usuario_id = 1")[0][0].as_text();

    std::string settings = read_text(program / "settings.json");
    std::string login = read_text(ctx->data_dir / "login_config.json");
    std::string log = read_text(AppLogger::current_file());
    std::string column = ctx->db->get_raw_data("SELECT db_pass FROM empresa_config")[0][0].as_text();
    for (const std::string* text : {&settings, &login, &log, &column}) {
        EXPECT_EQ(text->find(db_secret), std::string::npos) << *text;
        EXPECT_EQ(text->find(login_secret), std::string::npos) << *text;
        EXPECT_EQ(text->find(hash), std::string::npos);
        // In a bcrypt string the salt is the 22 characters after the 7 of '$2b$12$', so substr(7,
        // 22) would also catch a hash that was only partly masked.
        EXPECT_EQ(text->find(hash.substr(7, 22)), std::string::npos);  // not even the salt
    }
    auto section = nlohmann::json::parse(settings)["mysql"];
    EXPECT_EQ(section["host"], "10.1.1.1");
    // The call above passed no engine; save_mysql_config adds it to the section.
    EXPECT_EQ(section["engine"], "mysql");
    EXPECT_FALSE(section.contains("password"));
    EXPECT_EQ(nlohmann::json::parse(login), (nlohmann::json{{"remember", true}, {"username", "admin"}, {"password", ""}}));
    // The secrets are where they belong, and a new start finds them.
    EXPECT_EQ(ctx->login_config().load().password, login_secret);
    EXPECT_EQ(ctx->db->get_config()["db_pass"].as_text(), db_secret);
    EXPECT_EQ(ctx->engine_section()["password"], db_secret);
    // Unticking "remember" removes the stored login password.
    ctx->login_config().save(false, "admin", "");
    EXPECT_FALSE(SecretServiceStore().lookup(login_password_key("admin")).has_value());
    // Keyring entries outlive the temporary folders, so the test removes the database password
    // itself.
    SecretServiceStore().remove(db_password_key("10.1.1.1", "caja"));
    unsetenv("LOCALAPPDATA");
}

TEST(NoKeyring, WithoutASecretServiceNothingSecretIsWritten) {
    // Point libsecret at a bus that does not exist, in a child so the parent's session stays intact.
    pid_t pid = fork();
    // The child reports through _exit codes, since a gtest failure recorded in it would not reach
    // the parent. _exit also skips the exit handlers and buffered output copied from the parent.
    if (pid == 0) {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vendara-bus", 1);
        TempDir appdata, program;
        setenv("LOCALAPPDATA", appdata.path().c_str(), 1);
        StartOptions o;
        o.program_dir = program.path();
        o.optimize_database = false;
        auto ctx = AppContext::start(o);
        const std::string secret = "NoStore-Secret-42";
        SecretServiceStore store;
        bool stored = store.store("x", secret);
        Result saved = ctx->save_mysql_config({{"host", "h"}, {"user", "u"}, {"password", secret}});
        ctx->login_config().save(true, "admin", secret);
        Result column = ctx->db->update_config("db_pass", secret);
        // Both saves say plainly that the password was not kept, and the engine stays as it was.
        const std::string told = "No se pudo guardar la contraseña en el almacén seguro del sistema: ";
        // The message must begin with this text and go on after the colon, so that a reason is
        // given too.
        if (saved.ok || saved.message.rfind(told, 0) != 0 || saved.message.size() <= told.size()) _exit(5);
        if (column.ok || column.message.rfind(told, 0) != 0) _exit(6);
        if (ctx->settings_file().load().contains("mysql")) _exit(7);
        std::string all = read_text(program / "settings.json") + read_text(ctx->data_dir / "login_config.json") +
                          read_text(AppLogger::current_file()) +
                          ctx->db->get_raw_data("SELECT db_pass FROM empresa_config")[0][0].as_text();
        bool leaked = all.find(secret) != std::string::npos;
        bool remembered = !ctx->login_config().load().password.empty();
        // Only the first problem is reported, in the order stored, leaked, remembered; 0 means
        // none was found.
        _exit(stored ? 2 : leaked ? 3 : remembered ? 4 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status to read, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: stored without a service, 3: leaked into a file, 4: remembered, "
                                         "5/6: a save reported success, 7: the engine was switched anyway";
}
