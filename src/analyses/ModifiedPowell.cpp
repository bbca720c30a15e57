/*
 * Minimizes the estimation's fitness by Powell's direction-set method, in two forms. P_[0] and
 * F_[0] hold the base point and its fitness, U_[1..n] hold the search directions, and P_[k] and
 * F_[k] hold the point reached by the line search along U_[k]. U_[0] holds the overall
 * displacement when that displacement takes the place of a direction. Without rules, Iterate uses
 * LineSearch, which doubles and halves a step from zero and refuses any start with a coordinate at
 * or below 0. With rules, IterateInBox uses BoxedLineSearch, which keeps every trial inside the
 * box and reuses fitnesses already known. Run drives a whole estimation and Local a few iterations
 * for the hybrid method.
 */
#include "analyses/ModifiedPowell.h"

#include "results/CalculationData.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kr {

namespace {

// Marks a bracket end that is not yet found, and is the upper limit when the first step of
// LineSearch is computed.
constexpr double FarEnd = 1e300;
// Iteration limits of Run and Local without rules, and the trials LineSearch makes once its
// minimum is bracketed.
constexpr int PowellIterations = 20;
constexpr int LocalIterations = 5;
constexpr int BracketedSteps = 10;

std::vector<double> Along(const std::vector<double>& x, double r, const std::vector<double>& d) {
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = x[i] + r * d[i];
    return y;
}

} // namespace

// Example: the points (0, 4), (1, 1) and (2, 0) give p = 1*1 - (-1)*(-3) = -2 and a numerator of 1
// + 3 = 4, so the result is 1 - 4/(-4) = 2, the vertex of x^2 - 4x + 4.
double ParabolicMinimum(double lo, double fLo, double mid, double fMid, double hi, double fHi) {
    if (fMid < fLo || fMid < fHi) {
        double p = (mid - lo) * (fMid - fHi) - (mid - hi) * (fMid - fLo);
        // A zero p means the three points lie on a line, so the parabola has no vertex.
        if (p == 0) return lo;
        return mid -
               ((mid - lo) * (mid - lo) * (fMid - fHi) - (mid - hi) * (mid - hi) * (fMid - fLo)) /
                   (2 * p);
    }
    // With the middle point below neither end, the lower end is returned, and lo on a tie.
    return fLo > fHi ? hi : lo;
}

TModifiedPowell::TModifiedPowell(TEstimationContext& context, bool hybrid,
                                 const TPowellRules* rules)
    : context_(context), hybrid_(hybrid), rules_(rules), n_(context.Conditions.UnknownCount()) {
    // Both tables have n+1 rows: row 0 is the base point and the displacement, and U_[k] starts as
    // the unit vector of coordinate k-1.
    P_.assign(n_ + 1, std::vector<double>(n_, 0.0));
    U_.assign(n_ + 1, std::vector<double>(n_, 0.0));
    for (int k = 1; k <= n_; ++k)
        U_[k][k - 1] = 1.0;
    F_.assign(n_ + 1, 0.0);
}

double TModifiedPowell::Evaluate(const std::vector<double>& x) {
    double f = context_.Fitness.Evaluate(x);
    if (hybrid_) context_.Report.StatusMark("*");
    return f;
}

double TModifiedPowell::LineSearch(const std::vector<double>& x, const std::vector<double>& d) {
    const double failure = context_.Conditions.FailureFitness;
    const int limit = hybrid_ ? 5 : 50;
    // Every coordinate must stay positive, so a start at or below 0 gives no step.
    for (double v : x)
        if (v <= 0) return 0.0;
    double s = FarEnd;
    // The first step is the smallest x[j]/|d[j]|, the length at which some coordinate would reach
    // 0 if it moved downward. For x = (2, 3) and d = (1, -1) it is 2.
    for (size_t j = 0; j < x.size(); ++j)
        if (d[j] != 0) s = std::min(s, x[j] / std::fabs(d[j]));
    if (s == 0) s = 1.0;
    double a = 0.0, lo = -FarEnd, hi = FarEnd, fLo = failure, fHi = failure;
    int i = 0, b = 0;
    // The start is evaluated again rather than taken from the caller, and a start that fails gives
    // no step.
    double f0 = Evaluate(x);
    if (f0 == failure) return 0.0;
    for (;;) {
        ++i;
        double f1 = Evaluate(Along(x, a + s, d));
        // A better point is taken and the step doubles. A worse point closes the bracket on the
        // side of the step's sign, and the step reverses and halves. A failed point only halves
        // the step.
        if (f1 < f0) {
            a += s;
            s *= 2.0;
            f0 = f1;
        } else if (f1 != failure) {
            if (s >= 0) {
                hi = a + s;
                fHi = f1;
            } else {
                lo = a + s;
                fLo = f1;
            }
            s = -s / 2.0;
        } else {
            s /= 2.0;
        }
        // Once both ends are known, BracketedSteps more trials are made before the parabolic
        // finish. Without a bracket after `limit` trials (5 hybrid, 50 otherwise), the search
        // reports no step.
        if (lo != -FarEnd && hi != FarEnd) {
            if (++b == BracketedSteps) {
                double mid = (lo + hi) / 2.0;
                double fMid = Evaluate(Along(x, mid, d));
                // The parabola's vertex is returned as it stands, without being evaluated or
                // compared with the best point found.
                return fMid == failure ? 0.0 : ParabolicMinimum(lo, fLo, mid, fMid, hi, fHi);
            }
        } else if (i >= limit) {
            return 0.0;
        }
    }
}

