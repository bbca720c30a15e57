#pragma once

#include "settings/NumericalSettings.h"

#include <optional>
#include <string>
#include <string_view>

namespace kr {

// The smallest values the integrator can work with: a maximal step below its minimal
// step, or a convergence criterion below the precision of a double, would make a run
// take forever.
inline constexpr double SmallestMaxStepSize = 1E-12;
inline constexpr double SmallestConvergence = 1E-15;
// A relative error criterion above 1 accepts anything; the integrator refuses it.
inline constexpr double LargestConvergence = 1.0;
// A run that needs more steps than this at its maximal step size is refused.
inline constexpr double MostStepsOfARun = 1E9;

// "Gear", "Runge-Kutta" or "Euler" for any letter case of these names; nothing else.
std::optional<std::string> StandardMethodName(std::string_view name);

// The one check of the numerical values, wherever they come from (a document, the
// settings file, the command line): the method must be a known one (its spelling is
// made standard), the maximal step size and the convergence finite numbers not below
// the smallest values above, the convergence not above LargestConvergence. Raises Error naming the
// value and saying what is allowed.
void CheckNumericalSettings(TNumericalSettings& settings);

// Raises Error when a run to `endTime` would need more than MostStepsOfARun steps of
// at most `maxStepSize`.
void CheckRunLength(double endTime, double maxStepSize);

} // namespace kr
