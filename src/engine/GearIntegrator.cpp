#include "engine/GearIntegrator.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace kr {

namespace {

// Corrector coefficients A(1), A(3..6) and error constants c1..c3 per order
// (negated BDF coefficients; A(2) is -1 at every order).
struct OrderCoefficients {
    double a1, a3, a4, a5, a6, c1, c2, c3;
};

constexpr std::array<OrderCoefficients, 5> Coefficients = {{
    {-1.0, 0, 0, 0, 0, 1.0, 2.0, 3.0},
    {-2.0 / 3.0, -1.0 / 3.0, 0, 0, 0, 1.0, 4.5, 6.0},
    {-6.0 / 11.0, -6.0 / 11.0, -1.0 / 11.0, 0, 0, 0.5, 7.333, 9.167},
    {-12.0 / 25.0, -0.7, -0.2, -0.02, 0, 0.1667, 10.42, 12.5},
    {-60.0 / 137.0, -225.0 / 274.0, -85.0 / 274.0, -15.0 / 274.0, -1.0 / 274.0, 0.04133, 13.7,
     15.98},
}};

// The square root of the double precision: the smallest useful relative increment
// of a finite difference.
constexpr double JacobianIncrementFloor = 1.49e-8;

// The largest factor by which a review lets the step grow at once.
constexpr double MaxGrowth = 10.0;

// The part of the corrector bound the remaining iteration error may take.
constexpr double CorrectorMargin = 0.1;

} // namespace

TGearIntegrator::TGearIntegrator(const TIntegratorSettings& settings, TRightHandSide& rhs, int n)
    : settings_(settings), rhs_(rhs), N(n), EPS(settings.EPS), HMIN(settings.HMIN) {
    for (auto& row : Y)
        row.assign(N, 0.0);
    for (auto& row : saved_)
        row.assign(N, 0.0);
    for (auto* v : {&F_, &YMAX_, &BND_, &EDN_, &E_, &EUP_, &delta_, &f0_, &f1_})
        v->assign(N, 0.0);
    J_.assign(static_cast<size_t>(N) * N, 0.0);
    pattern_.assign(N, {});
    excluded_.assign(N, 0);
    constant_.assign(N, 0);
    FindActive();
    ResetWeights();
}

void TGearIntegrator::SetConstantComponents(std::vector<bool> constant) {
    constant_.assign(constant.begin(), constant.end());
    constant_.resize(N, 0);
    FindActive();
}

// The components each step works on: all but the constant ones, which keep their value.
// A constant -0 stays among them (the prediction's addition of the zero derivative makes
// it +0), and so does a value that is not finite.
void TGearIntegrator::FindActive() {
    active_.clear();
    for (int i = 0; i < N; ++i) {
        const double y = Y[0][i];
        const bool keeps = constant_[i] && std::isfinite(y) && !(y == 0.0 && std::signbit(y));
        if (!keeps) active_.push_back(i);
    }
}

void TGearIntegrator::SetErrorScale(std::vector<double> floor, std::vector<double> increment,
                                    std::vector<bool> excluded) {
    floor_ = std::move(floor);
    increment_ = std::move(increment);
    excluded_.assign(excluded.begin(), excluded.end());
    excluded_.resize(N, 0);
    scaled_ = !floor_.empty();
    ResetWeights();
}

// Excluded components get an infinite weight: their errors never count.
void TGearIntegrator::ResetWeights() {
    for (int i = 0; i < N; ++i) {
        if (excluded_[i])
            YMAX_[i] = HUGE_VAL;
        else if (scaled_)
            YMAX_[i] = std::max(floor_[i], std::fabs(Y[0][i]));
        else
            YMAX_[i] = 1.0;
    }
}

void TGearIntegrator::Restart(const std::vector<double>& state) {
    ++counts_.restarts;
    Y[0] = state;
    for (int j = 1; j < 7; ++j)
        std::fill(Y[j].begin(), Y[j].end(), 0.0);
    for (auto& row : saved_)
        std::fill(row.begin(), row.end(), 0.0);
    std::fill(J_.begin(), J_.end(), 0.0);
    for (auto& row : pattern_)
        row.clear();
    ++patternVersion_;
    ResetWeights();
    NQ = 1;
    L_ = 2;
    start_ = true;
    review_.pending = false;
}

