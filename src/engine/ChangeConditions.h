#pragma once

#include "engine/TermReads.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kr {

class Interaction;
class TCalculationData;
struct TRunState;

enum class SignalKind { Sine, Square, Ramp, UniformNoise, GaussianNoise };

// A signal-source reactant: its state index and parameter texts, read as numbers once
// when they are set. Sine: Amplitude, Cycle, Offset, Phase; square: Amplitude, Cycle,
// Offset, Inverse; ramp: Slope, Offset; uniform noise: Base, Bound; Gaussian noise: Mean,
// Variance.
struct TSignalData {
    SignalKind Kind = SignalKind::Sine;
    int State = 0;
    std::array<std::string, 4> Texts;
    // Texts[i] as a number, read by SetText so that a run does not read the text at every
    // evaluation; empty where the text was set otherwise or is no number (it is then read
    // where it is used, and a text that is no number ends the run with a conversion error).
    std::array<std::optional<double>, 4> Values = {};
    void SetText(size_t index, std::string text);
};

// One point of an arbitrary signal, scheduled by time.
struct TPerturbationRecord {
    int State = 0;
    double Time = 0.0;
    std::string ValueText;
};

struct TAlgebraicRuleEquationData {
    int Target = 0;
    int Priority = 0;
    std::string IPTerm;
    std::string CText;
    TTermReads Reads; // what IPTerm reads
};

struct TEventData {
    std::vector<int> Targets;
    std::string Assignment, AssignmentC;
    std::string Else, ElseC; // empty when the event has no else
    std::string Trigger, TriggerC;
    // For a trigger A = B: the IP term A - B, whose roots are where the event fires.
    std::string Crossing;
    bool StateBeforeTime0 = false;
    double PriorityValue = 0.0; // below -1e20: the priority is an expression
    double EffectivePriority = 0.0;
    int EventIndex = 0; // position among the events (and its rate number in RateIndex)
    int RateIndex = 0;
    double DelayValue = 0.0; // negative: the delay is an expression
    std::string DelayTerm, DelayText;
    std::string PriorityTerm, PriorityText;
    bool UseValuesFromTriggerTime = true;
    bool Persistent = true;
    double ExecutionTime = 0.0;
    int CurrentTrigger = 0;
    double AssignmentValue = 0.0;
    double ElseValue = 0.0;
    int PreviousTrigger = 0;
    std::string Execute = "Always";
    std::string Origin;
    // Triggered just after the instant of its trigger time (t > T at T): an output at
    // its execution time still shows the state before it.
    bool JustAfter = false;

    bool HasElse() const { return !Else.empty(); }
    bool Always() const { return Execute == "Always"; }
};

struct TSwitchData {
    std::string Type; // "On", "Off" or "Band"
    int High = 0;
    int Low = -1;
    int Factor = 0;
    int Switcher = 0;
};

// What acts on the state from outside the integrator between steps: switch
// factors, signals, perturbation points, algebraic rules and events.
class TChangeConditions {
public:
    std::vector<TPerturbationRecord> PerturbationPoints;
    std::vector<TSignalData> Signals; // in application order: sine, square, ramp, noises
    std::vector<TAlgebraicRuleEquationData> AlgebraicRules; // highest priority first
    std::vector<TEventData> Events;
    std::vector<TEventData> PendingEvents;
    std::vector<TSwitchData> Switches;

    // Random draws of the run (the interpreter's generator).
    std::function<double()> Uniform;
    std::function<double()> Normal;
    // Where the band-threshold message goes; none during parameter estimation.
    Interaction* Messages = nullptr;
    // The integrator's initial step, the scale of the random tie-break of priorities.
    double InitialStep = 1e-6;
    // Set while the event pass acts on triggers that changed just after an instant.
    bool ChangesJustAfter = false;

    bool HasSwitches() const { return !Switches.empty(); }
    bool HasExternalChanges() const {
        return !Signals.empty() || !PerturbationPoints.empty() || !AlgebraicRules.empty() ||
               !Events.empty();
    }

    void Clear();
    // Sorts the perturbation records by time and the rules by priority.
    void Arrange();

