/*
 * Checks how the engine section of the settings becomes an EngineConfig. normalize_engine_config
 * fills in defaults, drops unknown keys, and throws DbError for values it cannot use instead of
 * replacing them. The server list and the single host and port are kept in step, whichever of them
 * was given.
 */
#include <gtest/gtest.h>

#include "db/engine_config.h"
#include "db/value.h"

using namespace vendara;
using nlohmann::json;

TEST(EngineConfig, DefaultsFillMissingKeysAndOthersAreDropped) {
    auto c = normalize_engine_config(json{{"engine", "mysql"}, {"extra", 5}});
    EXPECT_EQ(c.engine, "mysql");
    EXPECT_EQ(c.host, "127.0.0.1");
    EXPECT_EQ(c.port, 3306);
    EXPECT_EQ(c.user, "root");
    EXPECT_EQ(c.password, "");
    EXPECT_EQ(c.database, "punto_venta.db");
    auto empty = normalize_engine_config(json::object());
    EXPECT_EQ(empty.engine, "sqlite");
    // A null section counts as an empty one and gives the SQLite defaults.
    EXPECT_EQ(normalize_engine_config(json()).engine, "sqlite");
}

TEST(EngineConfig, PortAsTextIsAcceptedAndBadPortsRefused) {
    EXPECT_EQ(normalize_engine_config(json{{"port", "3307"}}).port, 3307);
    EXPECT_EQ(normalize_engine_config(json{{"port", 3308}}).port, 3308);
    // "33a" would pass a parser that stops at the first non-digit; 70000 lies above the highest
    // port, 65535.
    for (const json& bad : {json("abc"), json(""), json("33a"), json(70000), json(-1), json(3306.5)}) {
        EXPECT_THROW(normalize_engine_config(json{{"port", bad}}), DbError) << bad.dump();
    }
    try {
        normalize_engine_config(json{{"port", "abc"}});
    } catch (const DbError& e) {
        // The message quotes the bad value, so the user can find it in the settings.
        EXPECT_NE(std::string(e.what()).find("abc"), std::string::npos);
    }
    EXPECT_THROW(normalize_engine_config(json{{"engine", "oracle"}}), DbError);
}

TEST(EngineConfig, HostListIsReadInOrderAndHostPortStayTheFirst) {
    struct Case {
        json section;
        std::vector<ServerAddress> hosts;
    };
    // The brackets show where an IPv6 address ends: [::1]:3307 gives host ::1 and port 3307.
    // Blanks around host and port are trimmed.
    const Case cases[] = {
        {json{{"host", "caja-1"}, {"port", 3307}}, {{"caja-1", 3307}}},
        {json{{"hosts", {"caja-servidor-1:3306", "caja-servidor-2:3310"}}},
         {{"caja-servidor-1", 3306}, {"caja-servidor-2", 3310}}},
        // An entry without its port takes the section's; a repeated one is tried once.
        {json{{"port", 3399}, {"hosts", {"a", "b:3306", "a"}}}, {{"a", 3399}, {"b", 3306}}},
        {json{{"hosts", {"[::1]:3307", " 10.0.0.2 : 3308 "}}}, {{"::1", 3307}, {"10.0.0.2", 3308}}},
        // An empty list falls back on host/port.
        {json{{"host", "solo"}, {"hosts", json::array()}}, {{"solo", 3306}}},
    };
    for (const Case& c : cases) {
        EngineConfig e = normalize_engine_config(c.section);
        EXPECT_EQ(e.hosts, c.hosts) << c.section.dump();
        // host and port repeat the first list entry, for code that reads a single server.
        EXPECT_EQ(e.host, c.hosts.front().host) << c.section.dump();
        EXPECT_EQ(e.port, c.hosts.front().port) << c.section.dump();
    }
    // A bare string is refused even though it would be a good entry: hosts has to be a list.
    for (const json& bad : {json("a:3306"), json::array({"a:abc"}), json::array({":3306"}), json::array({5}),
                            json::array({"a:0"}), json::array({"[::1"})}) {
        EXPECT_THROW(normalize_engine_config(json{{"hosts", bad}}), DbError) << bad.dump();
    }
}
