/*
 * Implements the numeric operations of the expression language that need more than a line. Each
 * raises a NumericError through RaiseNumericFault at the first fault instead of returning a
 * non-finite value. Logarithms, powers and the remainder are computed in long double and narrowed
 * to double at the end, and integer conversions are range-checked against 32- or 64-bit signed
 * limits.
 */
#include "expression/NumericOperations.h"

#include <cstdint>

namespace kr {

namespace {

// Conversions to an integer type outside its range are invalid operations, as
// for the processor's own conversion.
double CheckedInteger(long double value, long double low, long double high) {
    // The test is written negated so that NaN also fails it.
    if (!(value >= low && value <= high)) RaiseNumericFault(NumericFault::InvalidOperation);
    return static_cast<double>(value);
}

constexpr long double Int32Low = -2147483648.0L;
constexpr long double Int32High = 2147483647.0L;
constexpr long double Int64Low = -9223372036854775808.0L;
constexpr long double Int64High = 9223372036854775807.0L;

// ln in extended precision with the faults of the logarithm: 0 is a division
// by zero, a negative argument an invalid operation.
long double CheckedLog(long double a) {
    if (a == 0) RaiseNumericFault(NumericFault::ZeroDivide);
    if (a < 0 || std::isnan(a)) RaiseNumericFault(NumericFault::InvalidOperation);
    return std::log(a);
}

// Square-and-multiply on |exponent|. For 5 (binary 101), result takes base and then base^4, giving
// base^5. The loop stops before a squaring that no remaining bit would use.
long double IntegerPower(long double base, std::int64_t exponent) {
    std::uint64_t n =
        exponent < 0 ? static_cast<std::uint64_t>(-exponent) : static_cast<std::uint64_t>(exponent);
    long double result = 1.0L;
    long double factor = base;
    for (;;) {
        if (n & 1u) result *= factor;
        n >>= 1;
        if (n == 0) break;
        factor *= factor;
    }
    if (std::isinf(result)) RaiseNumericFault(NumericFault::Overflow);
    if (exponent < 0) {
        // A zero product under a negative exponent, as for 0^-2 or an underflowed power, is a
        // division by zero.
        if (result == 0) RaiseNumericFault(NumericFault::ZeroDivide);
        result = 1.0L / result;
    }
    return result;
}

} // namespace

void RaiseNumericFault(NumericFault fault) {
    switch (fault) {
    case NumericFault::ZeroDivide:
        throw NumericError(fault, "Floating point division by zero");
    case NumericFault::Overflow:
        throw NumericError(fault, "Floating point overflow");
    case NumericFault::InvalidOperation:
        throw NumericError(fault, "Invalid floating point operation");
    case NumericFault::RangeError:
        throw NumericError(fault, "Reference index out of range");
    case NumericFault::ConversionError:
        throw NumericError(fault, "Expression value is not a valid floating point value");
    default:
        throw NumericError(fault, "Mathematical error");
    }
}

double Power(double a, double b) {
    // Checked first, so 0^0 and NaN^0 both give 1.
    if (b == 0) return 1.0;
    if (a == 0 && b > 0) return 0.0;
    // Integral exponents take the exact path and allow negative bases, so (-2)^3 = -8. (-2)^0.5
    // goes through the logarithm instead and is an invalid operation.
    if (std::trunc(b) == b && std::fabs(b) <= 2147483647.0)
        return CheckedResult(static_cast<double>(IntegerPower(a, static_cast<std::int64_t>(b))));
    return CheckedResult(
        static_cast<double>(std::exp(static_cast<long double>(b) * CheckedLog(a))));
}

double Modulo(double a, double b) {
    if (b == 0)
        RaiseNumericFault(a == 0 ? NumericFault::InvalidOperation : NumericFault::ZeroDivide);
    // Computed in long double. For Modulo(-7, 3) the quotient is trunc(-2.33) = -2, so the result
    // is -7 + 6 = -1.
    const long double quotient = std::trunc(static_cast<long double>(a) / b);
    return CheckedResult(static_cast<double>(a - b * quotient));
}

double Factorial(double a) {
    // Rounded up first, so Factorial(3.2) is 4! = 24. Any n up to 1, negatives included, gives 1
    // because the loop does not run.
    const double n = Ceiling(a);
    // 13! does not fit the 32-bit integer the factorial is defined on; a
    // wrapped product would be a plausible-looking wrong value.
    if (n > 12) RaiseNumericFault(NumericFault::Overflow);
    std::int32_t product = 1;
    for (std::int32_t i = 2; i <= static_cast<std::int32_t>(n); ++i)
        product *= i;
    return product;
}

double Ceiling(double a) {
    return CheckedInteger(std::ceil(a), Int32Low, Int32High);
}

double Floor(double a) {
    return CheckedInteger(std::floor(a), Int32Low, Int32High);
}

double RoundHalfAway(double a) {
    const long double x = a;
    // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
    return CheckedInteger(std::trunc(a >= 0 ? x + 0.5L : x - 0.5L), Int64Low, Int64High);
}

double NaturalLog(double a) {
    return static_cast<double>(CheckedLog(a));
}

double DecimalLog(double a) {
    // Called only for its faults; the value itself comes from log10 in double.
    CheckedLog(a);
    return std::log10(a);
}

double SquareRoot(double a) {
    if (a < 0) RaiseNumericFault(NumericFault::InvalidOperation);
    return std::sqrt(a);
}

double ArcSine(double a) {
    // Negated so that NaN is an invalid operation too.
    if (!(std::fabs(a) <= 1)) RaiseNumericFault(NumericFault::InvalidOperation);
    return std::asin(a);
}

double ArcCosine(double a) {
    if (!(std::fabs(a) <= 1)) RaiseNumericFault(NumericFault::InvalidOperation);
    return std::acos(a);
}

} // namespace kr
