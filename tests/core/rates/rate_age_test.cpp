/*
 * Checks when a dollar rate counts as outdated and how its date is shortened for display, using
 * hand-built rate records and a fixed current time.
 */
#include "rates/rate_age.h"

#include <gtest/gtest.h>

namespace vendara {
namespace {

TasaInfo info(double tasa, const std::string& fecha, bool stored = true) {
    TasaInfo i;
    i.tasa = tasa;
    i.fecha = fecha;
    i.fuente = "BCV (Oficial)";
    i.stored = stored;
    return i;
}

TEST(RateAge, StaleMarkAndPrompt) {
    const auto now = parse_local_stamp("2026-12-20 09:00:00").value();
    struct Case {
        const char* what;
        TasaInfo rate;
        bool stale_mark;    // older than three days
        bool stale_prompt;  // older than one day
    };
    // Ages count back from 09:00 on the 20th. The 17th at 17:00 is 64 hours old, past the 24-hour
    // prompt but inside the 72-hour mark; the 17th at 08:00 is 73 hours old and passes both. A
    // rate of 1.00 or an unreadable date is stale at both limits.
    const Case cases[] = {
        {"a new store's 1.00", info(1.0, "", false), true, true},
        {"a stored 1.00 is no real rate either", info(1.0, "2026-12-20 08:00:00"), true, true},
        {"fetched this morning", info(301.37, "2026-12-20 08:00:00"), false, false},
        {"yesterday evening", info(301.37, "2026-12-19 17:02:47"), false, false},
        {"a day and a minute", info(301.37, "2026-12-19 08:59:00"), false, true},
        {"Friday's rate on Monday morning", info(301.37, "2026-12-17 17:00:00"), false, true},
        {"three days and an hour", info(301.37, "2026-12-17 08:00:00"), true, true},
        {"a date without a time counts from midnight", info(301.37, "2026-12-16"), true, true},
        {"no readable date", info(301.37, "ayer"), true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tasa_is_stale(c.rate, now, TASA_STALE_MARK), c.stale_mark) << c.what;
        EXPECT_EQ(tasa_is_stale(c.rate, now, TASA_STALE_PROMPT), c.stale_prompt) << c.what;
    }
}

TEST(RateAge, ShortDate) {
    EXPECT_EQ(tasa_fecha_corta(info(301.37, "2026-12-19 17:02:47")), "19/12/2026");
    EXPECT_EQ(tasa_fecha_corta(info(301.37, "2026-01-02")), "02/01/2026");
    EXPECT_EQ(tasa_fecha_corta(info(301.37, "")), "");
}

}  // namespace
}  // namespace vendara