    void UpdateSwitchFactors(TRunState& run);
    // Start of a run: rules one by one (forward, then backward), then the start-of-run
    // event pass.
    void InitializeRun(TRunState& run, TCalculationData& data, int run_index);
    // After a step, on the state as rate expressions see it: signals, perturbations,
    // rules and events. Returns true when perturbation points were applied.
    bool ApplyAfterStep(TRunState& run);
    // The algebraic rules evaluated on a state (as rate expressions see it), `passes`
    // times, so that rules reading other rules' targets see their current values. When
    // the rules can be ordered so that each reads only targets of rules before it, and
    // the functions evaluate rule by rule, one pass in that order gives the same values.
    void ApplyAlgebraicRulesTo(TRunState& run, std::vector<double>& state, int passes = 1);

    // Located stepping.
    static bool Smooth(const TSignalData& signal) {
        return signal.Kind == SignalKind::Sine || signal.Kind == SignalKind::Ramp ||
               signal.Kind == SignalKind::Square;
    }
    // Sine, ramp and square signals at the state's time, written into the state.
    void ApplySmoothSignalsTo(std::vector<double>& state) const;
    // Noise signals, drawn anew after each step.
    bool ApplyNoise(TRunState& run);
    bool HasNoise() const;
    bool HasAlwaysEvents() const;
    // The earliest time after t at which something known in advance happens: a
    // perturbation point, a square-wave edge, the execution of a delayed event.
    double NextStopTime(double t) const;
    // Applies the perturbation points due at the state's time (time <= t); true when any.
    bool ApplyPerturbationsAt(TRunState& run);
    // True when a switch factor or an edge-triggered event's trigger on this state
    // (amounts for switches, concentrations for triggers) differs from the current one.
    bool SwitchesChange(const TRunState& run, const std::vector<double>& amounts) const;
    bool TriggersChange(TRunState& run, const std::vector<double>& concentrations);
    // True when the last change TriggersChange found was an equality's crossing.
    bool CrossingChanged() const { return crossingChanged_; }
    // True when a pending event is due at time t.
    bool EventDue(double t) const;
    // True when all that is due at time t are events triggered just after an instant.
    bool OnlyJustAfterDue(double t) const;
    // "Always" events with an else and no delay set their targets like algebraic rules.
    static bool RuleLike(const TEventData& event) {
        return event.Always() && event.HasElse() && event.DelayValue == 0.0;
    }
    bool HasRuleLikeEvents() const;
    // Their values on a state (as rate expressions see it), written into the state.
    void ApplyRuleLikeEventsTo(TRunState& run, std::vector<double>& state);
    // The event pass on the run state (as rate expressions see it).
    void ProcessEvents(TRunState& run, bool atStart);
    void KeepOriginsTogether(const TRunState& run);
    // Equality triggers: forgets the signs of their differences (start of a run).
    void ResetCrossings();

private:
    void ApplySignals(TRunState& run);
    bool ApplyDuePerturbations(TRunState& run);
    void EvaluateEvents(TRunState& run, bool atStart);
    double EffectivePriority(TRunState& run, const TEventData& event, bool atStart);
    void CrossingSigns(TRunState& run, const std::vector<double>& state, std::vector<int>& signs);
    bool Crossed(size_t event, int sign) const;
    void Assign(TRunState& run, int target, double value, bool atStart);
    // The rules in an order in which each reads only targets of rules before it; null when
    // there is none (a rule reads its own target, rules read each other in a cycle, or two
    // rules set one target).
    const std::vector<int>* RuleOrder();

    size_t cursor_ = 0;
    bool changing_ = false;
    TCalculationData* startData_ = nullptr;
    int startRun_ = 0;
    std::vector<double> triggers_, values_, elses_, ruleValues_;
    enum class RuleOrderState { Unknown, Ordered, None } ruleOrderState_ = RuleOrderState::Unknown;
    std::vector<int> ruleOrder_, ruleTargets_;
    std::vector<int> crossingSigns_, signs_;
    bool crossingChanged_ = false;
};

// For a trigger whose top operator is "=", the IP term of the difference of its two
// sides; empty otherwise.
std::string EqualityDifference(const std::string& trigger);

// The value of a signal at time t (noises draw from the generators).
double SignalValue(const TSignalData& signal, double t, const std::function<double()>& uniform,
                   const std::function<double()>& normal);

} // namespace kr
