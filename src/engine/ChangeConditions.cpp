#include "engine/ChangeConditions.h"

#include "engine/GearMethod.h"
#include "platform/Errors.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"
#include "results/CalculationData.h"

#include <cmath>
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

double Tiny(double value) {
    return std::fabs(value) < TinyValue ? 0.0 : value;
}

// Trigger values count as true only when they are exactly the integer 1.
int TriggerState(double value) {
    return value == 1.0 ? 1 : 0;
}

double SquareWave(const TSignalData& s, double t) {
    double amplitude = Number(s.Texts[0]), cycle = Number(s.Texts[1]), offset = Number(s.Texts[2]);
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

double SignalValue(const TSignalData& s, double t, const std::function<double()>& uniform,
                   const std::function<double()>& normal) {
    switch (s.Kind) {
    case SignalKind::Sine: {
        double amplitude = Number(s.Texts[0]), cycle = Number(s.Texts[1]);
        double offset = Number(s.Texts[2]), phase = Number(s.Texts[3]);
        if (cycle == 0.0)
            throw NumericError(NumericFault::ZeroDivide, "Floating point division by zero");
        return amplitude * std::sin(2.0 * std::numbers::pi / cycle * t + phase * std::numbers::pi) +
               offset;
    }
    case SignalKind::Square:
        return SquareWave(s, t);
    case SignalKind::Ramp:
        return Number(s.Texts[0]) * t + Number(s.Texts[1]);
    case SignalKind::UniformNoise: {
        double base = Number(s.Texts[0]), bound = Number(s.Texts[1]);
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
        double mean = Number(s.Texts[0]), deviation = Number(s.Texts[1]);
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
}

void TChangeConditions::UpdateSwitchFactors(TGearMethod& gear) {
    std::vector<double>& k = gear.ParameterValues;
    for (const TSwitchData& s : Switches) {
        double x = gear.Y[0][s.Switcher];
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
void TChangeConditions::Assign(TGearMethod& gear, int target, double value, bool atStart) {
    value = Tiny(value);
    std::vector<double>& y = gear.Y[0];
    if (atStart && gear.HasCompartments && gear.CompartmentIndex[target] == -1 &&
        gear.InitialValues[target] != 0.0 && value != y[target]) {
        double ratio = value / gear.InitialValues[target];
        for (int i = 1; i < gear.N; ++i)
            if (gear.CompartmentIndex[i] == target && !gear.IsAmount[i]) {
                y[i] /= ratio;
                gear.InitialValues[i] = y[i];
                startData_->SetCalcValue(startRun_, i, y[i], 0);
            }
    }
    y[target] = value;
    if (atStart) {
        gear.InitialValues[target] = value;
        startData_->SetCalcValue(startRun_, target, value, 0);
    }
}

void TChangeConditions::ApplyAlgebraicRulesTo(TGearMethod& gear, std::vector<double>& state) {
    if (AlgebraicRules.empty()) return;
    ruleValues_.assign(AlgebraicRules.size(), 0.0);
    TEvaluationPlace place;
    gear.Functions->AlgebraicRules(state, gear.ParameterValues, gear.RateValues, ruleValues_,
                                   place);
    for (size_t r = 0; r < AlgebraicRules.size(); ++r)
        state[AlgebraicRules[r].Target] = Tiny(ruleValues_[r]);
}

void TChangeConditions::InitializeRun(TGearMethod& gear, TCalculationData& data, int run) {
    startData_ = &data;
    startRun_ = run;
    PendingEvents.clear();
    cursor_ = 0;
    changing_ = !PerturbationPoints.empty();
    // Rules one by one, each seeing the results before it, then once more in reverse.
    if (!AlgebraicRules.empty()) {
        std::vector<double> single;
        auto evaluate = [&](size_t r) {
            try {
                ruleValues_.assign(AlgebraicRules.size(), 0.0);
                TEvaluationPlace place;
                gear.Functions->AlgebraicRules(gear.Y[0], gear.ParameterValues, gear.RateValues,
                                               ruleValues_, place);
                Assign(gear, AlgebraicRules[r].Target, ruleValues_[r], true);
            } catch (const Error&) {
                // A rule that cannot be evaluated at the start keeps its value.
            }
        };
        for (size_t r = 0; r < AlgebraicRules.size(); ++r)
            evaluate(r);
        for (size_t r = AlgebraicRules.size(); r-- > 0;)
            evaluate(r);
    }
    for (TEventData& e : Events)
        e.CurrentTrigger = e.StateBeforeTime0 ? 1 : 0;
    if (!Events.empty()) ProcessEvents(gear, true);
}

void TChangeConditions::ApplySignals(TGearMethod& gear) {
    double t = gear.Y[0][0];
    for (const TSignalData& s : Signals) {
        double v = SignalValue(s, t, Uniform, Normal);
        if (s.Kind != SignalKind::UniformNoise && s.Kind != SignalKind::GaussianNoise) v = Tiny(v);
        gear.Y[0][s.State] = v;
    }
}

void TChangeConditions::ApplyDuePerturbations(TGearMethod& gear, TCalculationData& data, int run) {
    if (!changing_ || cursor_ >= PerturbationPoints.size()) return;
    double t = gear.Y[0][0];
    double due = PerturbationPoints[cursor_].Time;
    if (!(due < t)) return;
    while (cursor_ < PerturbationPoints.size() && PerturbationPoints[cursor_].Time <= due) {
        const TPerturbationRecord& p = PerturbationPoints[cursor_];
        gear.Y[0][p.State] = Tiny(Number(p.ValueText));
        ++cursor_;
    }
    if (cursor_ >= PerturbationPoints.size()) changing_ = false;
    // The perturbed state replaces the next regular output row.
    if (!gear.ExactOutputTimes) gear.RecordOutputAsIs(data, run);
}

void TChangeConditions::ApplyAlgebraicRules(TGearMethod& gear) {
    ApplyAlgebraicRulesTo(gear, gear.Y[0]);
}

// Steps 1 and 2 of the event pass: triggers, assignments and else values.
void TChangeConditions::EvaluateEvents(TGearMethod& gear, bool atStart) {
    size_t n = Events.size();
    triggers_.assign(n, 0.0);
    values_.assign(n, 0.0);
    elses_.assign(n, 0.0);
    try {
        gear.Functions->Events(gear.Y[0], gear.ParameterValues, gear.RateValues, triggers_, values_,
                               elses_);
    } catch (const Error&) {
        if (!atStart) throw;
        // At the start a failing expression leaves the defaults.
        triggers_.assign(n, 0.0);
        values_.assign(n, 0.0);
        elses_.assign(n, 0.0);
    }
    for (size_t e = 0; e < n; ++e) {
        TEventData& event = Events[e];
        event.PreviousTrigger = event.CurrentTrigger;
        event.CurrentTrigger = TriggerState(triggers_[e]);
        event.AssignmentValue = values_[e];
        event.ElseValue = elses_[e];
    }
}

double TChangeConditions::EffectivePriority(TGearMethod& gear, const TEventData& event,
                                            bool atStart) {
    double t = gear.Y[0][0];
    double tieBreak = Uniform() * gear.H0 / 10.0;
    if (event.PriorityValue >= -1e20) return event.PriorityValue + tieBreak;
    using Which = TModelFunctions::EventExpression;
    if (atStart)
        return gear.Functions->EventValue(event.EventIndex, Which::Priority, gear.Y[0],
                                          gear.ParameterValues, gear.RateValues);
    if (t < event.ExecutionTime) return event.PriorityValue + tieBreak;
    // A due event with an expression priority is ranked on the state its
    // assignments would produce.
    std::vector<double> after = gear.Y[0];
    for (int target : event.Targets)
        after[target] = event.AssignmentValue;
    return gear.Functions->EventValue(event.EventIndex, Which::Priority, after,
                                      gear.ParameterValues, gear.RateValues);
}

void TChangeConditions::ProcessEvents(TGearMethod& gear, bool atStart) {
    using Which = TModelFunctions::EventExpression;
    EvaluateEvents(gear, atStart);
    double t = gear.Y[0][0];
    for (TEventData& event : Events) {
        bool schedule = event.Always() || (event.PreviousTrigger == 0 && event.CurrentTrigger == 1);
        if (!schedule) continue;
        if (event.DelayValue < 0.0)
            event.DelayValue = gear.Functions->EventValue(event.EventIndex, Which::Delay, gear.Y[0],
                                                          gear.ParameterValues, gear.RateValues);
        event.ExecutionTime = t + event.DelayValue;
        PendingEvents.push_back(event);
    }
    for (TEventData& pending : PendingEvents)
        pending.EffectivePriority = EffectivePriority(gear, pending, atStart);
    auto& p = PendingEvents;
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = i + 1; j < p.size(); ++j)
            if (p[i].EffectivePriority < p[j].EffectivePriority) std::swap(p[i], p[j]);

    for (size_t i = 0; i < PendingEvents.size();) {
        TEventData event = PendingEvents[i];
        if (t < event.ExecutionTime) {
            ++i;
            continue;
        }
        if (!event.Always()) {
            double value =
                event.UseValuesFromTriggerTime
                    ? event.AssignmentValue
                    : gear.Functions->EventValue(event.EventIndex, Which::Assignment, gear.Y[0],
                                                 gear.ParameterValues, gear.RateValues);
            for (int target : event.Targets)
                Assign(gear, target, value, atStart);
        } else if (event.CurrentTrigger == 1) {
            for (int target : event.Targets)
                Assign(gear, target, event.AssignmentValue, atStart);
        } else if (event.HasElse()) {
            for (int target : event.Targets)
                Assign(gear, target, event.ElseValue, atStart);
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

void TChangeConditions::ApplyAfterStep(TGearMethod& gear, TCalculationData& data, int run) {
    ApplySignals(gear);
    ApplyDuePerturbations(gear, data, run);
    ApplyAlgebraicRules(gear);
    if (!Events.empty()) ProcessEvents(gear, false);
}

} // namespace kr
