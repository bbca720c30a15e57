#pragma once

#include "engine/ModelFunctions.h"

#include <vector>

namespace kr {

// What a run acts on: the state (time at index 0, the variables as amounts, the
// check model), the parameters and rates the expressions read, and the layout that
// says which variables live in which compartment. The integration methods advance
// the state; signals, perturbations, rules and events change it between steps.
struct TRunState {
    // Layout: state count, the per-variable compartment state number (> 0) and amount flag.
    int N = 0;
    std::vector<int> CompartmentIndex;
    std::vector<bool> IsAmount;
    // Boundary species whose value is a concentration: the state holds that value, and a
    // change of the compartment's size changes it so that the amount stays.
    std::vector<bool> HeldAsConcentration;
    bool HasCompartments = false;
    TModelFunctions* Functions = nullptr;

    std::vector<double> State;
    std::vector<double> InitialValues;
    std::vector<double> ParameterValues;
    std::vector<double> RateValues;
    std::vector<double> StateValues; // the state as the rate expressions see it

    double Time() const { return State[0]; }

    // Species in a compartment as concentrations (the state holds amounts).
    void ToConcentrations(std::vector<double>& y) const {
        if (!HasCompartments) return;
        // Sizes are compartments (index -1), which the loop never changes: no copy needed.
        for (int i = 1; i < N; ++i) {
            int c = CompartmentIndex[i];
            if (c > 0 && !IsAmount[i] && y[c] != 1.0) y[i] = y[i] / y[c];
        }
    }
    // The factor that turns a concentration of variable i into the amount the state holds.
    double AmountFactor(const std::vector<double>& y, int i) const {
        if (!HasCompartments) return 1.0;
        int c = CompartmentIndex[i];
        return c > 0 && !IsAmount[i] && y[c] != 1.0 ? y[c] : 1.0;
    }
};

} // namespace kr
