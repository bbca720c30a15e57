#pragma once

#include "analyses/Fitness.h"
#include "analyses/OptConditions.h"
#include "expression/RandomGenerator.h"

#include <string>
#include <vector>

namespace kr {

// What the progress windows of an estimation show; every call has a default that shows
// nothing.
class TEstimationReport {
public:
    virtual ~TEstimationReport() = default;
    virtual void StatusLine(const std::string& text) { (void)text; } // a new status line
    virtual void StatusMark(const std::string& text) { (void)text; } // appended to the last
    virtual void ClearStatus() {}
    virtual void Trial(int trial, int total) {
        (void)trial;
        (void)total;
    }
    virtual void Generation(int generation, const std::vector<double>& values, double fitness) {
        (void)generation;
        (void)values;
        (void)fitness;
    }
    virtual void SearchProgress(int percent) { (void)percent; }
};

// What an estimation method works with.
struct TEstimationContext {
    TOptConditions& Conditions;
    TFitnessEvaluator& Fitness;
    TRandomGenerator& Random; // the method's own draws (sampling, parents, crossover)
    TEstimationReport& Report;
};

// Fitness in general form with 8 significant digits and a two-digit exponent.
std::string FitnessText(double fitness, int exponentDigits = 2);

} // namespace kr