bool TModifiedPowell::InBox(const std::vector<double>& x) const {
    for (int i = 0; i < n_; ++i)
        if (!(rules_->Lower[i] <= x[i] && x[i] <= rules_->Upper[i])) return false;
    return true;
}

// x + t d, with each coordinate held inside the box against rounding.
std::vector<double> TModifiedPowell::InBoxAlong(const std::vector<double>& x, double t,
                                                const std::vector<double>& d) const {
    std::vector<double> y = Along(x, t, d);
    for (int i = 0; i < n_; ++i)
        y[i] = std::clamp(y[i], rules_->Lower[i], rules_->Upper[i]);
    return y;
}

std::pair<double, double> TModifiedPowell::BoxedLineSearch(const std::vector<double>& x, double fx,
                                                           const std::vector<double>& d) {
    const double failure = context_.Conditions.FailureFitness;
    const int limit = hybrid_ ? 5 : 50;
    // The part of the line inside the box: x + t d for tMin <= t <= tMax.
    double tMin = -FarEnd, tMax = FarEnd;
    bool any = false;
    for (int j = 0; j < n_; ++j) {
        if (d[j] == 0) continue;
        any = true;
        // Each moving coordinate limits t to the interval between its two faces. For x = 0.5 in
        // [0, 1] with d = 2 this is [-0.25, 0.25].
        double a = (rules_->Lower[j] - x[j]) / d[j], b = (rules_->Upper[j] - x[j]) / d[j];
        if (a > b) std::swap(a, b);
        tMin = std::max(tMin, a);
        tMax = std::min(tMax, b);
    }
    // The interval is widened to contain 0, so a start on or just off a face still has its own
    // point.
    tMin = std::min(tMin, 0.0);
    tMax = std::max(tMax, 0.0);
    if (!any || fx == failure || !(tMax > tMin)) return {0.0, fx};
    // The method's search with every trial step cut at the box; a step that the cut leaves
    // at the current point is not evaluated again.
    double s = rules_->InitialStep * (tMax - tMin);
    double a = 0.0, f0 = fx, lo = -FarEnd, hi = FarEnd, fLo = failure, fHi = failure;
    int i = 0, b = 0;
    for (;;) {
        ++i;
        // A step clamped back onto the best point reuses f0. It is not better, so it counts as a
        // bracket end there.
        const double t = std::clamp(a + s, tMin, tMax);
        const double f1 = t == a ? f0 : Evaluate(InBoxAlong(x, t, d));
        if (f1 < f0) {
            a = t;
            s *= 2.0;
            f0 = f1;
        } else if (f1 != failure) {
            if (s >= 0) {
                hi = t;
                fHi = f1;
            } else {
                lo = t;
                fLo = f1;
            }
            s = -s / 2.0;
        } else {
            s /= 2.0;
        }
        if (lo != -FarEnd && hi != FarEnd) {
            if (++b == rules_->BracketedSteps) break;
        } else if (i >= limit) {
            // Unlike LineSearch, a search that never brackets returns the best point it found.
            return {a, f0};
        }
    }
    // The parabolic finish, kept only when it is better than the best point so far.
    auto consider = [&](double t, double f) {
        if (f < f0) {
            a = t;
            f0 = f;
        }
    };
    const double mid = (lo + hi) / 2.0;
    const double fMid = mid == a ? f0 : Evaluate(InBoxAlong(x, mid, d));
    if (fMid != failure) {
        consider(mid, fMid);
        // The vertex is kept inside both the bracket and the box, and it is evaluated only when it
        // is a point not yet tried.
        const double p = std::clamp(ParabolicMinimum(lo, fLo, mid, fMid, hi, fHi),
                                    std::max(lo, tMin), std::min(hi, tMax));
        if (p != a && p != mid && p != lo && p != hi) consider(p, Evaluate(InBoxAlong(x, p, d)));
    }
    return {a, f0};
}

