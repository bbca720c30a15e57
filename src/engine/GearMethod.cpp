/*
 * Drives one simulation run of the model. Run builds the run's state from the calculation data,
 * converts initial concentrations to amounts, makes the integration method with this object as its
 * right-hand side, and hands control to a located or literal stepping loop. The integrator calls
 * EvaluateDerivatives, which passes the state through the loop's view (or converts it to
 * concentrations) before the model's derivatives are taken. RunState is shared by all these steps;
 * PerturbState changes it between steps and then restarts the integrator. Errors thrown during the
 * loop are caught in Run and turned into run-end codes.
 */
#include "engine/GearMethod.h"

#include "engine/ChangeConditions.h"
#include "engine/MathematicalModel.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "results/CalculationData.h"

#include <chrono>
#include <cmath>
#include <ostream>

namespace kr {

namespace {

double NowMilliseconds() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TGearMethod::TGearMethod() = default;
TGearMethod::~TGearMethod() = default;

bool TGearMethod::Random() const {
    return RunState.Functions->UsesRandomNumbers();
}

void TGearMethod::EvaluateDerivatives(const std::vector<double>& y, std::vector<double>& f) {
    // Cleared so that any place Derivatives reports belongs to this evaluation alone.
    ErrorPlace = {};
    if (loop_) {
        loop_->RatesView(y, RunState.StateValues);
    } else {
        RunState.StateValues = y;
        RunState.ToConcentrations(RunState.StateValues);
    }
    RunState.Functions->Derivatives(RunState.StateValues, RunState.ParameterValues,
                                    RunState.RateValues, f, ErrorPlace);
    // Component 0 is time, so its derivative is always 1.
    f[0] = 1.0;
    // Boundary species held as concentrations keep their amounts while their compartment
    // grows or shrinks: d(S)/dt = -S (dC/dt) / C.
    for (int i : heldInResizing_) {
        int c = RunState.CompartmentIndex[i];
        // Example: amount 2 in a compartment of size 4 growing at 1 gives -2*1/4 = -0.5, so the
        // concentration stays constant. A compartment of size 0 leaves the model's derivative as
        // it is.
        if (y[c] != 0.0) f[i] = -y[i] * f[c] / y[c];
    }
    // Components the run sets itself get derivative 0, so the integrator never moves them between
    // settings.
    if (loop_)
        for (int i : loop_->SetByRun())
            f[i] = 0.0;
}

void TGearMethod::RestartIntegrator() {
    if (method_) method_->Restart(RunState.State);
}

void TGearMethod::InitializeRun(TCalculationData& data, int run) {
    RunState.StateValues.assign(RunState.N, 0.0);
    RunState.InitialValues.assign(RunState.N, 0.0);
    for (int c = 0; c < RunState.N; ++c)
        RunState.InitialValues[c] = data.GetCalcValue(run, c, 0);
    RunState.State = RunState.InitialValues;
    loop_.value.reset();
    RunState.Functions->BeginRun(UseRandSeed, RandSeed);
    // A zero or near-zero initial step replaces all three step settings with defaults, not just
    // H0.
    if (Settings.H0 <= 1e-21) {
        Settings.H0 = 2e-5;
        Settings.HMAX = 4e-4;
        Settings.HMIN = 1e-41;
    }
    if (Conditions) {
        Conditions->InitialStep = Settings.H0;
        Conditions->InitializeRun(RunState, data, run);
    }
    data.MarkRowsMissing(run, RunState.N, 1);
    Status = TStepStatus::Running;
    OutputColumn = 1;
    // State[0] is the start time, so the first output falls one interval after it.
    firstOutputTime_ = RunState.State[0] + OutputInterval;
    NextOutputTime = firstOutputTime_;
}

// The integrator works with amounts: species in a compartment start as
// concentration times the compartment's initial size.
void TGearMethod::ConvertInitialConcentrations() {
    if (!RunState.HasCompartments) return;
    for (int i = 1; i < RunState.N; ++i) {
        int c = RunState.CompartmentIndex[i];
        // c > 0 skips species without a compartment. A compartment of initial size 1 leaves the
        // value unchanged, so the multiplication is skipped.
        if (c > 0 && !RunState.IsAmount[i] && RunState.InitialValues[c] != 1.0)
            RunState.State[i] *= RunState.InitialValues[c];
    }
}

// Boundary species held as concentrations that nothing else changes, in compartments
// whose sizes change with time.
void TGearMethod::FindHeldInResizing() {
    heldInResizing_.clear();
    if (!Model || !RunState.HasCompartments ||
        RunState.HeldAsConcentration.size() < static_cast<size_t>(RunState.N) ||
        Model->RightHandSides.size() != static_cast<size_t>(RunState.N))
        return;
    for (int i = 1; i < RunState.N; ++i) {
        int c = RunState.CompartmentIndex[i];
        // The right-hand sides are compared as text, so only a species whose expression is exactly
        // "0.0" counts as unchanged.
        if (RunState.HeldAsConcentration[i] && c > 0 && Model->RightHandSides[i] == "0.0" &&
            Model->RightHandSides[c] != "0.0")
            heldInResizing_.push_back(i);
    }
}

// Applies a change that works on concentrations; species keep their amounts in the
// compartment sizes they had before the change.
void TGearMethod::WithConcentrations(const std::function<void()>& change) {
    std::vector<double> copy;
    if (RunState.HasCompartments) {
        // The copy keeps the compartment sizes from before the change. Example: size 2 before,
        // concentration set to 3, gives amount 6.
        copy = RunState.State;
        RunState.ToConcentrations(RunState.State);
    }
    change();
    if (RunState.HasCompartments)
        for (int i = 1; i < RunState.N; ++i) {
            int c = RunState.CompartmentIndex[i];
            if (c > 0 && !RunState.IsAmount[i] && copy[c] != 1.0) RunState.State[i] *= copy[c];
        }
}

// The check model's enzyme total E + ES + EP stays 10 while the integration is sound.
bool TGearMethod::CheckModelHolds() {
    // The three components at N-5 to N-3 must sum to 10 within 1e-10.
    if (std::fabs(RunState.State[RunState.N - 5] + RunState.State[RunState.N - 4] +
                  RunState.State[RunState.N - 3] - 10.0) < 1e-10)
        return true;
    ErrorCode = CheckModelFailure;
    ++CheckModelFailures;
    return false;
}

bool TGearMethod::Finished(TRunKind kind) const {
    if (kind == TRunKind::Interactive) return false;
    // Runs go on while the next output time lies within one interval past EndTime and output
    // columns remain.
    return !(EndTime + OutputInterval >= NextOutputTime && OutputColumn <= OutputPoints);
}

void TGearMethod::Report() {
    if (Progress)
        Progress(
            static_cast<int>(std::lround(NextOutputTime / (EndTime + OutputInterval) * 100.0)));
}

// After each step: values too small to represent become 0; the time budget of an
// estimation, the check model and the method's status may end the run.
bool TGearMethod::AfterStepChecks(double started) {
    for (double& v : RunState.State)
        if (v != 0.0 && std::fabs(v) < TinyValue) v = 0.0;
    // The budget is multiplied by 100: a budget of 50 ms allows 5000 ms of wall time.
    if (TimeBudget && NowMilliseconds() - started > 100.0 * *TimeBudget) {
        ++TimeOuts;
        return false;
    }
    if (!CheckModelHolds()) return false;
    return Status == TStepStatus::Running || Status == TStepStatus::SteadyState;
}

// One output: a row of the calculation data, or the state handed to the interactive run.
void TGearMethod::Emit(TCalculationData& data, int run, TRunKind kind,
                       const std::vector<double>& conc) {
    if (kind == TRunKind::Interactive) {
        if (WaitForTick) WaitForTick();
        if (Output) Output(conc);
    } else if (OutputColumn < data.RowCount) {
        data.SetCalcRow(run, OutputColumn, conc.data(), RunState.N);
    }
    OutputColumn += 1;
    NextOutputTime += OutputInterval;
}

void TGearMethod::PerturbState(const std::vector<std::pair<int, double>>& values) {
    if (values.empty() || RunState.State.size() != static_cast<size_t>(RunState.N)) return;
    std::vector<double> conc = RunState.State;
    RunState.ToConcentrations(conc);
    for (const auto& [index, value] : values)
        if (index > 0 && index < RunState.N) conc[index] = value;
    // Back to amounts in the compartment sizes of the changed state.
    RunState.State = conc;
    for (int i = 1; i < RunState.N; ++i)
        RunState.State[i] = conc[i] * RunState.AmountFactor(conc, i);
    if (loop_) loop_->StateChanged(RunState.State);
    // The integrator's stepping history describes the old state, so it must start again from the
    // new one.
    RestartIntegrator();
}

void TGearMethod::WriteOutputLine(std::ostream& out, const std::vector<double>& state) {
    for (size_t i = 0; i < state.size(); ++i)
        out << (i ? "," : "") << FormatGeneral(state[i]);
    out << "\n";
}

int TGearMethod::RunIntegration(TCalculationData& data, int run) {
    return static_cast<int>(Run(data, run, TRunKind::ToEnd));
}

int TGearMethod::RunInteractive(TCalculationData& data, int run) {
    return static_cast<int>(Run(data, run, TRunKind::Interactive));
}

TRunEnd TGearMethod::Run(TCalculationData& data, int run, TRunKind kind) {
    ErrorCode = 10;
    ErrorPlace = {};
    // Interactive runs have no end time, so the settings are checked against an unbounded one.
    Settings.Check(kind == TRunKind::ToEnd ? EndTime : HUGE_VAL);
    started_ = NowMilliseconds();
    InitializeRun(data, run);
    ConvertInitialConcentrations();
    FindHeldInResizing();
    method_.value = MakeIntegrationMethod(Settings, *this, RunState.N);
    if (Settings.Stepping == TSteppingKind::Located)
        loop_.value = std::make_unique<TLocatedLoop>(*this, RunState, kind);
    else
        loop_.value = std::make_unique<TLiteralLoop>(*this, RunState, kind);
    TRunEnd result;
    try {
        result = loop_->Run(data, run);
    } catch (const NumericError& e) {
        ErrorCode = e.errorCode();
        // A numeric error keeps its own code, while any other Error only aborts the run.
        return TRunEnd::CalculationError;
    } catch (const Error&) {
        return TRunEnd::Aborted;
    }
    if (result == TRunEnd::Completed && TimeBudget)
        *TimeBudget = std::max(50.0, std::min(*TimeBudget, NowMilliseconds() - started_));
    return result;
}

} // namespace kr