void TGearIntegrator::SetStructure(const std::vector<std::vector<int>>& rowsOfColumn) {
    rowsOfColumn_.clear();
    groups_.clear();
    if (static_cast<int>(rowsOfColumn.size()) != N) return;
    rowsOfColumn_ = rowsOfColumn;
    // Greedy colouring: a column joins the first group none of whose rows it reaches.
    std::vector<std::vector<char>> taken;
    for (int j = 0; j < N; ++j) {
        if (excluded_[j]) continue;
        size_t g = 0;
        for (; g < groups_.size(); ++g) {
            bool clash = false;
            for (int i : rowsOfColumn_[j])
                if (taken[g][i]) {
                    clash = true;
                    break;
                }
            if (!clash) break;
        }
        if (g == groups_.size()) {
            groups_.emplace_back();
            taken.emplace_back(N, 0);
        }
        groups_[g].push_back(j);
        for (int i : rowsOfColumn_[j])
            taken[g][i] = 1;
    }
}

// A restart costs a Jacobian (an evaluation per column group, or per column, besides its
// base), the first step's own evaluations, and the steps at order 1 before the first
// review, whose corrector takes two or three iterations where a step at rest takes one.
double TGearIntegrator::RestartCost() const {
    double columns = groups_.empty() ? N : static_cast<double>(groups_.size());
    double jacobian = rhs_.Random() ? 2.0 * columns : columns + 1.0;
    return jacobian + 6.0;
}

// The increment of component j for a finite difference.
double TGearIntegrator::Increment(int j) const {
    const double y = Y[0][j];
    if (scaled_ && increment_[j] > 0.0) {
        double delta = JacobianIncrementFloor * std::max(std::fabs(y), increment_[j]);
        return y < 0.0 ? -delta : delta;
    }
    // Large increments keep the differences of conserved sums exact (the check model's
    // enzyme total must hold to 1e-10).
    double delta = EPS * std::max(EPS, y);
    // With a tight convergence criterion the increment of a small component would drown
    // in rounding; keep it above the square root of the machine precision.
    double floor = JacobianIncrementFloor * YMAX_[j];
    if (std::fabs(delta) < floor) delta = std::copysign(floor, delta);
    return delta;
}

// The finite-difference Jacobian, column by column; columns of excluded components
// stay zero because the right-hand side overwrites those values itself.
void TGearIntegrator::ComputeJacobian() {
    ++counts_.jacobians;
    if (!groups_.empty()) {
        ComputeGroupedJacobian();
        return;
    }
    std::vector<double>& y = Y[0];
    bool reuseBase = !rhs_.Random();
    if (reuseBase) Evaluate(y, f0_);
    for (int j = 0; j < N; ++j) {
        if (excluded_[j]) {
            for (int i = 0; i < N; ++i)
                J_[static_cast<size_t>(i) * N + j] = 0.0;
            continue;
        }
        if (!reuseBase) Evaluate(y, f0_);
        double saved = y[j];
        double delta = Increment(j);
        y[j] += delta;
        if (scaled_) delta = y[j] - saved; // the increment actually representable
        Evaluate(y, f1_);
        y[j] = saved;
        for (int i = 0; i < N; ++i)
            J_[static_cast<size_t>(i) * N + j] = (f1_[i] - f0_[i]) / delta;
    }
    UpdatePattern();
}

// The same differences, one evaluation per group of columns that reach disjoint rows:
// each row then sees the increment of exactly one column of the group.
void TGearIntegrator::ComputeGroupedJacobian() {
    std::vector<double>& y = Y[0];
    std::fill(J_.begin(), J_.end(), 0.0);
    bool reuseBase = !rhs_.Random();
    if (reuseBase) Evaluate(y, f0_);
    std::vector<double> saved, delta;
    for (const std::vector<int>& group : groups_) {
        if (!reuseBase) Evaluate(y, f0_);
        saved.clear();
        delta.clear();
        for (int j : group) {
            saved.push_back(y[j]);
            double d = Increment(j);
            y[j] += d;
            delta.push_back(scaled_ ? y[j] - saved.back() : d);
        }
        Evaluate(y, f1_);
        for (size_t k = 0; k < group.size(); ++k) {
            int j = group[k];
            y[j] = saved[k];
            for (int i : rowsOfColumn_[j])
                J_[static_cast<size_t>(i) * N + j] = (f1_[i] - f0_[i]) / delta[k];
        }
    }
    UpdatePattern();
}

