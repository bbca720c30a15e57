#pragma once

#include "platform/Errors.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace kr {

// Raise the numeric fault of an operation; kept out of line so that the
// evaluation loop stays small.
[[noreturn]] void RaiseNumericFault(NumericFault fault);

// A result that is not a finite double is a fault of the operation that made it.
inline double CheckedResult(double value) {
    if (std::fabs(value) <= std::numeric_limits<double>::max()) return value;
    RaiseNumericFault(std::isnan(value) ? NumericFault::InvalidOperation : NumericFault::Overflow);
}

inline double CheckedDivide(double a, double b) {
    if (b == 0)
        RaiseNumericFault(a == 0 || std::isnan(a) ? NumericFault::InvalidOperation
                                                  : NumericFault::ZeroDivide);
    return CheckedResult(a / b);
}

inline double Truth(bool value) {
    return value ? 1.0 : 0.0;
}

// The evaluations of the operation table (Operations.h). + - * / are computed in
// double; comparisons and logic give 1 or 0.
inline double Sum(double a, double b) {
    return CheckedResult(a + b);
}
inline double Difference(double a, double b) {
    return CheckedResult(a - b);
}
inline double Product(double a, double b) {
    return CheckedResult(a * b);
}
inline double IsEqual(double a, double b) {
    return Truth(a == b);
}
inline double IsNotEqual(double a, double b) {
    return Truth(a != b);
}
inline double IsLess(double a, double b) {
    return Truth(a < b);
}
inline double IsGreater(double a, double b) {
    return Truth(a > b);
}
inline double IsLessEqual(double a, double b) {
    return Truth(a <= b);
}
inline double IsGreaterEqual(double a, double b) {
    return Truth(a >= b);
}
inline double LogicalAnd(double a, double b) {
    return Truth(a != 0 && b != 0);
}
inline double LogicalOr(double a, double b) {
    return Truth(a != 0 || b != 0);
}
inline double LogicalXor(double a, double b) {
    return Truth((a != 0) != (b != 0));
}
inline double Identity(double a) {
    return a;
}
inline double Negated(double a) {
    return -a;
}
inline double LogicalNot(double a) {
    return Truth(a == 0);
}
inline double AbsoluteValue(double a) {
    return std::fabs(a);
}
inline double Exponential(double a) {
    return CheckedResult(std::exp(a));
}
inline double Sine(double a) {
    return CheckedResult(std::sin(a));
}
inline double Cosine(double a) {
    return CheckedResult(std::cos(a));
}
inline double Tangent(double a) {
    return CheckedResult(std::tan(a));
}
inline double ArcTangent(double a) {
    return std::atan2(a, 1.0);
}

// a ^ b: 1 for b = 0, 0 for a = 0 and b > 0, square-and-multiply for integral
// exponents up to 2^31 - 1 in magnitude, exp(b ln a) otherwise.
double Power(double a, double b);

// Power with the latest results of fractional exponents kept by their operands (the
// logarithm and exponential in extended precision are costly, and an evaluation sees the
// operands of the one before it again: powers of parameters, of values a Jacobian column
// leaves unchanged). Only powers that raised no fault are kept; each value is Power's.
class TPowerCache {
public:
    double Power(double a, double b) {
        if (b == 0 || a <= 0 || (std::trunc(b) == b && std::fabs(b) <= 2147483647.0))
            return kr::Power(a, b);
        Slot& slot = slots_[SlotOf(a, b)];
        if (slot.a == a && slot.b == b) return slot.result;
        const double result = kr::Power(a, b);
        slot = {a, b, result};
        return result;
    }

private:
    struct Slot {
        double a = 0.0, b = 0.0, result = 0.0; // a > 0 in every slot that was filled
    };
    static size_t SlotOf(double a, double b) {
        std::uint64_t x = std::bit_cast<std::uint64_t>(a) ^
                          std::bit_cast<std::uint64_t>(b) * 0x9E3779B97F4A7C15ull;
        x ^= x >> 29;
        return static_cast<size_t>((x * 0xBF58476D1CE4E5B9ull) >> 58);
    }
    std::array<Slot, 64> slots_{};
};

// a - b * trunc(a / b): the remainder with the sign of a.
double Modulo(double a, double b);

double Factorial(double a);
double Ceiling(double a);
double Floor(double a);
double RoundHalfAway(double a);
double NaturalLog(double a);
double DecimalLog(double a);
double SquareRoot(double a);
double ArcSine(double a);
double ArcCosine(double a);

} // namespace kr
