// The located loop: discontinuities found where they happen. Rules and smooth signals
// (sine, ramp, square) are part of every evaluation of the right-hand side, so rates
// always read current values. Switch thresholds and event triggers are watched after
// each step and, when one changed within the step, its time is found by bisection on
// the method's interpolating polynomial; the state is taken there, the change applied
// and the method restarted. Times known in advance (perturbation points, square-wave
// edges, delayed events) are hit exactly as stop times. Outputs are interpolated at
// their exact times.
#include "engine/ChangeConditions.h"
#include "engine/GearMethod.h"
#include "engine/MathematicalModel.h"
#include "engine/RunLoop.h"
#include "results/CalculationData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace kr {

namespace {

// Relative distance below which two times are the same time.
constexpr double TimeTolerance = 1e-12;
// Cascades of events that trigger each other at one time end after this many passes.
constexpr int MaxEventPasses = 1000;
// Values that start at 0 are weighed against this part of the model's largest initial
// value until they have grown.
constexpr double ErrorWeightFloor = 1e-9;
// Finite-difference increments are at least this part of that value, so that rounding
// in the right-hand sides does not swamp the difference.
constexpr double JacobianScaleFloor = 1e-3;
// A state at rest is left by a jump only where the jump skips this many times the steps
// a restart of the method costs: the restart's cost is an estimate in evaluations, and
// the steps after it climb from order 1.
constexpr double RestJumpMargin = 2.0;

bool SameTime(double a, double b) {
    return std::isfinite(b) && std::fabs(a - b) <= TimeTolerance * std::max(1.0, std::fabs(b));
}

void Merge(std::vector<int>& into, const std::vector<int>& from) {
    into.insert(into.end(), from.begin(), from.end());
    std::sort(into.begin(), into.end());
    into.erase(std::unique(into.begin(), into.end()), into.end());
}

} // namespace

// Which values the run sets itself, how many passes make chains of rules exact, and
// the error weights that follow the scale of the model.
void TLocatedLoop::Prepare() {
    excluded_.clear();
    smoothSignals_.clear();
    ruleLikeEvents_ = s_.Conditions && s_.Conditions->HasRuleLikeEvents();
    rulePasses_ = 1;
    rulesSetCompartments_ = false;
    if (s_.Conditions) {
        const auto& rules = s_.Conditions->AlgebraicRules;
        std::vector<int> ruleOf(r_.N, -1);
        for (size_t r = 0; r < rules.size(); ++r) {
            excluded_.push_back(rules[r].Target);
            ruleOf[rules[r].Target] = static_cast<int>(r);
            if (r_.HasCompartments && r_.CompartmentIndex[rules[r].Target] == -1)
                rulesSetCompartments_ = true;
        }
        // Level of each rule: one more than the deepest rule whose target it reads.
        std::vector<std::vector<int>> reads(rules.size());
        for (size_t r = 0; r < rules.size(); ++r)
            for (int s : rules[r].Reads.States)
                if (s >= 0 && s < r_.N && ruleOf[s] >= 0) reads[r].push_back(ruleOf[s]);
        std::vector<int> level(rules.size(), 0);
        for (size_t round = 0; round < rules.size(); ++round) {
            bool changed = false;
            for (size_t r = 0; r < rules.size(); ++r)
                for (int other : reads[r])
                    if (level[other] + 1 > level[r] && level[other] + 1 <= int(rules.size())) {
                        level[r] = level[other] + 1;
                        changed = true;
                    }
            if (!changed) break;
        }
        for (int l : level)
            rulePasses_ = std::max(rulePasses_, l + 1);
        for (const TEventData& e : s_.Conditions->Events)
            if (TChangeConditions::RuleLike(e))
                excluded_.insert(excluded_.end(), e.Targets.begin(), e.Targets.end());
        for (const TSignalData& s : s_.Conditions->Signals)
            if (TChangeConditions::Smooth(s)) {
                excluded_.push_back(s.State);
                smoothSignals_.push_back(s.State);
            }
        std::sort(excluded_.begin(), excluded_.end());
        excluded_.erase(std::unique(excluded_.begin(), excluded_.end()), excluded_.end());
    }
    if (s_.method_->ControlsLocalError()) {
        // Each weight is the largest magnitude the value has had; values that start at 0
        // are weighed against a small part of the largest initial value of their kind
        // (species amounts, compartment sizes, parameters), so that the weights follow
        // the units of the model.
        std::vector<double> scale = KindScales();
        std::vector<double> floor(r_.N), increment(r_.N);
        std::vector<bool> excluded(r_.N, false);
        for (int i : excluded_)
            excluded[i] = true;
        for (int i = 0; i < r_.N; ++i) {
            // Time and the check model keep the unit scale they were built for.
            bool own = i == 0 || i >= r_.N - 5;
            floor[i] = own ? std::max(1.0, std::fabs(r_.State[i]))
                           : std::max(std::fabs(r_.State[i]), ErrorWeightFloor * scale[i]);
            increment[i] = own ? 0.0 : std::max(floor[i], JacobianScaleFloor * scale[i]);
        }
        // Derivatives that are 0 whatever the state: right-hand sides "0.0" (unless the run
        // gives them a value, as to boundary species kept as amounts) and values the run sets.
        std::vector<bool> constant = excluded;
        if (s_.Model && static_cast<int>(s_.Model->RightHandSides.size()) == r_.N)
            for (int i = 1; i < r_.N; ++i)
                if (s_.Model->RightHandSides[i] == "0.0") constant[i] = true;
        for (int i : s_.heldInResizing_)
            constant[i] = excluded[i];
        constant[0] = false;
        s_.method_->SetErrorScale(std::move(floor), std::move(increment), std::move(excluded));
        s_.method_->SetStructure(JacobianStructure());
        s_.method_->SetConstantComponents(std::move(constant));
    }
}

