#pragma once

#include "engine/IntegrationMethod.h"

#include <vector>

namespace kr {

// Explicit fixed-step methods: every step is the maximal step (or the distance to the
// next stop time when that is shorter), without error control. Within a step the
// solution is interpolated linearly.
class TFixedStepIntegrator : public TIntegrationMethod {
public:
    TFixedStepIntegrator(const TIntegratorSettings& settings, TRightHandSide& rhs, int n)
        : settings_(settings), rhs_(rhs), n_(n) {}

    void Restart(const std::vector<double>& state) override { before_ = after_ = state; }
    void Step(std::vector<double>& state, double maxStep) override;
    void Interpolate(double t, std::vector<double>& y) const override;
    double StepSize() const override { return settings_.HMAX; }

protected:
    // Advances y by h.
    virtual void Advance(std::vector<double>& y, double h) = 0;

    TIntegratorSettings settings_;
    TRightHandSide& rhs_;
    int n_;
    std::vector<double> before_, after_;
};

// The classical fourth-order Runge-Kutta method.
class TRungeKuttaIntegrator : public TFixedStepIntegrator {
public:
    using TFixedStepIntegrator::TFixedStepIntegrator;

private:
    void Advance(std::vector<double>& y, double h) override;
    std::vector<double> k1_, k2_, k3_, k4_, stage_;
};

// The explicit Euler method (the one for stochastic reaction steps).
class TEulerIntegrator : public TFixedStepIntegrator {
public:
    using TFixedStepIntegrator::TFixedStepIntegrator;

private:
    void Advance(std::vector<double>& y, double h) override;
    std::vector<double> f_;
};

} // namespace kr