// An iteration under the rules: the fitness of every point reached comes from its line
// search, an extrapolated point outside the box is not evaluated (the directions stay), and
// a new direction that gives no step leaves the directions as they were.
TModifiedPowell::TIteration TModifiedPowell::IterateInBox() {
    TIteration it;
    double largest = 0.0;
    int q = 1;
    for (int k = 1; k <= n_; ++k) {
        // Each search starts from the previous point with its known fitness, so F_[0] must already
        // hold the fitness of P_[0].
        auto [r, f] = BoxedLineSearch(P_[k - 1], F_[k - 1], U_[k]);
        // A zero step copies the point exactly instead of adding 0 * d.
        P_[k] = r != 0 ? InBoxAlong(P_[k - 1], r, U_[k]) : P_[k - 1];
        F_[k] = f;
        it.Moved = it.Moved || r != 0;
        // q is the direction of the largest single decrease; it stays 1 when no search decreased
        // the fitness.
        if (F_[k - 1] - F_[k] > largest) {
            largest = F_[k - 1] - F_[k];
            q = k;
        }
    }
    // Without a move, the base, the directions and F_ stay as they were.
    if (!it.Moved) return it;
    const double f0 = F_[0], fn = F_[n_];
    std::vector<double> extrapolated(n_);
    for (int i = 0; i < n_; ++i)
        extrapolated[i] = 2 * P_[n_][i] - P_[0][i];
    // A point outside the box takes FailureFitness, which fails the test below.
    const double fE =
        InBox(extrapolated) ? Evaluate(extrapolated) : context_.Conditions.FailureFitness;
    // Powell's test. Example: with f0 = 10, fn = 4, fE = 3 and largest = 5, the left side is 49 *
    // 5 / 2 = 122.5 and the right side is 1 * 5 = 5, so the direction is replaced.
    if (fE < f0 && (f0 - fE) * (f0 - fE) * largest / 2 >
                       (f0 - fn - largest) * (f0 - fn - largest) * (fE + f0 - 2 * fn)) {
        for (int i = 0; i < n_; ++i)
            U_[0][i] = P_[n_][i] - P_[0][i];
        auto [r0, f] = BoxedLineSearch(P_[n_], F_[n_], U_[0]);
        if (r0 != 0) {
            // The directions after q move down one place, dropping U_[q], and the displacement
            // becomes the last direction.
            for (int k = q; k < n_; ++k)
                U_[k] = U_[k + 1];
            U_[n_] = U_[0];
            P_[0] = InBoxAlong(P_[n_], r0, U_[0]);
            F_[0] = f;
            it.Replaced = true;
            return it;
        }
    }
    // With no replacement, the next iteration starts from the last point, whose fitness is already
    // known.
    P_[0] = P_[n_];
    F_[0] = F_[n_];
    return it;
}

// One iteration: a line search along every direction, then Powell's test
// for replacing the direction of largest decrease by the overall displacement.
TModifiedPowell::TIteration TModifiedPowell::Iterate() {
    TIteration it;
    double largest = 0.0;
    int q = 1;
    for (int k = 1; k <= n_; ++k) {
        // A nonzero step is evaluated once more at its end point; a zero step inherits the
        // previous fitness.
        double r = LineSearch(P_[k - 1], U_[k]);
        P_[k] = Along(P_[k - 1], r, U_[k]);
        if (r != 0) {
            F_[k] = Evaluate(P_[k]);
            it.Moved = true;
        } else {
            F_[k] = F_[k - 1];
        }
        if (F_[k - 1] - F_[k] > largest) {
            largest = F_[k - 1] - F_[k];
            q = k;
        }
    }
    if (!it.Moved) return it;
    const double f0 = F_[0], fn = F_[n_];
    std::vector<double> extrapolated(n_);
    for (int i = 0; i < n_; ++i)
        extrapolated[i] = 2 * P_[n_][i] - P_[0][i];
    const double fE = Evaluate(extrapolated);
    if (fE < f0 && (f0 - fE) * (f0 - fE) * largest / 2 >
                       (f0 - fn - largest) * (f0 - fn - largest) * (fE + f0 - 2 * fn)) {
        for (int i = 0; i < n_; ++i)
            U_[0][i] = P_[n_][i] - P_[0][i];
        double r0 = LineSearch(P_[n_], U_[0]);
        if (r0 == 0) {
            // The point reached along the directions is kept: it is better than the base.
            P_[0] = P_[n_];
            F_[0] = F_[n_];
            it.Stop = true;
            return it;
        }
        for (int k = q; k < n_; ++k)
            U_[k] = U_[k + 1];
        U_[n_] = U_[0];
        // F_[0] is not updated here; Run and Local evaluate P_[0] after the iteration.
        P_[0] = Along(P_[n_], r0, U_[0]);
    } else {
        P_[0] = P_[n_];
    }
    return it;
}

