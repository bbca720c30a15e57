#pragma once

#include "analyses/EstimationMethod.h"

#include <vector>

namespace kr {

// The abscissa of the minimum of the parabola through three points; lo or hi when the
// middle point is not below an end.
double ParabolicMinimum(double lo, double fLo, double mid, double fMid, double hi, double fHi);

// The modified Powell method: line searches along a set of directions that keep every
// coordinate positive; the direction of largest decrease gives way to the overall
// displacement when Powell's test allows.
class TModifiedPowell {
public:
    // `hybrid`: the short line searches of the hybrid method, with a status mark per
    // evaluation.
    TModifiedPowell(TEstimationContext& context, bool hybrid);

    // Step length along d from x (0 when no step was found).
    double LineSearch(const std::vector<double>& x, const std::vector<double>& d);

    // The whole estimation from the unknowns' Value: sets EstimatedValues, FinalFitness
    // and EstimationOutcome. Raises what the evaluations raise; `best` and `bestFitness`
    // hold the best point so far for an abort.
    void Run(std::vector<double>& best, double& bestFitness);

    // The local variant of the hybrid method from x with fitness f; returns the point
    // reached and its fitness.
    std::pair<std::vector<double>, double> Local(const std::vector<double>& x, double f);

private:
    struct TIteration {
        bool Moved = false;
        bool Stop = false; // the new-direction search found no step
    };
    double Evaluate(const std::vector<double>& x);
    TIteration Iterate();

    TEstimationContext& context_;
    bool hybrid_;
    int n_;
    std::vector<std::vector<double>> P_, U_;
    std::vector<double> F_;
};

} // namespace kr
