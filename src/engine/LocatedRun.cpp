// The run loop that finds discontinuities where they happen. Rules and smooth signals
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
void TGearMethod::PrepareLocated() {
    excluded_.clear();
    smoothSignals_.clear();
    ruleLikeEvents_ = Conditions && Conditions->HasRuleLikeEvents();
    rulePasses_ = 1;
    rulesSetCompartments_ = false;
    if (Conditions) {
        const auto& rules = Conditions->AlgebraicRules;
        std::vector<int> ruleOf(N, -1);
        for (size_t r = 0; r < rules.size(); ++r) {
            excluded_.push_back(rules[r].Target);
            ruleOf[rules[r].Target] = static_cast<int>(r);
            if (HasCompartments && CompartmentIndex[rules[r].Target] == -1)
                rulesSetCompartments_ = true;
        }
        // Level of each rule: one more than the deepest rule whose target it reads.
        std::vector<std::vector<int>> reads(rules.size());
        for (size_t r = 0; r < rules.size(); ++r)
            for (int s : rules[r].Reads.States)
                if (s >= 0 && s < N && ruleOf[s] >= 0) reads[r].push_back(ruleOf[s]);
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
        for (const TEventData& e : Conditions->Events)
            if (TChangeConditions::RuleLike(e))
                excluded_.insert(excluded_.end(), e.Targets.begin(), e.Targets.end());
        for (const TSignalData& s : Conditions->Signals)
            if (TChangeConditions::Smooth(s)) {
                excluded_.push_back(s.State);
                smoothSignals_.push_back(s.State);
            }
        std::sort(excluded_.begin(), excluded_.end());
        excluded_.erase(std::unique(excluded_.begin(), excluded_.end()), excluded_.end());
    }
    if (method_->ControlsLocalError()) {
        // Each weight is the largest magnitude the value has had; values that start at 0
        // are weighed against a small part of the largest initial value of their kind
        // (species amounts, compartment sizes, parameters), so that the weights follow
        // the units of the model.
        std::vector<double> scale = KindScales();
        std::vector<double> floor(N), increment(N);
        std::vector<bool> excluded(N, false);
        for (int i : excluded_)
            excluded[i] = true;
        for (int i = 0; i < N; ++i) {
            // Time and the check model keep the unit scale they were built for.
            bool own = i == 0 || i >= N - 5;
            floor[i] = own ? std::max(1.0, std::fabs(State[i]))
                           : std::max(std::fabs(State[i]), ErrorWeightFloor * scale[i]);
            increment[i] = own ? 0.0 : std::max(floor[i], JacobianScaleFloor * scale[i]);
        }
        method_->SetErrorScale(std::move(floor), std::move(increment), std::move(excluded));
        method_->SetStructure(JacobianStructure());
    }
}

// For each variable, the largest initial magnitude among the variables of its kind:
// species (amounts), compartments, parameters. A kind that starts at 0 everywhere takes
// the species' scale, and a model that starts at 0 everywhere the scale 1.
std::vector<double> TGearMethod::KindScales() const {
    auto kindOf = [this](int i) {
        if (static_cast<int>(CompartmentIndex.size()) <= i) return 0;
        return CompartmentIndex[i] == -1 ? 1 : CompartmentIndex[i] == -2 ? 2 : 0;
    };
    std::array<double, 3> largest{};
    for (int i = 1; i < N - 5; ++i)
        largest[kindOf(i)] = std::max(largest[kindOf(i)], std::fabs(State[i]));
    for (double& value : largest)
        if (value == 0.0) value = largest[0];
    for (double& value : largest)
        if (value == 0.0) value = *std::max_element(largest.begin(), largest.end());
    for (double& value : largest)
        if (value == 0.0) value = 1.0;
    std::vector<double> scale(N, 1.0);
    for (int i = 1; i < N - 5; ++i)
        scale[i] = largest[kindOf(i)];
    return scale;
}