// Columns of the non-zero Jacobian entries of each row; a new pattern gets a new number,
// so that the factorisation plans its fill-in again.
void TGearIntegrator::UpdatePattern() {
    bool changed = false;
    std::vector<int> columns;
    for (int i = 0; i < N; ++i) {
        columns.clear();
        const double* row = &J_[static_cast<size_t>(i) * N];
        for (int j = 0; j < N; ++j)
            if (row[j] != 0.0) columns.push_back(j);
        if (columns != pattern_[i]) {
            pattern_[i].swap(columns);
            changed = true;
        }
    }
    if (changed) ++patternVersion_;
}

// Back to order 1, with a first step estimated from the Jacobian and Y row 1 so that
// the local error of the first step stays within the tolerance.
bool TGearIntegrator::ResetToOrder1() {
    IWEVAL_ = 2;
    NQ = 1;
    L_ = 2;
    A_[1] = -1.0;
    IDOUB_ = 2;
    ENQ2_ = 0.5;
    ENQ3_ = 0.25;
    ENQ1_ = 1.0 / 6.0;
    for (int i = 0; i < N; ++i) {
        BND_[i] = EPS / 6.0;
        EDN_[i] = EPS * EPS;
        E_[i] = 4.0 * EPS * EPS;
        EUP_[i] = 9.0 * EPS * EPS;
    }
    // Y row 1 may already be scaled to a reduced step; the estimate is made for HOLD.
    double toHold = HOLD_ / hScaled_;
    double m = 1e19;
    for (int i = 0; i < N; ++i) {
        if (excluded_[i]) continue;
        double s = 0.0;
        const double* row = &J_[static_cast<size_t>(i) * N];
        for (int j : pattern_[i])
            s += Y[1][j] * toHold * row[j];
        s = std::fabs(s);
        // With weights that follow the model the test is relative to the weight, so
        // that tiny values are not left out.
        if ((scaled_ ? s / YMAX_[i] : s) >= 1e-21) m = std::min(m, EPS * YMAX_[i] / s);
    }
    double r = std::sqrt(1.9 * m / HOLD_);
    // With weights that follow the model's scale a first step below the minimum only
    // means tiny values at a tight tolerance: start at the minimum and let it grow.
    if (scaled_ && r * HOLD_ < HMIN) r = HMIN / HOLD_ * 1.0000001;
    if (r * HOLD_ < HMIN) {
        Status = StatusNotConverged;
        return false;
    }
    if (r * HOLD_ > hLimit_) r = hLimit_ / HOLD_;
    H = HOLD_ * r;
    double scale = H / hScaled_;
    for (int i = 0; i < N; ++i)
        Y[1][i] *= scale;
    hScaled_ = H;
    if (start_) {
        Evaluate(Y[0], F_);
        for (int i = 0; i < N; ++i)
            Y[1][i] = H * F_[i];
    }
    return true;
}

// Coefficients and error bounds of order NQ; the corrector bound keeps its order-1 value.
void TGearIntegrator::SetOrder() {
    const OrderCoefficients& c = Coefficients[NQ - 1];
    A_[1] = c.a1;
    A_[2] = -1.0;
    A_[3] = c.a3;
    A_[4] = c.a4;
    A_[5] = c.a5;
    A_[6] = c.a6;
    IDOUB_ = NQ + 1;
    ENQ2_ = 0.5 / NQ;
    ENQ3_ = 0.5 / (NQ + 1);
    ENQ1_ = 0.5 / (NQ + 2);
    L_ = NQ + 1;
    for (int i = 0; i < N; ++i) {
        EDN_[i] = (c.c1 * EPS) * (c.c1 * EPS);
        E_[i] = (c.c2 * EPS) * (c.c2 * EPS);
        EUP_[i] = (c.c3 * EPS) * (c.c3 * EPS);
    }
}

