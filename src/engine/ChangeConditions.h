#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace kr {

class Interaction;
class TCalculationData;
class TGearMethod;

enum class SignalKind { Sine, Square, Ramp, UniformNoise, GaussianNoise };

// A signal-source reactant: its state index and parameter texts, converted at
// every application. Sine: Amplitude, Cycle, Offset, Phase; square: Amplitude,
// Cycle, Offset, Inverse; ramp: Slope, Offset; uniform noise: Base, Bound;
// Gaussian noise: Mean, Variance.
struct TSignalData {
    SignalKind Kind = SignalKind::Sine;
    int State = 0;
    std::array<std::string, 4> Texts;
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
};

struct TEventData {
    std::vector<int> Targets;
    std::string Assignment, AssignmentC;
    std::string Else, ElseC; // empty when the event has no else
    std::string Trigger, TriggerC;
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

    bool HasSwitches() const { return !Switches.empty(); }
    bool HasExternalChanges() const {
        return !Signals.empty() || !PerturbationPoints.empty() || !AlgebraicRules.empty() ||
               !Events.empty();
    }

    void Clear();
    // Sorts the perturbation records by time and the rules by priority.
    void Arrange();

    void UpdateSwitchFactors(TGearMethod& gear);
    // Start of a run: rules twice, then the start-of-run event pass.
    void InitializeRun(TGearMethod& gear, TCalculationData& data, int run);
    // After a step, on the state as rate expressions see it.
    void ApplyAfterStep(TGearMethod& gear, TCalculationData& data, int run);
    // The algebraic rules evaluated on a state (as rate expressions see it).
    void ApplyAlgebraicRulesTo(TGearMethod& gear, std::vector<double>& state);

private:
    void ApplySignals(TGearMethod& gear);
    void ApplyDuePerturbations(TGearMethod& gear, TCalculationData& data, int run);
    void ApplyAlgebraicRules(TGearMethod& gear);
    void ProcessEvents(TGearMethod& gear, bool atStart);
    void EvaluateEvents(TGearMethod& gear, bool atStart);
    double EffectivePriority(TGearMethod& gear, const TEventData& event, bool atStart);
    void Assign(TGearMethod& gear, int target, double value, bool atStart);

    size_t cursor_ = 0;
    bool changing_ = false;
    TCalculationData* startData_ = nullptr;
    int startRun_ = 0;
    std::vector<double> triggers_, values_, elses_, ruleValues_;
};

// The value of a signal at time t (noises draw from the generators).
double SignalValue(const TSignalData& signal, double t, const std::function<double()>& uniform,
                   const std::function<double()>& normal);

} // namespace kr
