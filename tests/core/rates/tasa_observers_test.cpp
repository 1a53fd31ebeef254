/*
 * Tests the list of callbacks that are told about a new rate, and the small value holder that
 * keeps the current rates. Recording callbacks append to one shared vector, so a test can check
 * who was called, in which order and with what numbers. Subscriptions are removed by token or by
 * owner, and neither a failing callback nor a change to the list during a notification may disturb
 * the other callbacks.
 */
#include "rates/tasa_observers.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/temp_dir.h"

namespace vendara {
namespace {

struct Call {
    std::string who;
    double bcv, usdt, euro;
};

class TasaObserversTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLogger::set_console(false);
        observers_ = TasaObservers(AppLogger::setup_logger(dir_.path()));
    }
    TasaObservers::Callback recorder(const std::string& who) {
        // The name is copied into the callback, as the argument may be gone by the time it runs;
        // the fixture is captured by pointer and must outlive the subscription.
        return [this, who](double b, double u, double e) { calls_.push_back({who, b, u, e}); };
    }
    std::vector<std::string> order() const {
        std::vector<std::string> out;
        for (const auto& c : calls_) out.push_back(c.who);
        return out;
    }

    test::TempDir dir_;
    TasaObservers observers_;
    std::vector<Call> calls_;
};

TEST_F(TasaObserversTest, CallsEveryObserverInOrderWithTheThreeRates) {
    observers_.subscribe_to_tasa(recorder("a"));
    observers_.subscribe_to_tasa(recorder("b"));
    observers_.notify_tasa_change(36.52, 41.2, 0.0);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b"}));
    EXPECT_DOUBLE_EQ(calls_[1].bcv, 36.52);
    EXPECT_DOUBLE_EQ(calls_[1].usdt, 41.2);
    EXPECT_DOUBLE_EQ(calls_[1].euro, 0.0);
}

TEST_F(TasaObserversTest, AnOwnerIsRegisteredOnce) {
    int view = 0;
    auto first = observers_.subscribe_to_tasa(recorder("first"), &view);
    auto second = observers_.subscribe_to_tasa(recorder("second"), &view);
    // A second subscription for the same owner returns the existing token and drops the new
    // callback, so a view that subscribes twice is still called once.
    EXPECT_EQ(first, second);
    EXPECT_EQ(observers_.size(), 1u);
    observers_.notify_tasa_change(1, 0, 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"first"}));
}

TEST_F(TasaObserversTest, UnsubscribeByTokenOrOwner) {
    int view = 0;
    auto a = observers_.subscribe_to_tasa(recorder("a"));
    observers_.subscribe_to_tasa(recorder("b"), &view);
    observers_.subscribe_to_tasa(recorder("c"));
    observers_.unsubscribe_from_tasa(a);
    observers_.unsubscribe_from_tasa(a);      // twice is harmless
    observers_.unsubscribe_from_tasa(9999);  // unknown too
    observers_.unsubscribe_owner(&view);
    observers_.notify_tasa_change(1, 0, 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"c"}));
}

TEST_F(TasaObserversTest, AThrowingObserverIsLoggedAndTheOthersStillRun) {
    observers_.subscribe_to_tasa(recorder("a"));
    observers_.subscribe_to_tasa([](double, double, double) { throw std::runtime_error("vista destruida"); });
    // Throws something that is not a std::exception and so has no message; it must be caught too
    // and is logged with a fixed text.
    observers_.subscribe_to_tasa([](double, double, double) { throw 42; });
    observers_.subscribe_to_tasa(recorder("d"));
    observers_.notify_tasa_change(36.5, 0, 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "d"}));
    const std::string log = test::read_text(AppLogger::current_file());
    EXPECT_NE(log.find("[ERROR] ROV_Ivo: Error en callback de tasa: vista destruida"), std::string::npos) << log;
    EXPECT_NE(log.find("[ERROR] ROV_Ivo: Error en callback de tasa: error desconocido"), std::string::npos) << log;
}

TEST_F(TasaObserversTest, ChangesDuringANotificationApplyFromTheNextOne) {
    // Declared before the callback, which holds it by reference. It receives the token when
    // subscribing returns, well before the first notification reads it.
    TasaObservers::Token self = 0;
    self = observers_.subscribe_to_tasa([&](double, double, double) {
        calls_.push_back({"once", 0, 0, 0});
        observers_.unsubscribe_from_tasa(self);
        observers_.subscribe_to_tasa(recorder("late"));
    });
    observers_.subscribe_to_tasa(recorder("b"));
    observers_.notify_tasa_change(1, 0, 0);
    // The running notification still reaches "b" after the first callback removes itself, and the
    // newly added "late" waits for the next one.
    EXPECT_EQ(order(), (std::vector<std::string>{"once", "b"}));
    calls_.clear();
    observers_.notify_tasa_change(2, 0, 0);
    // New subscriptions go to the end, so "late" runs after "b".
    EXPECT_EQ(order(), (std::vector<std::string>{"b", "late"}));
}

TEST(TasaValues, NewBcvAlwaysReplacesAndUnknownRatesKeepTheirValue) {
    TasaValues v;
    EXPECT_DOUBLE_EQ(v.tasa_val, 1.0);
    EXPECT_DOUBLE_EQ(v.usdt_val, 0.0);
    EXPECT_DOUBLE_EQ(v.euro_val, 0.0);
    v.apply(36.52, 41.2, std::nullopt);
    EXPECT_DOUBLE_EQ(v.tasa_val, 36.52);
    EXPECT_DOUBLE_EQ(v.usdt_val, 41.2);
    EXPECT_DOUBLE_EQ(v.euro_val, 0.0);
    v.apply(38.0);  // the manual dialog: only the BCV rate
    EXPECT_DOUBLE_EQ(v.tasa_val, 38.0);
    EXPECT_DOUBLE_EQ(v.usdt_val, 41.2);
    // An empty USDT value keeps the earlier 41.2, whereas the zero that the holder starts with
    // means no rate is known yet.
    v.apply(38.1, std::nullopt, 39.8);
    EXPECT_DOUBLE_EQ(v.usdt_val, 41.2);
    EXPECT_DOUBLE_EQ(v.euro_val, 39.8);
}

}  // namespace
}  // namespace vendara
