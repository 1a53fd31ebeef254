/*
 * Tests the rate synchronisation in two layers. The decision step takes the previous rate and the
 * fetched record and settles whether to store, notify and show a box, together with the texts and
 * the log line. The runner reads the stored rate and fetches through hooks, applies the decision
 * and writes to the log; here the hooks record into vectors and the log goes to a temporary
 * directory. The official rate is the one that may be stored, and a parallel rate is carried for
 * display alone. The last tests replace the fetch hook with the real sources over a loopback
 * server.
 */
#include "rates/rate_sync.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/fake_http_server.h"
#include "support/temp_dir.h"
#include "util/clock.h"

namespace vendara {
namespace {

using nlohmann::json;

// An empty optional stands for a source that gave nothing; the source date stays unset unless a
// test fills it in.
RateRecord record(std::optional<double> bcv, std::optional<double> paralelo, std::optional<double> usdt = {},
                  std::optional<double> euro = {}) {
    RateRecord r;
    r.bcv = bcv;
    r.paralelo = paralelo;
    r.usdt = usdt;
    r.euro = euro;
    return r;
}

TEST(DecideRateSync, ChoosesTheRateAndWhetherToShowTheBox) {
    struct Case {
        const char* what;
        double previous;
        RateRecord rates;
        bool store;
        double tasa;
        bool box;
        const char* title;
    };
    // The box for a new rate needs a difference of more than 0.01, compared in plain doubles
    // without rounding. 36.51 - 36.50 comes out slightly below 0.01 and stays quiet, while 1.01 -
    // 1.0 comes out slightly above and shows the box. Storing does not depend on the difference:
    // an unchanged rate is written again. Zero and negative values count as missing, for the
    // official and the parallel rate alike.
    const Case cases[] = {
        {"BCV wins over the parallel rate", 36.50, record(36.52, 40.0), true, 36.52, true, "Tasa Sincronizada"},
        {"BCV failing: the parallel rate is not stored", 36.50, record({}, 40.1234), false, 0.0, true, "Aviso"},
        {"BCV zero counts as failing", 36.50, record(0.0, 40.0), false, 0.0, true, "Aviso"},
        {"0.005 apart: stored, no box", 36.50, record(36.505, {}), true, 36.505, false, ""},
        {"unchanged: stored again, no box", 36.50, record(36.50, {}), true, 36.50, false, ""},
        {"36.51 - 36.50 is below 0.01 in doubles", 36.50, record(36.51, {}), true, 36.51, false, ""},
        {"36.49 the other way, also below", 36.50, record(36.49, {}), true, 36.49, false, ""},
        {"1.01 - 1.0 is above 0.01 in doubles", 1.0, record(1.01, {}), true, 1.01, true, "Tasa Sincronizada"},
        {"exactly 0.01 apart is not more than 0.01", 0.0, record(0.01, {}), true, 0.01, false, ""},
        {"a fall shows the box as well", 36.50, record(30.0, {}), true, 30.0, true, "Tasa Sincronizada"},
        {"nothing from any source", 36.50, record({}, {}, 41.0, 39.0), false, 0.0, false, ""},
        {"a negative rate is no rate", 36.50, record(-36.5, -1.0), false, 0.0, false, ""},
    };
    for (const auto& c : cases) {
        RateSyncDecision d = decide_rate_sync(c.previous, c.rates);
        EXPECT_EQ(d.store, c.store) << c.what;
        // Observers are told whenever a rate is stored, even when the change is too small for a
        // box.
        EXPECT_EQ(d.notify, c.store) << c.what;
        EXPECT_EQ(d.show_box, c.box) << c.what;
        EXPECT_EQ(d.source, c.store ? SOURCE_BCV : "") << c.what;
        EXPECT_EQ(d.box_title, c.title) << c.what;
        if (c.store) {
            EXPECT_DOUBLE_EQ(d.tasa, c.tasa) << c.what;
        }
        // The parallel rate is only carried (for display) when there is no official one.
        EXPECT_EQ(d.paralelo.has_value(), !c.store && std::string(c.title) == "Aviso") << c.what;
    }
}

TEST(DecideRateSync, BoxTexts) {
    // Amounts in the box are rounded to two decimals, so 41.237 reads 41.24. The euro and the
    // parallel rate of this record do not appear in the text: the line about the parallel dollar
    // shows the USDT value.
    RateSyncDecision with_usdt = decide_rate_sync(36.50, record(36.52, 40.0, 41.237, 39.8));
    EXPECT_EQ(with_usdt.box_text,
              "Se ha detectado una nueva tasa de cambio.\n"
              "\n"
              "Fuente: BCV (Oficial)\n"
              "BCV anterior: 36.50 Bs/$\n"
              "BCV nueva: 36.52 Bs/$\n"
              "Dólar paralelo (USDT): 41.24 Bs/$\n");

    RateSyncDecision paralelo = decide_rate_sync(36.50, record({}, 40.1234));
    EXPECT_EQ(paralelo.box_text,
              "No se pudo obtener la tasa oficial del BCV.\n"
              "\n"
              "Tasa paralela (solo referencia, no se guarda): 40.12 Bs/$\n"
              "Se mantiene la tasa BCV guardada: 36.50 Bs/$\n"
              "Si cambió, use \"Actualizar Tasa\".\n");
    // Rounding applies to the text alone; the carried value keeps its four decimals.
    EXPECT_DOUBLE_EQ(paralelo.paralelo.value(), 40.1234);
}

TEST(DecideRateSync, NotificationCarriesOnlyTheFetchedValues) {
    RateSyncDecision both = decide_rate_sync(36.5, record(36.6, {}, 41.2, 39.8));
    EXPECT_DOUBLE_EQ(both.usdt.value(), 41.2);
    EXPECT_DOUBLE_EQ(both.euro.value(), 39.8);

    RateSyncDecision none = decide_rate_sync(36.5, record(36.6, {}));
    EXPECT_FALSE(none.usdt.has_value());
    EXPECT_FALSE(none.euro.has_value());

    // Without an official rate the USDT and euro are still carried to the menu.
    RateSyncDecision shown = decide_rate_sync(36.5, record({}, {}, 41.2, 39.8));
    EXPECT_FALSE(shown.notify);
    EXPECT_DOUBLE_EQ(shown.usdt.value(), 41.2);
    EXPECT_DOUBLE_EQ(shown.euro.value(), 39.8);
}

TEST(DecideRateSync, LogLines) {
    // Unlike the box, the log keeps the decimals of the value: 40.1234 stays whole and 41.5 is not
    // padded.
    RateSyncDecision found = decide_rate_sync(36.5, record(40.1234, {}, 41.5));
    EXPECT_EQ(found.log_level, LogLevel::Info);
    EXPECT_EQ(found.log_message, "Tasa sincronizada mediante BCV (Oficial): 40.1234 Bs/$ (USDT: 41.5)");

    RateSyncDecision whole = decide_rate_sync(36.5, record(37.0, {}));
    // A whole number still shows one decimal, 37.0, and a missing USDT rate is written as None.
    EXPECT_EQ(whole.log_message, "Tasa sincronizada mediante BCV (Oficial): 37.0 Bs/$ (USDT: None)");

    RateSyncDecision street = decide_rate_sync(36.5, record({}, 40.5));
    EXPECT_EQ(street.log_level, LogLevel::Warning);
    EXPECT_EQ(street.log_message,
              "No se pudo obtener la tasa oficial del BCV; la tasa paralela (40.5 Bs/$) solo se muestra.");

    RateSyncDecision nothing = decide_rate_sync(36.5, record({}, {}));
    EXPECT_EQ(nothing.log_level, LogLevel::Warning);
    EXPECT_EQ(nothing.log_message, "No se pudo obtener la tasa de ninguna fuente.");
}

// The runner against a recording store and a log file of its own.
class RunRateSync : public ::testing::Test {
protected:
    void SetUp() override {
        // Console output is turned off and the logger opened in this test's own directory, so the
        // searches in the log find nothing left by another test.
        AppLogger::set_console(false);
        logger_ = AppLogger::setup_logger(dir_.path());
        // Reading returns the last value written, so the hooks behave like a store with a history.
        // They capture the fixture and look at its vectors when called, not when they are
        // assigned.
        hooks_.get_tasa_dolar = [this] { return stored_.empty() ? 1.0 : stored_.back(); };
        hooks_.update_tasa_dolar = [this](double t, const std::string& fuente, const std::string& fecha) {
            stored_.push_back(t);
            sources_.push_back(fuente);
            dates_.push_back(fecha);
            return Result::success("Ok");
        };
    }
    std::string log_text() const { return test::read_text(AppLogger::current_file()); }

