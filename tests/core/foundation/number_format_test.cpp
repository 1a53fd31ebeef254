// The one number formatter: both formats, money, bolívares and quantities, and what it writes
// read back by the one parser of typed amounts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "util/amount_parser.h"
#include "util/money.h"
#include "util/number_format.h"

using namespace vendara;

namespace {
// The number format is shared by the whole process, so a test that changes it would leak its
// choice into later tests. The initializer reads the format in force when the guard is built,
// which is why the guard is declared before the first set_number_format. The destructor puts it
// back even when a failed ASSERT leaves the test early.
struct FormatGuard {
    NumberFormat before = number_format();
    ~FormatGuard() { set_number_format(before); }
};
}  // namespace

TEST(NumberFormat, NamesRoundTripAndUnknownNamesAreRefused) {
    for (NumberFormat f : {NumberFormat::PointDecimal, NumberFormat::CommaDecimal})
        EXPECT_EQ(number_format_from_name(number_format_name(f)), f);
    EXPECT_EQ(number_format_name(NumberFormat::PointDecimal), "1,234.56");
    EXPECT_EQ(number_format_name(NumberFormat::CommaDecimal), "1.234,56");
    // A name has to match as a whole: the sample without its grouping comma is refused, and so is
    // one that uses the point for both roles.
    for (const char* bad : {"", "1234.56", "es", "1.234.56"}) EXPECT_FALSE(number_format_from_name(bad)) << bad;
}

TEST(NumberFormat, MoneyBolivaresAndNumbersInBothFormats) {
    FormatGuard keep;
    struct Case {
        double value;
        const char* point;  // "1,234.56"
        const char* comma;  // "1.234,56"
    } cases[] = {{0, "0.00", "0,00"},
                 {1500, "1,500.00", "1.500,00"},
                 {1234567.891, "1,234,567.89", "1.234.567,89"},
                 {18.125, "18.13", "18,13"},
                 {2.675, "2.68", "2,68"},
                 {-2.5, "-2.50", "-2,50"},
                 {-0.001, "0.00", "0,00"},
                 {999.995, "1,000.00", "1.000,00"}};
    // The rows cover rounding as well as separators. 2.675 is stored slightly below its decimal
    // value and still has to give 2.68, -0.001 rounds to zero and loses its sign, and 999.995
    // carries into a new thousands group.
    for (const auto& c : cases) {
        set_number_format(NumberFormat::PointDecimal);
        EXPECT_EQ(format_number(c.value, 2), c.point) << c.value;
        EXPECT_EQ(format_currency(c.value), std::string("$ ") + c.point) << c.value;
        EXPECT_EQ(format_currency(c.value, false), c.point) << c.value;
        EXPECT_EQ(format_bolivares(c.value), std::string("Bs ") + c.point) << c.value;
        // The text check at the end of this pass feeds std::to_string output such as "1500.000000"
        // while the comma format is on. Its point must still be read as the decimal one, giving "$
        // 1.500,00".
        set_number_format(NumberFormat::CommaDecimal);
        EXPECT_EQ(format_number(c.value, 2), c.comma) << c.value;
        EXPECT_EQ(format_currency(c.value), std::string("$ ") + c.comma) << c.value;
        EXPECT_EQ(format_bolivares(c.value), std::string("Bs ") + c.comma) << c.value;
        // Text that holds a stored number follows too.
        EXPECT_EQ(format_currency(std::to_string(c.value)), std::string("$ ") + c.comma) << c.value;
    }
}

TEST(NumberFormat, QuantitiesCarryTheirUnitWhenWeighed) {
    FormatGuard keep;
    struct Case {
        double qty;
        const char* unidad;
        const char* point;
        const char* comma;
    } cases[] = {{0.75, "Kilogramo", "0.750 kg", "0,750 kg"}, {2.0, "Kilogramo", "2.000 kg", "2,000 kg"},
                 {1500, "Gramo", "1,500.000 g", "1.500,000 g"}, {1.25, "Libra", "1.250 lb", "1,250 lb"},
                 {0.5, "Litro", "0.500 L", "0,500 L"},       {2.0, "Unidad", "2", "2"},
                 {3, "Caja", "3", "3"},                      {1.5, "Unidad", "1.5", "1,5"},
                 {1234, "Unidad", "1,234", "1.234"}};
    // The unit decides the decimals: a weighed 2.0 keeps three and a suffix, "2.000 kg", while 2.0
    // of "Unidad" is just "2". In the comma format "2,000 kg" is therefore two kilos, but "1.234"
    // is a count of 1234.
    for (const auto& c : cases) {
        set_number_format(NumberFormat::PointDecimal);
        EXPECT_EQ(format_quantity(c.qty, c.unidad), c.point) << c.qty << " " << c.unidad;
        set_number_format(NumberFormat::CommaDecimal);
        EXPECT_EQ(format_quantity(c.qty, c.unidad), c.comma) << c.qty << " " << c.unidad;
    }
}

TEST(NumberFormat, WhatIsWrittenReadsBackThroughTheParser) {
    FormatGuard keep;
    for (NumberFormat f : {NumberFormat::PointDecimal, NumberFormat::CommaDecimal}) {
        set_number_format(f);
        for (double v : {0.0, 0.01, 5.7, 53.6, 999.99, 1000.0, 1500.0, 123456.78, 98765432.1}) {
            const std::string text = format_number(v, 2);
            auto back = parse_amount(text);
            ASSERT_TRUE(back) << text;
            // Near 98765432.1 neighbouring doubles lie about 1.5e-8 apart, so this tolerance
            // accepts only the very same double there.
            EXPECT_NEAR(*back, v, 1e-9) << text;
        }
        // Three decimals after a lone separator look like a thousands group: "0.750" or "0,750"
        // must come back as 0.75, not 750.
        auto kg = parse_amount(format_number(0.75, 3));
        ASSERT_TRUE(kg);
        EXPECT_NEAR(*kg, 0.75, 1e-12);
    }
}