// Scales the Nordsieck rows to a new step size: row j by (H / old step)^j.
void TGearIntegrator::Rescale() {
    double r = H / hScaled_;
    double factor = 1.0;
    for (int j = 1; j < L_; ++j) {
        factor *= r;
        double* row = Y[j].data();
        for (int i : active_)
            row[i] *= factor;
    }
    hScaled_ = H;
}

void TGearIntegrator::RestoreFromSaved() {
    for (int j = 0; j < L_; ++j)
        Y[j] = saved_[j];
    hScaled_ = HOLD_;
}

namespace {

// The Pascal triangle of `L` rows over the given components: each row adds the row above
// it, from the highest down. Component by component, with the rows of one component held
// in registers; each value sees the same additions in the same order as row by row.
template <int L>
void PredictRows(std::array<std::vector<double>, 7>& Y, const std::vector<int>& components) {
    double* rows[L];
    for (int j = 0; j < L; ++j)
        rows[j] = Y[j].data();
    for (int k : components) {
        double y[L];
#pragma GCC unroll 8
        for (int j = 0; j < L; ++j)
            y[j] = rows[j][k];
#pragma GCC unroll 8
        for (int j = 1; j <= L - 1; ++j)
#pragma GCC unroll 8
            for (int i = j; i <= L - 1; ++i) {
                const int m = L - 1 - i + j;
                y[m - 1] += y[m];
            }
#pragma GCC unroll 8
        for (int j = 0; j < L; ++j)
            rows[j][k] = y[j];
    }
}

// The polynomial of the first `L` rows at s for the given components (Horner's scheme).
template <int L>
void InterpolateRows(const std::array<std::vector<double>, 7>& Y, double s,
                     const std::vector<int>& components, std::vector<double>& y) {
    const double* rows[L];
    for (int j = 0; j < L; ++j)
        rows[j] = Y[j].data();
    for (int k : components) {
        double value = 0.0;
#pragma GCC unroll 8
        for (int j = L - 1; j >= 0; --j)
            value = value * s + rows[j][k];
        y[k] = value;
    }
}

// Rows 2 to L-1 of an accepted step: row j += A(j+1) times the error, component by
// component.
template <int L>
void CompleteRows(std::array<std::vector<double>, 7>& Y, const std::array<double, 7>& A,
                  const std::vector<double>& err, const std::vector<int>& components) {
    double* rows[L];
    for (int j = 0; j < L; ++j)
        rows[j] = Y[j].data();
    for (int i : components) {
        const double e = err[i];
#pragma GCC unroll 8
        for (int j = 2; j < L; ++j)
            rows[j][i] += A[j + 1] * e;
    }
}

// Calls `body` with the number of Nordsieck rows in use, L = order + 1 (2 to 6), as a
// constant, so that the loops over the rows of one component unroll.
template <typename Body> void WithRowCount(int rows, Body body) {
    switch (rows) {
    case 2:
        return body(std::integral_constant<int, 2>{});
    case 3:
        return body(std::integral_constant<int, 3>{});
    case 4:
        return body(std::integral_constant<int, 4>{});
    case 5:
        return body(std::integral_constant<int, 5>{});
    default:
        return body(std::integral_constant<int, 6>{});
    }
}

} // namespace

// Prediction by the Pascal triangle; clears the error accumulator.
void TGearIntegrator::Predict() {
    WithRowCount(L_, [&](auto rows) { PredictRows<rows()>(Y, active_); });
    std::fill(saved_[6].begin(), saved_[6].end(), 0.0);
}

// Solves P x = r with P = I + A(1) H J, refactorised when the step, the order or the
// Jacobian changed.
void TGearIntegrator::Solve(std::vector<double>& r) {
    if (IWEVAL_ == 1) ComputeJacobian();
    if (IWEVAL_ != 0) {
        solver_.FactoriseShifted(J_, pattern_, A_[1] * H, N, patternVersion_);
        rate_ = 0.7;
        ++counts_.factorisations;
        counts_.factorEntries = static_cast<long long>(solver_.FactorEntries());
        counts_.reordered = solver_.Reordered();
        IWEVAL_ = 0;
    }
    solver_.Solve(r);
}