    // Declared first and therefore destroyed last, so the directory outlives the logger that
    // writes into it.
    test::TempDir dir_;
    Logger logger_;
    RateSyncHooks hooks_;
    // One synchronisation over the real sources, pointed at a loopback dollar service.
    RateSyncDecision run_against(const test::FakeHttpServer& server) {
        // Only the dollar service address is given, so no rate page is configured and the USDT
        // value has to come from the service's parallel average.
        RateSettings settings = RateSettings::from_settings({{"dollar_api_url", server.base_url()}});
        hooks_.fetch_rates = [settings] { return get_rates(settings); };
        // Failed sources print their errors to standard output; capturing keeps them out of the
        // test report.
        testing::internal::CaptureStdout();
        RateSyncDecision d = run_rate_sync(hooks_, logger_);
        testing::internal::GetCapturedStdout();
        return d;
    }

    // Starts with one entry as the previous rate. A size of 1 after a run therefore means that
    // nothing was written, and 2 means one write. The source and date lists start empty.
    std::vector<double> stored_{36.50};
    std::vector<std::string> sources_, dates_;
};

TEST_F(RunRateSync, StoresTheOfficialRateWithItsSourceAndDate) {
    hooks_.fetch_rates = [] {
        RateRecord r = record(301.37, 420.0, 41.5);
        r.bcv_fecha = "2026-12-19 17:02:47";
        return r;
    };
    RateSyncDecision d = run_rate_sync(hooks_, logger_);
    ASSERT_EQ(stored_.size(), 2u);
    EXPECT_DOUBLE_EQ(stored_.back(), 301.37);
    EXPECT_EQ(sources_.back(), "BCV (Oficial)");
    // The date given by the source is stored as it stands and also returned in the decision.
    EXPECT_EQ(dates_.back(), "2026-12-19 17:02:47");
    EXPECT_EQ(d.fecha_fuente, "2026-12-19 17:02:47");
    EXPECT_TRUE(d.notify);
    EXPECT_TRUE(d.show_box);
    EXPECT_DOUBLE_EQ(d.tasa_anterior, 36.50);
    EXPECT_NE(d.box_text.find("Fuente: BCV (Oficial)\n"), std::string::npos);
    EXPECT_NE(log_text().find("[INFO] ROV_Ivo: Tasa sincronizada mediante BCV (Oficial): 301.37 Bs/$"),
              std::string::npos)
        << log_text();
}

TEST_F(RunRateSync, AnUndatedRateIsStoredWithTheTimeItWasFetched) {
    hooks_.fetch_rates = [] { return record(301.37, {}); };
    // The clock is read on both sides of the run because the exact second is unknown. The stamps
    // have a fixed width and run from year to second, so comparing them as text also compares them
    // in time.
    const std::string before = now_local("%Y-%m-%d %H:%M:%S");
    RateSyncDecision d = run_rate_sync(hooks_, logger_);
    const std::string after = now_local("%Y-%m-%d %H:%M:%S");
    ASSERT_EQ(dates_.size(), 1u);
    EXPECT_GE(dates_.back(), before);
    EXPECT_LE(dates_.back(), after);
    EXPECT_EQ(d.fecha_fuente, dates_.back());
}

TEST_F(RunRateSync, TheParallelRateIsNeverStored) {
    // The parallel rate of 420.0 is a valid number and far from 36.50, yet it must reach neither
    // the store nor the observers.
    hooks_.fetch_rates = [] { return record({}, 420.0, 41.5); };
    RateSyncDecision d = run_rate_sync(hooks_, logger_);
    EXPECT_EQ(stored_.size(), 1u);
    EXPECT_FALSE(d.store);
    EXPECT_FALSE(d.notify);
    EXPECT_DOUBLE_EQ(d.paralelo.value(), 420.0);
    EXPECT_EQ(d.box_title, "Aviso");
    EXPECT_NE(log_text().find("[WARNING] ROV_Ivo: No se pudo obtener la tasa oficial del BCV"), std::string::npos);
}

TEST_F(RunRateSync, SameRateIsStoredAgainWithoutABox) {
    // 36.505 is 0.005 away from the stored 36.50: written and notified, but below the limit for a
    // box.
    hooks_.fetch_rates = [] { return record(36.505, {}); };
    RateSyncDecision d = run_rate_sync(hooks_, logger_);
    EXPECT_EQ(stored_.size(), 2u);
    EXPECT_TRUE(d.notify);
    EXPECT_FALSE(d.show_box);
}

TEST_F(RunRateSync, NoRateStoresNothingAndWarns) {
    hooks_.fetch_rates = [] { return record({}, {}); };
    RateSyncDecision d = run_rate_sync(hooks_, logger_);
    EXPECT_EQ(stored_.size(), 1u);
    EXPECT_FALSE(d.notify);
    EXPECT_FALSE(d.show_box);
    EXPECT_NE(log_text().find("[WARNING] ROV_Ivo: No se pudo obtener la tasa de ninguna fuente."), std::string::npos);
}

TEST_F(RunRateSync, AFailingStepIsLoggedAndNothingIsNotified) {
    struct Case {
        const char* what;
        // Damages one hook of a working set, so each case fails at a single known step.
        std::function<void(RateSyncHooks&)> breakit;
        const char* logged;
    };
    const Case cases[] = {
        {"the stored rate cannot be read",
         [](RateSyncHooks& h) { h.get_tasa_dolar = []() -> double { throw std::runtime_error("database is locked"); }; },
         "[ERROR] ROV_Ivo: Error de sincronización: database is locked"},
        {"the write throws",
         [](RateSyncHooks& h) {
             h.update_tasa_dolar = [](double, const std::string&, const std::string&) -> Result {
                 throw std::runtime_error("disk I/O error");
             };
         },
         "[ERROR] ROV_Ivo: Error de sincronización: disk I/O error"},
        {"the write is refused",
         [](RateSyncHooks& h) {
             // A refusal reported through the result must end the same way as a thrown exception,
             // with its message in the log.
             h.update_tasa_dolar = [](double, const std::string&, const std::string&) {
                 return Result::failure("no such table: tasa_dia");
             };
         },
         "[ERROR] ROV_Ivo: Error de sincronización: no such table: tasa_dia"},
        {"the fetch throws",
         [](RateSyncHooks& h) { h.fetch_rates = []() -> RateRecord { throw std::runtime_error("sin red"); }; },
         "[ERROR] ROV_Ivo: Error de sincronización: sin red"},
    };
    for (const auto& c : cases) {
        // Works on a copy, so the damage of one case does not reach the next. The copied hooks
        // still record into this fixture's vectors.
        RateSyncHooks hooks = hooks_;
        // Set before the hook is damaged, so the case with a failing fetch can replace it.
        hooks.fetch_rates = [] { return record(40.0, {}); };
        c.breakit(hooks);
        RateSyncDecision d = run_rate_sync(hooks, logger_);
        EXPECT_FALSE(d.notify) << c.what;
        EXPECT_FALSE(d.show_box) << c.what;
        EXPECT_FALSE(d.error.empty()) << c.what;
        // The log file grows over the cases; the check holds because each case expects a different
        // message.
        EXPECT_NE(log_text().find(c.logged), std::string::npos) << c.what;
    }
    // When reading the rate fails, the write hook is still the working one, so this also proves
    // that the run stops before writing.
    EXPECT_EQ(stored_.size(), 1u);
}

TEST_F(RunRateSync, EndToEndOverTheDollarService) {
    test::FakeHttpServer server;
    // Buying and selling prices are null, so the rate has to be taken from the average.
    const json oficial = {{"fuente", "oficial"}, {"nombre", "Oficial"}, {"compra", nullptr}, {"venta", nullptr},
                          {"promedio", 301.37}, {"fechaActualizacion", "2026-12-19T21:02:47.165Z"}};
    server.reply_json("/v1/dolares/oficial", oficial);
    server.reply_json("/v1/dolares/paralelo", {{"fuente", "paralelo"}, {"promedio", 420.5}});
    RateSyncDecision d = run_against(server);
    EXPECT_DOUBLE_EQ(stored_.back(), 301.37);
    EXPECT_EQ(d.source, SOURCE_BCV);
    // Only the presence of a date is checked, not how the UTC stamp of the service is turned into
    // the stored one.
    EXPECT_FALSE(dates_.back().empty());
    // Without a rate page the parallel average stands in as the USDT rate.
    EXPECT_DOUBLE_EQ(d.usdt.value(), 420.5);
    EXPECT_FALSE(d.euro.has_value());  // the euro path answers 404
}

TEST_F(RunRateSync, EndToEndWithTheOfficialServiceDown) {
    test::FakeHttpServer server;
    server.reply_text("/v1/dolares/oficial", "down", 503);
    server.reply_json("/v1/dolares/paralelo", {{"fuente", "paralelo"}, {"promedio", 420.5}});
    RateSyncDecision d = run_against(server);
    // The parallel average was available, but with the official rate missing the store keeps its
    // single starting entry.
    EXPECT_EQ(stored_.size(), 1u);
    EXPECT_DOUBLE_EQ(d.paralelo.value(), 420.5);
}

}  // namespace
}  // namespace vendara
