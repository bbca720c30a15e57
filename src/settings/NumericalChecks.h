#pragma once

#include "settings/NumericalSettings.h"

#include <optional>
#include <string>
#include <string_view>

namespace kr {

// The one set of limits of the numerical values. Documents, the settings file, the command
// line and the dialogs all hold their values to these, through CheckNumericalSettings.
struct TNumberRange {
    double Smallest;
    double Largest;
};
// A maximal step below the integrator's minimal step, or a convergence criterion below the
// precision of a double, would make a run take forever; a relative error criterion above 1
// accepts anything.
inline constexpr TNumberRange MaxStepSizeRange{1E-12, 1.7976931348623157E308};
inline constexpr TNumberRange ConvergenceRange{1E-15, 1.0};
inline constexpr TNumberRange RandSeedRange{0, 2147483647};
inline constexpr double SmallestMaxStepSize = MaxStepSizeRange.Smallest;
inline constexpr double SmallestConvergence = ConvergenceRange.Smallest;
inline constexpr double LargestConvergence = ConvergenceRange.Largest;
// A run that needs more steps than this at its maximal step size is refused.
inline constexpr double MostStepsOfARun = 1E9;

// "Gear", "Runge-Kutta" or "Euler" for any letter case of these names; nothing else.
std::optional<std::string> StandardMethodName(std::string_view name);

// The first value of `settings` outside its limits, with the message that names it and says
// what is allowed ("Convergence is 2; it must be a number from 1E-15 to 1.").
struct TNumericalProblem {
    enum class Field { Method, MaxStepSize, Convergence, RandSeed };
    Field Value;
    std::string Message;
};
std::optional<TNumericalProblem> FindNumericalProblem(const TNumericalSettings& settings);

// The one check of the numerical values, wherever they come from (a document, the settings
// file, the command line, a dialog): raises Error with the message of FindNumericalProblem,
// and otherwise makes the method's spelling standard.
void CheckNumericalSettings(TNumericalSettings& settings);

// Raises Error when a run to `endTime` would need more than MostStepsOfARun steps of
// at most `maxStepSize`.
void CheckRunLength(double endTime, double maxStepSize);

} // namespace kr
