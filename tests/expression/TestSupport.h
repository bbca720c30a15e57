#pragma once

#include "expression/Interpreter.h"

#include <cstdio>
#include <cstdlib>

namespace kr::test {

// What writing a value with %.15G and reading it back gives.
inline double ThroughText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    return std::strtod(buffer, nullptr);
}

// A context with a few states, all 26 global parameters, the reserved slots and
// two local parameters, and two rates.
inline TEvaluationContext SampleContext() {
    TEvaluationContext context;
    context.StateValues = {0.25, 2.0, 3.0, -1.5, 0.0};
    context.ParameterValues.assign(33, 1.0);
    context.ParameterValues[1] = 0.5;
    context.ParameterValues[2] = 4.0;
    context.ParameterValues[31] = 0.1;
    context.ParameterValues[32] = 7.0;
    context.RateValues = {1.25, -0.75};
    context.Random.SetSeed(12345);
    return context;
}

} // namespace kr::test
