#pragma once

#include "engine/CroutSolver.h"
#include "engine/ModelFunctions.h"

#include <array>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace kr {

class TCalculationData;
class TChangeConditions;

// Integrator status texts.
inline constexpr const char* StatusRunning = "STILLCLR";
inline constexpr const char* StatusNotConverged = "UNCONVEG";
inline constexpr const char* StatusSteadyState = "UNCHANGE";

// Integrates the derived model with the Gear method (variable-step, variable-order
// BDF in Nordsieck form, orders 1 to 5), classical Runge-Kutta or explicit Euler,
// and records the state at equally spaced output times.
class TGearMethod {
public:
    // Settings of the next run.
    std::string Method = "Gear";
    double H0 = 1e-6, HMIN = 1e-12, HMAX = 0.1, EPS = 0.1;
    double EndTime = 1.0;
    double OutputInterval = 0.01;
    int OutputPoints = 100;
    bool ExactOutputTimes = false;
    bool UseRandSeed = false; // seeds of the compiled libraries
    int RandSeed = 0;

    // The model: state count N (time, variables, check model), the per-variable
    // compartment state number (> 0) and amount flag, and its functions.
    int N = 0;
    std::vector<int> CompartmentIndex;
    std::vector<bool> IsAmount;
    bool HasCompartments = false;
    TModelFunctions* Functions = nullptr;
    TChangeConditions* Conditions = nullptr;

    std::vector<double> InitialValues;
    std::vector<double> ParameterValues;
    std::vector<double> RateValues;
    std::vector<double> StateValues; // the state as the rate expressions see it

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

    // Outcome of the last run.
    std::string Status = StatusRunning;
    int ErrorCode = 10;
    TEvaluationPlace ErrorPlace;

    // Integrates run `run` and fills rows 0..OutputPoints of the calculation data.
    // Returns 0 completed, 1 calculation error, 2 aborted or other error.
    int RunIntegration(TCalculationData& data, int run);
    // Runs without an end until a status, the check model or an exception stops it
    // (the user's stop arrives as an AbortError from WaitForTick or Output).
    int RunInteractive(TCalculationData& data, int run);
    // Writes the current state as one comma-separated line and advances the output time.
    void RecordOutputToFile(std::ostream& out);

    // The pieces of a run, public for the analyses and the tests.
    void InitializeRun(TCalculationData& data, int run);
    void EvaluateDerivatives(const std::vector<double>& y, std::vector<double>& f);
    void GearStep();
    void RungeKuttaStep();
    void EulerStep();
    void RestartIntegrator();
    void RecordOutput(TCalculationData& data, int run);
    // Records a state that already holds concentrations.
    void RecordOutputAsIs(TCalculationData& data, int run);
    double Time() const { return Y[0][0]; }
    std::vector<double>& State() { return Y[0]; }

    // Nordsieck array: row j holds h^j/j! times the j-th derivative.
    std::array<std::vector<double>, 7> Y;
    double H = 0.0;
    int NQ = 1;
    double NextOutputTime = 0.0;
    int OutputColumn = 1;

private:
    void Step();
    void ComputeJacobian();
    void UpdatePattern();
    bool ResetToOrder1();
    void SetOrder();
    void Rescale();
    void Predict();
    bool Correct();
    void Solve(std::vector<double>& r);
    bool Review();
    void Accept();
    void RestoreFromSaved();
    void ToConcentrations(std::vector<double>& y) const;
    void StoreRow(TCalculationData& data, int run, int column, const std::vector<double>& y,
                  bool convert = true) const;
    void ApplyExternalChanges(TCalculationData& data, int run);
    void RecordExactOutputs(TCalculationData& data, int run, const std::vector<double>& before);
    void LeaveSteadyState();
    bool CheckModelHolds();
    void ConvertInitialConcentrations();

    std::array<std::vector<double>, 9> saved_;
    std::vector<double> F_, YMAX_, BND_, EDN_, E_, EUP_, J_, delta_, f0_, f1_;
    std::vector<std::vector<int>> pattern_; // non-zero columns of each Jacobian row
    TCroutSolver solver_;
    std::array<double, 7> A_{};
    int L_ = 2, IDOUB_ = 2, IWEVAL_ = 1, failures_ = 1;
    double ENQ1_ = 0, ENQ2_ = 0, ENQ3_ = 0, HOLD_ = 0;
    bool start_ = true;
    double hScaled_ = 0.0; // step size the Nordsieck rows are currently scaled to
};

} // namespace kr
