#include "expression/DecimalRounding.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kr {

namespace {

// Powers of ten that are exact doubles.
constexpr double ExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int MaxExactPower = 22;

// a * b == hi + lo exactly (no overflow or underflow in our ranges).
struct TExactProduct {
    double Hi, Lo;
};

inline TExactProduct Multiply(double a, double b) {
    const double p = a * b;
#if defined(__FMA__)
    return {p, __builtin_fma(a, b, -p)};
#else
    // Dekker's product with Veltkamp's split into 26-bit halves.
    auto split = [](double x, double& high, double& low) {
        const double c = 134217729.0 * x;
        high = c - (c - x);
        low = x - high;
    };
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
#endif
}

// The decimal digits of the rounded value: hi + (exact correction) rounded to
// an integer, ties to even; `tie` has the sign of the exact value minus
// floor(hi) + 0.5. hi lies in [1e14, 1e15], below 2^53, so the integer
// conversions are exact.
inline double RoundHalfEven(double floorHi, double tie) {
    if (tie < 0) return floorHi;
    if (tie > 0) return floorHi + 1;
    return (static_cast<std::int64_t>(floorHi) & 1) == 0 ? floorHi : floorHi + 1;
}

inline double FloorOfPositive(double x) {
    return static_cast<double>(static_cast<std::int64_t>(x));
}

// hi rounded to an integer, ties to even (hi is below 2^52).
inline double Nearest(double hi) {
    return (hi + 0x1p52) - 0x1p52;
}

// The exact value differs from hi by at most half an ulp of hi (2^-4 below
// 1e15), so it rounds like hi unless hi lies that close to a halfway point.
inline bool NearHalf(double offset) {
    return std::fabs(offset) >= 0.4375;
}

inline double Finish(double value, double result) {
    return value < 0 ? -result : result;
}

int BinaryExponent(double magnitude) {
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    return static_cast<int>((bits >> 52) & 0x7FF) - 1023;
}

} // namespace

namespace {

#if LDBL_MANT_DIG == 64
// Powers of ten that are exact in the 64-bit significand of long double (5^27 < 2^64).
constexpr int MaxExactLongPower = 27;

long double ExactLongPower(int n) {
    long double p = 1.0L;
    for (int i = 0; i < n; ++i)
        p *= 10.0L;
    return p;
}

// The bits of a long double's significand that rounding to double drops, as a distance
// from the halfway pattern 0x400.
int DistanceFromHalfway(long double value) {
    std::uint64_t significand;
    std::memcpy(&significand, &value, sizeof significand);
    const int dropped = static_cast<int>(significand & 0x7FF);
    return dropped > 0x400 ? dropped - 0x400 : 0x400 - dropped;
}

// digits / 10^shift through long double when that gives the correctly rounded double:
// the quotient is within `error` units of its last place of the exact value, so its
// rounding to double is the exact value's unless it lies that close to a halfway point.
bool ScaleDownThroughLongDouble(double digits, int shift, double& result) {
    static const std::array<long double, MaxExactLongPower + 1> powers = [] {
        std::array<long double, MaxExactLongPower + 1> p{};
        for (int n = 0; n <= MaxExactLongPower; ++n)
            p[static_cast<size_t>(n)] = ExactLongPower(n);
        return p;
    }();
    if (shift < 0 || shift > 2 * MaxExactLongPower || !(digits < 0x1p63)) return false;
    // The arithmetic must carry the 64 bits (not so where the precision control was
    // lowered, or under an emulator that computes long double in double).
    volatile long double last = 0x1p-63L;
    if (1.0L + last == 1.0L) return false;
    long double q = static_cast<long double>(digits);
    int error = 0; // the exact quotient needs no margin: a halfway pattern alone is unsure
    if (shift > MaxExactLongPower) {
        q /= powers[MaxExactLongPower];
        shift -= MaxExactLongPower;
        error = 2; // two roundings: within two units of the last place
    }
    q /= powers[static_cast<size_t>(shift)];
    if (DistanceFromHalfway(q) <= error) return false;
    result = static_cast<double>(q);
    return true;
}
#endif

} // namespace

