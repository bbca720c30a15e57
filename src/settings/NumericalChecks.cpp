#include "settings/NumericalChecks.h"

#include "platform/Errors.h"
#include "platform/NumberFormat.h"

#include <cmath>
#include <limits>

namespace kr {

std::optional<std::string> StandardMethodName(std::string_view name) {
    for (const char* known : {"Gear", "Runge-Kutta", "Euler"})
        if (EqualsIgnoreCase(std::string(name), known)) return std::string(known);
    return std::nullopt;
}

namespace {

void CheckPositive(const char* name, double value, double smallest,
                   double largest = std::numeric_limits<double>::max()) {
    if (std::isfinite(value) && value >= smallest && value <= largest) return;
    std::string text = std::isnan(value)   ? std::string("NaN")
                       : std::isinf(value) ? std::string(value > 0 ? "INF" : "-INF")
                                           : FormatGeneral(value);
    if (largest < std::numeric_limits<double>::max())
        throw Error(std::string(name) + " is " + text + "; it must be a number from " +
                    FormatGeneral(smallest) + " to " + FormatGeneral(largest) + ".");
    throw Error(std::string(name) + " is " + text + "; it must be a number of at least " +
                FormatGeneral(smallest) + ".");
}

} // namespace

void CheckNumericalSettings(TNumericalSettings& settings) {
    std::optional<std::string> method = StandardMethodName(settings.Method);
    if (!method)
        throw Error("Method is \"" + settings.Method +
                    "\"; it must be Gear, Runge-Kutta or Euler.");
    settings.Method = *method;
    CheckPositive("MaxStepSize", settings.MaxStepSize, SmallestMaxStepSize);
    CheckPositive("Convergence", settings.Convergence, SmallestConvergence, LargestConvergence);
}

void CheckRunLength(double endTime, double maxStepSize) {
    if (!(endTime / maxStepSize > MostStepsOfARun)) return;
    throw Error("A run to " + FormatGeneral(endTime) + " with MaxStepSize " +
                FormatGeneral(maxStepSize) + " needs more than " + FormatGeneral(MostStepsOfARun) +
                " steps; choose a larger MaxStepSize.");
}

} // namespace kr
