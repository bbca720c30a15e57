#pragma once

#include "exchange/SBMLComponents.h"
#include "exchange/petab/PetabProblem.h"
#include "results/ExperimentSheet.h"

#include <string>
#include <vector>

namespace kr {
class TConfigurationDataset;
}

namespace kr::petab {

// An estimated parameter of the problem held as an "unknown" kinetic parameter of the
// imported scheme.
struct TWindowsUnknown {
    std::string Parameter; // the parameter table's id
    std::string Name;      // the unknown's name in the estimation windows
    double Nominal = 0.0, Lower = 0.0, Upper = 0.0;
};

// The part of a problem that the desktop estimation windows can hold: one model whose
// estimated parameters are kinetic parameters, measured time courses of species and
// parameter symbols on a linear scale, one experiment sheet per simulation condition
// that sets nothing but initial values, and the average relative deviation as the
// objective. Everything else is named in LeftOut.
struct TWindowsProblem {
    std::string SBMLText;     // the model with the nominal values and the first condition's
    std::string SBMLFileName; // the model file's name, for texts
    std::vector<std::string> Conditions;   // simulation conditions used, one sheet each
    std::vector<TWindowsUnknown> Unknowns; // in the derived model's order of unknowns
    std::vector<TExperimentSheet> Sheets;  // conditions with measurements; row 0 at time 0
    std::vector<std::string> LeftOut;      // one line per part that was left out
};

// Chooses the conditions and writes the model text to import. The problem has been read
// and bound to its model (TPetabModel) before, so its ids are known to be sound.
TWindowsProblem PrepareWindowsProblem(const TProblem& problem);

// After SBMLText was imported into `dataset.Scheme` (starting with `mode`): marks the
// estimated parameters that are kinetic parameters of one reaction step "unknown", derives
// the model and fills one sheet per condition with its initial values and measurements.
// Raises Error when the model cannot be derived.
void FillWindowsProblem(const TProblem& problem, TWindowsProblem& windows,
                        TConfigurationDataset& dataset, SBMLParameterMode mode);

// The message that lists what was left out, or "" when nothing was.
std::string LeftOutMessage(const TWindowsProblem& windows, const std::string& yamlFile);

} // namespace kr::petab
