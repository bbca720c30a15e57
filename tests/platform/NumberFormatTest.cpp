/*
 * Pins down the text form of numbers: FormatGeneral is checked against a table of value, digit
 * count and expected text, FormatExponent and FormatFixed against fixed cases, and ParseNumber and
 * ParseInteger against accepted and refused input, where a refusal is an empty optional.
 */
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kr {
namespace {

// One table row; digits is the number of significant digits FormatGeneral may use for value.
struct GeneralCase {
    double value;
    int digits;
    const char* text;
};

class FormatGeneralTest : public testing::TestWithParam<GeneralCase> {};

TEST_P(FormatGeneralTest, WritesShortestGeneralForm) {
    EXPECT_EQ(FormatGeneral(GetParam().value, GetParam().digits), GetParam().text);
}

// 0.0001 stays plain while 1.5e-5 takes exponent form, written with "E" and no plus sign or padded
// zeros; 1e15 takes exponent form where the 15-digit 123456789012345 stays plain; -0.0 loses its
// sign; 12345.678 at 5 digits rounds to 12346.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatGeneralTest,
    testing::Values(GeneralCase{1.5e-5, 15, "1.5E-5"}, GeneralCase{0.0001, 15, "0.0001"},
                    GeneralCase{0.01, 15, "0.01"}, GeneralCase{1e-6, 15, "1E-6"},
                    GeneralCase{1.0, 15, "1"}, GeneralCase{-2.5, 15, "-2.5"},
                    GeneralCase{1.0 / 3.0, 15, "0.333333333333333"}, GeneralCase{1e15, 15, "1E15"},
                    GeneralCase{123456789012345.0, 15, "123456789012345"},
                    GeneralCase{-1e300, 15, "-1E300"}, GeneralCase{0.0, 15, "0"},
                    GeneralCase{-0.0, 15, "0"}, GeneralCase{12345.678, 5, "12346"},
                    GeneralCase{std::numeric_limits<double>::infinity(), 15, "INF"},
                    GeneralCase{-std::numeric_limits<double>::infinity(), 15, "-INF"},
                    GeneralCase{std::nan(""), 15, "NAN"}));

TEST(FormatExponentTest, KeepsDigitsAndExponentWidth) {
    // Eight significant digits give 1.2345000; an exponent width of 1 leaves "3" as it is, while
    // width 2 pads -4 to "-04".
    EXPECT_EQ(FormatExponent(1234.5, 8, 1), "1.2345000E3");
    EXPECT_EQ(FormatExponent(0.000123, 8, 2), "1.2300000E-04");
    EXPECT_EQ(FormatExponent(0.0, 2, 1), "0.0E0");
    EXPECT_EQ(FormatFixed(1.5, 3), "1.500");
}

TEST(ParseNumberTest, AcceptsOnlyPlainDecimals) {
    EXPECT_EQ(ParseNumber("1.0"), 1.0);
    EXPECT_EQ(ParseNumber(" -2.5E-3 "), -2.5e-3);
    EXPECT_EQ(ParseNumber(".5"), 0.5);
    // "1e999" overflows a double, so it is refused like the words, hex and incomplete forms.
    for (const char* bad : {"", " ", "abc", "0x10", "inf", "nan", "1.0.0", "1e", "1e999", "-"})
        EXPECT_FALSE(ParseNumber(bad).has_value()) << bad;
    EXPECT_EQ(ParseInteger("42"), 42);
    EXPECT_FALSE(ParseInteger("4.2").has_value());
    EXPECT_FALSE(ParseInteger("").has_value());
}

} // namespace
} // namespace kr
