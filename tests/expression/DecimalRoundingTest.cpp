/*
 * Tests RoundTo15Digits against test::ThroughText on chosen, random and near-halfway doubles, and
 * ScaleDownDecimal against strtod reading the same decimal text. ExpectSameAsText is the shared
 * check: the two results must be equal or both NaN. A mismatch prints the input in hexfloat so
 * that its exact bits show.
 */
#include "TestSupport.h"

#include "expression/DecimalRounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace kr {
namespace {

// memcpy copies the bits into a double without breaking aliasing rules, so any 64-bit pattern
// becomes a value, including subnormals, infinities and NaNs.
double FromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void ExpectSameAsText(double value) {
    const double expected = test::ThroughText(value);
    const double actual = RoundTo15Digits(value);
    // A fatal assertion inside a helper returns only from the helper, so the calling loop goes on
    // with the next value.
    ASSERT_TRUE(actual == expected || (std::isnan(actual) && std::isnan(expected)))
        << std::hexfloat << value << " gave " << actual << " instead of " << expected;
}

TEST(RoundTo15Digits, MatchesTheTextRoundTripOnSpecialValues) {
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.1,
                             1.0 / 3,
                             2.0 / 3,
                             1e15,
                             1e15 - 1,
                             1e14,
                             999999999999999.5,
                             9999999999999995.0,
                             1234567890123455.0,
                             1234567890123445.0,
                             1234567890123465.0,
                             0.5,
                             2.5e-9,
                             1e-8,
                             1e-9,
                             9.999999999999995e-9,
                             1e22,
                             1e23,
                             1e36,
                             1e37,
                             1e300,
                             1e-300,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             4.9406564584124654e-320,
                             123456.7890123456,
                             0.30000000000000004,
                             9.999999999999999e22,
                             1.0000000000000002,
                             std::numeric_limits<double>::infinity()};
    // Each value is also tried negated, which covers the sign of infinity, the largest double and
    // the subnormals.
    for (double value : values) {
        ExpectSameAsText(value);
        ExpectSameAsText(-value);
    }
    // -0.0 == 0.0 holds, so the helper cannot see the sign. This line checks that negative zero
    // comes back as positive zero.
    EXPECT_FALSE(std::signbit(RoundTo15Digits(-0.0)));
}

TEST(RoundTo15Digits, MatchesTheTextRoundTripOnRandomValues) {
    std::mt19937_64 engine(20240611);
    // Whole range by bit pattern, the common range by magnitude.
    for (int i = 0; i < 300000; ++i) {
        // Clearing the sign bit keeps values non-negative. Patterns with an all-ones exponent give
        // infinities or NaNs and are skipped.
        const double value = FromBits(engine() & 0x7FFFFFFFFFFFFFFFull);
        if (std::isfinite(value)) ExpectSameAsText(value);
    }
    std::uniform_real_distribution<double> exponent(-40, 40), mantissa(1, 10);
    // The floor of a uniform value in [-40, 40) gives whole exponents from -40 to 39, and the
    // mantissa lies in [1, 10).
    for (int i = 0; i < 300000; ++i)
        ExpectSameAsText(mantissa(engine) * std::pow(10.0, std::floor(exponent(engine))));
}

TEST(RoundTo15Digits, MatchesTheTextRoundTripNearHalfwayPoints) {
    // Sixteen-digit decimals ending in 5, and the doubles on either side of them.
    std::mt19937_64 engine(7);
    std::uniform_int_distribution<std::int64_t> digits(100000000000000, 999999999999999);
    for (int i = 0; i < 100000; ++i) {
        // A 15-digit integer times 10 plus 5 is a 16-digit number ending in 5, at most
        // 9999999999999995, which is well within int64. The scale runs from 10^-30 to 10^30
        // because engine() % 61 lies in 0 to 60.
        const double halfway = static_cast<double>(digits(engine) * 10 + 5);
        const double scale = std::pow(10.0, static_cast<int>(engine() % 61) - 30);
        const double value = halfway * scale;
        ExpectSameAsText(value);
        ExpectSameAsText(std::nextafter(value, 0.0));
        ExpectSameAsText(std::nextafter(value, 1e308));
        ExpectSameAsText(halfway);
    }
}

TEST(ScaleDownDecimal, IsTheCorrectlyRoundedQuotient) {
    // Whole numbers of up to 15 digits over powers of ten, against reading the decimal text.
    // About one in a thousand quotients lies too near a point halfway between two doubles
    // for the fast way to decide, so both ways are taken.
    auto expected = [](std::uint64_t digits, int shift) {
        char text[48];
        std::snprintf(text, sizeof text, "%llue-%d", static_cast<unsigned long long>(digits),
                      shift);
        // strtod gives the correctly rounded double for the text; for example, digits 123 and
        // shift 2 read "123e-2". The 48-byte buffer holds 15 digits, "e-" and a two-digit shift.
        return std::strtod(text, nullptr);
    };
    std::mt19937_64 engine(31);
    std::uniform_int_distribution<std::uint64_t> digits(1, 999999999999999);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t d = digits(engine);
        const int shift = static_cast<int>(engine() % 70);
        // Whole numbers below 10^15 are exact in a double, so the cast adds no error of its own.
        ASSERT_EQ(ScaleDownDecimal(static_cast<double>(d), shift), expected(d, shift))
            << d << "e-" << shift;
    }
}

} // namespace
} // namespace kr
