#include "engine/ChangeConditions.h"

#include "engine/RunState.h"
#include "expression/CompiledTerm.h"
#include "platform/Errors.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"
#include "results/CalculationData.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace kr {

namespace {

constexpr int MaxNoiseDraws = 100000;

double Number(const std::string& text) {
    auto value = ParseNumber(text);
    if (!value)
        throw NumericError(NumericFault::ConversionError,
                           "'" + text + "' is not a valid floating point value");
    return *value;
}

// Parameter `index` of a signal: the number read when its text was set, else its text.
double Number(const TSignalData& s, size_t index) {
    return s.Values[index] ? *s.Values[index] : Number(s.Texts[index]);
}

double Tiny(double value) {
    return std::fabs(value) < TinyValue ? 0.0 : value;
}

// Trigger values count as true only when they are exactly the integer 1.
int TriggerState(double value) {
    return value == 1.0 ? 1 : 0;
}

double SquareWave(const TSignalData& s, double t) {
    double amplitude = Number(s, 0), cycle = Number(s, 1), offset = Number(s, 2);
    if (!(cycle > 0.0))
        throw NumericError(NumericFault::InvalidArgument, "Invalid cycle of a square wave");
    // a = Cycle * (n - 1) for the smallest n >= 1 with t - a < Cycle.
    double n1 = t < cycle ? 0.0 : std::floor(t / cycle);
    while (n1 > 0.0 && t - cycle * (n1 - 1.0) < cycle)
        n1 -= 1.0;
    while (t - cycle * n1 >= cycle)
        n1 += 1.0;
    double tau = t - cycle * n1;
    bool high = EqualsIgnoreCase(s.Texts[3], "False") ? tau < cycle / 2.0 : tau > cycle / 2.0;
    return (high ? amplitude : 0.0) + offset;
}

} // namespace

void TSignalData::SetText(size_t index, std::string text) {
    Values[index] = ParseNumber(text);
    Texts[index] = std::move(text);
}

double SignalValue(const TSignalData& s, double t, const std::function<double()>& uniform,
                   const std::function<double()>& normal) {
    switch (s.Kind) {
    case SignalKind::Sine: {
        double amplitude = Number(s, 0), cycle = Number(s, 1);
        double offset = Number(s, 2), phase = Number(s, 3);
        if (cycle == 0.0)
            throw NumericError(NumericFault::ZeroDivide, "Floating point division by zero");
        return amplitude * std::sin(2.0 * std::numbers::pi / cycle * t + phase * std::numbers::pi) +
               offset;
    }
    case SignalKind::Square:
        return SquareWave(s, t);
    case SignalKind::Ramp:
        return Number(s, 0) * t + Number(s, 1);
    case SignalKind::UniformNoise: {
        double base = Number(s, 0), bound = Number(s, 1);
        // Negative draws are repeated; a signal that can never be positive ends the run
        // instead of drawing for ever.
        for (int draw = 0; draw < MaxNoiseDraws; ++draw) {
            double sign = uniform() >= 0.5 ? 1.0 : -1.0;
            double v = base + uniform() * sign * bound;
            if (v >= 0.0) return v;
        }
        throw NumericError(NumericFault::RangeError, "Out of range values");
    }
    case SignalKind::GaussianNoise: {
        double mean = Number(s, 0), deviation = Number(s, 1);
        for (int draw = 0; draw < MaxNoiseDraws; ++draw) {
            double v = mean + deviation * normal();
            if (v >= 0.0) return v;
        }
        throw NumericError(NumericFault::RangeError, "Out of range values");
    }
    }
    return 0.0;
}

void TChangeConditions::Clear() {
    PerturbationPoints.clear();
    Signals.clear();
    AlgebraicRules.clear();
    Events.clear();
    PendingEvents.clear();
    Switches.clear();
    ruleOrderState_ = RuleOrderState::Unknown;
}

void TChangeConditions::Arrange() {
    // Exchange sorts with strict comparison, as the records were always ordered.
    auto& p = PerturbationPoints;
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = i + 1; j < p.size(); ++j)
            if (p[i].Time > p[j].Time) std::swap(p[i], p[j]);
    auto& r = AlgebraicRules;
    for (size_t i = 0; i < r.size(); ++i)
        for (size_t j = i + 1; j < r.size(); ++j)
            if (r[i].Priority < r[j].Priority) std::swap(r[i], r[j]);
    ruleOrderState_ = RuleOrderState::Unknown;
}

