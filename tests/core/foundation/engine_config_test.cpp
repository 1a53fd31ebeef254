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
    EXPECT_EQ(normalize_engine_config(json()).engine, "sqlite");
}

TEST(EngineConfig, PortAsTextIsAcceptedAndBadPortsRefused) {
    EXPECT_EQ(normalize_engine_config(json{{"port", "3307"}}).port, 3307);
    EXPECT_EQ(normalize_engine_config(json{{"port", 3308}}).port, 3308);
    for (const json& bad : {json("abc"), json(""), json("33a"), json(70000), json(-1), json(3306.5)}) {
        EXPECT_THROW(normalize_engine_config(json{{"port", bad}}), DbError) << bad.dump();
    }
    try {
        normalize_engine_config(json{{"port", "abc"}});
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("abc"), std::string::npos);
    }
    EXPECT_THROW(normalize_engine_config(json{{"engine", "oracle"}}), DbError);
}
