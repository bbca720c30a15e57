#pragma once

#include <string>

namespace kr {

// The five numerical-calculation values that travel with each document.
struct TNumericalSettings {
    std::string Method = "Gear"; // "Gear", "Runge-Kutta" or "Euler"
    double MaxStepSize = 0.1;
    double Convergence = 0.1;
    bool UseRandSeed = false;
    int RandSeed = 0;

    bool operator==(const TNumericalSettings&) const = default;
};

} // namespace kr