void TChangeConditions::UpdateSwitchFactors(TRunState& run) {
    std::vector<double>& k = run.ParameterValues;
    for (const TSwitchData& s : Switches) {
        double x = run.State[s.Switcher];
        if (s.Type == "On") {
            k[s.Factor] = x > k[s.High] ? 1.0 : 0.0;
        } else if (s.Type == "Off") {
            k[s.Factor] = x >= k[s.High] ? 0.0 : 1.0;
        } else {
            double low = k[s.Low], high = k[s.High];
            if (low > high) {
                if (Messages)
                    Messages->error("\r\nHigh threshold must be larger than low threshold.\t\r\n"
                                    "Calculation has been aborted !!\t");
                throw NumericError(NumericFault::RangeError,
                                   "High threshold must be larger than low threshold.");
            }
            k[s.Factor] = (low < x && x < high) ? 1.0 : 0.0;
        }
    }
}

// Writes a value into the state; at the start of a run also into the initial values
// and the first output row, rescaling the species of a resized compartment.
void TChangeConditions::Assign(TRunState& run, int target, double value, bool atStart) {
    value = Tiny(value);
    std::vector<double>& y = run.State;
    if (atStart && run.HasCompartments && run.CompartmentIndex[target] == -1 &&
        run.InitialValues[target] != 0.0 && value != y[target]) {
        double ratio = value / run.InitialValues[target];
        for (int i = 1; i < run.N; ++i)
            if (run.CompartmentIndex[i] == target && !run.IsAmount[i]) {
                y[i] /= ratio;
                run.InitialValues[i] = y[i];
                startData_->SetCalcValue(startRun_, i, y[i], 0);
            }
    }
    if (!atStart && run.HasCompartments && run.CompartmentIndex[target] == -1 &&
        !run.HeldAsConcentration.empty() && value != y[target] && value != 0.0) {
        // A resized compartment keeps the amounts of its boundary species.
        double ratio = y[target] / value;
        for (int i = 1; i < run.N; ++i)
            if (run.CompartmentIndex[i] == target && run.HeldAsConcentration[i]) y[i] *= ratio;
    }
    y[target] = value;
    if (atStart) {
        run.InitialValues[target] = value;
        startData_->SetCalcValue(startRun_, target, value, 0);
    }
}

const std::vector<int>* TChangeConditions::RuleOrder() {
    if (ruleOrderState_ != RuleOrderState::Unknown)
        return ruleOrderState_ == RuleOrderState::Ordered ? &ruleOrder_ : nullptr;
    ruleOrderState_ = RuleOrderState::None;
    ruleOrder_.clear();
    ruleTargets_.clear();
    const size_t count = AlgebraicRules.size();
    std::map<int, size_t> ruleOf; // target -> rule
    for (size_t r = 0; r < count; ++r) {
        ruleTargets_.push_back(AlgebraicRules[r].Target);
        if (!ruleOf.emplace(AlgebraicRules[r].Target, r).second) return nullptr;
    }
    // The rules each rule reads the target of, from the states its term reads.
    std::vector<std::vector<size_t>> reads(count);
    try {
        for (size_t r = 0; r < count; ++r) {
            const TCompiledTerm term = Compile(AlgebraicRules[r].IPTerm);
            for (const TInstruction& in : term.Code())
                if (in.Code == TOpCode::PushState)
                    if (auto it = ruleOf.find(static_cast<int>(in.Index)); it != ruleOf.end())
                        reads[r].push_back(it->second);
        }
    } catch (const Error&) {
        return nullptr;
    }
    // Depth-first: a rule after every rule it reads; a rule met again while its reads are
    // still being followed closes a cycle.
    std::vector<char> mark(count, 0); // 0 new, 1 in progress, 2 placed
    std::vector<std::pair<size_t, size_t>> stack;
    for (size_t start = 0; start < count; ++start) {
        if (mark[start]) continue;
        stack.assign(1, {start, 0});
        mark[start] = 1;
        while (!stack.empty()) {
            auto& [r, next] = stack.back();
            if (next < reads[r].size()) {
                size_t other = reads[r][next++];
                if (mark[other] == 1) return nullptr;
                if (mark[other] == 0) {
                    mark[other] = 1;
                    stack.push_back({other, 0});
                }
            } else {
                mark[r] = 2;
                ruleOrder_.push_back(static_cast<int>(r));
                stack.pop_back();
            }
        }
    }
    ruleOrderState_ = RuleOrderState::Ordered;
    return &ruleOrder_;
}