// For each variable, the largest initial magnitude among the variables of its kind:
// species (amounts), compartments, parameters. A kind that starts at 0 everywhere takes
// the species' scale, and a model that starts at 0 everywhere the scale 1.
std::vector<double> TLocatedLoop::KindScales() const {
    auto kindOf = [this](int i) {
        if (static_cast<int>(r_.CompartmentIndex.size()) <= i) return 0;
        return r_.CompartmentIndex[i] == -1 ? 1 : r_.CompartmentIndex[i] == -2 ? 2 : 0;
    };
    std::array<double, 3> largest{};
    for (int i = 1; i < r_.N - 5; ++i)
        largest[kindOf(i)] = std::max(largest[kindOf(i)], std::fabs(r_.State[i]));
    for (double& value : largest)
        if (value == 0.0) value = largest[0];
    for (double& value : largest)
        if (value == 0.0) value = *std::max_element(largest.begin(), largest.end());
    for (double& value : largest)
        if (value == 0.0) value = 1.0;
    std::vector<double> scale(r_.N, 1.0);
    for (int i = 1; i < r_.N - 5; ++i)
        scale[i] = largest[kindOf(i)];
    return scale;
}

// For each column of the Jacobian, the rows it can reach: a right-hand side depends on
// the states and rates its term reads, a rate on the states of its terms, a state on
// its amount and its compartment's size, a rule target on what its rule reads and a
// smooth signal on time. Empty when the terms are not known. What each term reads comes
// from its parsed form, recorded once with the derived model.
std::vector<std::vector<int>> TLocatedLoop::JacobianStructure() const {
    if (!s_.Model || rulesSetCompartments_ ||
        static_cast<int>(s_.Model->RightHandSideReads.size()) != r_.N)
        return {};
    if (s_.Conditions && s_.Conditions->HasRuleLikeEvents()) return {};
    const size_t rates = s_.Model->RateReads.size();
    if (s_.Model->RateTerms.size() != rates) return {};
    std::vector<int> ruleOf(r_.N, -1), signal(r_.N, 0);
    if (s_.Conditions) {
        for (size_t r = 0; r < s_.Conditions->AlgebraicRules.size(); ++r)
            ruleOf[s_.Conditions->AlgebraicRules[r].Target] = static_cast<int>(r);
        for (int s : smoothSignals_)
            signal[s] = 1;
    }
    // Columns each state value depends on, resolving rules (a cycle counts as reading
    // everything its members read so far).
    std::vector<std::vector<int>> stateDeps(r_.N);
    std::vector<char> state(r_.N, 0); // 0 unknown, 1 in progress, 2 done
    std::function<const std::vector<int>&(int)> depsOf = [&](int n) -> const std::vector<int>& {
        if (state[n] != 0) return stateDeps[n];
        state[n] = 1;
        std::vector<int> deps;
        if (signal[n]) {
            deps = {0};
        } else if (ruleOf[n] >= 0) {
            for (int x : s_.Conditions->AlgebraicRules[ruleOf[n]].Reads.States)
                if (x >= 0 && x < r_.N) Merge(deps, x == n ? std::vector<int>{n} : depsOf(x));
        } else {
            deps = {n};
            if (r_.HasCompartments && r_.CompartmentIndex[n] > 0 && !r_.IsAmount[n])
                Merge(deps, {r_.CompartmentIndex[n]});
        }
        stateDeps[n] = std::move(deps);
        state[n] = 2;
        return stateDeps[n];
    };
    std::vector<std::vector<int>> rateDeps(rates);
    for (size_t j = 0; j < rates; ++j) {
        const TTermReads& reads = s_.Model->RateReads[j];
        for (int x : reads.States)
            if (x >= 0 && x < r_.N) Merge(rateDeps[j], depsOf(x));
        if (!reads.Rates.empty()) return {}; // rates reading rates: no structure
    }
    std::vector<std::vector<int>> rowsOfColumn(r_.N);
    for (int i = 1; i < r_.N; ++i) {
        if (ruleOf[i] >= 0 || signal[i]) continue; // the run sets these rows to 0
        std::vector<int> deps;
        const TTermReads& reads = s_.Model->RightHandSideReads[i];
        for (int x : reads.States)
            if (x >= 0 && x < r_.N) Merge(deps, depsOf(x));
        for (int t : reads.Rates) {
            if (t < 0 || static_cast<size_t>(t) >= rates) return {};
            Merge(deps, rateDeps[t]);
        }
        for (int j : deps)
            rowsOfColumn[j].push_back(i);
    }
    return rowsOfColumn;
}