// Through text, exactly as the definition says. from_chars reads the text as strtod does
// (correctly rounded); where it reports a result out of range, strtod gives the value
// (infinity, or a number near the smallest).
double RoundThroughText(double value) {
    char buffer[64];
    auto written =
        std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific, 14);
    *written.ptr = '\0';
    double result = 0.0;
    if (std::from_chars(buffer, written.ptr, result).ec == std::errc()) return result;
    return std::strtod(buffer, nullptr);
}

// digits * 10^-shift, correctly rounded, for shifts beyond the exact powers.
double ScaleDownDecimal(double digits, int shift) {
#if LDBL_MANT_DIG == 64
    if (double result; ScaleDownThroughLongDouble(digits, shift, result)) return result;
#endif
    char buffer[32];
    char* end = std::to_chars(buffer, buffer + 20, static_cast<std::uint64_t>(digits)).ptr;
    *end++ = 'e';
    *end++ = '-';
    end = std::to_chars(end, buffer + sizeof buffer, shift).ptr;
    double result = 0;
    std::from_chars(buffer, end, result);
    return result;
}

double RoundTo15Digits(double value) {
    if (value == 0 || !std::isfinite(value)) return value == 0 ? 0.0 : value;
    const double magnitude = std::fabs(value);
    // Decimal exponent from the binary one (1233 / 4096 ~ log10 2); it may be
    // off by one, which the loop corrects once the scaled value is known.
    int exponent = (BinaryExponent(magnitude) * 1233) >> 12;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // magnitude * 10^shift has 15 digits before the point
        const int shift = 14 - exponent;
        double hi, floorHi, tie;
        if (shift >= 0 && shift <= MaxExactPower) {
            hi = magnitude * ExactPowers[shift];
            if (hi < 1e14) {
                --exponent;
                continue;
            }
            if (hi >= 1e15) {
                ++exponent;
                continue;
            }
            if (const double digits = Nearest(hi); !NearHalf(hi - digits))
                return Finish(value, digits / ExactPowers[shift]);
            const TExactProduct product = Multiply(magnitude, ExactPowers[shift]);
            floorHi = FloorOfPositive(hi);
            tie = (hi - floorHi - 0.5) + product.Lo; // first part exact, the sum keeps its sign
        } else if (shift < 0 && shift >= -MaxExactPower) {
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
            if (const double digits = Nearest(hi); !NearHalf(hi - digits))
                return Finish(value, digits * divisor);
            floorHi = FloorOfPositive(hi);
            // sign of magnitude - (floorHi + 0.5) * divisor, computed exactly
            const TExactProduct half = Multiply(floorHi + 0.5, divisor);
            tie = (magnitude - half.Hi) - half.Lo;
        } else if (shift > MaxExactPower && shift <= 2 * MaxExactPower) {
            // Small values: two exact scalings; the last correction is rounded,
            // so results too close to a tie go the slow way.
            const TExactProduct first = Multiply(magnitude, ExactPowers[MaxExactPower]);
            const double rest = ExactPowers[shift - MaxExactPower];
            const TExactProduct second = Multiply(first.Hi, rest);
            hi = second.Hi;
            if (hi < 1e14) {
                --exponent;
                continue;
            }
            if (hi >= 1e15) {
                ++exponent;
                continue;
            }
            // Here the exact value is within an ulp of hi (0.125 below 1e15), so hi
            // decides only when it lies at least a quarter away from a halfway point.
            if (const double digits = Nearest(hi); std::fabs(hi - digits) < 0.25)
                return Finish(value, ScaleDownDecimal(digits, shift));
            floorHi = FloorOfPositive(hi);
            tie = ((hi - floorHi - 0.5) + second.Lo) + first.Lo * rest;
            if (std::fabs(tie) < 0x1p-30) break;
            return Finish(value, ScaleDownDecimal(RoundHalfEven(floorHi, tie), shift));
        } else {
            break;
        }
        const double digits = RoundHalfEven(floorHi, tie);
        // Both operands exact, one rounding: the nearest double to the decimal.
        return Finish(value,
                      shift >= 0 ? digits / ExactPowers[shift] : digits * ExactPowers[-shift]);
    }
    return RoundThroughText(value);
}

} // namespace kr