void TChangeConditions::ApplyAlgebraicRulesTo(TRunState& run, std::vector<double>& state,
                                              int passes) {
    if (AlgebraicRules.empty()) return;
    TEvaluationPlace place;
    if (passes > 1)
        if (const std::vector<int>* order = RuleOrder())
            if (run.Functions->AlgebraicRulesInOrder(state, run.ParameterValues, run.RateValues,
                                                     *order, ruleTargets_, Tiny, place))
                return;
    for (int pass = 0; pass < passes; ++pass) {
        ruleValues_.assign(AlgebraicRules.size(), 0.0);
        run.Functions->AlgebraicRules(state, run.ParameterValues, run.RateValues, ruleValues_,
                                      place);
        for (size_t r = 0; r < AlgebraicRules.size(); ++r)
            state[AlgebraicRules[r].Target] = Tiny(ruleValues_[r]);
    }
}

void TChangeConditions::InitializeRun(TRunState& run, TCalculationData& data, int runIndex) {
    startData_ = &data;
    startRun_ = runIndex;
    ruleOrderState_ = RuleOrderState::Unknown; // the rules may have been set anew
    PendingEvents.clear();
    // Every run starts as the first: no rates yet (rules at the start never see another
    // run's rates, and the first evaluation is the same in every run).
    run.RateValues.clear();
    cursor_ = 0;
    changing_ = !PerturbationPoints.empty();
    // Rules one by one, each seeing the results before it, then once more in reverse.
    // A rule that cannot be evaluated yet keeps its value; the others still act.
    auto evaluate = [&](size_t r) {
        try {
            TEvaluationPlace place;
            double value = run.Functions->AlgebraicRule(static_cast<int>(r), run.State,
                                                        run.ParameterValues, run.RateValues, place);
            Assign(run, AlgebraicRules[r].Target, value, true);
        } catch (const Error&) {
        }
    };
    for (size_t r = 0; r < AlgebraicRules.size(); ++r)
        evaluate(r);
    for (size_t r = AlgebraicRules.size(); r-- > 0;)
        evaluate(r);
    for (TEventData& e : Events)
        e.CurrentTrigger = e.StateBeforeTime0 ? 1 : 0;
    ResetCrossings();
    if (!Events.empty()) ProcessEvents(run, true);
}

void TChangeConditions::ApplySignals(TRunState& run) {
    double t = run.State[0];
    for (const TSignalData& s : Signals) {
        double v = SignalValue(s, t, Uniform, Normal);
        if (s.Kind != SignalKind::UniformNoise && s.Kind != SignalKind::GaussianNoise) v = Tiny(v);
        run.State[s.State] = v;
    }
}

bool TChangeConditions::ApplyDuePerturbations(TRunState& run) {
    if (!changing_ || cursor_ >= PerturbationPoints.size()) return false;
    double t = run.State[0];
    double due = PerturbationPoints[cursor_].Time;
    if (!(due < t)) return false;
    while (cursor_ < PerturbationPoints.size() && PerturbationPoints[cursor_].Time <= due) {
        const TPerturbationRecord& p = PerturbationPoints[cursor_];
        run.State[p.State] = Tiny(Number(p.ValueText));
        ++cursor_;
    }
    if (cursor_ >= PerturbationPoints.size()) changing_ = false;
    return true;
}

bool TChangeConditions::ApplyPerturbationsAt(TRunState& run) {
    double t = run.State[0];
    bool applied = false;
    while (cursor_ < PerturbationPoints.size() && PerturbationPoints[cursor_].Time <= t) {
        const TPerturbationRecord& p = PerturbationPoints[cursor_];
        run.State[p.State] = Tiny(Number(p.ValueText));
        ++cursor_;
        applied = true;
    }
    if (cursor_ >= PerturbationPoints.size()) changing_ = false;
    return applied;
}

// The first half of the event pass: triggers, then assignment and else values.
void TChangeConditions::EvaluateEvents(TRunState& run, bool atStart) {
    size_t n = Events.size();
    triggers_.assign(n, 0.0);
    values_.assign(n, 0.0);
    elses_.assign(n, 0.0);
    try {
        run.Functions->Events(run.State, run.ParameterValues, run.RateValues, triggers_, values_,
                              elses_);
        CrossingSigns(run, run.State, signs_);
    } catch (const Error&) {
        if (!atStart) throw;
        // At the start a failing expression leaves the defaults.
        triggers_.assign(n, 0.0);
        values_.assign(n, 0.0);
        elses_.assign(n, 0.0);
        signs_.assign(n, 2);
    }
    for (size_t e = 0; e < n; ++e) {
        TEventData& event = Events[e];
        event.PreviousTrigger = event.CurrentTrigger;
        event.CurrentTrigger = Crossed(e, signs_[e]) ? 1 : TriggerState(triggers_[e]);
        event.AssignmentValue = values_[e];
        event.ElseValue = elses_[e];
    }
    crossingSigns_ = signs_;
}

