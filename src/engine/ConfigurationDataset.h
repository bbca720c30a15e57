#pragma once

#include "engine/ChangeConditions.h"
#include "engine/GearMethod.h"
#include "engine/MathematicalModel.h"
#include "expression/Interpreter.h"
#include "model/ReactionScheme.h"
#include "results/CalculationData.h"
#include "settings/NumericalSettings.h"

#include <functional>
#include <string>
#include <vector>

namespace kr {

class Interaction;

// The application-wide model object: the open reaction scheme, the numerical
// settings in force, the derived mathematical model with its run-time conditions,
// the integrator and the calculation data. Created once by the program (or a test).
class TConfigurationDataset {
public:
    explicit TConfigurationDataset(Interaction& ui) : UI(ui) {}

    Interaction& UI;
    TReactionScheme Scheme;
    TNumericalSettings Numerical;
    bool ExactOutputTimes = false;
    TSteppingKind Stepping = TSteppingKind::Located;
    // The clock of the mass-balance header ("hh:mm"); replaceable for tests.
    std::function<std::string()> ClockText;

    TEvaluationContext Evaluation; // the interpreter's values and random generator
    TMathematicalModel Model;
    TChangeConditions Conditions;
    TGearMethod Gear;
    TCalculationData CalcData;

    // Derives the mathematical model from the scheme. Shows the first error through
    // the interaction and returns false when the scheme cannot be derived.
    bool DeriveModel();
    // Builds the run-time records of signals, perturbations, rules and events.
    void PrepareRunConditions();
    void NormalizeCompartments() { Scheme.NormalizeCompartments(); }
    // Number of kinetic parameters written "unknown".
    int CountUnknowns() const;
    // The texts of the Mass Balance Equations view.
    std::vector<std::string> MassBalanceView(bool byStep) const;
};

} // namespace kr
