#pragma once

#include <stdexcept>
#include <string>

namespace kr {

// Every failure inside the program is raised as an Error carrying the text the
// user sees; each user command catches at its own level.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// Kinds of numeric faults; the value is the calculation error code a run reports.
enum class NumericFault : int {
    ZeroDivide = 0,
    IntegerDivideByZero = 1,
    Overflow = 2,
    Underflow = 3,
    InvalidOperation = 4,
    InvalidArgument = 5,
    MathError = 6,
    ConversionError = 7,
    RangeError = 8,
};

// A numeric fault raised by the interpreter, the integrator or the generated
// code; ends a run with its calculation error code.
class NumericError : public Error {
public:
    NumericError(NumericFault fault, const std::string& message) : Error(message), fault_(fault) {}
    NumericFault fault() const { return fault_; }
    int errorCode() const { return static_cast<int>(fault_); }

private:
    NumericFault fault_;
};

// Raised by a progress hook when the user asked to abort a calculation.
class AbortError : public Error {
public:
    explicit AbortError(const std::string& message) : Error(message) {}
};

} // namespace kr
