/*
 * Runs the rate-page client against a loopback HTTP server and checks how its JSON answers become
 * monitors. A price that cannot be read only leaves that monitor without a value, while a bad
 * status, a malformed body or a dead connection surfaces as one exception type, so callers have a
 * single failure to catch. The last test covers the settings that supply the service addresses.
 */
#include "rates/rate_monitor.h"

#include <gtest/gtest.h>

#include "rates/rate_settings.h"
#include "support/fake_http_server.h"

namespace vendara {
namespace {

using nlohmann::json;
using test::FakeHttpServer;

class RateMonitorTest : public ::testing::Test {
protected:
    FakeHttpServer server_;
    // The extra slash at the end must not end up doubled in the request, because the replies are
    // registered under paths that start with a single one.
    RateMonitorClient client_{server_.base_url() + "/"};
};

TEST_F(RateMonitorTest, ReadsAPagesMonitorsInOrder) {
    server_.reply_json("/api/v1/pages/criptodolar/monitors",
                       {{"page", "criptodolar"},
                        {"monitors",
                         json::array({{{"key", "bcv"}, {"title", "BCV"}, {"price", 36.5}},
                                      {{"key", "binance"}, {"title", "Binance"}, {"price", "41.20"}},
                                      {{"key", "paypal"}, {"title", "PayPal"}, {"price", nullptr}},
                                      {{"key", "zinli"}, {"title", "Zinli"}},
                                      {{"key", "skrill"}, {"title", "Skrill"}, {"price", "n/d"}}})}});
    std::vector<Monitor> m = client_.get_monitors("criptodolar");
    // All five entries survive, including those without a usable price: a bad price must not drop
    // a monitor or shift the positions of those after it.
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].key, "bcv");
    EXPECT_EQ(m[0].title, "BCV");
    EXPECT_DOUBLE_EQ(m[0].price.value(), 36.5);
    EXPECT_DOUBLE_EQ(m[1].price.value(), 41.2);  // numeric text is read
    EXPECT_FALSE(m[2].price.has_value());         // null
    EXPECT_FALSE(m[3].price.has_value());         // missing
    EXPECT_FALSE(m[4].price.has_value());         // text that is no number
}

TEST_F(RateMonitorTest, ReadsOneNamedMonitor) {
    server_.reply_json("/api/v1/pages/bcv/monitors/usd",
                       {{"page", "bcv"}, {"monitor", {{"key", "usd"}, {"title", "Dólar"}, {"price", 36.52}}}});
    Monitor usd = client_.get_monitor("bcv", "usd");
    EXPECT_EQ(usd.key, "usd");
    EXPECT_EQ(usd.title, "Dólar");
    EXPECT_DOUBLE_EQ(usd.price.value(), 36.52);
}

TEST_F(RateMonitorTest, EveryBadAnswerIsARateSourceError) {
    const std::string path = "/api/v1/pages/bcv/monitors/usd";
    struct Case {
        const char* what;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"server error", 500, R"({"detail":"boom"})"},
        {"invalid JSON", 200, "<html>maintenance</html>"},
        {"not an object", 200, "[1, 2]"},
        {"no monitor", 200, R"({"page":"bcv"})"},
        {"monitor without key", 200, R"({"page":"bcv","monitor":{"price":36.5}})"},
    };
    // Each round registers a new answer for the same path, and the newest one has to replace the
    // one before it, or later cases would test the first body again.
    for (const auto& c : cases) {
        test::FakeReply r;
        r.status = c.status;
        r.body = c.body;
        server_.reply(path, r);
        EXPECT_THROW(client_.get_monitor("bcv", "usd"), RateSourceError) << c.what;
    }
    // Nothing was registered for this monitor, so the fake server itself answers 404.
    EXPECT_THROW(client_.get_monitor("bcv", "gbp"), RateSourceError) << "unknown monitor (404)";
    server_.reply_json("/api/v1/pages/alcambio/monitors", {{"page", "alcambio"}, {"monitors", "none"}});
    EXPECT_THROW(client_.get_monitors("alcambio"), RateSourceError) << "monitors is not a list";
}

TEST_F(RateMonitorTest, UnreachableServiceIsARateSourceError) {
    int port = 0;
    {
        // The inner scope destroys the server before the client is used, which leaves a port
        // number that was just in use but has no listener, so the connection is refused.
        FakeHttpServer gone;
        port = gone.port();
    }
    RateMonitorClient client("http://127.0.0.1:" + std::to_string(port));
    EXPECT_THROW(client.get_monitors("bcv"), RateSourceError);
}

TEST(RateSettings, ReadsBothAddressesWithDefaults) {
    RateSettings none = RateSettings::from_settings(json::object());
    // No rate-page service unless one is configured; the dollar web service by default.
    EXPECT_EQ(none.rate_monitor_url, "");
    EXPECT_FALSE(none.has_rate_monitor());
    EXPECT_EQ(none.dollar_api_url, "https://ve.dolarapi.com");
    EXPECT_EQ(none.timeout, std::chrono::seconds(5));

    RateSettings set = RateSettings::from_settings(
        {{"rate_monitor_url", "http://127.0.0.1:9/"}, {"dollar_api_url", "https://dolar.example.test"}});
    // The trailing slash of the configured address is cut, so paths can be appended directly.
    EXPECT_EQ(set.rate_monitor_url, "http://127.0.0.1:9");
    EXPECT_TRUE(set.has_rate_monitor());
    EXPECT_EQ(set.dollar_api_url, "https://dolar.example.test");

    // Wrong types, empty text and a non-object file all keep the defaults.
    for (const json& bad : {json{{"rate_monitor_url", 5}, {"dollar_api_url", ""}}, json::array(), json()}) {
        // Each setting falls back on its own terms: a number is no address, and an empty dollar
        // address does not switch that service off.
        RateSettings s = RateSettings::from_settings(bad);
        EXPECT_EQ(s.rate_monitor_url, RateSettings::DEFAULT_MONITOR_URL) << bad.dump();
        EXPECT_EQ(s.dollar_api_url, RateSettings::DEFAULT_DOLLAR_API_URL) << bad.dump();
    }
}

}  // namespace
}  // namespace vendara
