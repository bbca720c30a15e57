/*
 * Turns the configuration's model into run conditions and text views. PrepareRunConditions
 * rebuilds the signal and perturbation lists from the model's variables, CountUnknowns counts
 * parameters still marked "unknown", and MassBalanceView assembles the equation listing shown to
 * the user.
 */
#include "engine/ConfigurationDataset.h"

#include "platform/NumberFormat.h"

namespace kr {

// The three lists are cleared first so a repeated call replaces rather than appends; Arrange runs
// only after every list is filled.
void TConfigurationDataset::PrepareRunConditions() {
    Conditions.PerturbationPoints.clear();
    Conditions.Signals.clear();
    Conditions.PendingEvents.clear();
    // Signals are applied kind by kind: sine, square, ramp, uniform and Gaussian noise.
    struct SignalType {
        const char* type;
        SignalKind kind;
        // Empty names mark unused slots and are skipped below, so a ramp fills slots 0 and 1 only
        // and leaves 2 and 3 untouched.
        std::array<const char*, 4> parameters;
    };
    const std::array<SignalType, 5> signalTypes = {{
        {"Sine Wave", SignalKind::Sine, {"Amplitude", "Cycle", "Offset", "Phase"}},
        {"Square Wave", SignalKind::Square, {"Amplitude", "Cycle", "Offset", "Inverse"}},
        {"Ramp Signal", SignalKind::Ramp, {"Slope", "Offset", "", ""}},
        {"Uniform Noise", SignalKind::UniformNoise, {"Base", "Bound", "", ""}},
        {"Gaussian Noise", SignalKind::GaussianNoise, {"Mean", "Variance", "", ""}},
    }};
    for (const SignalType& type : signalTypes)
        for (size_t i = 0; i < Model.Variables.size(); ++i) {
            const TReactant& variable = *Model.Variables[i];
            if (variable.SymbolType != type.type) continue;
            TSignalData signal;
            signal.Kind = type.kind;
            // Variable i maps to state i + 1, the same shift MassBalanceView uses between texts
            // and variables.
            signal.State = static_cast<int>(i) + 1;
            for (size_t p = 0; p < 4; ++p)
                if (*type.parameters[p]) {
                    const TKineticVariable* parameter = variable.parameter(type.parameters[p]);
                    // A parameter the variable lacks still sets its slot, to empty text.
                    signal.SetText(p, parameter ? parameter->Value : "");
                }
            Conditions.Signals.push_back(signal);
        }
    for (size_t i = 0; i < Model.Variables.size(); ++i) {
        const TReactant& variable = *Model.Variables[i];
        if (variable.SymbolType != "Arbitrary Signal") continue;
        for (const TPerturbationPoint& point : variable.PerturbationPoints) {
            auto time = ParseNumber(point.Time);
            // A point at time exactly zero is dropped, while one whose time does not parse is kept
            // at time 0.0: "0" is skipped, "abc" is added at 0.0.
            if (time && *time == 0.0) continue;
            Conditions.PerturbationPoints.push_back(
                {static_cast<int>(i) + 1, time.value_or(0.0), point.Value});
        }
    }
    Conditions.Arrange();
}

int TConfigurationDataset::CountUnknowns() const {
    int count = 0;
    for (const TKineticVariable& global : Scheme.GlobalParameters)
        count += global.Value == "unknown";
    for (const auto& layer : Scheme.Layers) {
        for (const auto& symbol : layer->Reactants)
            for (const TKineticVariable& p : symbol->LocalParameters)
                count += p.Value == "unknown";
        for (const auto& symbol : layer->Reactions)
            for (const TKineticVariable& p : symbol->LocalParameters)
                count += p.Value == "unknown";
    }
    return count;
}

std::vector<std::string> TConfigurationDataset::MassBalanceView(bool byStep) const {
    const std::vector<std::string>& texts =
        byStep ? Model.MassBalanceTextsByStep : Model.MassBalanceTexts;
    std::vector<std::string> lines;
    // Index 0 is skipped; texts[i] belongs to Variables[i - 1], and texts beyond the variables
    // have no variable and are always kept.
    for (size_t i = 1; i < texts.size(); ++i) {
        const TReactant* variable =
            i - 1 < Model.Variables.size() ? Model.Variables[i - 1] : nullptr;
        // Variables defined by algebraic equations have no differential equation.
        if (variable && variable->Bound && texts[i].ends_with("/dt = 0.0")) continue;
        lines.push_back(texts[i]);
    }
    // The sections appear only when the conditions hold rules or events, but their lines come from
    // the model's texts.
    if (!Conditions.AlgebraicRules.empty()) {
        lines.push_back("");
        lines.push_back("--- Algebraic equations ---");
        lines.insert(lines.end(), Model.AlgebraicEquationTexts.begin(),
                     Model.AlgebraicEquationTexts.end());
    }
    if (!Conditions.Events.empty()) {
        lines.push_back("");
        lines.push_back("--- Events ---");
        lines.insert(lines.end(), Model.EventTexts.begin(), Model.EventTexts.end());
    }
    return lines;
}

} // namespace kr
