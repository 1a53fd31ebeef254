/*
 * Starts a whole AppContext in throwaway folders and checks what appears on disk, which settings
 * win and how a failed start ends. StartDirs points LOCALAPPDATA at one temporary folder and uses
 * another as the program folder. A test writes its settings.json or login file there before
 * calling start(), since they are read during the start. The last test needs a MySQL server and
 * creates a database of its own on it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "app_context.h"
#include "support/engine_fixture.h"
#include "support/facade_fixture.h"

using namespace vendara;
using namespace vendara::test;
namespace fs = std::filesystem;

namespace {
// A first start in its own per-user folder and program folder.
struct StartDirs {
    TempDir appdata, program;
    // The variable belongs to the whole process, so only one StartDirs may be alive at a time: a
    // second would redirect the first, and its destructor would clear the variable for both.
    StartDirs() { setenv("LOCALAPPDATA", appdata.path().c_str(), 1); }
    ~StartDirs() { unsetenv("LOCALAPPDATA"); }
    std::unique_ptr<AppContext> start() {
        StartOptions o;
        o.program_dir = program.path();
        // Keeps these tests away from the user's real keyring.
        o.secrets = std::make_shared<NullCredentialStore>();
        o.optimize_database = false;
        return AppContext::start(o);
    }
    fs::path data() const { return appdata.path() / "VendaraPOS"; }
};

// A missing or empty file gives an empty string, which then fails the pattern check instead of
// throwing.
std::string first_line(const fs::path& p) {
    std::ifstream in(p);
    std::string line;
    std::getline(in, line);
    return line;
}
}  // namespace

TEST(Startup, FirstStartCreatesTheDataFolderLogAndDatabase) {
    StartDirs dirs;
    auto ctx = dirs.start();
    for (const char* sub : {"DB", "Config", "Logs", "Tickets"}) EXPECT_TRUE(fs::is_directory(dirs.data() / sub)) << sub;
    EXPECT_TRUE(fs::exists(dirs.data() / "punto_venta.db"));
    EXPECT_EQ(ctx->db->db_path, (dirs.data() / "punto_venta.db").string());
    EXPECT_EQ(ctx->db->engine, "sqlite");
    auto tables = ctx->db->get_raw_data(
        "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
        "AND name NOT LIKE 'producto!_fts%' ESCAPE '!' AND name <> 'producto_busqueda'");
    // The query leaves out the same names as table_names in the schema tests, so this is the
    // length of kTables. A new table changes this number and the one in the MySQL test.
    EXPECT_EQ(tables[0][0].as_int(), 39);  // 26, the fiscal outbox, IVA's two, the catalogue's counter, the ledger and purchases' four, permissions, the audit trail, the register's movements, the reports' two
    // A default-constructed directory_iterator is the end marker, so the pair copies the folder's
    // entries into the vector.
    auto logs = std::vector<fs::path>(fs::directory_iterator(dirs.data() / "Logs"), fs::directory_iterator());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(std::regex_match(logs[0].filename().string(), std::regex(R"(app_\d{8}\.log)")));
    EXPECT_TRUE(std::regex_match(first_line(logs[0]),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} \[INFO\] ROV_Ivo: )"
                                            R"(Iniciando aplicación Sistema POS Modular)")))
        << first_line(logs[0]);
    EXPECT_TRUE(ctx->settings.empty());
    EXPECT_FALSE(ctx->login_config().load().remember);
    EXPECT_TRUE(ctx->auth->authenticate("admin", "admin").ok);
}

TEST(Startup, InitialAdminPasswordComesFromTheSettings) {
    StartDirs dirs;
    write_text(dirs.program / "settings.json", R"({"initial_admin_password": "Tienda-2026"})");
    auto ctx = dirs.start();
    // The password from the settings replaces the default one instead of working beside it.
    EXPECT_FALSE(ctx->auth->authenticate("admin", "admin").ok);
    EXPECT_TRUE(ctx->auth->authenticate("admin", "Tienda-2026").ok);
}

TEST(Startup, BrokenSettingsAndLoginFilesGiveTheDefaults) {
    // The last three parse as valid JSON but are not objects, so catching parse errors alone would
    // not be enough.
    for (const char* content : {"", "{not json", "[1, 2]", "\"text\"", "null"}) {
        StartDirs dirs;
        write_text(dirs.program / "settings.json", content);
        // The data folder does not exist before the first start, so the test makes it to put the
        // file there.
        fs::create_directories(dirs.data());
        write_text(dirs.data() / "login_config.json", content);
        auto ctx = dirs.start();
        EXPECT_TRUE(ctx->settings.is_object()) << content;
        EXPECT_EQ(ctx->db->engine, "sqlite");
        auto lc = ctx->login_config().load();
        EXPECT_FALSE(lc.remember);
        EXPECT_EQ(lc.username, "");
    }
    StartDirs dirs;
    fs::create_directories(dirs.data());
    write_text(dirs.data() / "login_config.json", R"({"remember": true})");
    auto ctx = dirs.start();
    auto lc = ctx->login_config().load();
    // Valid JSON with remember set but no username is not a login to restore, so it counts as not
    // remembered.
    EXPECT_FALSE(lc.remember);
    EXPECT_EQ(lc.username, "");
}

TEST(Startup, DataDirSettingAndTheDatabaseSectionWin) {
    StartDirs dirs;
    TempDir elsewhere;
    // The mysql section points at port 1, where a start fails, as the next test shows. Reaching
    // the checks at all therefore means that the database section was the one used.
    nlohmann::json s = {{"data_dir", (elsewhere.path() / "red").string()},
                        {"database", {{"engine", "sqlite"}, {"database", "tienda"}}},
                        {"mysql", {{"engine", "mysql"}, {"port", 1}}}};
    write_text(dirs.program / "settings.json", s.dump());
    auto ctx = dirs.start();
    EXPECT_EQ(ctx->db->engine, "sqlite");
    // Neither folder existed, so the start creates the path given in data_dir, and 'tienda' gains
    // its .db suffix there.
    EXPECT_TRUE(fs::exists(elsewhere.path() / "red" / "tienda.db"));
    EXPECT_TRUE(fs::is_directory(elsewhere.path() / "red" / "Logs"));
}

TEST(Startup, BadPortOrUnreachableServerStopsTheStartWithTheEngineText) {
    struct Case {
        nlohmann::json section;
        std::string expect_in_message;
    } cases[] = {
        {{{"engine", "mysql"}, {"port", "abc"}}, "abc"},
        {{{"engine", "mysql"}, {"host", "127.0.0.1"}, {"port", 1}, {"database", "x"}}, "127.0.0.1"},
    };
    for (const auto& c : cases) {
        StartDirs dirs;
        write_text(dirs.program / "settings.json", nlohmann::json{{"database", c.section}}.dump());
        try {
            dirs.start();
            // Reached only if the start succeeds. Exceptions other than StartupError are not
            // caught here and fail the test as well.
            ADD_FAILURE() << "start-up should fail for " << c.section.dump();
        } catch (const StartupError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect_in_message), std::string::npos) << e.what();
        }
        auto logs = std::vector<fs::path>(fs::directory_iterator(dirs.data() / "Logs"), fs::directory_iterator());
        ASSERT_EQ(logs.size(), 1u);
        // The error must be in the log although the start failed, so logging has to be running
        // before the databases are opened.
        EXPECT_NE(read_text(logs[0]).find("[CRITICAL] ROV_Ivo: Error fatal al iniciar bases de datos: "),
                  std::string::npos);
    }
}

TEST(Startup, MysqlSectionCreatesTheDatabaseAndItsTablesOnTheServer) {
    VENDARA_REQUIRE_MYSQL(server);
    StartDirs dirs;
    std::string name = unique_mysql_database("start");
    nlohmann::json section = to_section(*server);
    // The server's section is kept, but with a database name that does not exist yet, so the start
    // has to create it.
    section["database"] = name;
    write_text(dirs.program / "settings.json", nlohmann::json{{"mysql", section}}.dump());
    {
        auto ctx = dirs.start();
        EXPECT_EQ(ctx->db->engine, "mysql");
        EXPECT_EQ(ctx->db->db_path, server->host + "/" + name);
        auto n = ctx->db->get_raw_data("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                       "AND TABLE_NAME NOT IN ('vendara_schema_version', 'producto_busqueda', "
                                       "'producto_trigrama')");
        EXPECT_EQ(n[0][0].as_int(), 39);  // 26, the fiscal outbox, IVA's two, the catalogue's counter, the ledger and purchases' four, permissions, the audit trail, the register's movements, the reports' two
        EXPECT_TRUE(ctx->auth->authenticate("admin", "admin").ok);
    }
    // Dropped after the block, when the context and its connections are gone.
    drop_mysql_database(*server, name);
}
