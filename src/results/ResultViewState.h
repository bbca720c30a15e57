#pragma once

#include <span>
#include <string>
#include <vector>

namespace kr {

// What the result views remember from one calculation to the next. The front end owns
// it; the model, the derivation and the calculation data know nothing of views.
struct TResultViewState {
    // The variable names (time and the check model left out) the graph preferences were
    // made for.
    std::vector<std::string> GraphVariableNames;
    // The Mass Balance Equations view shows the by-step texts.
    bool ByStepView = true;

    // Takes the variable names of a new derivation and tells whether they differ from
    // the remembered ones (count, names or order); changed names replace the remembered
    // ones, and the graph preferences start again from them.
    bool FollowVariables(std::span<const std::string> names);
};

} // namespace kr