void TModifiedPowell::Run(std::vector<double>& best, double& bestFitness) {
    TOptConditions& c = context_.Conditions;
    for (int k = 0; k < n_; ++k)
        P_[0][k] = c.Unknowns[k].Value;
    // The start is loaded first, so that RunInBox clamps it into the box.
    if (rules_) {
        RunInBox(best, bestFitness);
        return;
    }
    F_[0] = Evaluate(P_[0]);
    best = P_[0];
    bestFitness = F_[0];
    int j = 0;
    do {
        TIteration it = Iterate();
        if (!it.Moved) break;
        // An iteration that stopped has already set F_[0] to the known fitness of P_[n].
        if (!it.Stop) F_[0] = Evaluate(P_[0]);
        // With <=, a later point of equal fitness takes the place of the best.
        if (F_[0] <= bestFitness) {
            best = P_[0];
            bestFitness = F_[0];
        }
        if (it.Stop) break;
        ++j;
        context_.Report.SearchProgress(100 * j / PowellIterations);
        context_.Report.Generation(j, P_[0], F_[0]);
    } while (F_[0] > c.Allowance && j < PowellIterations);
    c.EstimatedValues = P_[0];
    c.FinalFitness = F_[0];
    c.EstimationOutcome = c.FinalFitness > c.Allowance ? 1 : 0;
    context_.Report.SearchProgress(100);
}

void TModifiedPowell::RunInBox(std::vector<double>& best, double& bestFitness) {
    TOptConditions& c = context_.Conditions;
    for (int k = 0; k < n_; ++k)
        P_[0][k] = std::clamp(P_[0][k], rules_->Lower[k], rules_->Upper[k]);
    F_[0] = Evaluate(P_[0]);
    best = P_[0];
    bestFitness = F_[0];
    // Every point an iteration ends at is the best it evaluated, so the last is the best.
    // A search that converges with directions of its own making starts again from the unit
    // vectors (Powell's directions can come to span less than the whole space); it stops
    // when the unit vectors too gain too little.
    bool unitDirections = true;
    // j counts only the iterations that moved, so passes that change only the directions do not
    // use up Iterations.
    for (int j = 0; F_[0] > c.Allowance && j < rules_->Iterations;) {
        const double before = F_[0];
        const TIteration it = IterateInBox();
        unitDirections = unitDirections && !it.Replaced;
        if (it.Moved) {
            best = P_[0];
            bestFitness = F_[0];
            ++j;
            context_.Report.SearchProgress(100 * j / rules_->Iterations);
            context_.Report.Generation(j, P_[0], F_[0]);
        }
        // Example: from F = 100, a gain of 1e-7 is below 1e-8 * 101 ≈ 1e-6, so the search stops or
        // restarts from the unit vectors.
        if (it.Moved && before - F_[0] > rules_->Tolerance * (1.0 + std::fabs(F_[0]))) continue;
        // Directions that are still the unit vectors, unchanged since the last reset, end the
        // search.
        if (unitDirections) break;
        for (int k = 1; k <= n_; ++k) {
            U_[k].assign(n_, 0.0);
            U_[k][k - 1] = 1.0;
        }
        unitDirections = true;
    }
    c.EstimatedValues = P_[0];
    c.FinalFitness = F_[0];
    c.EstimationOutcome = c.FinalFitness > c.Allowance ? 1 : 0;
    context_.Report.SearchProgress(100);
}

std::pair<std::vector<double>, double> TModifiedPowell::Local(const std::vector<double>& x,
                                                              double f) {
    TOptConditions& c = context_.Conditions;
    context_.Report.StatusLine("Apply the modified Powell's method:");
    P_[0] = x;
    F_[0] = f;
    // Each call starts from the unit directions, whatever an earlier call left in U_.
    for (int k = 1; k <= n_; ++k) {
        U_[k].assign(n_, 0.0);
        U_[k][k - 1] = 1.0;
    }
    int j = 1;
    do {
        context_.Report.StatusLine("Search (" + std::to_string(j) + ")" + "\r\n");
        TIteration it = rules_ ? IterateInBox() : Iterate();
        if (!it.Moved || it.Stop) {
            ++c.Log.SearchesWithoutMove;
            break;
        }
        bool outside = false;
        for (int k = 0; k < n_; ++k)
            outside =
                outside || P_[0][k] < c.Unknowns[k].Minimum || P_[0][k] > c.Unknowns[k].Maximum;
        if (outside) {
            ++c.Log.SearchesOutside;
            break;
        }
        // Under rules the iteration has evaluated the point it ends at.
        if (!rules_) F_[0] = Evaluate(P_[0]);
        ++j;
    } while (F_[0] > c.Allowance && j <= LocalIterations);
    return {P_[0], F_[0]};
}

} // namespace kr
