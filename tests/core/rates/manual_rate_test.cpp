/*
 * Feeds strings such as a user might type to the manual rate parser and checks the number, or the
 * empty result, that comes back.
 */
#include "rates/manual_rate.h"

#include <gtest/gtest.h>

namespace vendara {
namespace {

TEST(ParseManualRate, AcceptsOnlyFiniteNumbersAboveZero) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // When both separators occur, the later one is the decimal mark, so "1.234,56" and "1,234.56"
    // both give 1234.56.
    const Case cases[] = {
        {"38", 38.0},      {" 36.52 ", 36.52}, {"38,5", 38.5},     {"301,37", 301.37}, {"1.234,56", 1234.56},
        {"1,234.56", 1234.56}, {"+40", {}},   {"1e2", {}},        {"0", {}},          {"-5", {}},
        {"0.0", {}},       {"abc", {}},        {"", {}},           {"   ", {}},        {"38.5 Bs", {}},
        {"inf", {}},       {"nan", {}},        {"0x10", {}},       {"1e999", {}},      {"-0", {}},
    };
    for (const auto& c : cases) {
        auto got = parse_manual_rate(c.text);
        EXPECT_EQ(got.has_value(), c.value.has_value()) << "'" << c.text << "'";
        if (got && c.value) {
            EXPECT_DOUBLE_EQ(*got, *c.value) << c.text;
        }
    }
}

}  // namespace
}  // namespace vendara
