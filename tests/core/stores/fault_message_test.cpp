#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app_context.h"
#include "db/fault.h"
#include "db/mysql_source.h"
#include "db/write_check.h"
#include "store_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vendara::test {
namespace {

namespace fs = std::filesystem;

// Engine faults reach the operator as one Spanish sentence that says what to do; the engine's
// own text stays in the log. Each case makes the fault on a real engine.
class FaultMessageTest : public StoreTest {
protected:
    // Sets a pragma on the handle this thread's next store operation is lent (the most recently
    // given back one), so that operation meets the engine's own refusal.
    void on_next_handle(const std::string& pragma) {
        auto conn = db->get_connection();
        conn.execute(pragma);
    }
    UniversalConnection admin() {
        MySQLParams p{config.host, config.port, config.user, config.password, config.database, true, 5};
        return UniversalConnection(open_mysql(p), "mysql");
    }
};
class SQLiteFaultTest : public FaultMessageTest {};
class MySQLFaultTest : public FaultMessageTest {};

TEST_P(SQLiteFaultTest, AReadOnlyDatabaseSaysSoAndWritesNothing) {
    int64_t pan = product("Pan", 10);
    struct Case {
        const char* what;
        std::function<Result()> write;
    } cases[] = {
        {"a product", [&] { return db->add_product("HM-1", "Harina", 1, 2, 10, "Unidad"); }},
        {"a client", [&] { return db->add_client("Ana", "V-1", "0414"); }},
        {"a sale", [&] { return Result(db->process_sale(sale({line(pan, 1)}))); }},
    };
    for (const auto& c : cases) {
        on_next_handle("PRAGMA query_only = 1");
        Result r = c.write();
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.message, READ_ONLY_MESSAGE) << c.what;
    }
    EXPECT_EQ(count("producto"), 1);
    EXPECT_EQ(count("venta"), 0);
    EXPECT_DOUBLE_EQ(stock_of(pan), 10);
    // The refused handle was closed; the next write gets a sound one.
    EXPECT_TRUE(db->add_product("HM-1", "Harina", 1, 2, 10, "Unidad").ok);
}

TEST_P(SQLiteFaultTest, AFullDiskSaysSoAndTheSaleIsNotStored) {
    int64_t pan = product("Pan", 1000);
    std::vector<SaleLine> lines;
    for (int i = 0; i < 300; ++i) lines.push_back(line(pan, 1, 1.0, "Pan"));
    const int64_t pages = scalar("PRAGMA page_count").as_int();
    on_next_handle("PRAGMA max_page_count = " + std::to_string(pages));
    auto r = db->registrar_venta(sale(lines));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, DISK_FULL_MESSAGE);
    EXPECT_EQ(count("venta"), 0);
    EXPECT_EQ(count("venta_detalle"), 0);
    EXPECT_DOUBLE_EQ(stock_of(pan), 1000);
}

TEST_P(SQLiteFaultTest, ARefusalOfTheStoreKeepsItsOwnWords) {
    int64_t pan = product("Pan", 1);
    auto r = db->process_sale(sale({line(pan, 3, 1.0, "Pan")}));
    EXPECT_EQ(r.message, "Stock insuficiente para Pan: Disponible 1.0");
    // A store's refusal thrown as a DbError of no engine kind is not rewritten either.
    EXPECT_EQ(fault_message(DbError("Stock insuficiente para Pan: Disponible 1.0")),
              "Stock insuficiente para Pan: Disponible 1.0");
}

TEST_P(SQLiteFaultTest, TheStartUpCheckTellsAReadOnlyStore) {
    {
        auto conn = db->get_connection();
        EXPECT_NO_THROW(check_store_writable(conn));
    }
    EXPECT_EQ(count("producto"), 0);  // the check leaves nothing behind
    on_next_handle("PRAGMA query_only = 1");
    auto conn = db->get_connection();
    try {
        check_store_writable(conn);
        ADD_FAILURE() << "a read-only handle passed the check";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbFault::ReadOnly) << e.what();
        EXPECT_EQ(fault_message(e), READ_ONLY_MESSAGE);
    }
}

TEST_P(MySQLFaultTest, AServerThatRefusesConnectionsSaysSo) {
    // Nothing listens on port 1 of the loopback.
    MySQLParams p{"127.0.0.1", 1, config.user, config.password, "", true, 5};
    try {
        open_mysql(p);
        ADD_FAILURE() << "a connection to port 1 was made";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbFault::CannotConnect) << e.what();
        EXPECT_TRUE(e.code() == 2002 || e.code() == 2003) << e.code();
        EXPECT_EQ(fault_message(e), CANNOT_CONNECT_MESSAGE);
    }
}