// At most three Newton iterations of the corrector; converged when every change is
// within its bound. With weights that follow the model the iteration error left behind
// is what counts: the last change times the estimated rate of contraction must be a
// tenth of the bound, since the errors of thousands of steps add up in the solution.
// A change that more than doubles ends the iteration early as diverging.
bool TGearIntegrator::Correct() {
    std::vector<double>& err = saved_[6];
    double previous = 0.0;
    for (int iteration = 0; iteration < 3; ++iteration) {
        Evaluate(Y[0], F_);
        for (int i = 0; i < N; ++i)
            delta_[i] = Y[1][i] - H * F_[i];
        Solve(delta_);
        bool converged = true;
        double size = 0.0; // the largest change relative to its bound
        // A constant component's change is 0 (its row of the system is the identity's).
        for (int i : active_) {
            Y[0][i] += A_[1] * delta_[i];
            Y[1][i] -= delta_[i];
            err[i] += delta_[i];
            // From a constant prediction the values may grow far within the step.
            double weight = constantPredictor_ ? std::max(YMAX_[i], std::fabs(Y[0][i])) : YMAX_[i];
            double bound = BND_[i] * weight;
            if (std::fabs(delta_[i]) > bound) converged = false;
            if (scaled_ && !excluded_[i]) size = std::max(size, std::fabs(delta_[i]) / bound);
        }
        if (!scaled_) {
            if (converged) return true;
            continue;
        }
        // The first change is taken at its full size: a rate carried over from earlier
        // steps says nothing about a right-hand side that jumped within this one.
        double factor = 1.0;
        if (iteration > 0) {
            rate_ = std::max(0.2 * rate_, size / previous);
            factor = std::min(1.0, 1.5 * rate_);
        }
        if (size * factor <= CorrectorMargin) return true;
        if (iteration > 0 && size > 2.0 * previous) return false;
        previous = size;
    }
    return false;
}

// Completes the higher Nordsieck rows of an accepted step and remembers its error.
void TGearIntegrator::Accept() {
    WithRowCount(L_, [&](auto rows) { CompleteRows<rows()>(Y, A_, saved_[6], active_); });
    saved_[8] = saved_[6];
    const double* y = Y[0].data();
    double* weight = YMAX_.data();
    if (scaled_)
        for (int i = 0; i < N; ++i)
            weight[i] = std::max(weight[i], std::fabs(y[i]));
    else
        for (int i = 0; i < N; ++i)
            weight[i] = std::max(weight[i], y[i]);
    start_ = false;
}

// The local error test of every step when the weights follow the model: a step whose
// estimated error exceeds the tolerance is recomputed with a step reduced by the
// factor the estimate asks for (at least a tenth, at most nine tenths).
bool TGearIntegrator::ErrorTestPassed() {
    const std::vector<double>& err = saved_[6];
    // Every component has the same bound E (it depends on the order only), and rounding
    // keeps the order of values: the largest (e/w)^2/E is that of the largest |e/w|.
    double largest = 0.0;
    for (int i : active_)
        largest = std::max(largest, std::fabs(err[i] / YMAX_[i]));
    const double worst = largest * largest / E_[0];
    // A power (positive exponent) of a number at most 1 is at most 1: the step passes.
    if (worst <= 1.0) return true;
    double pr = 1.2 * std::pow(worst, ENQ3_);
    // At the minimum step there is no smaller step to try: the step stands.
    if (pr <= 1.2 || H <= HMIN * 1.01) return true;
    ++errorFailures_;
    ++counts_.errorTestFailures;
    double r = std::clamp(1.0 / pr, 0.1, 0.9);
    RestoreFromSaved();
    H = std::max(H * r, HMIN);
    IWEVAL_ = 1;
    Rescale();
    // A rejected step gets a fresh Jacobian: one taken across a jump of the right-hand
    // side would let the corrector stall at a wrong value. Repeated failures fall back
    // to order 1.
    if (errorFailures_ >= 3 && NQ > 1) {
        NQ = 1;
        SetOrder();
        L_ = 2;
        A_[1] = -1.0;
        IWEVAL_ = 1;
    }
    return false;
}

