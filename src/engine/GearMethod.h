#pragma once

#include "engine/IntegrationMethod.h"
#include "engine/RunLoop.h"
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

// The simulator: integrates the derived model with the chosen method from the initial
// state, lets signals, switches, perturbations, rules and events act on the run state,
// and records the state at equally spaced output times. It owns the run state, the
// settings and callbacks of the next run, and for the run under way an integration
// method (TIntegrationMethod) and the loop that drives it (TRunLoop: located or
// literal stepping), which evaluates the right-hand side for the method.
class TGearMethod : private TRightHandSide {
public:
    TGearMethod();
    TGearMethod(const TGearMethod&) = default;
    TGearMethod& operator=(const TGearMethod&) = default;
    ~TGearMethod() override;

    // What the run acts on: its layout and model functions (set before a run), the state,
    // the parameters and the rates.
    TRunState RunState;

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
    const TIntegrationMethod* Method() const { return method_.value.get(); }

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
    friend class TLocatedLoop;
    friend class TLiteralLoop;

    TRunEnd Run(TCalculationData& data, int run, TRunKind kind);
    bool Finished(TRunKind kind) const;
    void Report();
    bool AfterStepChecks(double started);
    void ConvertInitialConcentrations();
    void FindHeldInResizing();
    void WithConcentrations(const std::function<void()>& change);
    bool CheckModelHolds();
    void Emit(TCalculationData& data, int run, TRunKind kind, const std::vector<double>& conc);

    // Right-hand side for the methods.
    void Evaluate(const std::vector<double>& y, std::vector<double>& f) override {
        EvaluateDerivatives(y, f);
    }
    bool Random() const override;

    // The method and the loop of the current run; they refer to this simulator, so a copy
    // starts without.
    template <class T> struct RunSlot {
        std::unique_ptr<T> value;
        RunSlot() = default;
        RunSlot(const RunSlot&) {}
        RunSlot& operator=(const RunSlot&) {
            value.reset();
            return *this;
        }
        T* operator->() const { return value.get(); }
        explicit operator bool() const { return value != nullptr; }
    };
    RunSlot<TIntegrationMethod> method_;
    RunSlot<TRunLoop> loop_;
    double started_ = 0.0; // steady clock at the start of the run, in milliseconds
    double firstOutputTime_ = 0.0;
    std::vector<int> heldInResizing_; // boundary concentrations kept as amounts
};

} // namespace kr
