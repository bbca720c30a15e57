/*
 * Validates the numerical settings of a run. FindNumericalProblem checks the method name and then
 * MaxStepSize, Convergence and RandSeed against their ranges, returning the first problem found
 * together with the field it concerns. CheckNumericalSettings turns that problem into an Error and
 * otherwise rewrites the method to its standard spelling. CheckRunLength separately refuses a run
 * whose step count would exceed MostStepsOfARun.
 */
#include "settings/NumericalChecks.h"

#include "platform/Errors.h"
#include "platform/NumberFormat.h"

#include <cmath>
#include <limits>

namespace kr {

std::optional<std::string> StandardMethodName(std::string_view name) {
    // Matching ignores case and the returned name is the known spelling, so "euler" yields
    // "Euler".
    for (const char* known : {"Gear", "Runge-Kutta", "Euler"})
        if (EqualsIgnoreCase(std::string(name), known)) return std::string(known);
    return std::nullopt;
}

namespace {

// The message for a value outside its range; empty when it is inside.
std::string OutOfRange(const char* name, double value, TNumberRange range) {
    // NaN fails every comparison; isfinite also rejects infinities, which a range ending at the
    // largest double would otherwise admit.
    if (std::isfinite(value) && value >= range.Smallest && value <= range.Largest) return "";
    std::string text = std::isnan(value)   ? std::string("NaN")
                       : std::isinf(value) ? std::string(value > 0 ? "INF" : "-INF")
                                           : FormatGeneral(value);
    // A range whose upper end is the largest double is treated as having no upper bound, so the
    // message names only the lower one.
    if (range.Largest < std::numeric_limits<double>::max())
        return std::string(name) + " is " + text + "; it must be a number from " +
               FormatGeneral(range.Smallest) + " to " + FormatGeneral(range.Largest) + ".";
    return std::string(name) + " is " + text + "; it must be a number of at least " +
           FormatGeneral(range.Smallest) + ".";
}

} // namespace

std::optional<TNumericalProblem> FindNumericalProblem(const TNumericalSettings& settings) {
    using Field = TNumericalProblem::Field;
    // The checks run in a fixed order and return at the first failure, so a bad method hides any
    // bad number after it.
    if (!StandardMethodName(settings.Method))
        return TNumericalProblem{Field::Method, "Method is \"" + settings.Method +
                                                    "\"; it must be Gear, Runge-Kutta or Euler."};
    if (std::string m = OutOfRange("MaxStepSize", settings.MaxStepSize, MaxStepSizeRange);
        !m.empty())
        return TNumericalProblem{Field::MaxStepSize, m};
    if (std::string m = OutOfRange("Convergence", settings.Convergence, ConvergenceRange);
        !m.empty())
        return TNumericalProblem{Field::Convergence, m};
    // The seed matters only when it is used, but a document or file holding an unusable
    // one is refused all the same, so that switching it on later cannot fail.
    if (std::string m = OutOfRange("RandSeed", settings.RandSeed, RandSeedRange); !m.empty())
        return TNumericalProblem{Field::RandSeed, m};
    return std::nullopt;
}

void CheckNumericalSettings(TNumericalSettings& settings) {
    if (std::optional<TNumericalProblem> problem = FindNumericalProblem(settings))
        throw Error(problem->Message);
    // The dereference holds because FindNumericalProblem has just accepted the method name.
    settings.Method = *StandardMethodName(settings.Method);
}

void CheckRunLength(double endTime, double maxStepSize) {
    // The negated comparison lets a NaN quotient such as 0/0 pass, while a positive endTime over a
    // zero step gives infinity and raises. With endTime 1000 and maxStepSize 0.001 the quotient is
    // 1e6 steps, refused only when MostStepsOfARun is smaller.
    if (!(endTime / maxStepSize > MostStepsOfARun)) return;
    throw Error("A run to " + FormatGeneral(endTime) + " with MaxStepSize " +
                FormatGeneral(maxStepSize) + " needs more than " + FormatGeneral(MostStepsOfARun) +
                " steps; choose a larger MaxStepSize.");
}

} // namespace kr
