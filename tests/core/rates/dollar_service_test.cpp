/*
 * Checks how dollar and euro rates are read from a web service, with a fake HTTP server on the
 * local machine in its place. The fixture points the settings at that server; a test registers
 * replies by path, calls the rate functions and judges the value, the local date, the printed
 * error or the number of requests. A failed lookup gives an empty optional and a message on
 * standard output, so output is captured before the call. Dates arrive in UTC and are expected in
 * Caracas time, so the zone must be set before any conversion.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "rates/rate_monitor.h"
#include "rates/usdt_service.h"
#include "support/fake_http_server.h"
#include "support/scoped_env.h"

namespace vendara {
namespace {

using nlohmann::json;
using test::FakeHttpServer;

// The dollar web service exactly as it answers: one object per rate, "promedio" the rate.
json answer(const json& promedio, const char* fuente = "oficial", const char* nombre = "Oficial") {
    // Both compra and venta are null, so a reader that took either of them would find no rate.
    return {{"fuente", fuente},   {"nombre", nombre},
            {"compra", nullptr},  {"venta", nullptr},
            {"promedio", promedio}, {"fechaActualizacion", "2026-12-19T21:02:47.165Z"}};
}

// Only the dollar web service is configured, as on a fresh install.
class DollarService : public ::testing::Test {
protected:
    void SetUp() override {
        // The zone member is built before SetUp runs; tzset then makes the C library take up the
        // new TZ.
        tzset();
        // The address is the fake server's own, with its port, so it is known only at run time.
        settings_ = RateSettings::from_settings({{"dollar_api_url", server_.base_url()}});
    }
    void TearDown() override { tzset(); }
    test::ScopedEnv tz_{"TZ", "America/Caracas"};  // UTC-4 all year
    FakeHttpServer server_;
    RateSettings settings_;
};

TEST_F(DollarService, OfficialDollarAndEuroWithTheirDate) {
    server_.reply_json("/v1/dolares/oficial", answer(301.37));
    server_.reply_json("/v1/euros/oficial", answer(352.8));
    server_.reply_json("/v1/dolares/paralelo", answer(420.5, "paralelo", "Paralelo"));

    auto quote = USDTService::get_bcv_quote(settings_);
    ASSERT_TRUE(quote.has_value());
    EXPECT_DOUBLE_EQ(quote->value, 301.37);
    // 21:02:47 UTC less four hours is 17:02:47; the milliseconds are dropped.
    EXPECT_EQ(quote->fecha, "2026-12-19 17:02:47");
    EXPECT_DOUBLE_EQ(USDTService::get_euro(settings_).value(), 352.8);

    // The combined record must agree with the single lookups above, and it adds the parallel rate.
    RateRecord r = get_rates(settings_);
    EXPECT_DOUBLE_EQ(r.bcv.value(), 301.37);
    EXPECT_EQ(r.bcv_fecha, "2026-12-19 17:02:47");
    EXPECT_DOUBLE_EQ(r.euro.value(), 352.8);
    EXPECT_DOUBLE_EQ(r.paralelo.value(), 420.5);
    // Without a rate-page service the USDT falls back to the parallel average.
    EXPECT_DOUBLE_EQ(r.usdt.value(), 420.5);
    // No rate-page address is set, so none of its paths is asked for.
    for (const std::string& path : server_.requests()) EXPECT_EQ(path.rfind("/v1/", 0), 0u) << path;
}

TEST_F(DollarService, AnswersThatAreNoRate) {
    struct Case {
        const char* what;
        int status;
        std::string body;
    };
    // The 500 case carries a valid body, so the status alone must refuse it. A number sent as text
    // is not converted, and a missing promedio is not made up from compra and venta.
    const Case cases[] = {
        {"404", 404, R"({"detail": "Not Found"})"},
        {"500", 500, answer(301.37).dump()},
        {"not JSON", 200, "<html>Bad gateway</html>"},
        {"a JSON list", 200, "[301.37]"},
        {"promedio null", 200, answer(nullptr).dump()},
        {"promedio 0", 200, answer(0).dump()},
        {"promedio negative", 200, answer(-301.37).dump()},
        {"promedio as text", 200, answer("301.37").dump()},
        {"no promedio", 200, R"({"fuente": "oficial", "compra": 300.0, "venta": 302.0})"},
    };
    for (const auto& c : cases) {
        test::FakeReply reply;
        reply.status = c.status;
        reply.body = c.body;
        // Registered again on each round, so both paths give the current case's reply.
        server_.reply("/v1/dolares/oficial", reply);
        server_.reply("/v1/euros/oficial", reply);
        // Capturing starts and ends within the round, so a message is matched with the case that
        // printed it.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(USDTService::get_bcv(settings_).has_value()) << c.what;
        EXPECT_FALSE(USDTService::get_euro(settings_).has_value()) << c.what;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("Error consultando BCV: "), std::string::npos) << c.what << ": " << printed;
        EXPECT_NE(printed.find("Error consultando Euro BCV: "), std::string::npos) << c.what << ": " << printed;
    }
}

// The date is optional: without one, or with one that cannot be read, the rate still counts and
// the date is an empty string.
TEST_F(DollarService, MissingOrOddDatesLeaveTheDateEmpty) {
    json body = answer(301.37);
    body.erase("fechaActualizacion");
    server_.reply_json("/v1/dolares/oficial", body);
    EXPECT_EQ(USDTService::get_bcv_quote(settings_).value().fecha, "");
    body["fechaActualizacion"] = "ayer";
    server_.reply_json("/v1/dolares/oficial", body);
    auto q = USDTService::get_bcv_quote(settings_);
    EXPECT_DOUBLE_EQ(q.value().value, 301.37);
    EXPECT_EQ(q->fecha, "");
}

TEST_F(DollarService, ASevenSecondAnswerIsCutAtFiveSeconds) {
    test::FakeReply slow;
    slow.body = answer(301.37).dump();
    slow.delay = std::chrono::seconds(7);
    server_.reply("/v1/dolares/oficial", slow);
    // The test rests on a limit shorter than the 7 second delay, so that is asserted first. It
    // takes about five seconds to run.
    ASSERT_EQ(settings_.timeout, std::chrono::seconds(5));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(USDTService::get_bcv(settings_).has_value());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Error consultando BCV: "), std::string::npos) << printed;
    // One request means a timeout is not retried, which would double the wait.
    EXPECT_EQ(server_.hits("/v1/dolares/oficial"), 1);
}

TEST_F(DollarService, TheRatePageIsAFurtherSourceOnlyWhenSet) {
    server_.reply_text("/v1/dolares/oficial", "down", 503);
    server_.reply_json("/api/v1/pages/bcv/monitors/usd",
                       {{"page", "bcv"}, {"monitor", {{"key", "usd"}, {"price", 36.52}}}});
    testing::internal::CaptureStdout();
    // The rate page could already answer here, but its address is not set, so the lookup fails
    // with the dollar service down.
    EXPECT_FALSE(USDTService::get_bcv(settings_).has_value());
    settings_.rate_monitor_url = server_.base_url();
    EXPECT_DOUBLE_EQ(USDTService::get_bcv(settings_).value(), 36.52);
    testing::internal::GetCapturedStdout();
    // One hit over the two lookups shows that the first did not ask the rate page.
    EXPECT_EQ(server_.hits("/api/v1/pages/bcv/monitors/usd"), 1);
}

TEST(IsoToLocal, ZonesAndRefusals) {
    test::ScopedEnv tz("TZ", "America/Caracas");
    tzset();
    struct Case {
        const char* iso;
        const char* local;
    };
    // A time without a zone is read as UTC, and an offset is applied before converting:
    // 17:02:47-04:00 is 21:02:47 UTC. The 02:00 case falls on the previous local day. An
    // impossible month, another format or trailing text gives an empty string.
    const Case cases[] = {
        {"2026-12-19T21:02:47.165Z", "2026-12-19 17:02:47"},
        {"2026-12-19T21:02:47Z", "2026-12-19 17:02:47"},
        {"2026-12-19T21:02:47", "2026-12-19 17:02:47"},
        {"2026-12-19T21:02:47+00:00", "2026-12-19 17:02:47"},
        {"2026-12-19T17:02:47-04:00", "2026-12-19 17:02:47"},
        {"2026-12-20T02:00:00Z", "2026-12-19 22:00:00"},
        {"2026-13-19T21:02:47Z", ""},
        {"19/12/2026", ""},
        {"2026-12-19T21:02:47 GMT", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(iso_to_local(c.iso), c.local) << c.iso;
}

}  // namespace
}  // namespace vendara
