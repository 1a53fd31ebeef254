/*
 * Pins down the small conversions that turn numbers and text into their shown or stored form:
 * rounding, currency text, number text, file names, CP1252 bytes and JSON. The tests compare
 * inputs with expected results and share no state. Currency text follows the same rounding as
 * `round_to`, so 2.675 becomes 2.68 in both.
 */
#include <gtest/gtest.h>

#include "util/money.h"
#include "util/pynum.h"
#include "util/strings.h"

using namespace vendara;

// 2.675 is held as 2.67499999…, and plain binary rounding would give 2.67; the decimal text
// decides instead. Only the first dropped digit counts: 1.23449 to three places is 1.234, not
// 1.2345 and then 1.235.
TEST(RoundTo, HalfAwayFromZeroOnTheDecimalValue) {
    struct Case {
        double in;
        int n;
        double out;
    } cases[] = {{18.125, 2, 18.13}, {2.675, 2, 2.68}, {1.005, 2, 1.01}, {-2.675, 2, -2.68}, {0.125, 2, 0.13},
                 {1.23449, 3, 1.234}, {9.995, 2, 10.0}, {-0.005, 2, -0.01}, {3.0, 2, 3.0}, {1234.5678, 0, 1235.0},
                 {0.1 + 0.2, 2, 0.3}, {2.0004999, 3, 2.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(round_to(c.in, c.n), c.out) << c.in << " to " << c.n;
}

TEST(RoundTo, ExactAtEveryMagnitudeADoubleCanHave) {
    // The fixed text of these runs to hundreds of digits; none may be cut or misread.
    struct Case {
        double in;
        int n;
        double out;
    } cases[] = {{1e308, 2, 1e308},
                 {-1.7976931348623157e308, 2, -1.7976931348623157e308},
                 {1e22, 2, 1e22},
                 {5e-324, 2, 0.0},
                 {-5e-324, 2, -0.0},
                 {2.2250738585072014e-308, 3, 0.0},
                 {123456789.125, 2, 123456789.13},
                 {999999999.995, 2, 1000000000.0},
                 {1e15 + 0.125, 2, 1e15 + 0.125},  // shortest text "1000000000000000.1"
                 {4.5e15 + 1, 2, 4.5e15 + 1}};
    // `EXPECT_EQ` asks for the identical double, though it takes 0.0 and -0.0 as equal.
    // Multiplying 1e308 by 100 would overflow to infinity, so plain scaling by a power of ten
    // cannot pass.
    for (const auto& c : cases) EXPECT_EQ(round_to(c.in, c.n), c.out) << c.in << " to " << c.n;
    EXPECT_THROW(round_to(1.5, -1), std::invalid_argument);
    EXPECT_THROW(round_to(1.5, 400), std::invalid_argument);
    // A number of 309 digits takes (309 − 1) / 3 = 102 commas.
    EXPECT_EQ(format_currency(1e308).size(), 2 + 309 + 102 + 3u);  // "$ ", digits, commas, ".00"
}

// Rounding comes before grouping: 999.999 becomes 1000.00 first and so gets its comma.
TEST(FormatCurrency, Examples) {
    EXPECT_EQ(format_currency(1234.5), "$ 1,234.50");
    EXPECT_EQ(format_currency(1234.5, false), "1,234.50");
    EXPECT_EQ(format_currency(0.0), "$ 0.00");
    EXPECT_EQ(format_currency(-5.0), "$ -5.00");
    EXPECT_EQ(format_currency(1000000.0), "$ 1,000,000.00");
    EXPECT_EQ(format_currency(-1234567.891), "$ -1,234,567.89");
    EXPECT_EQ(format_currency(999.999), "$ 1,000.00");
    EXPECT_EQ(format_currency(2.675), "$ 2.68");
}

TEST(FormatCurrency, TextThatIsNotANumberComesBackUnchanged) {
    EXPECT_EQ(format_currency(std::string_view("abc")), "abc");
    EXPECT_EQ(format_currency(std::string_view("12abc")), "12abc");
    EXPECT_EQ(format_currency(std::string_view("")), "");
    EXPECT_EQ(format_currency(std::string_view("1234.5")), "$ 1,234.50");
}

// Follows Python's `repr`: the fewest digits that read back as the same double, `.0` on whole
// numbers, and an exponent from 1e16 up and below 0.0001.
TEST(PyNum, ShortestRoundTripWithPointZero) {
    struct Case {
        double in;
        const char* out;
    } cases[] = {{2.0, "2.0"}, {0.75, "0.75"}, {10.0, "10.0"}, {12.5, "12.5"}, {0.1, "0.1"}, {-3.0, "-3.0"},
                 {1e16, "1e+16"}, {1e-5, "1e-05"}, {0.0001, "0.0001"}, {123456789.125, "123456789.125"},
                 {0.1 + 0.2, "0.30000000000000004"}, {0.0, "0.0"}};
    for (const auto& c : cases) EXPECT_EQ(pynum(c.in), c.out);
}

// "../x" loses its leading dots and the slash turns into "_"; ".." is left with nothing, and an
// empty name becomes "_". Windows device names get a prefix even with an extension.
TEST(SafeFileComponent, UserTextStaysOnePlainName) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"Mesa 4", "Mesa 4"}, {"../x", "_x"}, {"A/B", "A_B"}, {"CON", "_CON"}, {"con.pdf", "_con.pdf"},
                 {"..", "_"}, {"", "_"}, {"a\\b:c", "a_b_c"}, {"tab\there", "tabhere"}, {"José Ñu", "José Ñu"},
                 {"...hidden", "hidden"}, {"LPT1", "_LPT1"}};
    for (const auto& c : cases) EXPECT_EQ(safe_file_component(c.in), c.out) << c.in;
    std::string longname(300, 'x');
    EXPECT_LE(safe_file_component(longname).size(), 80u);
    // Never cuts a multi-byte character in half.
    std::string accents;
    for (int i = 0; i < 100; ++i) accents += "é";
    // Each "é" is two bytes and 81 is odd, so a blind cut would leave half a letter and an odd
    // size.
    std::string cut = safe_file_component(accents, 81);
    EXPECT_EQ(cut.size() % 2, 0u);
}

