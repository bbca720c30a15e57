#pragma once

#include "engine/IntegrationMethod.h"

#include <functional>
#include <vector>

namespace kr {

class TCalculationData;
class TGearMethod;
struct TRunState;

// A run to the end time, or an interactive run without end.
enum class TRunKind { ToEnd, Interactive };

// How a run ended: it reached its end; a calculation error, non-convergence, the check
// model or the time budget stopped it; it was aborted or failed otherwise.
enum class TRunEnd { Completed = 0, CalculationError = 1, Aborted = 2 };

// One way of driving a run: the order of steps, changes from outside the method and
// outputs, and how a state of the method becomes the values the rate expressions read.
// A loop lives for one run of its simulator and keeps what that run needs besides the
// run state.
class TRunLoop {
public:
    virtual ~TRunLoop() = default;

    // Steps the simulator's method until the run ends; Completed when it reached its
    // end, CalculationError when a check stopped it.
    virtual TRunEnd Run(TCalculationData& data, int run) = 0;
    // The state `y` as the rate expressions see it.
    virtual void RatesView(const std::vector<double>& y, std::vector<double>& conc) = 0;
    // State components the run sets itself (their derivatives are 0).
    virtual const std::vector<int>& SetByRun() const = 0;
    // After the state was changed from outside the run (a perturbation): makes the values
    // the run sets itself agree with it.
    virtual void StateChanged(std::vector<double>& /*state*/) {}
};

// Discontinuities found where they happen (LocatedRun.cpp).
class TLocatedLoop final : public TRunLoop {
public:
    TLocatedLoop(TGearMethod& simulator, TRunState& run, TRunKind kind)
        : s_(simulator), r_(run), kind_(kind) {}

    TRunEnd Run(TCalculationData& data, int run) override;
    void RatesView(const std::vector<double>& y, std::vector<double>& conc) override {
        DerivedConcentrations(y, conc);
    }
    const std::vector<int>& SetByRun() const override { return excluded_; }
    void StateChanged(std::vector<double>& state) override { SyncDerived(state); }

    // For each column of the Jacobian, the rows it can reach; empty when not known.
    std::vector<std::vector<int>> JacobianStructure() const;

private:
    void Prepare();
    std::vector<double> KindScales() const;
    void DerivedConcentrations(const std::vector<double>& y, std::vector<double>& conc);
    void SyncDerived(std::vector<double>& y);
    void ApplySignalsBeforeStop(std::vector<double>& conc);
    double NextStop() const;
    bool DiscontinuityAt(const std::vector<double>& y);
    double LocateDiscontinuity(double t0, double t1, double& lo);
    static double InstantNear(double lo, double hi);
    void RecordInterpolated(TCalculationData& data, int run, double limit, bool inclusive,
                            bool notBeyond = false);
    void RecordCurrent(TCalculationData& data, int run);

    TGearMethod& s_;
    TRunState& r_;
    const TRunKind kind_;
    std::vector<int> excluded_;      // state indices the run sets itself (rule targets, signals)
    std::vector<int> smoothSignals_; // signals evaluated inside the right-hand side
    int rulePasses_ = 1;
    bool ruleLikeEvents_ = false; // "Always" events that act like algebraic rules
    bool rulesSetCompartments_ = false;
    bool stepping_ = false; // a step toward the known change at edge_ is being taken
    double edge_ = 0.0;
    std::vector<double> probe_, outputState_;
};

// Changes applied after every step, as stored results were computed (LiteralRun.cpp).
class TLiteralLoop final : public TRunLoop {
public:
    TLiteralLoop(TGearMethod& simulator, TRunState& run, TRunKind kind)
        : s_(simulator), r_(run), kind_(kind) {}

    TRunEnd Run(TCalculationData& data, int run) override;
    void RatesView(const std::vector<double>& y, std::vector<double>& conc) override;
    const std::vector<int>& SetByRun() const override { return none_; }

private:
    void RecordOutput(TCalculationData& data, int run, bool convert);
    void StoreRow(TCalculationData& data, int run, int column, const std::vector<double>& y,
                  bool convert) const;
    void ApplyExternalChanges(TCalculationData& data, int run);
    void RecordExactOutputs(TCalculationData& data, int run, bool beforeChanges);
    void LeaveSteadyState();

    TGearMethod& s_;
    TRunState& r_;
    const TRunKind kind_;
    const std::vector<int> none_;
};

} // namespace kr