// The state as rate expressions see it, with the values of signals and rules at the
// state's time.
void TLocatedLoop::DerivedConcentrations(const std::vector<double>& y, std::vector<double>& conc) {
    conc = y;
    r_.ToConcentrations(conc);
    if (!s_.Conditions) return;
    if (!smoothSignals_.empty()) ApplySignalsBeforeStop(conc);
    s_.Conditions->ApplyAlgebraicRulesTo(r_, conc, rulePasses_);
    if (ruleLikeEvents_) {
        s_.Conditions->ApplyRuleLikeEventsTo(r_, conc);
        s_.Conditions->ApplyAlgebraicRulesTo(r_, conc, rulePasses_);
    }
    if (rulesSetCompartments_) {
        // Species concentrations follow the compartment sizes the rules give. (`y` may be
        // probe_ itself: the sizes the state holds are kept aside.)
        const std::vector<double> stored = y;
        probe_ = stored;
        for (const auto& rule : s_.Conditions->AlgebraicRules)
            if (r_.CompartmentIndex[rule.Target] == -1) probe_[rule.Target] = conc[rule.Target];
        conc = probe_;
        r_.ToConcentrations(conc);
        // Boundary species held as concentrations keep their amounts: the state holds
        // their concentrations in the sizes it holds, the rules give the sizes now.
        const int held = std::min(r_.N, static_cast<int>(r_.HeldAsConcentration.size()));
        for (int i = 1; i < held; ++i) {
            const int c = r_.CompartmentIndex[i];
            if (r_.HeldAsConcentration[i] && c > 0 && probe_[c] != stored[c] && probe_[c] != 0.0)
                conc[i] = stored[i] * stored[c] / probe_[c];
        }
        if (!smoothSignals_.empty()) ApplySignalsBeforeStop(conc);
        s_.Conditions->ApplyAlgebraicRulesTo(r_, conc, rulePasses_);
    }
}