TEST(Cp1252, KeepsLatin1AndReplacesWhatItCannotHold) {
    // The literal is split because `\x80` followed directly by 5 would be read as one longer hex
    // escape.
    EXPECT_EQ(utf8_to_cp1252("Año €5"), std::string("A\xF1o \x80" "5"));
    EXPECT_EQ(utf8_to_cp1252("Pizza 🍕"), "Pizza ?");
    EXPECT_EQ(utf8_to_cp1252("“ok”"), std::string("\x93ok\x94"));
    EXPECT_EQ(utf8_to_cp1252("\xFF"), "?");
}

#include "util/json_py.h"

TEST(JsonPy, ParkedSaleLayout) {
    nlohmann::ordered_json tab;
    tab["id"] = "tab-1";
    tab["nombre"] = "Venta 1";
    tab["carrito"] = nlohmann::ordered_json::array(
        {nlohmann::ordered_json{{"nombre", "Café ñ"}, {"cantidad", 2}, {"peso", 0.75}, {"precio", 3.0}}});
    tab["mesa_id"] = nullptr;
    tab["emoji"] = "🍕\"\n";
    EXPECT_EQ(dump_py(tab),
              R"({"id": "tab-1", "nombre": "Venta 1", "carrito": [{"nombre": "Caf\u00e9 \u00f1", "cantidad": 2, )"
              R"("peso": 0.75, "precio": 3.0}], "mesa_id": null, "emoji": "\ud83c\udf55\"\n"})");
    // Any reader gets the same values back.
    auto back = nlohmann::ordered_json::parse(dump_py(tab));
    EXPECT_EQ(back, tab);
    EXPECT_EQ(dump_py(nlohmann::ordered_json::array()), "[]");
}
