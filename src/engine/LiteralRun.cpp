// The run loop as results stored by earlier versions were computed: every change
// from outside the integrator is applied after each step and followed by a restart,
// and the outputs hold the end of the step that reached them.
#include "engine/ChangeConditions.h"
#include "engine/GearMethod.h"
#include "results/CalculationData.h"

#include <algorithm>
#include <cmath>

namespace kr {

void TGearMethod::StoreRow(TCalculationData& data, int run, int column,
                           const std::vector<double>& y, bool convert) const {
    std::vector<double> values = y;
    if (convert) ToConcentrations(values);
    for (int c = 0; c < N; ++c)
        data.SetCalcValue(run, c, values[c], column);
}

void TGearMethod::RecordOutput(TCalculationData& data, int run, bool convert) {
    if (OutputColumn < data.RowCount) StoreRow(data, run, OutputColumn, State, convert);
    OutputColumn += 1;
    NextOutputTime += OutputInterval;
}

// Signals, perturbations, rules and events act on concentrations; the integrator
// goes on with amounts in the compartment sizes it had before the changes.
void TGearMethod::ApplyExternalChanges(TCalculationData& data, int run, RunKind kind) {
    WithConcentrations([&] {
        bool perturbed = Conditions->ApplyAfterStep(*this);
        // The perturbed state replaces the next regular output row.
        if (perturbed && !ExactOutputTimes) {
            if (kind == RunKind::Interactive)
                Emit(data, run, kind, State);
            else
                RecordOutput(data, run, false);
        }
    });
    RestartIntegrator();
}

// Records every output time passed by the last step at that exact time: those within
// the step interpolated before the changes at its end, one at the end of the step from
// the state after them.
void TGearMethod::RecordExactOutputs(TCalculationData& data, int run, RunKind kind,
                                     bool beforeChanges) {
    const double t1 = State[0];
    const double end = t1 * (1.0 + 1e-13);
    std::vector<double> y(N);
    while (OutputColumn <= OutputPoints && NextOutputTime <= end) {
        double target = OutputColumn * OutputInterval + data.GetCalcValue(run, 0, 0);
        const bool atEnd = std::fabs(target - t1) <= 1e-13 * std::max(1.0, std::fabs(t1));
        if (beforeChanges && atEnd) break;
        if (beforeChanges) {
            method_->Interpolate(target, y);
            ToConcentrations(y);
            if (Conditions) {
                Conditions->ApplyAlgebraicRulesTo(*this, y);
                if (Conditions->HasRuleLikeEvents()) {
                    Conditions->ApplyRuleLikeEventsTo(*this, y);
                    Conditions->ApplyAlgebraicRulesTo(*this, y);
                }
            }
        } else {
            y = State;
            ToConcentrations(y);
        }
        y[0] = target;
        Emit(data, run, kind, y);
    }
}

// A run that reached a steady state goes on: the state stays, time advances to the
// next output time (at most one maximal step at a time) so that signals, rules and
// events still act and every output row is written.
void TGearMethod::LeaveSteadyState() {
    double t = State[0];
    double next = t + Settings.HMAX;
    if (NextOutputTime > t && NextOutputTime < next) next = NextOutputTime;
    State[0] = next;
    Status = TStepStatus::Running;
    RestartIntegrator();
}

TRunEnd TGearMethod::LiteralLoop(TCalculationData& data, int run, RunKind kind) {
    const bool external = Conditions && Conditions->HasExternalChanges();
    method_->Restart(State);
    while (!Finished(kind)) {
        if (Conditions && Conditions->HasSwitches()) Conditions->UpdateSwitchFactors(*this);
        // With outputs at their exact times, steps end on them, so that changes whose
        // conditions hold at an output time act before its row is written.
        double room = HUGE_VAL;
        double target = HUGE_VAL;
        if (ExactOutputTimes && kind == RunKind::ToEnd) {
            target = OutputColumn * OutputInterval + data.GetCalcValue(run, 0, 0);
            if (target > State[0]) room = target - State[0];
        }
        method_->Step(State, room);
        if (room < HUGE_VAL &&
            std::fabs(State[0] - target) <= 1e-13 * std::max(1.0, std::fabs(target)))
            State[0] = target;
        Status = method_->Status;
        if (!AfterStepChecks(started_)) return TRunEnd::CalculationError;
        if (Status == TStepStatus::SteadyState) LeaveSteadyState();
        const bool exact = ExactOutputTimes && kind == RunKind::ToEnd;
        if (exact) RecordExactOutputs(data, run, kind, true);
        if (external) ApplyExternalChanges(data, run, kind);
        if (exact) RecordExactOutputs(data, run, kind, false);
        // The interactive run restarts after every step.
        if (kind == RunKind::Interactive) RestartIntegrator();
        if ((!ExactOutputTimes || kind == RunKind::Interactive) && State[0] >= NextOutputTime) {
            std::vector<double> conc = State;
            ToConcentrations(conc);
            Emit(data, run, kind, conc);
        }
        if (kind == RunKind::ToEnd) Report();
    }
    return TRunEnd::Completed;
}

} // namespace kr