double TChangeConditions::EffectivePriority(TRunState& run, const TEventData& event, bool atStart) {
    double t = run.State[0];
    double tieBreak = Uniform() * InitialStep / 10.0;
    if (event.PriorityValue >= -1e20) return event.PriorityValue + tieBreak;
    using Which = TModelFunctions::EventExpression;
    if (atStart)
        return run.Functions->EventValue(event.EventIndex, Which::Priority, run.State,
                                         run.ParameterValues, run.RateValues);
    if (t < event.ExecutionTime) return event.PriorityValue + tieBreak;
    // A due event with an expression priority is ranked on the state its
    // assignments would produce.
    std::vector<double> after = run.State;
    for (int target : event.Targets)
        after[target] = event.AssignmentValue;
    return run.Functions->EventValue(event.EventIndex, Which::Priority, after, run.ParameterValues,
                                     run.RateValues);
}

// The records of one origin (the assignments of one imported event) execute as one event:
// one after the other from the place of the first, and a compartment's new size after the
// species values, so that species assigned together with their compartment get their amounts
// from the size before the event.
void TChangeConditions::KeepOriginsTogether(const TRunState& run) {
    // Where every record has an origin of its own (and an execution time), the order stays
    // as it is: the common case of one pending event after each step goes no further.
    const size_t n = PendingEvents.size();
    bool grouped = false;
    for (size_t i = 0; i < n && !grouped; ++i) {
        grouped = std::isnan(PendingEvents[i].ExecutionTime);
        for (size_t j = i + 1; j < n && !grouped; ++j)
            grouped = PendingEvents[j].Origin == PendingEvents[i].Origin;
    }
    if (!grouped) return;
    auto resizes = [&run](const TEventData& e) {
        return run.HasCompartments && !e.Targets.empty() &&
               run.CompartmentIndex[e.Targets.front()] == -1;
    };
    std::vector<TEventData> ordered;
    ordered.reserve(n);
    std::vector<bool> taken(n, false);
    for (size_t i = 0; i < n; ++i) {
        if (taken[i]) continue;
        // Kept aside: the record itself is moved into the new order below.
        const std::string origin = PendingEvents[i].Origin;
        const double time = PendingEvents[i].ExecutionTime;
        for (int compartments = 0; compartments < 2; ++compartments)
            for (size_t j = i; j < n; ++j)
                if (!taken[j] && PendingEvents[j].Origin == origin &&
                    resizes(PendingEvents[j]) == (compartments == 1) &&
                    PendingEvents[j].ExecutionTime == time) {
                    taken[j] = true;
                    ordered.push_back(std::move(PendingEvents[j]));
                }
    }
    PendingEvents = std::move(ordered);
}

void TChangeConditions::ProcessEvents(TRunState& run, bool atStart) {
    using Which = TModelFunctions::EventExpression;
    EvaluateEvents(run, atStart);
    double t = run.State[0];
    for (TEventData& event : Events) {
        bool schedule = event.Always() || (event.PreviousTrigger == 0 && event.CurrentTrigger == 1);
        if (!schedule) continue;
        // A delay expression is evaluated at each trigger time: every firing keeps its own
        // execution time, also while earlier firings are still pending.
        const double delay =
            event.DelayValue >= 0.0
                ? event.DelayValue
                : run.Functions->EventValue(event.EventIndex, Which::Delay, run.State,
                                            run.ParameterValues, run.RateValues);
        event.ExecutionTime = t + delay;
        event.JustAfter = ChangesJustAfter && !atStart;
        PendingEvents.push_back(event);
    }
    for (TEventData& pending : PendingEvents)
        pending.EffectivePriority = EffectivePriority(run, pending, atStart);
    auto& p = PendingEvents;
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = i + 1; j < p.size(); ++j)
            if (p[i].EffectivePriority < p[j].EffectivePriority) std::swap(p[i], p[j]);
    KeepOriginsTogether(run);

    for (size_t i = 0; i < PendingEvents.size();) {
        // Only records after this one are removed before it is: the reference holds.
        const TEventData& event = PendingEvents[i];
        if (t < event.ExecutionTime) {
            ++i;
            continue;
        }
        if (!event.Always()) {
            double value =
                event.UseValuesFromTriggerTime
                    ? event.AssignmentValue
                    : run.Functions->EventValue(event.EventIndex, Which::Assignment, run.State,
                                                run.ParameterValues, run.RateValues);
            for (int target : event.Targets)
                Assign(run, target, value, atStart);
        } else if (event.CurrentTrigger == 1) {
            for (int target : event.Targets)
                Assign(run, target, event.AssignmentValue, atStart);
        } else if (event.HasElse()) {
            for (int target : event.Targets)
                Assign(run, target, event.ElseValue, atStart);
        }
        // Later non-persistent copies of the same trigger from another origin are dropped.
        for (size_t j = PendingEvents.size(); j-- > i + 1;) {
            const TEventData& other = PendingEvents[j];
            if (other.Origin != event.Origin && other.Trigger == event.Trigger && !other.Persistent)
                PendingEvents.erase(PendingEvents.begin() + static_cast<long>(j));
        }
        PendingEvents.erase(PendingEvents.begin() + static_cast<long>(i));
    }
    std::erase_if(PendingEvents, [](const TEventData& e) { return !e.Persistent; });
}

