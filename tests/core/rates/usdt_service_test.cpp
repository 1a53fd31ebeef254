/*
 * Tests how the rate sources are combined: which one is asked first, when the next takes over and
 * what counts as a usable price. The official dollar rate comes from the web service and then from
 * the rate page. USDT goes through the rate pages in a fixed order and falls back to the web
 * service's parallel average. A failing source gives an empty value instead of an exception, so
 * the collected record can be partly or wholly empty. The request counts kept by the fake server
 * show which sources were really asked.
 */
#include "rates/usdt_service.h"

#include <gtest/gtest.h>

#include "support/fake_http_server.h"

namespace vendara {
namespace {

using nlohmann::json;
using test::FakeHttpServer;

// One fake server plays both the rate-page service and the dollar web service.
class RateSources : public ::testing::Test {
protected:
    void SetUp() override {
        settings_.rate_monitor_url = server_.base_url();
        // The prefix keeps the web service's paths apart from those of the rate pages on the same
        // server, so the hits of each can be counted separately.
        settings_.dollar_api_url = server_.base_url() + "/dolar";
    }
    // The path of a single monitor is this one followed by a slash and its key.
    static std::string page_path(const std::string& page) { return "/api/v1/pages/" + page + "/monitors"; }
    void page(const std::string& name, const json& monitors) {
        server_.reply_json(page_path(name), {{"page", name}, {"monitors", monitors}});
    }
    void monitor(const std::string& page, const std::string& key, const json& price) {
        server_.reply_json(page_path(page) + "/" + key,
                           {{"page", page}, {"monitor", {{"key", key}, {"title", key}, {"price", price}}}});
    }
    static json m(const std::string& key, const std::string& title, const json& price) {
        return {{"key", key}, {"title", title}, {"price", price}};
    }
    void paralelo_service(double promedio) {
        server_.reply_json("/dolar/v1/dolares/paralelo", {{"fuente", "paralelo"}, {"promedio", promedio}});
    }