// Within a step that ends at a known change, signals keep their value from before the
// change up to the end of the step (a square wave's edge belongs to the next step).
void TLocatedLoop::ApplySignalsBeforeStop(std::vector<double>& conc) {
    double t = conc[0];
    if (stepping_ && t >= edge_ - TimeTolerance * std::max(1.0, std::fabs(edge_)))
        conc[0] = edge_ - 4.0 * TimeTolerance * std::max(1.0, std::fabs(edge_));
    s_.Conditions->ApplySmoothSignalsTo(conc);
    conc[0] = t;
}

// Writes the values the run sets itself into a state of amounts: compartment sizes
// first, so that species set by rules are stored in the new sizes.
void TLocatedLoop::SyncDerived(std::vector<double>& y) {
    if (excluded_.empty()) return;
    std::vector<double> conc;
    DerivedConcentrations(y, conc);
    if (rulesSetCompartments_) {
        // Boundary species held as concentrations in the sizes the rules set (amounts kept).
        const int held = std::min(r_.N, static_cast<int>(r_.HeldAsConcentration.size()));
        for (int i = 1; i < held; ++i)
            if (r_.HeldAsConcentration[i] && r_.CompartmentIndex[i] > 0) y[i] = conc[i];
    }
    for (int i : excluded_)
        if (!r_.HasCompartments || r_.CompartmentIndex[i] == -1) y[i] = conc[i];
    if (r_.HasCompartments)
        for (int i : excluded_)
            if (r_.CompartmentIndex[i] != -1) y[i] = conc[i] * r_.AmountFactor(y, i);
}

bool TLocatedLoop::DiscontinuityAt(const std::vector<double>& y) {
    if (s_.Conditions->HasSwitches() && s_.Conditions->SwitchesChange(r_, y)) return true;
    if (s_.Conditions->Events.empty()) return false;
    std::vector<double> conc;
    DerivedConcentrations(y, conc);
    return s_.Conditions->TriggersChange(r_, conc);
}

