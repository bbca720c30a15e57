#include "expression/DecimalRounding.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kr {

namespace {

// Powers of ten that are exact doubles.
constexpr double ExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int MaxExactPower = 22;

// Through text, exactly as the definition says; for the rare values outside
// the fast path. A text beyond the largest double reads back as infinity.
double RoundThroughText(double value) {
    char buffer[64];
    auto written =
        std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific, 14);
    *written.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

// Rounds the exact value hi + lo (|lo| <= half an ulp of hi, hi in [1e14, 1e15])
// to an integer, ties to even. `tie` is the exact sign of (hi + lo) - (floor(hi) + 0.5).
double RoundHalfEven(double floorHi, double tie) {
    if (tie < 0) return floorHi;
    if (tie > 0) return floorHi + 1;
    return std::fmod(floorHi, 2.0) == 0 ? floorHi : floorHi + 1;
}

} // namespace

double RoundTo15Digits(double value) {
    if (value == 0 || !std::isfinite(value)) return value == 0 ? 0.0 : value;
    const double magnitude = std::fabs(value);
    // Decimal exponent from the binary one (1233 / 4096 ~ log10 2); it may be one
    // too small, which the loop corrects once the scaled value is known.
    int exponent = (std::ilogb(magnitude) * 1233) >> 12;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int shift = 14 - exponent; // scaled = magnitude * 10^shift has 15 integer digits
        if (shift > MaxExactPower || shift < -MaxExactPower) break;
        double hi, tieBase, floorHi;
        double tie;
        if (shift >= 0) {
            const double scale = ExactPowers[shift];
            hi = magnitude * scale;
            if (hi < 1e14) {
                --exponent;
                continue;
            }
            if (hi >= 1e15) {
                ++exponent;
                continue;
            }
            const double lo = std::fma(magnitude, scale, -hi); // exact: product = hi + lo
            floorHi = std::floor(hi);
            tieBase = hi - floorHi - 0.5; // exact: hi has at most 6 fraction bits here
            tie = tieBase + lo;
        } else {
            const double divisor = ExactPowers[-shift];
            hi = magnitude / divisor;
            if (hi < 1e14) {
                --exponent;
                continue;
            }
            if (hi >= 1e15) {
                ++exponent;
                continue;
            }
            const double remainder = std::fma(-hi, divisor, magnitude); // exact
            floorHi = std::floor(hi);
            tieBase = hi - floorHi - 0.5;
            // sign of tieBase + remainder / divisor, without rounding the quotient
            tie = std::fma(tieBase, divisor, remainder);
        }
        const double digits = RoundHalfEven(floorHi, tie);
        // Both operands exact, one rounding: the nearest double to the decimal.
        const double result =
            shift >= 0 ? digits / ExactPowers[shift] : digits * ExactPowers[-shift];
        return value < 0 ? -result : result;
    }
    return RoundThroughText(value);
}

} // namespace kr
