#pragma once

#include <string>

namespace kr {

// The convergence criterion of new documents, imported models and a reset of the
// settings: with the reset's maximal step of 0.1, it keeps published benchmark models
// within 1e-3 of each column's largest value against a tight solution (1e-4 does not).
inline constexpr double DefaultConvergence = 1e-5;

// The five numerical-calculation values that travel with each document.
struct TNumericalSettings {
    std::string Method = "Gear"; // "Gear", "Runge-Kutta" or "Euler"
    double MaxStepSize = 0.1;
    double Convergence = DefaultConvergence;
    bool UseRandSeed = false;
    int RandSeed = 0;

    bool operator==(const TNumericalSettings&) const = default;
};

} // namespace kr
