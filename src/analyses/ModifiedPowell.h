#pragma once

#include "analyses/EstimationMethod.h"

#include <vector>

namespace kr {

// The abscissa of the minimum of the parabola through three points; lo or hi when the
// middle point is not below an end.
double ParabolicMinimum(double lo, double fLo, double mid, double fMid, double hi, double fHi);

// Rules of a search outside the program's own estimation (problems read from other formats),
// in place of the method's fixed ones: every trial point stays inside a box (a step that
// would leave it ends on its face), a line search starts from the value already known at
// its start and ends at the best point it evaluated, a search that finds no new direction
// goes on with the ones it has, and the iterations stop when one of them lowers the fitness
// by less than the tolerance (after one more pass from the unit directions).
struct TPowellRules {
    std::vector<double> Lower, Upper; // the box, one pair per coordinate
    int Iterations = 20;
    // Converged: an iteration lowers the fitness f by at most Tolerance * (1 + |f|).
    double Tolerance = 1e-8;
    double InitialStep = 0.1; // first step of a line search, as a part of the box along it
    int BracketedSteps = 10;  // halvings of a line search once the minimum is bracketed
};

// The modified Powell method: line searches along a set of directions that keep every
// coordinate positive; the direction of largest decrease gives way to the overall
// displacement when Powell's test allows.
class TModifiedPowell {
public:
    // `hybrid`: the short line searches of the hybrid method, with a status mark per
    // evaluation.
    // `rules` (null: the method's own) must outlive the search.
    TModifiedPowell(TEstimationContext& context, bool hybrid, const TPowellRules* rules = nullptr);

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
        bool Stop = false;     // the new-direction search found no step
        bool Replaced = false; // a direction gave way to the displacement
    };
    double Evaluate(const std::vector<double>& x);
    TIteration Iterate();
    TIteration IterateInBox();
    // The line search of the rules from x with known fitness fx: the step and the fitness
    // there (0 and fx when no point was better).
    std::pair<double, double> BoxedLineSearch(const std::vector<double>& x, double fx,
                                              const std::vector<double>& d);
    bool InBox(const std::vector<double>& x) const;
    std::vector<double> InBoxAlong(const std::vector<double>& x, double t,
                                   const std::vector<double>& d) const;
    void RunInBox(std::vector<double>& best, double& bestFitness);

    TEstimationContext& context_;
    bool hybrid_;
    const TPowellRules* rules_;
    int n_;
    std::vector<std::vector<double>> P_, U_;
    std::vector<double> F_;
};

} // namespace kr
