/*
 * Explicit fixed-step integration: Step keeps copies of the state before and after Advance, and
 * Interpolate draws a straight line between them, using component 0 as time. Each subclass
 * supplies Advance from evaluations of the right-hand side: one for Euler and four stages for
 * Runge-Kutta. Restart sets both copies to the state, so interpolating before the first step
 * returns that state.
 */
#include "engine/FixedStepIntegrators.h"

#include <algorithm>

namespace kr {

void TFixedStepIntegrator::Step(std::vector<double>& state, double maxStep) {
    before_ = state;
    // The step is the smaller of the configured maximum and the caller's limit, for example the
    // distance to a stop time.
    Advance(state, std::min(settings_.HMAX, maxStep));
    after_ = state;
    Status = TStepStatus::Running;
}

void TFixedStepIntegrator::Interpolate(double t, std::vector<double>& y) const {
    const double t0 = before_[0], t1 = after_[0];
    // If no time has passed, as after Restart, w is 1 and the later copy is used. For example, t0
    // 0, t1 0.1 and t 0.025 give w 0.25.
    double w = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0;
    y.resize(after_.size());
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = before_[i] + w * (after_[i] - before_[i]);
    y[0] = t;
}

void TRungeKuttaIntegrator::Advance(std::vector<double>& y, double h) {
    for (auto* v : {&k1_, &k2_, &k3_, &k4_, &stage_})
        v->resize(n_);
    const std::vector<double> y0 = y;
    rhs_.Evaluate(y0, k1_);
    for (int i = 0; i < n_; ++i)
        stage_[i] = y0[i] + h * k1_[i] / 2.0;
    rhs_.Evaluate(stage_, k2_);
    for (int i = 0; i < n_; ++i)
        stage_[i] = y0[i] + h * k2_[i] / 2.0;
    rhs_.Evaluate(stage_, k3_);
    for (int i = 0; i < n_; ++i)
        stage_[i] = y0[i] + h * k3_[i];
    rhs_.Evaluate(stage_, k4_);
    for (int i = 0; i < n_; ++i)
        y[i] = y0[i] + h * (k1_[i] + 2.0 * k2_[i] + 2.0 * k3_[i] + k4_[i]) / 6.0;
}

void TEulerIntegrator::Advance(std::vector<double>& y, double h) {
    f_.resize(n_);
    rhs_.Evaluate(y, f_);
    for (int i = 0; i < n_; ++i)
        y[i] += h * f_[i];
}

} // namespace kr