    FakeHttpServer server_;
    RateSettings settings_;
};

TEST_F(RateSources, OfficialRatesComeFromTheBcvPage) {
    monitor("bcv", "usd", 36.52);
    // The price is sent as text to show that numeric text is accepted for an official rate too.
    monitor("bcv", "eur", "39.80");
    EXPECT_DOUBLE_EQ(USDTService::get_bcv(settings_).value(), 36.52);
    EXPECT_DOUBLE_EQ(USDTService::get_euro(settings_).value(), 39.8);
}

TEST_F(RateSources, OfficialRateFailuresArePrintedAndGiveNothing) {
    // The dollar web service answers 404 here; the rate page is the further source.
    server_.reply_text(page_path("bcv") + "/usd", "down", 500);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(USDTService::get_bcv(settings_).has_value());
    EXPECT_FALSE(USDTService::get_euro(settings_).has_value());  // 404
    const std::string printed = testing::internal::GetCapturedStdout();
    // One call leaves two lines with the same prefix: 404 from the web service, asked first, and
    // 500 from the rate page.
    EXPECT_NE(printed.find("Error consultando BCV: HTTP 404"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Error consultando BCV: HTTP 500"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Error consultando Euro BCV: "), std::string::npos) << printed;

    // A monitor without a price, or with zero, is no rate and prints nothing of its own.
    monitor("bcv", "usd", nullptr);
    monitor("bcv", "eur", 0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(USDTService::get_bcv(settings_).has_value());
    EXPECT_FALSE(USDTService::get_euro(settings_).has_value());
    const std::string quiet = testing::internal::GetCapturedStdout();
    EXPECT_EQ(quiet.find("HTTP 500"), std::string::npos) << quiet;
    // Equal first and last positions mean the line appears at most once. The web service still
    // answers 404 and may print it, but the rate page, which now answers without a usable price,
    // must not add a second.
    EXPECT_EQ(quiet.find("Error consultando BCV: "), quiet.rfind("Error consultando BCV: ")) << quiet;
}

TEST_F(RateSources, TheDollarServiceComesBeforeTheRatePage) {
    monitor("bcv", "usd", 36.52);
    server_.reply_json("/dolar/v1/dolares/oficial", {{"promedio", 301.37}});
    EXPECT_DOUBLE_EQ(USDTService::get_bcv(settings_).value(), 301.37);
    // A usable answer from the web service ends the search, so the rate page is not contacted
    // although it has a price ready.
    EXPECT_EQ(server_.hits(page_path("bcv") + "/usd"), 0);
}

TEST_F(RateSources, UsdtTakesTheFirstBinanceMonitorWithAPrice) {
    struct Case {
        const char* what;
        json criptodolar;  // null: the page answers 500
        json exchangemonitor;
        json alcambio;
        json italcambio;
        std::optional<double> promedio;  // the web service; empty: 404
        std::optional<double> expected;
    };
    const json none = nullptr;
    // A monitor matches by "binance" in its key or title or by "usdt" in its key, in any letter
    // case. A match without a positive price is skipped and the search goes on in the same page:
    // null, 0 and -3 are passed over and 41.6 is taken. The order of the pages decides, not the
    // size of the price, so 41.8 from alcambio wins over 99.0 from italcambio.
    const Case cases[] = {
        {"key binance on the first page",
         json::array({m("bcv", "BCV", 36.5), m("binance", "Binance", 41.2)}), json::array(), json::array(),
         json::array(), std::nullopt, 41.2},
        {"title in any case", json::array({m("p2p", "BINANCE P2P", "41.30")}), json::array(), json::array(),
         json::array(), std::nullopt, 41.3},
        {"key usdt", json::array({m("USDT_ves", "Tether", 41.4)}), json::array(), json::array(), json::array(),
         std::nullopt, 41.4},
        {"a title mentioning usdt alone does not match",
         json::array({m("tether", "USDT", 50.0)}), json::array(), json::array(), json::array(), 41.5, 41.5},
        {"matching monitors without a usable price are passed over",
         json::array({m("binance", "Binance", nullptr), m("binance_2", "Binance", 0), m("usdt", "USDT", -3),
                      m("usdt_b", "USDT", 41.6)}),
         json::array(), json::array(), json::array(), std::nullopt, 41.6},
        {"a failing page hands over to the next", none, json::array({m("binance", "Binance", 41.7)}),
         json::array(), json::array(), std::nullopt, 41.7},
        {"pages in their order", json::array(), json::array(), json::array({m("binance", "Binance", 41.8)}),
         json::array({m("binance", "Binance", 99.0)}), std::nullopt, 41.8},
        {"the last page", none, none, none, json::array({m("usdt", "USDT", 41.9)}), std::nullopt, 41.9},
        {"no monitor anywhere: the web service's average", json::array({m("bcv", "BCV", 36.5)}), none,
         json::array(), json::array(), 41.5, 41.5},
        {"nothing anywhere", none, none, none, none, std::nullopt, std::nullopt},
        {"the web service's average must be positive", none, none, none, none, 0.0, std::nullopt},
    };
    // Member pointers tie each page name to its column, so one loop can set up all the pages.
    const std::pair<const char*, const json Case::*> pages[] = {{"criptodolar", &Case::criptodolar},
                                                                 {"exchangemonitor", &Case::exchangemonitor},
                                                                 {"alcambio", &Case::alcambio},
                                                                 {"italcambio", &Case::italcambio}};
    for (const auto& c : cases) {
        // A new server for each case, so no page or average registered by an earlier one can
        // answer.
        FakeHttpServer server;
        // Filled by position: the rate page address first, then the web service. The timeout keeps
        // its default.
        RateSettings settings{server.base_url(), server.base_url() + "/dolar"};
        for (const auto& [name, field] : pages) {
            const json& monitors = c.*field;
            // A null column makes the page fail, while an empty array is a good answer without
            // monitors; both must lead on to the next page.
            if (monitors.is_null())
                server.reply_text("/api/v1/pages/" + std::string(name) + "/monitors", "down", 500);
            else
                server.reply_json("/api/v1/pages/" + std::string(name) + "/monitors",
                                  {{"page", name}, {"monitors", monitors}});
        }
        // Left unregistered when empty, so the service answers 404. A value of 0.0 is really sent,
        // and has to be rejected for not being positive.
        if (c.promedio) server.reply_json("/dolar/v1/dolares/paralelo", {{"promedio", *c.promedio}});
        std::optional<double> got = USDTService::get_usdt(settings);
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (got && c.expected) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << c.what;
        }
    }
}

TEST_F(RateSources, WebServiceIsAskedOnlyWhenNoPageGaveAValue) {
    page("criptodolar", json::array({m("binance", "Binance", 41.2)}));
    paralelo_service(45.0);
    EXPECT_DOUBLE_EQ(USDTService::get_usdt(settings_).value(), 41.2);
    EXPECT_EQ(server_.hits("/dolar/v1/dolares/paralelo"), 0);
    // The first page already gave a price, so the second one is not asked either.
    EXPECT_EQ(server_.hits(page_path("exchangemonitor")), 0);
}

TEST_F(RateSources, WebServiceFailuresGiveNothing) {
    struct Case {
        const char* what;
        int status;
        std::string body;
    };
    // The 500 case carries a valid body, so the status alone must reject it. An average sent as
    // text is refused here, although the rate pages may send prices as text.
    const Case cases[] = {
        {"500", 500, R"({"promedio": 41.5})"},
        {"invalid JSON", 200, "promedio=41.5"},
        {"promedio as text", 200, R"({"promedio": "41.5"})"},
        {"no promedio", 200, R"({"fuente": "paralelo"})"},
    };
    for (const auto& c : cases) {
        test::FakeReply r;
        r.status = c.status;
        r.body = c.body;
        server_.reply("/dolar/v1/dolares/paralelo", r);
        EXPECT_FALSE(USDTService::get_paralelo_promedio(settings_).has_value()) << c.what;
    }
}

TEST_F(RateSources, ASlowWebServiceIsCutAtTheLimit) {
    test::FakeReply slow;
    slow.body = R"({"promedio": 41.5})";
    // The answer would be valid but comes after 3 seconds against a limit of 300 milliseconds, so
    // an empty result can only come from the timeout.
    slow.delay = std::chrono::seconds(3);
    server_.reply("/dolar/v1/dolares/paralelo", slow);
    settings_.timeout = std::chrono::milliseconds(300);
    EXPECT_FALSE(USDTService::get_paralelo_promedio(settings_).has_value());
    // One hit shows that the request did reach the server and that it was not repeated after the
    // timeout.
    EXPECT_EQ(server_.hits("/dolar/v1/dolares/paralelo"), 1);
}

TEST_F(RateSources, ConsolidatedRatesAlwaysAskForTheParallelDollar) {
    monitor("bcv", "usd", 36.52);
    monitor("bcv", "eur", 39.8);
    monitor("enparalelovzla", "enparalelovzla", 40.1234);
    page("criptodolar", json::array({m("binance", "Binance", 41.2)}));

    // The class method collects the official, euro and USDT rates; the free function called below
    // adds the parallel dollar to them.
    ServiceRates service = USDTService::get_rates(settings_);
    EXPECT_EQ(service.status, "success");
    EXPECT_DOUBLE_EQ(service.bcv.value(), 36.52);
    EXPECT_DOUBLE_EQ(service.euro.value(), 39.8);
    EXPECT_DOUBLE_EQ(service.usdt.value(), 41.2);

    RateRecord r = get_rates(settings_);
    EXPECT_DOUBLE_EQ(r.bcv.value(), 36.52);
    EXPECT_DOUBLE_EQ(r.euro.value(), 39.8);
    EXPECT_DOUBLE_EQ(r.usdt.value(), 41.2);
    EXPECT_DOUBLE_EQ(r.paralelo.value(), 40.1234);
    // Both calls ran, yet this page was asked once: only the free function wants the parallel
    // dollar, and it does so even though the official rate is known.
    EXPECT_EQ(server_.hits(page_path("enparalelovzla") + "/enparalelovzla"), 1);
}

TEST_F(RateSources, EverySourceFailingGivesAnEmptyRecordAndStatusSuccess) {
    testing::internal::CaptureStdout();
    ServiceRates service = USDTService::get_rates(settings_);
    RateRecord r = get_rates(settings_);
    testing::internal::GetCapturedStdout();
    // The status stays "success" with no rate at all, so a caller has to look at the values
    // themselves.
    EXPECT_EQ(service.status, "success");
    EXPECT_FALSE(r.bcv || r.usdt || r.euro || r.paralelo);
    // Every source was tried, the web service last.
    std::vector<std::string> asked = server_.requests();
    ASSERT_FALSE(asked.empty());
    // The parallel average: once as the USDT fallback of each round, once as the parallel dollar.
    EXPECT_EQ(server_.hits("/dolar/v1/dolares/paralelo"), 3);
    // The last page in the USDT order is asked once in each of the two rounds, which shows that a
    // failing page does not end the search early.
    EXPECT_EQ(server_.hits(page_path("italcambio")), 2);
    // The parallel dollar is collected after the other rates, from the web service first and then
    // from its rate page, so this request closes the list.
    EXPECT_EQ(asked.back(), page_path("enparalelovzla") + "/enparalelovzla");
}

TEST(UsdtMonitorMatch, KeyOrTitle) {
    struct Case {
        const char* key;
        const char* title;
        bool match;
    };
    // The title counts for "binance" alone: the key "x" with the title "usdt" is no match, while
    // "tasa_USDT" as a key is.
    const Case cases[] = {
        {"binance", "", true}, {"Binance_P2P", "x", true}, {"x", "Precio BINANCE", true},
        {"usdt", "", true},    {"tasa_USDT", "", true},    {"x", "usdt", false},
        {"bcv", "BCV", false}, {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_usdt_monitor(c.key, c.title), c.match) << c.key << "/" << c.title;
}

}  // namespace
}  // namespace vendara
