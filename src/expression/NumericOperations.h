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
