#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace kr {

// The residuals r(x) of a point: false when the point cannot be evaluated (a failed
// simulation, a value that is not finite). Every call fills the same number of residuals.
using TResidualFunction = std::function<bool(const std::vector<double>& x, std::vector<double>& r)>;

struct TLeastSquaresRules {
    std::vector<double> Lower, Upper; // the box, one pair per coordinate
    // The magnitude of each coordinate where it is near 0 (empty: 1 for every one); the
    // difference step is DifferenceStep * max(|x|, Typical).
    std::vector<double> Typical;
    int Iterations = 100;         // Jacobians at most
    double DifferenceStep = 1e-5; // relative step of the forward differences
    // Converged: an accepted step gains, and the model of the objective predicts, at most
    // Tolerance * (1 + cost).
    double Tolerance = 1e-9;
    // Converged: the step is at most StepTolerance * (StepTolerance + |x|).
    double StepTolerance = 1e-10;
    // The first trust region: no coordinate of a step moves by more than this part of
    // its range in the box (the region grows after steps that gain as predicted, up to the
    // whole box, and shrinks after those that do not).
    double Radius = 0.1;
    // Stopped: this many trial steps in a row are rejected.
    int Rejections = 16;
};

struct TLeastSquaresResult {
    std::vector<double> X; // the best point
    double Cost = 0.0;     // half the sum of squared residuals there
    bool Ok = false;       // false: the start point cannot be evaluated
    int Iterations = 0;    // Jacobians computed
    int Evaluations = 0;   // calls of the residual function
    int Failures = 0;      // of them, points that could not be evaluated
    std::string Stop;      // why the search ended
};

// Minimizes half the sum of squared residuals within a box by the Levenberg-Marquardt
// method: a Jacobian by forward differences per iteration, a damped Gauss-Newton step with
// Marquardt's scaling that keeps to the box (coordinates held at a bound by a gradient that
// points out of the box stay there, a step that reaches a face goes on along it) and to a
// trust region, the damping lowered after a step that gains as its model predicts and
// raised after one that does not or cannot be evaluated.
// Deterministic: the same start gives the same path. `abort` ends the search at the next
// evaluation.
TLeastSquaresResult MinimizeLeastSquares(const TResidualFunction& residuals,
                                         std::vector<double> start, const TLeastSquaresRules& rules,
                                         const std::atomic<bool>* abort = nullptr);

} // namespace kr