// For each column of the Jacobian, the rows it can reach: a right-hand side depends on
// the states and rates its term reads, a rate on the states of its terms, a state on
// its amount and its compartment's size, a rule target on what its rule reads and a
// smooth signal on time. Empty when the terms are not known. What each term reads comes
// from its parsed form, recorded once with the derived model.
std::vector<std::vector<int>> TGearMethod::JacobianStructure() const {
    if (!Model || rulesSetCompartments_ || static_cast<int>(Model->RightHandSideReads.size()) != N)
        return {};
    if (Conditions && Conditions->HasRuleLikeEvents()) return {};
    const size_t rates = Model->RateReads.size();
    if (Model->RateTerms.size() != rates) return {};
    std::vector<int> ruleOf(N, -1), signal(N, 0);
    if (Conditions) {
        for (size_t r = 0; r < Conditions->AlgebraicRules.size(); ++r)
            ruleOf[Conditions->AlgebraicRules[r].Target] = static_cast<int>(r);
        for (int s : smoothSignals_)
            signal[s] = 1;
    }
    // Columns each state value depends on, resolving rules (a cycle counts as reading
    // everything its members read so far).
    std::vector<std::vector<int>> stateDeps(N);
    std::vector<char> state(N, 0); // 0 unknown, 1 in progress, 2 done
    std::function<const std::vector<int>&(int)> depsOf = [&](int n) -> const std::vector<int>& {
        if (state[n] != 0) return stateDeps[n];
        state[n] = 1;
        std::vector<int> deps;
        if (signal[n]) {
            deps = {0};
        } else if (ruleOf[n] >= 0) {
            for (int x : Conditions->AlgebraicRules[ruleOf[n]].Reads.States)
                if (x >= 0 && x < N) Merge(deps, x == n ? std::vector<int>{n} : depsOf(x));
        } else {
            deps = {n};
            if (HasCompartments && CompartmentIndex[n] > 0 && !IsAmount[n])
                Merge(deps, {CompartmentIndex[n]});
        }
        stateDeps[n] = std::move(deps);
        state[n] = 2;
        return stateDeps[n];
    };
    std::vector<std::vector<int>> rateDeps(rates);
    for (size_t j = 0; j < rates; ++j) {
        const TTermReads& reads = Model->RateReads[j];
        for (int x : reads.States)
            if (x >= 0 && x < N) Merge(rateDeps[j], depsOf(x));
        if (!reads.Rates.empty()) return {}; // rates reading rates: no structure
    }
    std::vector<std::vector<int>> rowsOfColumn(N);
    for (int i = 1; i < N; ++i) {
        if (ruleOf[i] >= 0 || signal[i]) continue; // the run sets these rows to 0
        std::vector<int> deps;
        const TTermReads& reads = Model->RightHandSideReads[i];
        for (int x : reads.States)
            if (x >= 0 && x < N) Merge(deps, depsOf(x));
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
void TGearMethod::DerivedConcentrations(const std::vector<double>& y, std::vector<double>& conc) {
    conc = y;
    ToConcentrations(conc);
    if (!Conditions) return;
    if (!smoothSignals_.empty()) ApplySignalsBeforeStop(conc);
    Conditions->ApplyAlgebraicRulesTo(*this, conc, rulePasses_);
    if (ruleLikeEvents_) {
        Conditions->ApplyRuleLikeEventsTo(*this, conc);
        Conditions->ApplyAlgebraicRulesTo(*this, conc, rulePasses_);
    }
    if (rulesSetCompartments_) {
        // Species concentrations follow the compartment sizes the rules give. (`y` may be
        // probe_ itself: the sizes the state holds are kept aside.)
        const std::vector<double> stored = y;
        probe_ = stored;
        for (const auto& rule : Conditions->AlgebraicRules)
            if (CompartmentIndex[rule.Target] == -1) probe_[rule.Target] = conc[rule.Target];
        conc = probe_;
        ToConcentrations(conc);
        // Boundary species held as concentrations keep their amounts: the state holds
        // their concentrations in the sizes it holds, the rules give the sizes now.
        const int held = std::min(N, static_cast<int>(HeldAsConcentration.size()));
        for (int i = 1; i < held; ++i) {
            const int c = CompartmentIndex[i];
            if (HeldAsConcentration[i] && c > 0 && probe_[c] != stored[c] && probe_[c] != 0.0)
                conc[i] = stored[i] * stored[c] / probe_[c];
        }
        if (!smoothSignals_.empty()) ApplySignalsBeforeStop(conc);
        Conditions->ApplyAlgebraicRulesTo(*this, conc, rulePasses_);
    }
}

// Within a step that ends at a known change, signals keep their value from before the
// change up to the end of the step (a square wave's edge belongs to the next step).
void TGearMethod::ApplySignalsBeforeStop(std::vector<double>& conc) {
    double t = conc[0];
    if (stepping_ && t >= edge_ - TimeTolerance * std::max(1.0, std::fabs(edge_)))
        conc[0] = edge_ - 4.0 * TimeTolerance * std::max(1.0, std::fabs(edge_));
    Conditions->ApplySmoothSignalsTo(conc);
    conc[0] = t;
}

// Writes the values the run sets itself into a state of amounts: compartment sizes
// first, so that species set by rules are stored in the new sizes.
void TGearMethod::SyncDerived(std::vector<double>& y) {
    if (excluded_.empty()) return;
    std::vector<double> conc;
    DerivedConcentrations(y, conc);
    if (rulesSetCompartments_) {
        // Boundary species held as concentrations in the sizes the rules set (amounts kept).
        const int held = std::min(N, static_cast<int>(HeldAsConcentration.size()));
        for (int i = 1; i < held; ++i)
            if (HeldAsConcentration[i] && CompartmentIndex[i] > 0) y[i] = conc[i];
    }
    for (int i : excluded_)
        if (!HasCompartments || CompartmentIndex[i] == -1) y[i] = conc[i];
    if (HasCompartments)
        for (int i : excluded_)
            if (CompartmentIndex[i] != -1) y[i] = conc[i] * AmountFactor(y, i);
}

bool TGearMethod::DiscontinuityAt(const std::vector<double>& y) {
    if (Conditions->HasSwitches() && Conditions->SwitchesChange(*this, y)) return true;
    if (Conditions->Events.empty()) return false;
    std::vector<double> conc;
    DerivedConcentrations(y, conc);
    return Conditions->TriggersChange(*this, conc);
}

// The earliest time in (t0, t1] at which a switch or trigger differs from its value at
// t0, by bisection on the interpolating polynomial; `lo` is the last time before it.
double TGearMethod::LocateDiscontinuity(double t0, double t1, double& lo) {
    lo = t0;
    double hi = t1;
    std::vector<double> y;
    for (int i = 0; i < 200 && !SameTime(lo, hi); ++i) {
        double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi) break;
        method_->Interpolate(mid, y);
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
double TGearMethod::InstantNear(double lo, double hi) {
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
double TGearMethod::NextStop(RunKind kind) const {
    double t = State[0];
    double stop = Conditions ? Conditions->NextStopTime(t) : HUGE_VAL;
    if (kind == RunKind::ToEnd)
        stop = std::min(stop, firstOutputTime_ + (OutputPoints - 1) * OutputInterval);
    // The interactive run's outputs fall on step ends, so that a change of the state at
    // an output (a perturbation) takes effect at that time.
    if (Settings.Method != TIntegrationMethodKind::Gear || kind == RunKind::Interactive)
        stop = std::min(stop, NextOutputTime);
    return stop;
}

// Outputs whose times lie before `limit` (or at it when inclusive, but not above it when
// `notBeyond`), interpolated.
void TGearMethod::RecordInterpolated(TCalculationData& data, int run, RunKind kind, double limit,
                                     bool inclusive, bool notBeyond) {
    while (!Finished(kind)) {
        double target = firstOutputTime_ + (OutputColumn - 1) * OutputInterval;
        bool due =
            SameTime(target, limit) ? inclusive && !(notBeyond && target > limit) : target < limit;
        if (!due) break;
        method_->Interpolate(target, probe_);
        DerivedConcentrations(probe_, outputState_);
        outputState_[0] = target;
        Emit(data, run, kind, outputState_);
    }
}

// Outputs at the current time, from the state itself (after a change at that time).
void TGearMethod::RecordCurrent(TCalculationData& data, int run, RunKind kind) {
    while (!Finished(kind)) {
        double target = firstOutputTime_ + (OutputColumn - 1) * OutputInterval;
        if (!(SameTime(target, State[0]) || target < State[0])) break;
        DerivedConcentrations(State, outputState_);
        outputState_[0] = target;
        Emit(data, run, kind, outputState_);
    }
}

TRunEnd TGearMethod::LocatedLoop(TCalculationData& data, int run, RunKind kind) {
    PrepareLocated();
    SyncDerived(State);
    method_->Restart(State);
    const bool watch = Conditions && (Conditions->HasSwitches() || !Conditions->Events.empty());
    const bool noise = Conditions && Conditions->HasNoise();
    const bool always = Conditions && Conditions->HasAlwaysEvents();
    if (Conditions && Conditions->HasSwitches()) Conditions->UpdateSwitchFactors(*this);
    auto processEvents = [&] {
        if (!Conditions) return;
        if (!Conditions->Events.empty()) {
            WithConcentrations([&] { Conditions->ProcessEvents(*this, false); });
            // Events whose triggers the assignments just changed act at the same time.
            std::vector<double> conc;
            for (int pass = 0; pass < MaxEventPasses; ++pass) {
                SyncDerived(State);
                DerivedConcentrations(State, conc);
                if (!Conditions->TriggersChange(*this, conc)) break;
                WithConcentrations([&] { Conditions->ProcessEvents(*this, false); });
            }
        }
        if (Conditions->HasSwitches()) Conditions->UpdateSwitchFactors(*this);
    };
    // Everything due at the current time: perturbation points, delayed events, and
    // events whose triggers changed.
    auto applyDue = [&](bool triggersChanged) {
        if (!Conditions) return;
        bool perturbed = false;
        WithConcentrations([&] { perturbed = Conditions->ApplyPerturbationsAt(*this); });
        if (perturbed) SyncDerived(State);
        if (triggersChanged || perturbed || Conditions->EventDue(State[0]))
            processEvents();
        else if (Conditions->HasSwitches())
            Conditions->UpdateSwitchFactors(*this);
    };

    while (!Finished(kind)) {
        const double t0 = State[0];
        const double known = Conditions ? Conditions->NextStopTime(t0) : HUGE_VAL;
        const double stop = NextStop(kind);
        double room = stop - t0;
        if (!(room > 0.0)) room = Settings.HMAX;
        stepping_ = known < HUGE_VAL;
        edge_ = known;
        method_->Step(State, room);
        stepping_ = false;
        Status = method_->Status;
        if (SameTime(State[0], stop)) State[0] = stop;
        if (!AfterStepChecks(started_)) return TRunEnd::CalculationError;
        if (Status == TStepStatus::SteadyState) {
            // Nothing changes any more: time moves on with the state as it is. The restarted
            // method interpolates that constant state, so that triggers and outputs on the
            // way are handled like those within a step.
            Status = TStepStatus::Running;
            State[0] = std::min(stop, std::max(NextOutputTime, State[0]));
            method_->Restart(State);
        }
        const double t1 = State[0];
        SyncDerived(State);

        if (watch && t1 > t0 && DiscontinuityAt(State)) {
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
                method_->Interpolate(root, y);
                SyncDerived(y);
                crossing = DiscontinuityAt(y) && Conditions->CrossingChanged();
                holds = crossing;
            }
            if (!holds && instant > t0) {
                std::vector<double> y;
                method_->Interpolate(instant, y);
                SyncDerived(y);
                holds = DiscontinuityAt(y);
            }
            if (holds && !crossing) root = instant;
            RecordInterpolated(data, run, kind, instant, !holds);
            method_->Interpolate(root, State);
            if (SameTime(root, t1) && root != instant) State[0] = t1;
            SyncDerived(State);
            Conditions->ChangesJustAfter = !holds;
            applyDue(true);
            Conditions->ChangesJustAfter = false;
            SyncDerived(State);
            RecordCurrent(data, run, kind);
            method_->Restart(State);
        } else {
            const bool atKnown = SameTime(t1, known);
            // Outputs at a known change come after it, unless it is the execution of events
            // triggered just after an instant.
            // An output a rounding error after the end of the step waits for the next one,
            // which finds a change at its time.
            RecordInterpolated(data, run, kind, t1,
                               !atKnown || (Conditions && Conditions->OnlyJustAfterDue(t1)), true);
            bool restart = atKnown;
            if (atKnown) applyDue(false);
            if (noise) {
                WithConcentrations([&] { Conditions->ApplyNoise(*this); });
                restart = true;
            }
            if (always && !atKnown) {
                std::vector<double> before = State;
                processEvents();
                if (State != before) restart = true;
            }
            if (restart) {
                SyncDerived(State);
                RecordCurrent(data, run, kind);
                method_->Restart(State);
            }
        }
        if (kind == RunKind::ToEnd) Report();
    }
    return TRunEnd::Completed;
}

} // namespace kr
