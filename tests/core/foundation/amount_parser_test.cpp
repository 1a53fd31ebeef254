/*
 * Fixes which typed amounts become a number and which are refused with an empty optional, never
 * with a guess. Either comma or point may mark the decimals, and the other may group thousands.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "util/amount_parser.h"

using vendara::parse_amount;

// A lone separator marks decimals even before three digits, so 0,750 is 0.75. Repeated separators
// group thousands: 1.234.567 is 1234567.
TEST(AmountParser, ReadsWhatPeopleType) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"52,35", 52.35},     {"52.35", 52.35},       {" 52,35 ", 52.35},   {"0,750", 0.75},
        {"20", 20.0},         {"1.234,56", 1234.56},  {"1,234.56", 1234.56}, {"1.234.567", 1234567.0},
        {"1,234,567.5", 1234567.5}, {"12.345.678,9", 12345678.9}, {",5", 0.5}, {"5,", 5.0},
        {"0", 0.0},           {"007", 7.0},
    };
    for (const auto& c : cases) {
        std::optional<double> got = parse_amount(c.text);
        // Must be an ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(got.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*got, c.value) << c.text;
    }
}

TEST(AmountParser, RefusesAnythingElse) {
    const char* refused[] = {"",      "   ",       "-5",       "+5",      "1e309",  "1e2",     "0x10",
                             "inf",   "nan",       "abc",      "12abc",   "1.2.3,4,5", "1.23,4", "1,2.34",
                             ",",     ".",         "1..2",     "1,,2",    "1.2345.678", "12 345", "5$",
                             "1,234,56", "1.234.56"};
    for (const char* text : refused) EXPECT_FALSE(parse_amount(text).has_value()) << '"' << text << '"';
}

TEST(AmountParser, RefusesNumbersTooLongToBeAmounts) {
    // 400 nines exceed the largest double, about 1.8e308, so the result would be infinity.
    EXPECT_FALSE(parse_amount(std::string(400, '9')).has_value());
}
