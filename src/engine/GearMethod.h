#pragma once

#include "engine/IntegrationMethod.h"
#include "engine/RunState.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kr {

class TCalculationData;
class TChangeConditions;
struct TMathematicalModel;

// How a run ended: it reached its end; a calculation error, non-convergence, the check
// model or the time budget stopped it; it was aborted or failed otherwise.
enum class TRunEnd { Completed = 0, CalculationError = 1, Aborted = 2 };

// The run driver: integrates the derived model with the chosen method from the
// initial state, lets signals, switches, perturbations, rules and events act on the
// run state, and records the state at equally spaced output times.
class TGearMethod : public TRunState, private TRightHandSide {
public:
    TGearMethod();
    TGearMethod(const TGearMethod&) = default;
    TGearMethod& operator=(const TGearMethod&) = default;
    ~TGearMethod() override;

    // Settings of the next run.
    TIntegratorSettings Settings;
    double EndTime = 1.0;
    double OutputInterval = 0.01;
    int OutputPoints = 100;
    // Literal stepping only: interpolate the outputs at their exact times (located
    // stepping always does).
    bool ExactOutputTimes = false;
    bool UseRandSeed = false; // seeds of the compiled libraries
    int RandSeed = 0;
    TChangeConditions* Conditions = nullptr;
    // The derived terms, when known: their references give the Jacobian's structure.
    const TMathematicalModel* Model = nullptr;

    // Called after every step with the progress in percent; may raise AbortError.
    std::function<void(int)> Progress;

    // Estimation runs: the data set's time budget in milliseconds (null otherwise) and
    // the counts the estimation log keeps.
    double* TimeBudget = nullptr;
    int TimeOuts = 0;
    int CheckModelFailures = 0;

    // Interactive runs: waits until the pacing timer releases the next output, and
    // receives the state at each output time (as rate expressions see it).
    std::function<void()> WaitForTick;
    std::function<void(const std::vector<double>&)> Output;
    // Interactive runs, called from Output only: replaces variables of the state at the
    // output time by new values (concentrations, as Output sees them; a species keeps
    // its concentration when its compartment's size changes) and restarts the method
    // from the changed state.
    void PerturbState(const std::vector<std::pair<int, double>>& values);

    // The method of the last run (null before the first), for its work counts.
    const TIntegrationMethod* Method() const { return method_.method.get(); }

    // Outcome of the last run.
    TStepStatus Status = TStepStatus::Running;
    int ErrorCode = 10;
    TEvaluationPlace ErrorPlace;

    // Integrates run `run` and fills rows 0..OutputPoints of the calculation data.
    // Returns 0 completed, 1 calculation error, 2 aborted or other error.
    int RunIntegration(TCalculationData& data, int run);
    // Runs without an end until a status, the check model or an exception stops it
    // (the user's stop arrives as an AbortError from WaitForTick or Output).
    int RunInteractive(TCalculationData& data, int run);
    // Writes a state (as rate expressions see it) as one comma-separated line.
    static void WriteOutputLine(std::ostream& out, const std::vector<double>& state);

    // The pieces of a run, public for the analyses and the tests.
    void InitializeRun(TCalculationData& data, int run);
    void EvaluateDerivatives(const std::vector<double>& y, std::vector<double>& f);
    void RestartIntegrator();
    double NextOutputTime = 0.0;
    int OutputColumn = 1;

private:
    enum class RunKind { ToEnd, Interactive };
    TRunEnd Run(TCalculationData& data, int run, RunKind kind);
    // Both return Completed when the run reached its end, CalculationError when a check
    // stopped it.
    TRunEnd LiteralLoop(TCalculationData& data, int run, RunKind kind);
    TRunEnd LocatedLoop(TCalculationData& data, int run, RunKind kind);
    bool Finished(RunKind kind) const;
    void Report();
    bool AfterStepChecks(double started);

    // Right-hand side for the methods.
    void Evaluate(const std::vector<double>& y, std::vector<double>& f) override {
        EvaluateDerivatives(y, f);
    }
    bool Random() const override;

    // Located stepping.
    void PrepareLocated();
    std::vector<std::vector<int>> JacobianStructure() const;
    std::vector<double> KindScales() const;
    void DerivedConcentrations(const std::vector<double>& y, std::vector<double>& conc);
    void SyncDerived(std::vector<double>& y);
    void ApplySignalsBeforeStop(std::vector<double>& conc);
    double NextStop(RunKind kind) const;
    bool DiscontinuityAt(const std::vector<double>& y);
    double LocateDiscontinuity(double t0, double t1, double& lo);
    static double InstantNear(double lo, double hi);
    void WithConcentrations(const std::function<void()>& change);
    void Emit(TCalculationData& data, int run, RunKind kind, const std::vector<double>& conc);
    void RecordInterpolated(TCalculationData& data, int run, RunKind kind, double limit,
                            bool inclusive, bool notBeyond = false);
    void RecordCurrent(TCalculationData& data, int run, RunKind kind);

    // Literal stepping.
    void RecordOutput(TCalculationData& data, int run, bool convert);
    void StoreRow(TCalculationData& data, int run, int column, const std::vector<double>& y,
                  bool convert) const;
    void ApplyExternalChanges(TCalculationData& data, int run, RunKind kind);
    void RecordExactOutputs(TCalculationData& data, int run, RunKind kind, bool beforeChanges);
    void LeaveSteadyState();
    bool CheckModelHolds();
    void ConvertInitialConcentrations();
    void FindHeldInResizing();

    // The method of the current run; it refers to this driver, so a copy starts without.
    struct MethodSlot {
        std::unique_ptr<TIntegrationMethod> method;
        MethodSlot() = default;
        MethodSlot(const MethodSlot&) {}
        MethodSlot& operator=(const MethodSlot&) {
            method.reset();
            return *this;
        }
        TIntegrationMethod* operator->() const { return method.get(); }
        explicit operator bool() const { return method != nullptr; }
    } method_;
    double started_ = 0.0; // steady clock at the start of the run, in milliseconds
    double firstOutputTime_ = 0.0;
    std::vector<int> excluded_;      // state indices the run sets itself (rule targets, signals)
    std::vector<int> smoothSignals_; // signals evaluated inside the right-hand side
    int rulePasses_ = 1;
    bool ruleLikeEvents_ = false;     // "Always" events that act like algebraic rules
    std::vector<int> heldInResizing_; // boundary concentrations kept as amounts
    bool rulesSetCompartments_ = false;
    bool stepping_ = false; // a step toward the known change at edge_ is being taken
    double edge_ = 0.0;
    std::vector<double> conc_, probe_, outputState_;
};

} // namespace kr