// The review: chooses the order (one lower, the same, one higher) whose error estimate
// allows the largest step. Returns true when the step is accepted or the run reached
// a steady state, false when the step must be recomputed with the new step and order.
bool TGearIntegrator::Review() {
    const std::vector<double>& err = saved_[6];
    const std::vector<double>& errOld = saved_[8];
    // Time advances by H every step; the steady-state measure looks at the variables only.
    // With weights that follow the model each change counts relative to its weight, so
    // that a model whose values are all tiny is not taken for one at rest.
    // (Constant components add 0: their first row stays 0.)
    double d = 0.0;
    for (int i : active_)
        if (i > 0 && !excluded_[i]) d += std::fabs(saved_[1][i]) / (scaled_ ? YMAX_[i] : 1.0);
    d /= H;
    if (d <= 1e-12) {
        ++counts_.steadyStates;
        Status = StatusSteadyState;
        // Literal stepping stops here. With weights that follow the model the review goes
        // on and the step is completed, so that the run may step on from it.
        if (!scaled_) return true;
    }
    double q = std::pow(H / HOLD_, L_);
    // The largest of base(i)^exponent over the components. The power rises with its base,
    // so only the bases near the largest need their power: one relatively smaller by 1e-9
    // has a power smaller by far more than the rounding of pow (the exponents are at least
    // 1/14), and the result is the same double as the power of every component's.
    // Constant components have bases of 0, which change neither the largest base nor the
    // result.
    auto largest = [&](auto base, double exponent) {
        bases_.resize(N);
        double top = 0.0;
        for (int i : active_) {
            bases_[i] = base(i);
            top = std::max(top, bases_[i]);
        }
        const double near = top * (1.0 - 1e-9);
        double result = 0.0;
        for (int i : active_)
            if (bases_[i] >= near) result = std::max(result, std::pow(bases_[i], exponent));
        return result;
    };
    double pr2 = 1.2 * largest(
                           [&](int i) {
                               double e = err[i] / YMAX_[i];
                               return e * e / E_[i];
                           },
                           ENQ3_);
    double pr1 = NQ == 1 ? 1e20
                         : 1.3 * largest(
                                     [&](int i) {
                                         double e = Y[L_ - 1][i] / YMAX_[i];
                                         return e * e / EDN_[i];
                                     },
                                     ENQ2_);
    double pr3 = NQ == 5 ? 1e20
                         : 1.4 * largest(
                                     [&](int i) {
                                         double e = (err[i] - q * errOld[i]) / YMAX_[i];
                                         return e * e / EUP_[i];
                                     },
                                     ENQ1_);
    enum { Lower, Same, Higher } choice = Lower;
    double pr = pr1;
    if (pr2 <= pr) {
        choice = Same;
        pr = pr2;
    }
    if (pr3 <= pr) {
        choice = Higher;
        pr = pr3;
    }
    if (pr < 1e-7) pr = 1.0;
    double r = 1.0 / pr;
    if (scaled_) {
        // The step passed its error test and stands. The new order and step size apply
        // from the next step on, so that the interpolation within this step is the
        // polynomial the step was computed with.
        Accept();
        if (r <= 1.1) {
            IDOUB_ = 10;
            return true;
        }
        if (choice == Same) IDOUB_ = L_;
        review_ = {true, choice == Lower ? -1 : choice == Same ? 0 : 1, std::min(r, MaxGrowth)};
        return true;
    }
    if (r <= 1.1) {
        IDOUB_ = 10;
        Accept();
        return true;
    }
    if (H * r > hLimit_) r = hLimit_ / H;
    H *= r;
    IWEVAL_ = 2;
    RestoreFromSaved();
    if (choice == Lower) {
        NQ -= 1;
        SetOrder();
    } else if (choice == Same) {
        IDOUB_ = L_;
    } else {
        NQ = L_;
        L_ += 1;
        for (int i = 0; i < N; ++i)
            saved_[L_ - 1][i] = err[i] * A_[NQ] / NQ;
        Y[L_ - 1] = saved_[L_ - 1];
        SetOrder();
    }
    Rescale();
    return false;
}