bool TChangeConditions::ApplyAfterStep(TRunState& run) {
    ApplySignals(run);
    bool perturbed = ApplyDuePerturbations(run);
    ApplyAlgebraicRulesTo(run, run.State);
    if (!Events.empty()) ProcessEvents(run, false);
    return perturbed;
}

void TChangeConditions::ApplySmoothSignalsTo(std::vector<double>& state) const {
    double t = state[0];
    for (const TSignalData& s : Signals)
        if (Smooth(s)) state[s.State] = Tiny(SignalValue(s, t, Uniform, Normal));
}

bool TChangeConditions::HasNoise() const {
    return std::any_of(Signals.begin(), Signals.end(),
                       [](const TSignalData& s) { return !Smooth(s); });
}

bool TChangeConditions::ApplyNoise(TRunState& run) {
    bool applied = false;
    for (const TSignalData& s : Signals)
        if (!Smooth(s)) {
            run.State[s.State] = SignalValue(s, run.State[0], Uniform, Normal);
            applied = true;
        }
    return applied;
}

bool TChangeConditions::HasAlwaysEvents() const {
    return std::any_of(Events.begin(), Events.end(),
                       [](const TEventData& e) { return e.Always(); });
}

double TChangeConditions::NextStopTime(double t) const {
    double next = HUGE_VAL;
    if (cursor_ < PerturbationPoints.size())
        next = std::min(next, PerturbationPoints[cursor_].Time);
    for (const TSignalData& s : Signals) {
        if (s.Kind != SignalKind::Square) continue;
        std::optional<double> cycle = s.Values[1] ? s.Values[1] : ParseNumber(s.Texts[1]);
        if (!cycle || !(*cycle > 0.0)) continue;
        // Edges lie at the multiples of half a cycle.
        double half = *cycle / 2.0;
        double edge = (std::floor(t / half) + 1.0) * half;
        if (edge <= t) edge += half;
        next = std::min(next, edge);
    }
    for (const TEventData& e : PendingEvents)
        if (e.ExecutionTime > t) next = std::min(next, e.ExecutionTime);
    return next;
}

bool TChangeConditions::EventDue(double t) const {
    return std::any_of(PendingEvents.begin(), PendingEvents.end(),
                       [t](const TEventData& e) { return t >= e.ExecutionTime; });
}

bool TChangeConditions::SwitchesChange(const TRunState& run,
                                       const std::vector<double>& amounts) const {
    const std::vector<double>& k = run.ParameterValues;
    for (const TSwitchData& s : Switches) {
        double x = amounts[s.Switcher];
        double factor;
        if (s.Type == "On")
            factor = x > k[s.High] ? 1.0 : 0.0;
        else if (s.Type == "Off")
            factor = x >= k[s.High] ? 0.0 : 1.0;
        else
            factor = (k[s.Low] < x && x < k[s.High]) ? 1.0 : 0.0;
        if (factor != k[s.Factor]) return true;
    }
    return false;
}

bool TChangeConditions::TriggersChange(TRunState& run, const std::vector<double>& concentrations) {
    size_t n = Events.size();
    if (n == 0) return false;
    triggers_.assign(n, 0.0);
    values_.assign(n, 0.0);
    elses_.assign(n, 0.0);
    run.Functions->Events(concentrations, run.ParameterValues, run.RateValues, triggers_, values_,
                          elses_);
    CrossingSigns(run, concentrations, signs_);
    crossingChanged_ = false;
    for (size_t e = 0; e < n; ++e) {
        if (Events[e].Always()) continue;
        bool crossed = Crossed(e, signs_[e]);
        int trigger = crossed ? 1 : TriggerState(triggers_[e]);
        if (trigger != Events[e].CurrentTrigger) {
            crossingChanged_ = crossed;
            return true;
        }
    }
    return false;
}

} // namespace kr