// The earliest time in (t0, t1] at which a switch or trigger differs from its value at
// t0, by bisection on the interpolating polynomial; `lo` is the last time before it.
double TLocatedLoop::LocateDiscontinuity(double t0, double t1, double& lo) {
    lo = t0;
    double hi = t1;
    std::vector<double> y;
    for (int i = 0; i < 200 && !SameTime(lo, hi); ++i) {
        double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi) break;
        s_.method_->Interpolate(mid, y);
        SyncDerived(y);
        if (DiscontinuityAt(y))
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

// The instant a change located in [lo, hi] belongs to: the number with the fewest
// significant digits in that interval (a threshold such as 50 or 7.3 as it was written).
double TLocatedLoop::InstantNear(double lo, double hi) {
    if (lo <= 0.0 && hi >= 0.0) return 0.0;
    if (!(hi > lo)) return hi;
    const double magnitude = std::max(std::fabs(lo), std::fabs(hi));
    const int top = static_cast<int>(std::floor(std::log10(magnitude)));
    for (int digits = 1; digits <= 17; ++digits) {
        const int e = top - digits + 1;
        double c;
        // Divisions by exact powers of ten give the double nearest to the decimal.
        if (e < 0 && e >= -22) {
            const double p = std::pow(10.0, -e);
            c = std::ceil(lo * p) / p;
        } else if (e >= 0 && e <= 22) {
            const double p = std::pow(10.0, e);
            c = std::ceil(lo / p) * p;
        } else {
            break;
        }
        if (c >= lo && c <= hi) return c;
    }
    return hi;
}

// The next time the run must stop at: a known change, the last output time and, for
// the fixed-step methods, every output time.
double TLocatedLoop::NextStop() const {
    double t = r_.State[0];
    double stop = s_.Conditions ? s_.Conditions->NextStopTime(t) : HUGE_VAL;
    if (kind_ == TRunKind::ToEnd)
        stop = std::min(stop, s_.firstOutputTime_ + (s_.OutputPoints - 1) * s_.OutputInterval);
    // The interactive run's outputs fall on step ends, so that a change of the state at
    // an output (a perturbation) takes effect at that time.
    if (s_.Settings.Method != TIntegrationMethodKind::Gear || kind_ == TRunKind::Interactive)
        stop = std::min(stop, s_.NextOutputTime);
    return stop;
}

// Outputs whose times lie before `limit` (or at it when inclusive, but not above it when
// `notBeyond`), interpolated.
void TLocatedLoop::RecordInterpolated(TCalculationData& data, int run, double limit, bool inclusive,
                                      bool notBeyond) {
    while (!s_.Finished(kind_)) {
        double target = s_.firstOutputTime_ + (s_.OutputColumn - 1) * s_.OutputInterval;
        bool due =
            SameTime(target, limit) ? inclusive && !(notBeyond && target > limit) : target < limit;
        if (!due) break;
        s_.method_->Interpolate(target, probe_);
        DerivedConcentrations(probe_, outputState_);
        outputState_[0] = target;
        s_.Emit(data, run, kind_, outputState_);
    }
}

// Outputs at the current time, from the state itself (after a change at that time).
void TLocatedLoop::RecordCurrent(TCalculationData& data, int run) {
    while (!s_.Finished(kind_)) {
        double target = s_.firstOutputTime_ + (s_.OutputColumn - 1) * s_.OutputInterval;
        if (!(SameTime(target, r_.State[0]) || target < r_.State[0])) break;
        DerivedConcentrations(r_.State, outputState_);
        outputState_[0] = target;
        s_.Emit(data, run, kind_, outputState_);
    }
}

TRunEnd TLocatedLoop::Run(TCalculationData& data, int run) {
    Prepare();
    SyncDerived(r_.State);
    s_.method_->Restart(r_.State);
    const bool watch =
        s_.Conditions && (s_.Conditions->HasSwitches() || !s_.Conditions->Events.empty());
    const bool noise = s_.Conditions && s_.Conditions->HasNoise();
    const bool always = s_.Conditions && s_.Conditions->HasAlwaysEvents();
    if (s_.Conditions && s_.Conditions->HasSwitches()) s_.Conditions->UpdateSwitchFactors(r_);
    auto processEvents = [&] {
        if (!s_.Conditions) return;
        if (!s_.Conditions->Events.empty()) {
            s_.WithConcentrations([&] { s_.Conditions->ProcessEvents(r_, false); });
            // Events whose triggers the assignments just changed act at the same time.
            std::vector<double> conc;
            for (int pass = 0; pass < MaxEventPasses; ++pass) {
                SyncDerived(r_.State);
                DerivedConcentrations(r_.State, conc);
                if (!s_.Conditions->TriggersChange(r_, conc)) break;
                s_.WithConcentrations([&] { s_.Conditions->ProcessEvents(r_, false); });
            }
        }
        if (s_.Conditions->HasSwitches()) s_.Conditions->UpdateSwitchFactors(r_);
    };
    // Everything due at the current time: perturbation points, delayed events, and
    // events whose triggers changed.
    auto applyDue = [&](bool triggersChanged) {
        if (!s_.Conditions) return;
        bool perturbed = false;
        s_.WithConcentrations([&] { perturbed = s_.Conditions->ApplyPerturbationsAt(r_); });
        if (perturbed) SyncDerived(r_.State);
        if (triggersChanged || perturbed || s_.Conditions->EventDue(r_.State[0]))
            processEvents();
        else if (s_.Conditions->HasSwitches())
            s_.Conditions->UpdateSwitchFactors(r_);
    };

    while (!s_.Finished(kind_)) {
        const double t0 = r_.State[0];
        const double known = s_.Conditions ? s_.Conditions->NextStopTime(t0) : HUGE_VAL;
        const double stop = NextStop();
        double room = stop - t0;
        if (!(room > 0.0)) room = s_.Settings.HMAX;
        stepping_ = known < HUGE_VAL;
        edge_ = known;
        s_.method_->Step(r_.State, room);
        stepping_ = false;
        s_.Status = s_.method_->Status;
        if (SameTime(r_.State[0], stop)) r_.State[0] = stop;
        if (!s_.AfterStepChecks(s_.started_)) return TRunEnd::CalculationError;
        if (s_.Status == TStepStatus::SteadyState) {
            s_.Status = TStepStatus::Running;
            // Nothing changes any more. Where the next output or stop is far ahead, time moves
            // on to it with the state as it is; the restarted method interpolates that
            // constant state, so that triggers and outputs on the way are handled like those
            // within a step. A restart pays only where the jump skips more steps than the
            // restart costs; otherwise the steps go on, one evaluation each with the Jacobian
            // kept. The steps skipped are counted at the step size the method has reached,
            // not the largest it may take: a step still far below that largest one (a run
            // whose output interval is its whole length) would take many steps to grow.
            const double to = std::min(stop, std::max(s_.NextOutputTime, r_.State[0]));
            const double step = std::min(s_.Settings.HMAX, s_.method_->StepSize());
            if (to - r_.State[0] >= RestJumpMargin * s_.method_->RestartCost() * step) {
                r_.State[0] = to;
                SyncDerived(r_.State);
                s_.method_->Restart(r_.State);
            }
        }
        const double t1 = r_.State[0];
        const bool atKnown = SameTime(t1, known);
        // The values the run sets itself are made to agree with the state only where the
        // state itself is read: by triggers and switches, changes at the step's end, the
        // interactive run (which may change the state between steps) and the end of the
        // run. The method keeps its own values of them, and outputs and evaluations
        // derive them afresh.
        if (watch || noise || always || atKnown || kind_ == TRunKind::Interactive)
            SyncDerived(r_.State);

        if (watch && t1 > t0 && DiscontinuityAt(r_.State)) {
            double lo = t0;
            double root = LocateDiscontinuity(t0, t1, lo);
            // An output at the instant of the change shows the state after it when the
            // change already holds at that instant (t >= T), and before it when it comes
            // just after (t > T).
            double instant = InstantNear(lo, root);
            bool holds = instant >= root;
            bool crossing = false;
            if (!holds) {
                // The crossing of an equality has no side: it belongs to its instant, and
                // acts on the state where the sign has changed.
                std::vector<double> y;
                s_.method_->Interpolate(root, y);
                SyncDerived(y);
                crossing = DiscontinuityAt(y) && s_.Conditions->CrossingChanged();
                holds = crossing;
            }
            if (!holds && instant > t0) {
                std::vector<double> y;
                s_.method_->Interpolate(instant, y);
                SyncDerived(y);
                holds = DiscontinuityAt(y);
            }
            if (holds && !crossing) root = instant;
            RecordInterpolated(data, run, instant, !holds);
            s_.method_->Interpolate(root, r_.State);
            if (SameTime(root, t1) && root != instant) r_.State[0] = t1;
            SyncDerived(r_.State);
            s_.Conditions->ChangesJustAfter = !holds;
            applyDue(true);
            s_.Conditions->ChangesJustAfter = false;
            SyncDerived(r_.State);
            RecordCurrent(data, run);
            s_.method_->Restart(r_.State);
        } else {
            // Outputs at a known change come after it, unless it is the execution of events
            // triggered just after an instant.
            // An output a rounding error after the end of the step waits for the next one,
            // which finds a change at its time.
            RecordInterpolated(data, run, t1,
                               !atKnown || (s_.Conditions && s_.Conditions->OnlyJustAfterDue(t1)),
                               true);
            bool restart = atKnown;
            if (atKnown) applyDue(false);
            if (noise) {
                s_.WithConcentrations([&] { s_.Conditions->ApplyNoise(r_); });
                restart = true;
            }
            if (always && !atKnown) {
                std::vector<double> before = r_.State;
                processEvents();
                if (r_.State != before) restart = true;
            }
            if (restart) {
                SyncDerived(r_.State);
                RecordCurrent(data, run);
                s_.method_->Restart(r_.State);
            }
        }
        if (kind_ == TRunKind::ToEnd) s_.Report();
    }
    SyncDerived(r_.State);
    return TRunEnd::Completed;
}

} // namespace kr