// The order a review chose for the steps after the last one.
void TGearIntegrator::ApplyOrderChange() {
    if (review_.orderChange < 0) {
        NQ -= 1;
        SetOrder();
        IWEVAL_ = 2;
    } else if (review_.orderChange > 0) {
        // The new highest row from the error of the last step.
        const std::vector<double>& last = saved_[8];
        for (int i = 0; i < N; ++i)
            Y[L_][i] = last[i] * A_[L_] / L_;
        NQ = L_;
        L_ += 1;
        SetOrder();
        IWEVAL_ = 2;
    }
}

// One accepted step. A failed corrector first retries with a new Jacobian, then with
// a quarter of the step, and at the minimum step at order 1 gives up ("UNCONVEG").
// Between reviews steps are accepted without an error test; a review may recompute
// the step with another step size and order.
void TGearIntegrator::Step(std::vector<double>& state, double maxStep) {
    Status = StatusRunning;
    hLimit_ = std::min(settings_.HMAX, maxStep);
    failures_ = 1;
    errorFailures_ = 0;
    constantPredictor_ = false;
    A_[2] = -1.0;
    bool save = true;
    if (start_) {
        Y[0] = state;
        FindActive();
        IWEVAL_ = 1;
        H = std::min(settings_.H0, hLimit_);
        HOLD_ = H;
        hScaled_ = H;
        Evaluate(Y[0], F_);
        for (int i = 0; i < N; ++i)
            Y[1][i] = H * F_[i];
        ComputeJacobian();
        if (!ResetToOrder1()) return;
    } else {
        double target = std::min(H, hLimit_);
        if (review_.pending) {
            ApplyOrderChange();
            target = std::min(H * review_.ratio, hLimit_);
            review_.pending = false;
        }
        // A stop time ahead shortens the step so that it ends there.
        if (target != H) {
            H = target;
            Rescale();
            IWEVAL_ = 2;
        }
    }
    HOLD_ = H;
    for (;;) {
        if (save) {
            for (int j = 0; j < L_; ++j)
                saved_[j] = Y[j];
            HOLD_ = hScaled_;
        }
        save = false;
        Predict();
        if (!Correct()) {
            ++counts_.correctorFailures;
            failures_ += 1;
            RestoreFromSaved();
            if (failures_ == 2) {
                IWEVAL_ = 1;
                if (start_) {
                    IWEVAL_ = 0;
                    start_ = false;
                }
                continue;
            }
            IWEVAL_ = 2;
            double reduced = H * 0.25;
            if (reduced > HMIN) {
                H = reduced;
                Rescale();
                if (failures_ <= 3 || NQ == 1) continue;
                ComputeJacobian();
            } else if (NQ == 1) {
                if (scaled_ && !constantPredictor_) {
                    // Very stiff: the derivative predicts values far beyond the solution,
                    // and the rounding of that prediction keeps the corrector from
                    // converging even at the minimum step. The corrector starts from the
                    // state itself instead (implicit Euler from the last point).
                    constantPredictor_ = true;
                    std::fill(Y[1].begin(), Y[1].end(), 0.0);
                    std::fill(saved_[1].begin(), saved_[1].end(), 0.0);
                    IWEVAL_ = 1;
                    failures_ = 1;
                    continue;
                }
                Status = StatusNotConverged;
                return;
            }
            if (!ResetToOrder1()) return;
            save = start_;
            continue;
        }
        if (scaled_ && !ErrorTestPassed()) {
            if (Status != StatusRunning) return;
            save = false;
            continue;
        }
        if (failures_ >= 3) IDOUB_ = L_ + 1;
        IDOUB_ -= 1;
        IWEVAL_ = 0;
        if (IDOUB_ >= 0) {
            Accept();
            break;
        }
        if (Review()) break;
    }
    ++counts_.steps;
    state = Y[0];
}

// The Nordsieck rows hold h^j/j! y^(j) at the end of the step: the polynomial in
// s = (t - t1) / h interpolates the solution over the step.
void TGearIntegrator::Interpolate(double t, std::vector<double>& y) const {
    double s = (t - Y[0][0]) / hScaled_;
    // Constant components are their value (neither -0 nor infinite: the higher rows, zeros,
    // change nothing).
    y = Y[0];
    WithRowCount(L_, [&](auto rows) { InterpolateRows<rows()>(Y, s, active_, y); });
    y[0] = t;
}

} // namespace kr
