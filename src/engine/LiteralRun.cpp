// The literal loop, as results stored by earlier versions were computed: every change
// from outside the integrator is applied after each step and followed by a restart,
// and the outputs hold the end of the step that reached them.
#include "engine/ChangeConditions.h"
#include "engine/GearMethod.h"
#include "engine/RunLoop.h"
#include "results/CalculationData.h"

#include <algorithm>
#include <cmath>

namespace kr {

// Rates read the state with species as concentrations; the run sets nothing itself.
void TLiteralLoop::RatesView(const std::vector<double>& y, std::vector<double>& conc) {
    conc = y;
    r_.ToConcentrations(conc);
}

void TLiteralLoop::StoreRow(TCalculationData& data, int run, int column,
                            const std::vector<double>& y, bool convert) const {
    std::vector<double> values = y;
    if (convert) r_.ToConcentrations(values);
    for (int c = 0; c < r_.N; ++c)
        data.SetCalcValue(run, c, values[c], column);
}

void TLiteralLoop::RecordOutput(TCalculationData& data, int run, bool convert) {
    if (s_.OutputColumn < data.RowCount) StoreRow(data, run, s_.OutputColumn, r_.State, convert);
    s_.OutputColumn += 1;
    s_.NextOutputTime += s_.OutputInterval;
}

// Signals, perturbations, rules and events act on concentrations; the integrator
// goes on with amounts in the compartment sizes it had before the changes.
void TLiteralLoop::ApplyExternalChanges(TCalculationData& data, int run) {
    s_.WithConcentrations([&] {
        bool perturbed = s_.Conditions->ApplyAfterStep(r_);
        // The perturbed state replaces the next regular output row.
        if (perturbed && !s_.ExactOutputTimes) {
            if (kind_ == TRunKind::Interactive)
                s_.Emit(data, run, kind_, r_.State);
            else
                RecordOutput(data, run, false);
        }
    });
    s_.RestartIntegrator();
}

// Records every output time passed by the last step at that exact time: those within
// the step interpolated before the changes at its end, one at the end of the step from
// the state after them.
void TLiteralLoop::RecordExactOutputs(TCalculationData& data, int run, bool beforeChanges) {
    const double t1 = r_.State[0];
    const double end = t1 * (1.0 + 1e-13);
    std::vector<double> y(r_.N);
    while (s_.OutputColumn <= s_.OutputPoints && s_.NextOutputTime <= end) {
        double target = s_.OutputColumn * s_.OutputInterval + data.GetCalcValue(run, 0, 0);
        const bool atEnd = std::fabs(target - t1) <= 1e-13 * std::max(1.0, std::fabs(t1));
        if (beforeChanges && atEnd) break;
        if (beforeChanges) {
            s_.method_->Interpolate(target, y);
            r_.ToConcentrations(y);
            if (s_.Conditions) {
                s_.Conditions->ApplyAlgebraicRulesTo(r_, y);
                if (s_.Conditions->HasRuleLikeEvents()) {
                    s_.Conditions->ApplyRuleLikeEventsTo(r_, y);
                    s_.Conditions->ApplyAlgebraicRulesTo(r_, y);
                }
            }
        } else {
            y = r_.State;
            r_.ToConcentrations(y);
        }
        y[0] = target;
        s_.Emit(data, run, kind_, y);
    }
}

// A run that reached a steady state goes on: the state stays, time advances to the
// next output time (at most one maximal step at a time) so that signals, rules and
// events still act and every output row is written.
void TLiteralLoop::LeaveSteadyState() {
    double t = r_.State[0];
    double next = t + s_.Settings.HMAX;
    if (s_.NextOutputTime > t && s_.NextOutputTime < next) next = s_.NextOutputTime;
    r_.State[0] = next;
    s_.Status = TStepStatus::Running;
    s_.RestartIntegrator();
}

TRunEnd TLiteralLoop::Run(TCalculationData& data, int run) {
    const bool external = s_.Conditions && s_.Conditions->HasExternalChanges();
    s_.method_->Restart(r_.State);
    while (!s_.Finished(kind_)) {
        if (s_.Conditions && s_.Conditions->HasSwitches()) s_.Conditions->UpdateSwitchFactors(r_);
        // With outputs at their exact times, steps end on them, so that changes whose
        // conditions hold at an output time act before its row is written.
        double room = HUGE_VAL;
        double target = HUGE_VAL;
        if (s_.ExactOutputTimes && kind_ == TRunKind::ToEnd) {
            target = s_.OutputColumn * s_.OutputInterval + data.GetCalcValue(run, 0, 0);
            if (target > r_.State[0]) room = target - r_.State[0];
        }
        s_.method_->Step(r_.State, room);
        if (room < HUGE_VAL &&
            std::fabs(r_.State[0] - target) <= 1e-13 * std::max(1.0, std::fabs(target)))
            r_.State[0] = target;
        s_.Status = s_.method_->Status;
        if (!s_.AfterStepChecks(s_.started_)) return TRunEnd::CalculationError;
        if (s_.Status == TStepStatus::SteadyState) LeaveSteadyState();
        const bool exact = s_.ExactOutputTimes && kind_ == TRunKind::ToEnd;
        if (exact) RecordExactOutputs(data, run, true);
        if (external) ApplyExternalChanges(data, run);
        if (exact) RecordExactOutputs(data, run, false);
        // The interactive run restarts after every step.
        if (kind_ == TRunKind::Interactive) s_.RestartIntegrator();
        if ((!s_.ExactOutputTimes || kind_ == TRunKind::Interactive) &&
            r_.State[0] >= s_.NextOutputTime) {
            std::vector<double> conc = r_.State;
            r_.ToConcentrations(conc);
            s_.Emit(data, run, kind_, conc);
        }
        if (kind_ == TRunKind::ToEnd) s_.Report();
    }
    return TRunEnd::Completed;
}

} // namespace kr