TEST_P(MySQLFaultTest, AKilledConnectionSaysSoAndThePoolRecovers) {
    ASSERT_TRUE(db->add_product("HM-1", "Harina", 1, 2, 10, "Unidad").ok);
    // Every connection of the facade is cut, as a server restart would.
    auto killer = admin();
    int64_t own = killer.execute("SELECT CONNECTION_ID()").fetchone().value()[0].as_int();
    Rows sessions = killer.execute("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = %s AND ID <> %s",
                                   {config.database, own})
                        .fetchall();
    ASSERT_FALSE(sessions.empty());
    for (const Row& s : sessions) killer.execute("KILL " + std::to_string(s[0].as_int()));

    // The connection dropped before its COMMIT: the idle ones cut with it are closed, and the
    // operation runs again on a new connection, so the user reads no failure at all.
    Result r = db->add_product("HM-2", "Maíz", 1, 2, 10, "Unidad");
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_NE(r.message, LOST_CONNECTION_MESSAGE);
    EXPECT_EQ(count("producto"), 2);
    Result again = db->add_product("HM-3", "Avena", 1, 2, 10, "Unidad");
    EXPECT_TRUE(again.ok) << again.message;
    EXPECT_EQ(count("producto"), 3);
}

TEST(FaultKinds, EngineNumbersAreToldApart) {
    struct Case {
        DbFault kind;
        int code;
    } mysql[] = {{DbFault::CannotConnect, 2002}, {DbFault::CannotConnect, 2003}, {DbFault::CannotConnect, 2005},
                 {DbFault::LostConnection, 2006}, {DbFault::LostConnection, 2013}, {DbFault::ClientSide, 2014},
                 {DbFault::Other, 1062},          {DbFault::Other, 1146}};
    for (const auto& c : mysql) EXPECT_EQ(mysql_fault(static_cast<unsigned>(c.code)), c.kind) << c.code;
    EXPECT_TRUE(outcome_unknown(DbError("x", DbFault::LostConnection, 2013)));
    EXPECT_TRUE(outcome_unknown(DbError("x", DbFault::ClientSide, 2014)));
    EXPECT_FALSE(outcome_unknown(DbError("x", DbFault::CannotConnect, 2003)));
    EXPECT_FALSE(outcome_unknown(DbError("Stock insuficiente para Pan: Disponible 1.0")));
}

// The start-up looks once whether the SQLite store takes writes and says so for the shell.
TEST(StartupStoreCheck, AWritableStoreGivesNoWarningAndAReadOnlyOneGivesOneOnce) {
    TempDir appdata, program;
    ScopedEnv env("LOCALAPPDATA", appdata.path().string());
    auto start = [&] {
        StartOptions o;
        o.program_dir = program.path();
        o.secrets = std::make_shared<NullCredentialStore>();
        o.optimize_database = false;
        return AppContext::start(o);
    };
    {
        auto ctx = start();
        EXPECT_TRUE(ctx->store_writable());
        EXPECT_FALSE(ctx->take_store_warning());
    }
    if (::geteuid() == 0) {
        // Permissions do not stop root; the read-only start runs in a child that gives them up.
        const fs::path data = appdata.path() / "VendaraPOS";
        for (const auto& e : fs::recursive_directory_iterator(data)) ::chown(e.path().c_str(), 65534, 65534);
        ::chown(data.c_str(), 65534, 65534);
        fs::permissions(appdata.path(), fs::perms::all);
        fs::permissions(program.path(), fs::perms::all);
        fs::permissions(data / "punto_venta.db", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            try {
                auto ctx = start();
                bool told = ctx->store_warning == READ_ONLY_MESSAGE && ctx->take_store_warning() && !ctx->take_store_warning();
                ::_exit(told ? 0 : 1);
            } catch (...) {
                ::_exit(2);
            }
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no warning or not once, 2: the start failed, 3: could not drop root";
        return;
    }
    fs::permissions(appdata.path() / "VendaraPOS" / "punto_venta.db",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto ctx = start();
    EXPECT_EQ(ctx->store_warning, READ_ONLY_MESSAGE);
    EXPECT_EQ(ctx->take_store_warning(), std::optional<std::string>(READ_ONLY_MESSAGE));
    EXPECT_FALSE(ctx->take_store_warning());
}

INSTANTIATE_TEST_SUITE_P(Engines, SQLiteFaultTest, ::testing::Values("sqlite"), engine_name);
INSTANTIATE_TEST_SUITE_P(Engines, MySQLFaultTest, ::testing::Values("mysql"), engine_name);

}  // namespace
}  // namespace vendara::test
