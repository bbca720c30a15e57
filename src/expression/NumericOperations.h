#pragma once

#include "platform/Errors.h"

#include <cmath>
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
