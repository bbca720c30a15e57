/*
 * Converts step statuses, method kinds and stepping kinds to and from their text names, checks the
 * step settings before a run, and builds the integrator the settings name. Parsing compares text
 * ignoring letter case and raises Error on anything else. The name functions fall back to the
 * first enumerator's name for a value outside the enumeration. MakeIntegrationMethod passes the
 * right-hand side and the component count straight to the chosen integrator's constructor.
 */
#include "engine/IntegrationMethod.h"

#include "engine/FixedStepIntegrators.h"
#include "engine/GearIntegrator.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"

#include <cmath>

namespace kr {

const char* StepStatusName(TStepStatus status) {
    switch (status) {
    case TStepStatus::Running:
        return "STILLCLR";
    case TStepStatus::NotConverged:
        return "UNCONVEG";
    case TStepStatus::SteadyState:
        return "UNCHANGE";
    }
    // A value outside the enumeration, such as one made by a cast, is reported as still running.
    return "STILLCLR";
}

TIntegrationMethodKind ParseIntegrationMethod(const std::string& text) {
    if (EqualsIgnoreCase(text, "Gear")) return TIntegrationMethodKind::Gear;
    if (EqualsIgnoreCase(text, "Runge-Kutta")) return TIntegrationMethodKind::RungeKutta;
    if (EqualsIgnoreCase(text, "Euler")) return TIntegrationMethodKind::Euler;
    throw Error("Unknown integration method '" + text +
                "': use \"Gear\", \"Runge-Kutta\" or \"Euler\".");
}

const char* IntegrationMethodName(TIntegrationMethodKind method) {
    switch (method) {
    case TIntegrationMethodKind::Gear:
        return "Gear";
    case TIntegrationMethodKind::RungeKutta:
        return "Runge-Kutta";
    case TIntegrationMethodKind::Euler:
        return "Euler";
    }
    // Any value outside the enumeration is named as the Gear method.
    return "Gear";
}

TSteppingKind ParseStepping(const std::string& text) {
    if (EqualsIgnoreCase(text, "located")) return TSteppingKind::Located;
    if (EqualsIgnoreCase(text, "literal")) return TSteppingKind::Literal;
    throw Error("Unknown stepping '" + text + "': use \"located\" or \"literal\".");
}

const char* SteppingName(TSteppingKind stepping) {
    return stepping == TSteppingKind::Literal ? "literal" : "located";
}

void TIntegratorSettings::Check(double endTime) const {
    // The negated comparison also rejects NaN, since NaN > 0 is false; isfinite rejects infinity.
    if (!(HMAX > 0.0) || !std::isfinite(HMAX))
        throw Error("The maximal step size " + FormatGeneral(HMAX) + " is not a positive number.");
    // Fixed-step methods take exactly that many steps; the Gear method may need them too.
    if (std::isfinite(endTime) && endTime / HMAX > 1e10)
        throw Error("The maximal step size " + FormatGeneral(HMAX) +
                    " is too small for the calculation time " + FormatGeneral(endTime) +
                    " (more than 1E10 steps).");
    // NaN fails the first test as well. Exactly 1 is accepted, exactly 0 is not.
    if (!(EPS > 0.0) || EPS > 1.0)
        throw Error("The convergence criterion " + FormatGeneral(EPS) +
                    " is not in the range above 0 up to 1.");
}

std::unique_ptr<TIntegrationMethod> MakeIntegrationMethod(const TIntegratorSettings& settings,
                                                          TRightHandSide& rhs, int n) {
    switch (settings.Method) {
    case TIntegrationMethodKind::Gear:
        return std::make_unique<TGearIntegrator>(settings, rhs, n);
    case TIntegrationMethodKind::RungeKutta:
        return std::make_unique<TRungeKuttaIntegrator>(settings, rhs, n);
    case TIntegrationMethodKind::Euler:
        return std::make_unique<TEulerIntegrator>(settings, rhs, n);
    }
    // Reached only for a kind outside the enumeration, which leaves the caller with no method.
    return nullptr;
}

} // namespace kr
